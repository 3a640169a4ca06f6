// The ZIP directory reader and the content-type manifest test on every entry it lists.
#include "services/capture/office_checks.h"
#include "services/capture/zip_directory.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ByteView bytes(data, int64_t(size));
    odfMimetype(bytes);
    if (const auto entries = readZipDirectory(bytes)) {
        for (const auto &entry : *entries)
            macroEnabledManifest(bytes, entry.recordOffset);
    }
    return 0;
}
