// The compound-file encryption test over arbitrary bytes.
#include "services/capture/office_checks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    isEncryptedOfficeContainer(ByteView(data, int64_t(size)));
    return 0;
}
