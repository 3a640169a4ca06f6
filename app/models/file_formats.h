#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

enum class FileFamily { native, document, spreadsheet, presentation, text, image };

// One row of the table of accepted formats.
class FileFormat
{
public:
    FileFormat(QString id, QStringList extensions, QString mimeType, FileFamily family,
               std::optional<QString> label)
        : formatId(std::move(id)), extensionList(std::move(extensions)), mime(std::move(mimeType)),
          formatFamily(family), labelText(std::move(label))
    {
    }

    const QString &id() const { return formatId; }
    // Lower case, without the dot, the preferred one first; never empty.
    const QStringList &extensions() const { return extensionList; }
    // Empty for HEIC, which is never uploaded as such.
    const QString &mimeType() const { return mime; }
    FileFamily family() const { return formatFamily; }
    // Display name of the kind; absent for PDF, JPEG, PNG and plain text.
    const std::optional<QString> &label() const { return labelText; }
    const QString &extension() const { return extensionList.front(); }

    friend bool operator==(const FileFormat &a, const FileFormat &b) { return a.formatId == b.formatId; }

private:
    QString formatId;
    QStringList extensionList;
    QString mime;
    FileFamily formatFamily;
    std::optional<QString> labelText;
};

// The one table of accepted formats. All members are pure and safe to call from any thread.
class FileFormats
{
public:
    FileFormats() = delete;

    // The twenty rows, in the order offered to the file dialog.
    static const QList<FileFormat> &formats();
    static const QSet<QString> &macroExtensions();

    // None for an empty extension; otherwise the first row listing the lower-cased extension.
    static std::optional<FileFormat> byExtension(const QString &extension);
    // None for an empty type; otherwise the first row with exactly this MIME type.
    static std::optional<FileFormat> byMime(const QString &mimeType);

    static QString extensionOf(const QString &fileName);
    static QString stemOf(const QString &fileName);

    static const QSet<QString> &uploadMimeTypes();
    static const QSet<QString> &nativeMimeTypes();
    static const QStringList &pickerExtensions();
};
