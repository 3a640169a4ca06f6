#pragma once

#include "platform/diagnostics/throw_site.h"

#include "platform/channels/encodable_value.h"

#include <QByteArray>

#include <optional>
#include <stdexcept>
#include <variant>

namespace platform {

// A message that is not a well-formed encoding (truncated, unknown type, trailing bytes).
class CodecError : public std::runtime_error, public ThrowSite
{
public:
    using std::runtime_error::runtime_error;
};

// The standard binary message codec: one type byte per value, little-endian numbers, sizes in
// one byte below 254, else 254 + uint16 or 255 + uint32; numeric lists and doubles are aligned
// to their element size counted from the start of the message.
class StandardMessageCodec
{
public:
    static QByteArray encodeMessage(const EncodableValue &value);
    // Throws CodecError. The message must hold exactly one value.
    static EncodableValue decodeMessage(const QByteArray &message);

    // Building blocks for the method codec, which writes several values into one message.
    static void writeValue(QByteArray &out, const EncodableValue &value);
    // Reads one value at position and advances it. Throws CodecError.
    static EncodableValue readValue(const QByteArray &in, qsizetype &position);
};

struct MethodCall
{
    QString method;
    EncodableValue arguments;
};

struct ErrorEnvelope
{
    QString code;
    std::optional<QString> message;
    EncodableValue details;
};

struct NotImplementedEnvelope
{};

// What a method call's reply decodes to.
using MethodEnvelope = std::variant<EncodableValue, ErrorEnvelope, NotImplementedEnvelope>;

// The standard method codec: a call is the method name followed by its arguments; a reply is
// 0 + value (success), 1 + code, message, details (error), or no bytes at all (not implemented).
class StandardMethodCodec
{
public:
    static QByteArray encodeMethodCall(const MethodCall &call);
    // Throws CodecError, also when the method name is not a string.
    static MethodCall decodeMethodCall(const QByteArray &message);

    static QByteArray encodeSuccessEnvelope(const EncodableValue &result);
    static QByteArray encodeErrorEnvelope(const QString &code, const std::optional<QString> &message,
                                          const EncodableValue &details);
    // Throws CodecError.
    static MethodEnvelope decodeEnvelope(const QByteArray &reply);
};

} // namespace platform
