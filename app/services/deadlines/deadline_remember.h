#pragma once

#include "models/document.h"
#include "services/deadlines/deadline_controller.h"
#include "services/deadlines/deadline_reminders.h"
#include "services/deadlines/deadline_suggestions.h"

#include <QDateTime>
#include <QList>

#include <QCoroTask>

#include <functional>
#include <optional>

class AppLocalizations;
class DismissedSuggestions;
class LocalNotificationScheduler;
class ReminderService;

// Which suggestions a document shows now, and saving a suggestion, an entered deadline or an old
// device reminder as a deadline on the server.
class DeadlineRemember
{
public:
    DeadlineRemember(DeadlineController &controller, DeadlineReminders &reminders,
                     LocalNotificationScheduler &scheduler, DismissedSuggestions &dismissed,
                     ReminderService &reminderService,
                     std::function<const AppLocalizations &()> localizations);

    // The finder's suggestions without the dismissed ones and those already saved (also while
    // their deletion can still be undone).
    QList<DeadlineSuggestion> suggestionsFor(const OvraDocument &document, const QDateTime &now) const;
    // A period without a date is refused with ArgumentError.
    QCoro::Task<RememberOutcome> remember(OvraDocument document, DeadlineSuggestion suggestion);
    // A draft without a due day is refused with ArgumentError.
    QCoro::Task<RememberOutcome> rememberDraft(DeadlineDraft draft, bool remind);
    // None when the document has no legacy reminder; else saves it and removes the reminder.
    QCoro::Task<std::optional<RememberOutcome>> legacySave(OvraDocument document);

private:
    QCoro::Task<RememberOutcome> save(NewDeadline deadline, std::function<QCoro::Task<void>()> afterCreate);

    DeadlineController &controller;
    DeadlineReminders &reminders;
    LocalNotificationScheduler &scheduler;
    DismissedSuggestions &dismissed;
    ReminderService &reminderService;
    std::function<const AppLocalizations &()> localizations;
};
