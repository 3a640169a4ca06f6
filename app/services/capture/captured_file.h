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
        : m_bytes(std::move(bytes)), m_name(std::move(name)), m_mimeType(std::move(mimeType))
    {
    }

    const QByteArray &bytes() const { return m_bytes; }
    const QString &name() const { return m_name; }
    const QString &mimeType() const { return m_mimeType; }

    friend bool operator==(const CapturedFile &a, const CapturedFile &b) = default;

private:
    QByteArray m_bytes;
    QString m_name;
    QString m_mimeType;
};

Q_DECLARE_METATYPE(CapturedFile)
