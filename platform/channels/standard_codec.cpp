/*
 * Writes values as a type byte followed by their content, and reads them back with bounds checks.
 * Writing appends to one growing buffer and recurses into lists and maps; reading does the same
 * through a cursor that belongs to the caller, so several values can follow one another in a
 * message. The method codec builds calls and reply envelopes from these two steps. Padding is
 * counted from the start of the buffer, so values must be written directly into the final message
 * and read at their place in it.
 */
#include "platform/channels/standard_codec.h"

#include <QtEndian>

#include <cstring>
#include <type_traits>

namespace platform {

namespace {

// These numbers are the type bytes in the message itself, so changing one breaks the exchange with
// every peer that uses the old number.
enum Type : std::uint8_t {
    Null = 0,
    True = 1,
    False = 2,
    Int32 = 3,
    Int64 = 4,
    LargeInt = 5,
    Float64 = 6,
    String = 7,
    Uint8List = 8,
    Int32List = 9,
    Int64List = 10,
    Float64List = 11,
    List = 12,
    Map = 13,
};

// Deeper nesting than this is refused rather than risking the stack on hostile input.
constexpr int maxDepth = 256;

// Sizes up to 253 take one byte, because 254 and 255 announce a wider number. Size 300 is written
// as 254, 44, 1, since 300 is 1 * 256 + 44.
void writeSize(QByteArray &out, std::uint32_t size)
{
    if (size < 254) {
        out.append(char(size));
    } else if (size <= 0xffff) {
        out.append(char(254));
        const auto le = qToLittleEndian(std::uint16_t(size));
        out.append(reinterpret_cast<const char *>(&le), sizeof le);
    } else {
        out.append(char(255));
        const auto le = qToLittleEndian(size);
        out.append(reinterpret_cast<const char *>(&le), sizeof le);
    }
}

// The widest size field has 32 bits; a larger size is refused here instead of being cut to its low
// bits, which would make the reader lose its place.
std::uint32_t checkedSize(qsizetype size)
{
    if (size < 0 || quint64(size) > 0xffffffffu)
        throw CodecError("value too large for the message codec");
    return std::uint32_t(size);
}

// Pads with zeros up to the next multiple of alignment. A double in a success envelope has the
// kind byte and type byte before it, so 6 zeros follow and the number starts at offset 8.
void align(QByteArray &out, int alignment)
{
    const auto mod = out.size() % alignment;
    if (mod != 0)
        out.append(QByteArray(alignment - mod, '\0'));
}

template<typename T>
void writeScalar(QByteArray &out, T value)
{
    static_assert(std::is_arithmetic_v<T>);
    unsigned char raw[sizeof(T)];
    qToLittleEndian(value, raw);
    out.append(reinterpret_cast<const char *>(raw), sizeof raw);
}

template<typename T>
void writeNumericList(QByteArray &out, std::uint8_t type, const std::vector<T> &list)
{
    out.append(char(type));
    writeSize(out, checkedSize(qsizetype(list.size())));
    // The padding comes after the size and is written for an empty list too, because the reader
    // skips it before looking at the count.
    align(out, sizeof(T));
    for (const T v : list)
        writeScalar(out, v);
}

// Reads values through a reference to the caller's position, so each read leaves that position
// behind the bytes it used. When a read throws, the position stays where the failure happened.
class Reader
{
public:
    Reader(const QByteArray &in, qsizetype &position) : in(in), pos(position) {}

    EncodableValue value(int depth)
    {
        // The outermost value has depth 0 and each enclosing list or map adds one, so a value
        // inside 256 containers is read and one inside 257 is refused.
        if (depth > maxDepth)
            throw CodecError("message nested too deeply");
        switch (byte()) {
        case Null:
            return EncodableValue();
        case True:
            return EncodableValue(true);
        case False:
            return EncodableValue(false);
        case Int32:
            return EncodableValue(scalar<std::int32_t>());
        case Int64:
            return EncodableValue(scalar<std::int64_t>());
        case Float64:
            // Doubles are padded, while single integers directly follow their type byte, just as
            // writeValue lays them out.
            alignTo(8);
            return EncodableValue(scalar<double>());
        case String: {
            const auto n = size(1);
            const auto utf8 = bytes(n);
            return EncodableValue(QString::fromUtf8(utf8));
        }
        case Uint8List: {
            const auto n = size(1);
            return EncodableValue(bytes(n));
        }
        case Int32List:
            return EncodableValue(numericList<std::int32_t>());
        case Int64List:
            return EncodableValue(numericList<std::int64_t>());
        case Float64List:
            return EncodableValue(numericList<double>());
        case List: {
            // Each element takes at least its type byte, so a count of 1000 with 10 bytes left is
            // refused before the reserve.
            const auto n = size(1);
            EncodableList list;
            list.reserve(n);
            for (qsizetype i = 0; i < n; ++i)
                list.push_back(value(depth + 1));
            return EncodableValue(std::move(list));
        }
        case Map: {
            // An entry needs two bytes at least, one type byte for the key and one for the value.
            const auto n = size(2);
            EncodableMap map;
            for (qsizetype i = 0; i < n; ++i) {
                // Key and value are read in separate statements, because the order in which
                // function arguments are evaluated is not fixed. With a duplicate key the later
                // value wins.
                auto key = value(depth + 1);
                auto val = value(depth + 1);
                map.insert_or_assign(std::move(key), std::move(val));
            }
            return EncodableValue(std::move(map));
        }
        default:
            throw CodecError("unknown type in message");
        }
    }

private:
    qsizetype remaining() const { return in.size() - pos; }

