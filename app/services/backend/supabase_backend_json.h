#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// Small readers of the service's JSON answers, shared by the parts of the e-mail code backend.
namespace supabase_json {

inline std::string utf8(const QString &text)
{
    return text.toStdString();
}

// The member as text, or none when it is absent or not a text.
inline std::optional<QString> textOf(const nlohmann::json &object, const char *key)
{
    if (object.is_object()) {
        const auto it = object.find(key);
        if (it != object.end() && it->is_string())
            return QString::fromStdString(it->get<std::string>());
    }
    return std::nullopt;
}

} // namespace supabase_json
