#pragma once

#include <QByteArrayView>
#include <QSizeF>

#include <optional>

// The pixel size of a PNG, JPEG, WebP or GIF image from its first bytes, without decoding it;
// none when no probe recognises the header or a side is below 1. Safe on any input.
std::optional<QSizeF> imageSizeOf(QByteArrayView bytes);
