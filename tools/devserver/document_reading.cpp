/*
 * Turns the bytes of an uploaded file into a Reading, chosen by MIME type. A PDF is read page by
 * page; plain text is first laid out as a PDF and then takes the same path, so both share the page
 * limit, the previews and the text extraction. An image gives one preview and no text, and is
 * wrapped into a PDF page unless its type is stored as it is. Title and category are worked out
 * from the extracted text. Failures are reported in the status, in some cases with a readError.
 * Fonts and painting need a running QGuiApplication.
 */
#include "document_reading.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <array>
#include <utility>

namespace devserver {

namespace {

// JPEG has no transparency, so the image is painted onto white first. A failure gives an empty
// array, which the callers still append, so that the previews keep one entry per page.
QByteArray jpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(80);
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return writer.write(flat) ? bytes : QByteArray();
}

// Lays the text out on A4 pages.
QByteArray textToPdf(const QString &text)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // At 72 dots per inch a pixel is a point: A4 is about 595 x 842, and margins of 56 leave 483 x
    // 730 for text. The layout has to be set before the painter begins the first page.
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(56, 56, 56, 56), QPageLayout::Point);
    QPainter painter(&writer);
    QFont font(QStringLiteral("Noto Sans"));
    font.setPointSizeF(11);
    painter.setFont(font);
    const QFontMetrics metrics(font, &writer);
    const QRect area = painter.viewport();
    const int width = writer.pageLayout().paintRectPixels(72).width();
    const int height = writer.pageLayout().paintRectPixels(72).height();
    Q_UNUSED(area);
    // y is the baseline of the next paragraph's first line; its top edge is y minus the ascent.
    int y = metrics.ascent();
    int pages = 1;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        // An empty line is measured as a space so that it still takes up a line's height.
        const QRect needed = metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap,
                                                  paragraph.isEmpty() ? QStringLiteral(" ") : paragraph);
        // The second condition keeps a paragraph already at the top of a page where it is, since a
        // new page would only leave an empty one behind.
        if (y + needed.height() > height && y > metrics.ascent()) {
            if (pages >= maxReadPages + 1)
                break; // enough to tell that it is too long
            writer.newPage();
            ++pages;
            y = metrics.ascent();
        }
        painter.drawText(QRect(0, y - metrics.ascent(), width, needed.height()), Qt::TextWordWrap, paragraph);
        y += needed.height();
    }
    // Ending the painter completes the PDF, so it must come before the bytes are used.
    painter.end();
    return bytes;
}

// The reading comes in by value and may already carry the converted PDF, which is returned with it
// on failure as well as on success.
Reading readPdf(const QByteArray &bytes, Reading reading)
{
    // QPdfDocument loads a file synchronously; a device only progressively.
    QTemporaryFile file;
    // Without the flush, QPdfDocument, which opens the file by its name, could miss bytes still in
    // the buffer.
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) {
        reading.status = QStringLiteral("failed");
        return reading;
    }
    QPdfDocument document;
    document.load(file.fileName());
    if (document.error() == QPdfDocument::Error::IncorrectPassword) {
        reading.status = QStringLiteral("failed");
        reading.readError = QStringLiteral("protected_pdf");
        return reading;
    }
    if (document.error() != QPdfDocument::Error::None || document.pageCount() < 1) {
        reading.status = QStringLiteral("failed");
        return reading;
    }
    reading.pageCount = document.pageCount();
    // Text conversion stops at 16 pages, one above the limit of 15, so a text that is too long is
    // refused here like a long PDF. The page count is kept.
    if (reading.pageCount > maxReadPages) {
        reading.status = QStringLiteral("failed");
        reading.readError = QStringLiteral("pages");
        return reading;
    }
    QStringList pages;
    for (int page = 0; page < reading.pageCount; ++page) {
        const QString text = document.getAllText(page).text().trimmed();
        if (text.isEmpty())
            ++reading.pagesUnread;
        // Empty pages are appended too, so pages "A", "" and "B" are joined with four line breaks
        // between A and B.
        pages.append(text);
        const QSizeF points = document.pagePointSize(page);
        // Keeps the page's proportions: 595 x 842 points give a scale of about 1.68 and a preview
        // of 1000 x 1415. A page without a width falls back to 1.0, and the height is at least 1.
        const qreal scale = points.width() > 0 ? previewWidth / points.width() : 1.0;
        const QImage image =
            document.render(page, QSize(previewWidth, qMax(1, int(points.height() * scale))));
        reading.previews.append(jpeg(image));
    }
    reading.text = pages.join(QStringLiteral("\n\n"));
    reading.title = titleFromText(reading.text);
    reading.category = categoryFromText(reading.text);
    return reading;
}

} // namespace

bool isNativeType(const QString &mimeType)
{
    return mimeType == QLatin1String("application/pdf") || mimeType == QLatin1String("image/jpeg")
           || mimeType == QLatin1String("image/png");
}

