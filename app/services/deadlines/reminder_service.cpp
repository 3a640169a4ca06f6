/*
 * Reads and removes the single reminder stored for a document and converts it to and from JSON.
 * find() looks up the key made of prefix and document id, parses the text and lets
 * DocumentReminder::fromJson() check it, so a caller cannot tell a missing reminder from an
 * unreadable one. remove() and removeAll() work on the same keys and keep exceptions from the
 * caller. The scheduler, clock and preferences are held by reference and must outlive the service.
 */
#include "services/deadlines/reminder_service.h"

#include "services/clock.h"
#include "services/deadlines/local_notification_scheduler.h"
#include "services/preferences.h"
#include "services/logging.h"

#include <QTimeZone>

// All four fields must be present with the right type, and the id must fit an int; otherwise there
// is no reminder at all.
std::optional<DocumentReminder> DocumentReminder::fromJson(const nlohmann::json &json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto title = json.find("title");
    const auto day = json.find("day");
    const auto at = json.find("at");
    const auto id = json.find("id");
    if (title == json.end() || !title->is_string() || day == json.end() || !day->is_number_integer()
        || at == json.end() || !at->is_number_integer() || id == json.end() || !id->is_number_integer())
        return std::nullopt;
    const qint64 identifier = id->get<qint64>();
    if (identifier < std::numeric_limits<int>::min() || identifier > std::numeric_limits<int>::max())
        return std::nullopt;
    DocumentReminder reminder;
    reminder.title = QString::fromStdString(title->get<std::string>());
    // day is read in UTC and at in local time. A day stored as 0 is 1 January 1970 in UTC, but
    // would show as 31 December in a zone west of it.
    reminder.day = QDateTime::fromMSecsSinceEpoch(day->get<qint64>(), QTimeZone::utc());
    reminder.at = QDateTime::fromMSecsSinceEpoch(at->get<qint64>());
    reminder.id = int(identifier);
    return reminder;
}

nlohmann::ordered_json DocumentReminder::toJson() const
{
    nlohmann::ordered_json json;
    json["title"] = title.toStdString();
    json["day"] = day.toMSecsSinceEpoch();
    json["at"] = at.toMSecsSinceEpoch();
    json["id"] = id;
    return json;
}

// Times are compared as instants, so the zone a QDateTime carries makes no difference.
bool DocumentReminder::operator==(const DocumentReminder &other) const
{
    return title == other.title && id == other.id && day.toMSecsSinceEpoch() == other.day.toMSecsSinceEpoch()
           && at.toMSecsSinceEpoch() == other.at.toMSecsSinceEpoch();
}

QString ReminderService::keyPrefix()
{
    return QStringLiteral("deadline_reminder.");
}

ReminderService::ReminderService(LocalNotificationScheduler &scheduler, Clock &clock,
                                 Preferences &preferences)
    : scheduler(scheduler), clock(clock), preferences(preferences)
{
}

// Completes at once; the callback is ignored and never called.
QCoro::Task<void> ReminderService::start(std::function<void(QString)>)
{
    co_return;
}

// Also serves DismissedSuggestions::legacyFor(). Text that is not JSON gives none without a log
// line; only exceptions are logged.
std::optional<DocumentReminder> ReminderService::find(const QString &documentId) const
{
    try {
        const std::optional<QString> stored = preferences.string(keyPrefix() + documentId);
        if (!stored)
            return std::nullopt;
        const nlohmann::json json = nlohmann::json::parse(stored->toStdString(), nullptr, false);
        if (json.is_discarded())
            return std::nullopt;
        return DocumentReminder::fromJson(json);
    } catch (const std::exception &) {
        qCDebug(servicesLog) << "a stored reminder could not be read";
        return std::nullopt;
    }
}

// When the read throws, the removal is not attempted and the key stays.
bool ReminderService::remove(const QString &documentId)
{
    try {
        // Read first, as a device that scheduled it would cancel it; nothing to cancel here.
        preferences.string(keyPrefix() + documentId);
        return preferences.remove(keyPrefix() + documentId);
    } catch (const std::exception &) {
        // the caller learns of it by the false
        return false;
    }
}

// The first key that cannot be removed ends the loop, and the caller is not told.
void ReminderService::removeAll()
{
    // Cancelling scheduled notifications is skipped: this build schedules none.
    try {
        for (const QString &key : preferences.keysWithPrefix(keyPrefix()))
            if (!preferences.remove(key))
                return;
    } catch (const std::exception &) {
        qCDebug(servicesLog) << "the stored reminders were not removed";
    }
}