    void need(qsizetype n) const
    {
        if (n < 0 || remaining() < n)
            throw CodecError("message truncated");
    }

    std::uint8_t byte()
    {
        need(1);
        return std::uint8_t(in.at(pos++));
    }

    template<typename T>
    T scalar()
    {
        need(sizeof(T));
        // Reads byte-wise, so the position need not be aligned in memory for T.
        const T v = qFromLittleEndian<T>(in.constData() + pos);
        pos += sizeof(T);
        return v;
    }

    // A count of elements that each take at least minBytes; a count that cannot fit in the rest
    // of the message is refused before anything is allocated for it.
    qsizetype size(qsizetype minBytes)
    {
        const std::uint8_t first = byte();
        quint64 n = first;
        if (first == 254)
            n = scalar<std::uint16_t>();
        else if (first == 255)
            n = scalar<std::uint32_t>();
        // Dividing the remaining bytes avoids a product that could overflow.
        if (n > quint64(remaining()) / quint64(minBytes))
            throw CodecError("message truncated");
        return qsizetype(n);
    }

    QByteArray bytes(qsizetype n)
    {
        need(n);
        QByteArray out(in.constData() + pos, n);
        pos += n;
        return out;
    }

    // Skips what align wrote, counting from the start of the whole message; the skipped bytes are
    // not checked for zero.
    void alignTo(int alignment)
    {
        const auto mod = pos % alignment;
        if (mod != 0) {
            need(alignment - mod);
            pos += alignment - mod;
        }
    }

    template<typename T>
    std::vector<T> numericList()
    {
        const auto n = size(1);
        alignTo(sizeof(T));
        // size only made sure of one byte per element, so the real width is checked here, after
        // the padding. Three doubles with 20 bytes left are refused, as 20 / 8 gives 2.
        if (quint64(n) > quint64(remaining()) / sizeof(T))
            throw CodecError("message truncated");
        std::vector<T> list;
        list.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            list.push_back(scalar<T>());
        return list;
    }

    const QByteArray &in;
    qsizetype &pos;
};

} // namespace

void StandardMessageCodec::writeValue(QByteArray &out, const EncodableValue &value)
{
    std::visit(
        [&out](const auto &v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out.append(char(Null));
            } else if constexpr (std::is_same_v<T, bool>) {
                out.append(char(v ? True : False));
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                out.append(char(Int32));
                writeScalar(out, v);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                out.append(char(Int64));
                writeScalar(out, v);
            } else if constexpr (std::is_same_v<T, double>) {
                out.append(char(Float64));
                align(out, 8);
                writeScalar(out, v);
            } else if constexpr (std::is_same_v<T, QString>) {
                const QByteArray utf8 = v.toUtf8();
                out.append(char(String));
                // The size counts UTF-8 bytes, not characters: a single "é" is written with size
                // 2.
                writeSize(out, checkedSize(utf8.size()));
                out.append(utf8);
            } else if constexpr (std::is_same_v<T, QByteArray>) {
                out.append(char(Uint8List));
                writeSize(out, checkedSize(v.size()));
                out.append(v);
            } else if constexpr (std::is_same_v<T, std::vector<std::int32_t>>) {
                writeNumericList(out, Int32List, v);
            } else if constexpr (std::is_same_v<T, std::vector<std::int64_t>>) {
                writeNumericList(out, Int64List, v);
            } else if constexpr (std::is_same_v<T, std::vector<double>>) {
                writeNumericList(out, Float64List, v);
            } else if constexpr (std::is_same_v<T, EncodableList>) {
                out.append(char(List));
                writeSize(out, checkedSize(qsizetype(v.size())));
                for (const auto &element : v)
                    writeValue(out, element);
            } else if constexpr (std::is_same_v<T, EncodableMap>) {
                out.append(char(Map));
                // The size counts entries, not values; each entry is then written as key followed
                // by value, in the map's sorted order.
                writeSize(out, checkedSize(qsizetype(v.size())));
                for (const auto &[key, element] : v) {
                    writeValue(out, key);
                    writeValue(out, element);
                }
            }
        },
        value.variant());
}

