#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

// A file ready for upload: its whole content, its name with extension and the MIME type under
// which it is sent (one of FileFormats::uploadMimeTypes()). Immutable once made.
class CapturedFile
{
public:
    CapturedFile() = default;
    CapturedFile(QByteArray bytes, QString name, QString mimeType)
        : content(std::move(bytes)), fileName(std::move(name)), contentType(std::move(mimeType))
    {
    }

    const QByteArray &bytes() const { return content; }
    const QString &name() const { return fileName; }
    const QString &mimeType() const { return contentType; }

    friend bool operator==(const CapturedFile &a, const CapturedFile &b) = default;

private:
    QByteArray content;
    QString fileName;
    QString contentType;
};

Q_DECLARE_METATYPE(CapturedFile)
