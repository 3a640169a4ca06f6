/*
 * Builds a folder record from a JSON object, reading its members in order, so the first bad one
 * decides the TypeError.
 */
#include "models/folder.h"

#include "models/json_read.h"

DocumentFolder DocumentFolder::fromJson(const nlohmann::json &json)
{
    using namespace json_read;
    const Json &map = object(json, "Ordner");
    DocumentFolder folder;
    folder.id = requiredText(map, "id");
    folder.name = requiredText(map, "name");
    folder.autoCategory = optionalText(map, "auto_category");
    return folder;
}