Reading readFile(const QByteArray &bytes, const QString &mimeType)
{
    Reading reading;
    if (mimeType == QLatin1String("application/pdf"))
        return readPdf(bytes, reading);
    if (mimeType.startsWith(QLatin1String("text/"))) {
        // Invalid UTF-8 becomes replacement characters, so decoding itself cannot fail.
        const QString text = QString::fromUtf8(bytes);
        reading.pdf = textToPdf(text);
        return readPdf(*reading.pdf, reading);
    }
    if (mimeType.startsWith(QLatin1String("image/"))) {
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer);
        // The limit is static in QImageReader and holds for the whole process.
        reader.setAllocationLimit(256); // MiB: a forged header cannot take the machine
        QImage image = reader.read();
        if (image.isNull()) {
            reading.status = QStringLiteral("failed");
            // Only a type that needs converting reports "convert"; a broken JPEG or PNG fails
            // without a readError.
            reading.readError = isNativeType(mimeType) ? std::nullopt
                                                       : std::optional<QString>(QStringLiteral("convert"));
            return reading;
        }
        // Only shrinks: 4000 x 3000 becomes 1000 x 750, a smaller image keeps its size. The PDF
        // below is made from this reduced image.
        if (image.width() > previewWidth)
            image = image.scaledToWidth(previewWidth, Qt::SmoothTransformation);
        reading.previews.append(jpeg(image));
        reading.pagesUnread = 1; // this server reads no text from pictures
        if (!isNativeType(mimeType)) {
            QByteArray pdf;
            QBuffer out(&pdf);
            out.open(QIODevice::WriteOnly);
            QPdfWriter writer(&out);
            writer.setPageSize(QPageSize(QPageSize::A4));
            QPainter painter(&writer);
            const QRect target = painter.viewport();
            painter.drawImage(QRect(target.topLeft(),
                                    image.size().scaled(target.size(), Qt::KeepAspectRatio)),
                              image);
            painter.end();
            reading.pdf = pdf;
        }
        return reading;
    }
    reading.status = QStringLiteral("failed");
    reading.readError = QStringLiteral("convert");
    return reading;
}

QString titleFromText(const QString &text)
{
    static const QRegularExpression letter(QStringLiteral("\\p{L}"));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString simple = line.simplified();
        // Skips numbers, dates and scraps such as "Nr. 7", which has two letters. Letters of any
        // script count.
        if (simple.count(letter) < 3)
            continue;
        // A line of 80 stays whole; a longer one is cut to 79 plus the ellipsis, 80 in all.
        return simple.size() > 80 ? simple.left(79) + QChar(0x2026) : simple;
    }
    return {};
}

QString categoryFromText(const QString &text)
{
    static const std::array<std::pair<const char *, QStringList>, 6> keywords{{
        {"housing",
         {QStringLiteral("miet"), QStringLiteral("vermieter"), QStringLiteral("wohnung"),
          QStringLiteral("nebenkosten"), QStringLiteral("rent"), QStringLiteral("landlord")}},
        {"finance",
         {QStringLiteral("bank"), QStringLiteral("konto"), QStringLiteral("rechnung"),
          QStringLiteral("kredit"), QStringLiteral("invoice"), QStringLiteral("payment")}},
        {"insurance",
         {QStringLiteral("versicherung"), QStringLiteral("police"), QStringLiteral("insurance"),
          QStringLiteral("versicherungsnummer")}},
        {"health",
         {QStringLiteral("arzt"), QStringLiteral("krankenkasse"), QStringLiteral("praxis"),
          QStringLiteral("befund"), QStringLiteral("doctor"), QStringLiteral("hospital")}},
        {"work",
         {QStringLiteral("arbeitgeber"), QStringLiteral("gehalt"), QStringLiteral("arbeitsvertrag"),
          QStringLiteral("lohn"), QStringLiteral("employer"), QStringLiteral("salary")}},
        {"authorities",
         {QStringLiteral("finanzamt"), QStringLiteral("bescheid"), QStringLiteral("behörde"),
          QStringLiteral("amt"), QStringLiteral("authority"), QStringLiteral("tax office")}},
    }};
    // The keywords have to be written in lower case, because they are compared with the lowered
    // text.
    const QString lower = text.toLower();
    QString best = QStringLiteral("other");
    qsizetype bestCount = 0;
    for (const auto &[category, words] : keywords) {
        qsizetype count = 0;
        for (const QString &word : words) {
            // At the start of a word, so that compounds such as "Mietvertrag" count too.
            const QRegularExpression whole(QStringLiteral("\\b") + QRegularExpression::escape(word),
                                           QRegularExpression::UseUnicodePropertiesOption);
            // Words of one category add up and may overlap: "versicherungsnummer" counts twice, as
            // "versicherung" matches it too. "vermieter" needs its own entry, since "miet" is not
            // at its start.
            count += lower.count(whole);
        }
        // Strictly more, so on a tie the category listed first wins, and without a match "other"
        // stays. "Mietvertrag, Miete, Bank" gives housing 2 and finance 1, hence housing.
        if (count > bestCount) {
            best = QString::fromLatin1(category);
            bestCount = count;
        }
    }
    return best;
}

} // namespace devserver
