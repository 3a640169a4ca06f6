// The PDF password test over arbitrary bytes.
#include "services/capture/pdf_password.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    pdfNeedsPassword(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
