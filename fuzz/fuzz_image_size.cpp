// The image size probe over arbitrary bytes.
#include "ui/document/reader/image_size.h"

#include <cstddef>
#include <cstdint>

// Stops the run when the probe reports a size with a side below 1; finding no size at all is a
// valid outcome.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<QSizeF> found =
        imageSizeOf(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (found && (found->width() < 1 || found->height() < 1))
        __builtin_trap();
    return 0;
}
