// The PDF page counter over arbitrary bytes.
#include "services/capture/pdf_pages.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    pdfPageCount(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
