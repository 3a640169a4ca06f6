/*
 * Picks the suggested deadlines a document still has to show, and builds a new deadline from a
 * suggestion, a draft or an old device reminder. The three ways of saving meet in save, which
 * passes the deadline to the controller and hands back only the outcome. The class keeps
 * references to its collaborators, so they must outlive it and any save still in progress.
 */
#include "services/deadlines/deadline_remember.h"

#include "models/errors.h"
#include "services/deadlines/deadline_kind_label.h"
#include "services/deadlines/dismissed_suggestions.h"
#include "services/deadlines/reminder_service.h"

DeadlineRemember::DeadlineRemember(DeadlineController &controller, DeadlineReminders &reminders,
                                   LocalNotificationScheduler &scheduler, DismissedSuggestions &dismissed,
                                   ReminderService &reminderService,
                                   std::function<const AppLocalizations &()> localizations)
    : controller(controller), reminders(reminders), scheduler(scheduler), dismissed(dismissed),
      reminderService(reminderService), localizations(std::move(localizations))
{
}

QList<DeadlineSuggestion> DeadlineRemember::suggestionsFor(const OvraDocument &document,
                                                           const QDateTime &now) const
{
    const QList<DeadlineSuggestion> suggestions =
        suggestDeadlines(document.text, int(document.pageCount), now);
    // Without suggestions there is nothing to filter, so the dismissed quotes and saved deadlines
    // are not looked up.
    if (suggestions.isEmpty())
        return {};
    const QStringList hidden = dismissed.quotesFor(document.id);
    QList<SavedDeadlineRef> saved;
    // The controller's list covers other documents too. Finished deadlines are kept in with their
    // isDone flag, leaving it to visibleSuggestions how they count.
    for (const Deadline &deadline : controller.allDeadlines())
        if (deadline.documentId == document.id)
            saved << SavedDeadlineRef{deadline.id,    deadline.dueDate,  deadline.kind,
                                      deadline.quote, deadline.isDone(), deadline.createdAt.toDateTime()};
    return visibleSuggestions(suggestions, saved, hidden);
}

// Both arguments are taken by value, so they live in the coroutine and stay valid while it is
// suspended. The ArgumentError is likewise kept in the task and reaches the caller on co_await,
// not at the call.
QCoro::Task<RememberOutcome> DeadlineRemember::remember(OvraDocument document, DeadlineSuggestion suggestion)
{
    if (!suggestion.date)
        throw ArgumentError(QStringLiteral("suggestion"),
                            QStringLiteral("Dauer ohne Datum: erst im Frist-Blatt ein Datum wählen"));
    // The label is the kind's name in the language that applies at this moment, and the last field
    // asks for a reminder.
    NewDeadline deadline{document.id,
                         *suggestion.date,
                         suggestion.kind,
                         deadlineKindLabel(localizations(), suggestion.kind),
                         DeadlineSource::suggestion,
                         suggestion.quote,
                         suggestion.page ? std::optional<qint64>(*suggestion.page) : std::nullopt,
                         true};
    co_return co_await save(std::move(deadline), {});
}

QCoro::Task<RememberOutcome> DeadlineRemember::rememberDraft(DeadlineDraft draft, bool remind)
{
    if (!draft.dueDate)
        throw ArgumentError(QStringLiteral("draft"), QStringLiteral("Frist ohne Datum"));
    // Takes the label, source and quote as the draft has them, and leaves the choice of a reminder
    // to the caller.
    NewDeadline deadline{draft.documentId, *draft.dueDate, draft.kind, draft.label,
                         draft.source,     draft.quote,    draft.page, remind};
    co_return co_await save(std::move(deadline), {});
}

QCoro::Task<std::optional<RememberOutcome>> DeadlineRemember::legacySave(OvraDocument document)
{
    const std::optional<DocumentReminder> legacy = dismissed.legacyFor(document.id);
    if (!legacy)
        co_return std::nullopt;
    // The day is read in UTC, whatever the device's time zone: a stored time of 00:30 at UTC+2
    // counts as the day before. Quote and page stay empty, as a reminder has no passage in the
    // text.
    NewDeadline deadline{document.id,
                         legacy->day.toUTC().date(),
                         DeadlineKind::other,
                         deadlineKindLabel(localizations(), DeadlineKind::other),
                         DeadlineSource::manual,
                         QString(),
                         std::nullopt,
                         true};
    ReminderService *service = &reminderService;
    const QString documentId = document.id;
    // Handed on as a callback, so this method does not remove the old reminder itself before the
    // deadline is created. It captures a pointer to the service and a copy of the id, so it does
    // not depend on this coroutine's locals.
    std::function<QCoro::Task<void>()> afterCreate = [service, documentId]() -> QCoro::Task<void> {
        service->remove(documentId);
        // Makes the lambda a coroutine, which its Task return type needs, although it awaits
        // nothing.
        co_return;
    };
    auto saving = save(std::move(deadline), std::move(afterCreate));
    co_return co_await std::move(saving);
}

// An empty afterCreate, as remember and rememberDraft pass it, means no follow-up step and is
// forwarded unchanged. An exception from the controller passes through to whoever awaits the save.
QCoro::Task<RememberOutcome> DeadlineRemember::save(NewDeadline deadline,
                                                    std::function<QCoro::Task<void>()> afterCreate)
{
    // Nothing to ask on this device: reminders are not scheduled here, so the permission request
    // that would come first when remind is set is left out.
    const CreatedDeadline created =
        co_await controller.createWithOutcome(std::move(deadline), std::move(afterCreate));
    co_return created.outcome;
}
