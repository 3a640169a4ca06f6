#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// A user folder.
struct DocumentFolder
{
    QString id = {};
    QString name = {};
    // Documents of this category are filed into the folder automatically.
    std::optional<QString> autoCategory = std::nullopt;

    // "id" and "name" must be text, "auto_category" text when present; TypeError otherwise.
    static DocumentFolder fromJson(const nlohmann::json &json);

    bool operator==(const DocumentFolder &) const = default;
};
