/*
 * Lets QImageReader work out the size over an in-memory buffer; a size it reports as invalid
 * becomes none.
 */
#include "ui/document/reader/page_image_size.h"

#include <QBuffer>
#include <QImageReader>

std::optional<QSize> pageImageSize(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid())
        return std::nullopt;
    return size;
}
