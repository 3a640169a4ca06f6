/*
 * Builds the account record from a JSON object; a failed check throws, so no half-filled record
 * gets out.
 */
#include "models/user.h"

#include "models/json_read.h"

OvraUser OvraUser::fromJson(const nlohmann::json &json)
{
    using namespace json_read;
    const Json &map = object(json, "Konto");
    OvraUser user;
    user.id = requiredText(map, "id");
    user.email = requiredText(map, "email");
    optionalText(map, "locale");
    return user;
}
