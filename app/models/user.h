#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// The signed-in account.
struct OvraUser
{
    QString id = {};
    QString email = {};
    std::optional<QString> healthConsentVersion = std::nullopt;
    std::optional<QString> aiConsentVersion = std::nullopt;
    std::optional<QString> termsVersion = std::nullopt;

    // The account object of the REST server: "id" and "email" required text, "locale" checked as
    // optional text and not kept; the consent versions stay unset. TypeError otherwise.
    static OvraUser fromJson(const nlohmann::json &json);

    bool operator==(const OvraUser &) const = default;
};
