#pragma once

#include <QByteArray>
#include <QSize>

#include <optional>

// Width and height of a page image from its header bytes, or none; decodes no pixels.
std::optional<QSize> pageImageSize(const QByteArray &bytes);
