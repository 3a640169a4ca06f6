#pragma once

#include "models/file_formats.h"

#include <QByteArrayView>
#include <QSet>
#include <QString>

#include <optional>

// What recognition answers: an error code ("macro_file", "protected_office"), a format, or
// neither. At most one of the two is set.
struct Recognition
{
    std::optional<QString> error;
    std::optional<FileFormat> format;

    static Recognition ofError(const QString &code) { return {code, std::nullopt}; }
    static Recognition of(const FileFormat &format) { return {std::nullopt, format}; }
    static Recognition neither() { return {}; }
};

// Recognition of a file's format from its bytes. All members are pure and safe to call from any
// thread.
class FileRecognition
{
public:
    FileRecognition() = delete;

    static const QSet<QString> &heifBrands();

    static Recognition recognize(QByteArrayView bytes, const QString &fileName);

    static bool looksLikeText(QByteArrayView bytes);
    static bool isHeif(QByteArrayView bytes);
};
