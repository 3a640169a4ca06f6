#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace platform {

class EncodableValue;

using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<EncodableValue, EncodableValue>;

// One value of the standard message codec. Strings are held as QString and travel as UTF-8.
// Maps keep their keys sorted (by alternative, then by value), so encoding is deterministic.
class EncodableValue
{
public:
    using Variant = std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, QString,
                                 QByteArray, std::vector<std::int32_t>, std::vector<std::int64_t>,
                                 std::vector<double>, EncodableList, EncodableMap>;

    EncodableValue() = default;
    EncodableValue(std::nullptr_t) {}
    EncodableValue(bool v) : value(v) {}
    EncodableValue(std::int32_t v) : value(v) {}
    EncodableValue(std::int64_t v) : value(v) {}
    // qint64 is long long, which is not std::int64_t everywhere.
    template<
        typename T,
        std::enable_if_t<std::is_same_v<T, long long> && !std::is_same_v<long long, std::int64_t>, int> = 0>
    EncodableValue(T v) : value(std::int64_t(v))
    {
    }
    EncodableValue(double v) : value(v) {}
    EncodableValue(const QString &v) : value(v) {}
    EncodableValue(const char *utf8) : value(QString::fromUtf8(utf8)) {}
    EncodableValue(const QByteArray &bytes) : value(bytes) {}
    EncodableValue(std::vector<std::int32_t> v) : value(std::move(v)) {}
    EncodableValue(std::vector<std::int64_t> v) : value(std::move(v)) {}
    EncodableValue(std::vector<double> v) : value(std::move(v)) {}
    EncodableValue(EncodableList v) : value(std::move(v)) {}
    EncodableValue(EncodableMap v) : value(std::move(v)) {}

    const Variant &variant() const { return value; }
    Variant &variant() { return value; }

    bool isNull() const { return std::holds_alternative<std::monostate>(value); }
    template<typename T>
    bool is() const
    {
        return std::holds_alternative<T>(value);
    }
    // nullptr when the value holds another alternative.
    template<typename T>
    const T *getIf() const
    {
        return std::get_if<T>(&value);
    }

    // The value as a 64-bit integer when it holds a 32- or 64-bit integer.
    std::optional<std::int64_t> integer() const;
    // The entry under a string key when this is a map holding it, else nullptr.
    const EncodableValue *find(const QString &key) const;

    friend bool operator==(const EncodableValue &a, const EncodableValue &b);
    friend bool operator<(const EncodableValue &a, const EncodableValue &b);

private:
    Variant value;
};

inline bool operator!=(const EncodableValue &a, const EncodableValue &b)
{
    return !(a == b);
}

} // namespace platform
