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
        : m_id(std::move(id)), m_extensions(std::move(extensions)), m_mimeType(std::move(mimeType)),
          m_family(family), m_label(std::move(label))
    {
    }

    const QString &id() const { return m_id; }
    // Lower case, without the dot, the preferred one first; never empty.
    const QStringList &extensions() const { return m_extensions; }
    // Empty for HEIC, which is never uploaded as such.
    const QString &mimeType() const { return m_mimeType; }
    FileFamily family() const { return m_family; }
    // Display name of the kind; absent for PDF, JPEG, PNG and plain text.
    const std::optional<QString> &label() const { return m_label; }
    const QString &extension() const { return m_extensions.front(); }

    friend bool operator==(const FileFormat &a, const FileFormat &b) { return a.m_id == b.m_id; }

private:
    QString m_id;
    QStringList m_extensions;
    QString m_mimeType;
    FileFamily m_family;
    std::optional<QString> m_label;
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
