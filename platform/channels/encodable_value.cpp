#include "platform/channels/encodable_value.h"

namespace platform {

std::optional<std::int64_t> EncodableValue::integer() const
{
    if (const auto *v = std::get_if<std::int32_t>(&m_value))
        return *v;
    if (const auto *v = std::get_if<std::int64_t>(&m_value))
        return *v;
    return std::nullopt;
}

const EncodableValue *EncodableValue::find(const QString &key) const
{
    const auto *map = std::get_if<EncodableMap>(&m_value);
    if (!map)
        return nullptr;
    const auto it = map->find(EncodableValue(key));
    return it == map->end() ? nullptr : &it->second;
}

bool operator==(const EncodableValue &a, const EncodableValue &b)
{
    return a.m_value == b.m_value;
}

bool operator<(const EncodableValue &a, const EncodableValue &b)
{
    return a.m_value < b.m_value;
}

} // namespace platform
