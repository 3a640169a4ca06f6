/*
 * Reads, compares and orders the values of the codec's variant. Ordering goes by alternative
 * before content, so find wraps its key as a QString value to meet string keys, and a 32-bit 1 and
 * a 64-bit 1 are different map keys.
 */
#include "platform/channels/encodable_value.h"

namespace platform {

std::optional<std::int64_t> EncodableValue::integer() const
{
    if (const auto *v = std::get_if<std::int32_t>(&value))
        return *v;
    if (const auto *v = std::get_if<std::int64_t>(&value))
        return *v;
    return std::nullopt;
}

const EncodableValue *EncodableValue::find(const QString &key) const
{
    const auto *map = std::get_if<EncodableMap>(&value);
    if (!map)
        return nullptr;
    const auto it = map->find(EncodableValue(key));
    return it == map->end() ? nullptr : &it->second;
}

bool operator==(const EncodableValue &a, const EncodableValue &b)
{
    return a.value == b.value;
}

bool operator<(const EncodableValue &a, const EncodableValue &b)
{
    return a.value < b.value;
}

} // namespace platform
