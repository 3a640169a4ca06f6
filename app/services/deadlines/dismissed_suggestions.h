#pragma once

#include "services/deadlines/reminder_service.h"

#include <QString>
#include <QStringList>

#include <optional>

class Preferences;

// The quotes of the suggestions the user hid, per document and on this device only, under
// "deadline_dismissed." + document id as a JSON array in the order they were hidden. Preference
// errors never reach the user: reads give nothing, writes answer false.
class DismissedSuggestions
{
public:
    static QString keyPrefix(); // "deadline_dismissed."

    DismissedSuggestions(Preferences &preferences, ReminderService &reminders);

    // Each quote once, in the order hidden.
    QStringList quotesFor(const QString &documentId) const;
    // Whether the change is stored.
    bool dismiss(const QString &documentId, const QString &quote);
    bool undo(const QString &documentId, const QString &quote);
    void clearDocument(const QString &documentId);
    void clearAll();
    std::optional<DocumentReminder> legacyFor(const QString &documentId) const;

private:
    bool write(const QString &documentId, const QString &quote, bool add);

    Preferences &preferences;
    ReminderService &reminders;
};
