#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// Texts between Qt and JSON documents, whose strings are UTF-8.
namespace json_text {

inline std::string utf8(const QString &text)
{
    return text.toStdString();
}

// The member as text, or none when the value is no object or the member is absent or no text.
inline std::optional<QString> textOf(const nlohmann::json &object, const char *key)
{
    if (object.is_object()) {
        const auto it = object.find(key);
        if (it != object.end() && it->is_string())
            return QString::fromStdString(it->get<std::string>());
    }
    return std::nullopt;
}

// The same with an empty text for none.
inline QString textOrEmpty(const nlohmann::json &object, const char *key)
{
    return textOf(object, key).value_or(QString());
}

} // namespace json_text
