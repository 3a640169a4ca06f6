#include "platform/channels/standard_codec.h"

#include <cstddef>
#include <cstdint>

using namespace platform;

// Decodes the input as a message, a method call and a reply; a decoded message must come back
// unchanged through encoding and decoding (values holding NaN cannot compare and are skipped).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const EncodableValue value = StandardMessageCodec::decodeMessage(bytes);
        const QByteArray again = StandardMessageCodec::encodeMessage(value);
        if (!(StandardMessageCodec::decodeMessage(again) == value) && value == value)
            __builtin_trap();
    } catch (const CodecError &) {
    }
    try {
        const MethodCall call = StandardMethodCodec::decodeMethodCall(bytes);
        (void)StandardMethodCodec::encodeMethodCall(call);
    } catch (const CodecError &) {
    }
    try {
        (void)StandardMethodCodec::decodeEnvelope(bytes);
    } catch (const CodecError &) {
    }
    return 0;
}
