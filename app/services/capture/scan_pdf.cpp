/*
 * Turns page images into a PDF built byte by byte, and makes the file name for a scan. Each image
 * is decoded, flattened and re-encoded as JPEG before any output is written, so one bad image ends
 * the run with an empty result. The objects are then appended in number order while their byte
 * offsets are recorded, and the cross-reference table at the end is built from those offsets.
 */
#include "services/capture/scan_pdf.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>

namespace {

constexpr double pageWidth = 595.28;
constexpr double pageHeight = 841.89;
constexpr double margin = 12.0;
// Scanner pages are far smaller; this bounds the memory a hostile image header can claim.
constexpr int maxImageSide = 10000;

// Fixed notation with a point as separator, whatever the locale: PDF numbers allow neither an
// exponent nor a decimal comma.
QByteArray number(double value)
{
    return QByteArray::number(value, 'f', 2);
}

// The page as a baseline JPEG of RGB samples on white, with its size; empty when unreadable.
QByteArray pageJpeg(const QByteArray &encoded, QSize &size)
{
    QBuffer buffer;
    buffer.setData(encoded);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Asked before decoding, so that an oversized image is refused before its pixels are
    // allocated. Some formats report no size up front; for those the check after read() decides.
    // The size ignores rotation, which does not matter as both sides share one limit.
    const QSize declared = reader.size();
    if (declared.isValid() && (declared.width() > maxImageSide || declared.height() > maxImageSide))
        return {};
    QImage image = reader.read();
    if (image.isNull() || image.width() > maxImageSide || image.height() > maxImageSide)
        return {};
    QImage flat(image.size(), QImage::Format_RGB888);
    flat.fill(Qt::white);
    if (image.hasAlphaChannel()) {
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y)
            for (int x = 0; x < argb.width(); ++x) {
                const QRgb p = argb.pixel(x, y);
                const int a = qAlpha(p);
                // Blends over white by alpha: a channel of 100 at alpha 51 gives (5100 + 52020) /
                // 255 = 224, and alpha 0 gives 255. JPEG has no alpha channel to carry it.
                auto mix = [a](int c) { return (c * a + 255 * (255 - a)) / 255; };
                flat.setPixel(x, y, qRgb(mix(qRed(p)), mix(qGreen(p)), mix(qBlue(p))));
            }
    } else {
        flat = image.convertToFormat(QImage::Format_RGB888);
    }
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    if (!flat.save(&out, "JPEG", 90))
        return {};
    // Taken after the automatic rotation, so it matches the JPEG's own width and height, which the
    // image object must repeat.
    size = flat.size();
    return jpeg;
}

} // namespace

QByteArray pageImagesToPdf(const QList<QByteArray> &pageImages)
{
    if (pageImages.isEmpty())
        return {};
    struct Page
    {
        QByteArray jpeg;
        QSize size;
    };
    QList<Page> pages;
    for (const QByteArray &encoded : pageImages) {
        Page page;
        page.jpeg = pageJpeg(encoded, page.size);
        if (page.jpeg.isEmpty())
            return {};
        pages.append(page);
    }

    // Objects: 1 catalog, 2 page tree, then per page: page, content, image.
    QByteArray out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> offsets;
    // An object's number is its position in offsets, so the calls must run in exactly the order
    // that the written references assume.
    auto object = [&](const QByteArray &body) {
        offsets.append(out.size());
        out += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    QByteArray kids;
    for (int i = 0; i < pages.size(); ++i)
        kids += QByteArray::number(3 + 3 * i) + " 0 R ";
    object("<< /Type /Pages /Kids [" + kids.trimmed() + "] /Count " + QByteArray::number(pages.size())
           + " >>");
    for (int i = 0; i < pages.size(); ++i) {
        const Page &page = pages[i];
        // The first page takes objects 3, 4 and 5, the second 6, 7 and 8; the /Kids list uses the
        // same formula.
        const int pageObject = 3 + 3 * i;
        // The tighter side decides: a 1000 x 1000 image gets min(0.571, 0.818), so it is 571.28
        // points wide and high, with x = 12 and y about 135.3.
        const double scale = std::min((pageWidth - 2 * margin) / page.size.width(),
                                      (pageHeight - 2 * margin) / page.size.height());
        const double w = page.size.width() * scale;
        const double h = page.size.height() * scale;
        const double x = (pageWidth - w) / 2;
        const double y = (pageHeight - h) / 2;
        // An image is drawn into the unit square, so this matrix both sizes and places it.
        const QByteArray content =
            "q " + number(w) + " 0 0 " + number(h) + ' ' + number(x) + ' ' + number(y) + " cm /Im0 Do Q";
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(pageWidth) + ' ' + number(pageHeight)
               + "] /Resources << /XObject << /Im0 " + QByteArray::number(pageObject + 2)
               + " 0 R >> >> /Contents " + QByteArray::number(pageObject + 1) + " 0 R >>");
        // /Length leaves out the line break before endstream.
        object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
               + "\nendstream");
        object("<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(page.size.width())
               + " /Height " + QByteArray::number(page.size.height())
               + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length "
               + QByteArray::number(page.jpeg.size()) + " >>\nstream\n" + page.jpeg + "\nendstream");
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes, hence the ten padded digits and the space before the
    // line break.
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QString scanFileName(const QDateTime &now)
{
    // 2025-03-14T09:30:15.123Z is cut at the point, which also removes the Z, and then loses its
    // colons.
    QString text = now.toUTC().toString(Qt::ISODateWithMs);
    text = text.left(text.indexOf(u'.')).remove(u':');
    return QStringLiteral("Scan-") + text + QStringLiteral(".pdf");
}