EncodableValue StandardMessageCodec::readValue(const QByteArray &in, qsizetype &position)
{
    return Reader(in, position).value(0);
}

QByteArray StandardMessageCodec::encodeMessage(const EncodableValue &value)
{
    QByteArray out;
    writeValue(out, value);
    return out;
}

EncodableValue StandardMessageCodec::decodeMessage(const QByteArray &message)
{
    qsizetype position = 0;
    auto value = readValue(message, position);
    // An empty message already fails in readValue, for want of a type byte; this check refuses
    // bytes beyond the first value.
    if (position != message.size())
        throw CodecError("trailing bytes after message");
    return value;
}

QByteArray StandardMethodCodec::encodeMethodCall(const MethodCall &call)
{
    QByteArray out;
    // Name and arguments share one buffer, so the name's length shifts the padding of the
    // arguments. The name "hi" takes 4 bytes, a double's type byte the fifth, and 3 zeros bring
    // the number to offset 8.
    StandardMessageCodec::writeValue(out, EncodableValue(call.method));
    StandardMessageCodec::writeValue(out, call.arguments);
    return out;
}

MethodCall StandardMethodCodec::decodeMethodCall(const QByteArray &message)
{
    qsizetype position = 0;
    const auto name = StandardMessageCodec::readValue(message, position);
    const auto *method = name.getIf<QString>();
    if (!method)
        throw CodecError("method name is not a string");
    auto arguments = StandardMessageCodec::readValue(message, position);
    if (position != message.size())
        throw CodecError("trailing bytes after method call");
    return {*method, std::move(arguments)};
}

QByteArray StandardMethodCodec::encodeSuccessEnvelope(const EncodableValue &result)
{
    QByteArray out(1, '\0');
    StandardMessageCodec::writeValue(out, result);
    return out;
}

QByteArray StandardMethodCodec::encodeErrorEnvelope(const QString &code,
                                                    const std::optional<QString> &message,
                                                    const EncodableValue &details)
{
    QByteArray out(1, '\1');
    StandardMessageCodec::writeValue(out, EncodableValue(code));
    // An absent message is written as null, which keeps it distinct from an empty string when
    // decoded.
    StandardMessageCodec::writeValue(out, message ? EncodableValue(*message) : EncodableValue());
    StandardMessageCodec::writeValue(out, details);
    return out;
}

MethodEnvelope StandardMethodCodec::decodeEnvelope(const QByteArray &reply)
{
    // This comes before reply.at(0), which needs at least one byte.
    if (reply.isEmpty())
        return NotImplementedEnvelope{};
    // Starts behind the kind byte but stays an offset into the whole reply, so the padding matches
    // what the encoder wrote.
    qsizetype position = 1;
    const auto kind = std::uint8_t(reply.at(0));
    if (kind == 0) {
        auto value = StandardMessageCodec::readValue(reply, position);
        if (position != reply.size())
            throw CodecError("trailing bytes after reply");
        return value;
    }
    if (kind != 1)
        throw CodecError("unknown reply envelope");
    const auto code = StandardMessageCodec::readValue(reply, position);
    const auto message = StandardMessageCodec::readValue(reply, position);
    auto details = StandardMessageCodec::readValue(reply, position);
    // Some senders add a stack trace as a fourth value.
    if (position != reply.size()) {
        // The trace is read only to check it and move past it: null or a string is accepted and
        // dropped, and a fifth value is refused.
        const auto trace = StandardMessageCodec::readValue(reply, position);
        if (!(trace.isNull() || trace.is<QString>()) || position != reply.size())
            throw CodecError("trailing bytes after error reply");
    }
    // The code must be a string, while the message may be null and then stays unset in the result.
    // The details may be of any readable type.
    const auto *codeText = code.getIf<QString>();
    if (!codeText || !(message.isNull() || message.is<QString>()))
        throw CodecError("malformed error reply");
    ErrorEnvelope error{*codeText, std::nullopt, std::move(details)};
    if (const auto *text = message.getIf<QString>())
        error.message = *text;
    return error;
}

} // namespace platform
