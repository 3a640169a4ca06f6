#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// Typed access to the members of a JSON object as the record readers need it. A member that is
// null counts as missing. Every mistyped member throws TypeError naming the key.
namespace json_read {

using Json = nlohmann::json;

// The value as an object; TypeError naming what otherwise.
const Json &object(const Json &value, const char *what);

QString text(const Json &value); // value must be a string

// A member or nullptr when it is missing or null.
const Json *member(const Json &object, const char *key);

QString requiredText(const Json &object, const char *key);
std::optional<QString> optionalText(const Json &object, const char *key);
QString textOr(const Json &object, const char *key, const QString &fallback);
// A 64-bit signed integer; a number with a fraction is a type error.
qint64 integerOr(const Json &object, const char *key, qint64 fallback);
bool boolOr(const Json &object, const char *key, bool fallback);

// The value as a 64-bit signed integer, or none when it is no integer or does not fit.
std::optional<qint64> asInteger(const Json &value);

} // namespace json_read
