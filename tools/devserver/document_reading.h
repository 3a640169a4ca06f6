#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace devserver {

// What reading an uploaded file found: the fields the server writes into the document row, the
// PDF version of a converted file and one JPEG preview per page.
struct Reading
{
    QString status = QStringLiteral("ready"); // "ready" or "failed"
    std::optional<QString> readError; // "convert", "protected_pdf" or "pages" when failed
    QString text;
    QString title; // empty: the file name stays the title
    QString category = QStringLiteral("other");
    int pageCount = 1;
    int pagesUnread = 0;
    std::optional<QByteArray> pdf; // the converted file, stored as "original"
    QList<QByteArray> previews;
};

inline constexpr int maxReadPages = 15;
inline constexpr int previewWidth = 1000;

// Reads a PDF (text and previews), a text file (converted into a PDF first) or an image (a
// preview, its page counted as unread). Other formats cannot be converted here: failed "convert".
Reading readFile(const QByteArray &bytes, const QString &mimeType);

// The first line that reads like a heading: at least three letters, simplified, at most 80
// characters; empty when there is none.
QString titleFromText(const QString &text);

// The category whose fixed keywords occur most often in the text; "other" without any.
QString categoryFromText(const QString &text);

// The file types this server stores as they are (the rest is converted into a PDF).
bool isNativeType(const QString &mimeType);

} // namespace devserver
