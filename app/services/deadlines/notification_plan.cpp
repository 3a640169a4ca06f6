/*
 * Converts notification plans between JSON and values and reads or removes the stored ones.
 * NotificationPlan::read() walks the keys with the plan prefix, parses each text and hands it to
 * PlanEntry::fromJson(), which builds each slot through PlannedNotification::fromJson(). Parsing
 * is all or nothing per plan: one bad slot discards that plan but not the others. Times are stored
 * in UTC and held as local time, so equality and hashing go by the instant.
 */
#include "services/deadlines/notification_plan.h"

#include "models/calendar_day.h"
#include "models/instant.h"
#include "services/preferences.h"
#include "platform/json/json_text.h"
#include "services/logging.h"

#include <QHashFunctions>

using json_text::textOf;

namespace {

// Fractions are refused even when whole, such as 3.0. Reading 64 bits first lets the range test
// see 3000000000 and refuse it instead of cutting it down to an int.
std::optional<int> intOf(const nlohmann::json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer())
        return std::nullopt;
    const auto value = found->get<qint64>();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

} // namespace

std::optional<PlannedNotification> PlannedNotification::fromJson(const nlohmann::json &json)
{
    if (!json.is_object())
        return std::nullopt;
    const std::optional<int> slot = intOf(json, "slot");
    const std::optional<QString> at = textOf(json, "at");
    const std::optional<int> id = intOf(json, "id");
    const std::optional<QString> body = textOf(json, "body");
    if (!slot || !at || !id || !body)
        return std::nullopt;
    const std::optional<Instant> instant = Instant::parseIso8601(*at);
    if (!instant)
        return std::nullopt;
    return PlannedNotification{*slot, instant->toDateTime().toLocalTime(), *id, *body};
}

// ordered_json keeps the order of insertion, so the order of these assignments is the order in the
// stored text.
nlohmann::ordered_json PlannedNotification::toJson() const
{
    nlohmann::ordered_json json;
    json["slot"] = slot;
    json["at"] = Instant::fromDateTime(at).toIso8601().toStdString();
    json["id"] = id;
    json["body"] = body.toStdString();
    return json;
}

QString PlannedNotification::toString() const
{
    // The time and the body go into one arg() call, so a ‹%1› inside the body is left as text and
    // not taken for a placeholder.
    return QStringLiteral("PlannedNotification(#%1 slot %2 %3 \"%4\")")
        .arg(id)
        .arg(slot)
        .arg(at.toString(Qt::ISODateWithMs), body);
}

bool PlannedNotification::operator==(const PlannedNotification &other) const
{
    return slot == other.slot && id == other.id && body == other.body
           && at.toMSecsSinceEpoch() == other.at.toMSecsSinceEpoch();
}

// Uses the same four fields as operator==, with the time as an instant, so equal notifications
// hash alike even when their zones differ. A field added to one must be added to the other.
size_t qHash(const PlannedNotification &notification, size_t seed)
{
    return qHashMulti(seed, notification.slot, notification.id, notification.at.toMSecsSinceEpoch() * 1000,
                      notification.body);
}

// An empty "slots" array is valid and gives a plan without notifications. The length test turns
// away longer date texts before parseCalendarDay(), which reports a bad day by throwing.
std::optional<PlanEntry> PlanEntry::fromJson(const nlohmann::json &json)
{
    if (!json.is_object())
        return std::nullopt;
    const std::optional<QString> due = textOf(json, "due_date");
    const auto slotArray = json.find("slots");
    if (!due || due->size() != 10 || slotArray == json.end() || !slotArray->is_array())
        return std::nullopt;
    PlanEntry entry;
    try {
        entry.dueDate = parseCalendarDay(*due);
    } catch (const std::exception &) {
        // a plan whose date does not parse is none
        return std::nullopt;
    }
    for (const nlohmann::json &slot : *slotArray) {
        const std::optional<PlannedNotification> notification = PlannedNotification::fromJson(slot);
        if (!notification)
            return std::nullopt;
        entry.plannedSlots << *notification;
    }
    return entry;
}

nlohmann::ordered_json PlanEntry::toJson() const
{
    nlohmann::ordered_json json;
    json["due_date"] = formatCalendarDay(dueDate).toStdString();
    json["slots"] = nlohmann::ordered_json::array();
    for (const PlannedNotification &slot : plannedSlots)
        json["slots"].push_back(slot.toJson());
    return json;
}

// Each slot is hashed with the result so far as its seed, so the order of the slots counts, as it
// does when two lists are compared.
size_t qHash(const PlanEntry &entry, size_t seed)
{
    size_t hash = qHash(entry.dueDate, seed);
    for (const PlannedNotification &slot : entry.plannedSlots)
        hash = qHashMulti(hash, slot);
    return hash;
}

QString NotificationPlan::keyPrefix()
{
    return QStringLiteral("deadline_plan.");
}

NotificationPlan::NotificationPlan(Preferences &preferences) : preferences(preferences) {}

// An error on one key skips that plan only, but an exception while listing the keys reaches the
// caller.
QHash<QString, PlanEntry> NotificationPlan::read() const
{
    QHash<QString, PlanEntry> plans;
    for (const QString &key : preferences.keysWithPrefix(keyPrefix())) {
        std::optional<QString> stored;
        try {
            stored = preferences.string(key);
        } catch (const PreferencesError &) {
            qCDebug(servicesLog) << "a notification plan could not be read";
            continue;
        }
        if (!stored)
            continue;
        const nlohmann::json json = nlohmann::json::parse(stored->toStdString(), nullptr, false);
        if (json.is_discarded())
            continue;
        // The id is what follows the prefix: ‹deadline_plan.abc› gives ‹abc›.
        if (std::optional<PlanEntry> entry = PlanEntry::fromJson(json))
            plans.insert(key.mid(keyPrefix().size()), *entry);
    }
    return plans;
}

bool NotificationPlan::remove(const QString &deadlineId)
{
    return preferences.remove(keyPrefix() + deadlineId);
}

// Goes by key alone, so entries that read() skips as invalid are removed too. A failed removal
// does not stop the loop, but an exception does and reaches the caller.
void NotificationPlan::removeAll()
{
    for (const QString &key : preferences.keysWithPrefix(keyPrefix()))
        preferences.remove(key);
}
