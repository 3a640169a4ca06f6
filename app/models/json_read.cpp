/*
 * Reads typed members out of parsed JSON and reports bad ones as TypeError with German messages.
 * The readers look a member up through member, which merges missing and null, and then check its
 * type before converting. The required reader fails on an absent member, while the others give
 * none or the caller's fallback.
 */
#include "models/json_read.h"

#include "models/errors.h"

#include <limits>

namespace json_read {

namespace {

[[noreturn]] void fail(const char *key, const char *expected)
{
    throw TypeError(QStringLiteral("\"%1\" ist %2").arg(QString::fromUtf8(key), QString::fromUtf8(expected)));
}

[[noreturn]] void missing(const char *key)
{
    throw TypeError(QStringLiteral("\"%1\" fehlt").arg(QString::fromUtf8(key)));
}

} // namespace

const Json &object(const Json &value, const char *what)
{
    if (!value.is_object())
        throw TypeError(QStringLiteral("%1 ist kein JSON-Objekt").arg(QString::fromUtf8(what)));
    return value;
}

QString text(const Json &value)
{
    return QString::fromStdString(value.get_ref<const std::string &>());
}

// The pointer refers into the object passed in, so it must not outlive that object or a change to
// it.
const Json *member(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

QString requiredText(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        missing(key);
    // Checked before text, whose get_ref would otherwise throw the JSON library's own exception
    // instead of TypeError.
    if (!value->is_string())
        fail(key, "kein Text");
    return text(*value);
}

std::optional<QString> optionalText(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        fail(key, "kein Text");
    return text(*value);
}

QString textOr(const Json &object, const char *key, const QString &fallback)
{
    // Only a missing or null member yields the fallback; an empty string is kept, and a mistyped
    // member still throws.
    return optionalText(object, key).value_or(fallback);
}

std::optional<qint64> asInteger(const Json &value)
{
    // Must come before the signed test, because is_number_integer is also true for unsigned
    // numbers and the conversion there would turn 9223372036854775808 negative.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    // Floating-point numbers end here even when whole, so 1.0 is no integer.
    return std::nullopt;
}

qint64 integerOr(const Json &object, const char *key, qint64 fallback)
{
    const Json *value = member(object, key);
    if (!value)
        return fallback;
    const std::optional<qint64> number = asInteger(*value);
    if (!number)
        fail(key, "keine ganze Zahl");
    return *number;
}

bool boolOr(const Json &object, const char *key, bool fallback)
{
    const Json *value = member(object, key);
    if (!value)
        return fallback;
    if (!value->is_boolean())
        fail(key, "kein Wahrheitswert");
    return value->get<bool>();
}

} // namespace json_read
