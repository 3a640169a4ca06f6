/*
 * Turns deadlines, drafts, suggestions and controller state into plain values for the deadline
 * screens, without touching a widget. For the sheet, a draft or a saved deadline becomes a subject
 * that supplies titles and starting values; the entry is then checked and reduced either to a set
 * of changes or to a completed draft. For the overview, a snapshot of the controller is grouped by
 * section into one state, whose row keys later decide which rows slide open. The document section
 * gets its order, its content key and its prompt decision from the last three functions.
 */
#include "ui/deadlines/deadline_view_models.h"

#include "l10n/app_localizations.h"
#include "l10n/date_format.h"
#include "services/deadlines/deadline_kind_label.h"
#include "services/deadlines/deadline_kinds.h"
#include "ui/deadlines/deadline_labels.h"
#include "ui/domain/text_helpers.h"

#include <QStringList>

DeadlineKind DeadlineSheetSubject::kind() const
{
    return existing ? existing->kind : draft.kind;
}

DeadlineSource DeadlineSheetSubject::source() const
{
    return existing ? existing->source : draft.source;
}

QString DeadlineSheetSubject::quote() const
{
    return existing ? existing->quote : draft.quote;
}

std::optional<qint64> DeadlineSheetSubject::page() const
{
    return existing ? existing->page : draft.page;
}

QString DeadlineSheetSubject::initialNote() const
{
    return existing ? existing->label : draft.label;
}

std::optional<QDate> DeadlineSheetSubject::initialDate() const
{
    if (existing)
        return existing->dueDate;
    return draft.dueDate;
}

bool DeadlineSheetSubject::initialRemind() const
{
    // A new deadline starts with its reminder on; a saved one keeps the user's choice.
    return existing ? existing->remind : true;
}

QString deadlineSheetTitle(const AppLocalizations &l, const DeadlineSheetSubject &subject)
{
    if (subject.isAppointment())
        return subject.existing ? l.appointmentSheetEdit() : l.appointmentSheetNew();
    return subject.existing ? l.deadlineSheetEdit() : l.deadlineSheetNew();
}

QString deadlineSheetDateTitle(const AppLocalizations &l, const DeadlineSheetSubject &subject)
{
    return subject.isAppointment() ? l.deadlineKindAppointment() : l.calendarDeadlineDate();
}

QString deadlineSheetDateSubtitle(const AppLocalizations &l, const DeadlineSheetSubject &subject,
                                  std::optional<QDate> date)
{
    if (date)
        return formatDay(l.localeName(), *date, DateSkeleton::yMMMMd);
    return subject.source() == DeadlineSource::manual ? l.calendarChooseDate() : l.suggestionChooseDate();
}

DeadlineSheetCheck checkDeadlineSheet(const AppLocalizations &l, std::optional<QDate> date,
                                      const QString &note)
{
    DeadlineSheetCheck check;
    check.note = note.trimmed();
    // A missing date and an invalid QDate give the same error. The note is checked separately, so
    // an entry of only spaces with no date reports both errors.
    if (!date || !date->isValid())
        check.dateError = l.deadlineDateMissing();
    if (check.note.isEmpty())
        check.noteError = l.deadlineNoteMissing();
    return check;
}

// The note is compared exactly as given, so pass the trimmed one from checkDeadlineSheet: " Rent "
// against a saved "Rent" would count as a change. If nothing differs, the result's isEmpty() is
// true.
DeadlineSheetChanges deadlineSheetChanges(const Deadline &existing, QDate date, const QString &note,
                                          bool remind)
{
    DeadlineSheetChanges changes;
    if (existing.dueDate != date)
        changes.dueDate = date;
    if (existing.label != note)
        changes.label = note;
    if (existing.remind != remind)
        changes.remind = remind;
    return changes;
}

DeadlineDraft enteredDraft(const DeadlineDraft &draft, const QString &note, QDate date)
{
    DeadlineDraft entered = draft;
    entered.label = note;
    entered.dueDate = date;
    return entered;
}

QString deadlineSaveErrorText(const AppLocalizations &l, DeadlineKind kind,
                              const std::optional<QString> &apiCode)
{
    if (!apiCode)
        return errorMessage(l, QString());
    return deadlineToggleErrorText(l, kind, *apiCode);
}

QString deadlineToggleErrorText(const AppLocalizations &l, DeadlineKind kind, const QString &code)
{
    // Only this code depends on the kind, since the text names what is gone; other codes share the
    // general error texts.
    if (code == u"deadline_not_found")
        return deadlineGoneText(l, kind);
    return errorMessage(l, code);
}

DeadlineDraft suggestionDraft(const AppLocalizations &l, const QString &documentId,
                              const DeadlineSuggestion &suggestion)
{
    DeadlineDraft draft;
    draft.documentId = documentId;
    draft.kind = suggestion.kind;
    draft.label = deadlineKindLabel(l, suggestion.kind);
    draft.source = DeadlineSource::suggestion;
    draft.dueDate = suggestion.date;
    draft.quote = suggestion.quote;
    if (suggestion.page)
        draft.page = *suggestion.page;
    return draft;
}

// Sets no due date and no quote, so the user has to choose a day before checkDeadlineSheet passes.
DeadlineDraft manualDraft(const AppLocalizations &l, const QString &documentId)
{
    DeadlineDraft draft;
    draft.documentId = documentId;
    draft.kind = DeadlineKind::other;
    draft.label = deadlineKindLabel(l, DeadlineKind::other);
    draft.source = DeadlineSource::manual;
    return draft;
}

// Both the kind and the date are read from the quoted text itself. The kind must be set before the
// label, which is derived from it.
DeadlineDraft explanationDraft(const AppLocalizations &l, const QString &documentId, const QString &quote)
{
    DeadlineDraft draft;
    draft.documentId = documentId;
    draft.kind = kindOf(quote);
    draft.label = deadlineKindLabel(l, draft.kind);
    draft.source = DeadlineSource::explanation;
    draft.dueDate = explanationQuoteDate(quote);
    draft.quote = quote;
    return draft;
}

// The section is part of the key, so a deadline that moves from overdue to done gets a new key and
// counts as a new row there.
QString deadlineRowKey(DeadlineSection section, const QString &id)
{
    return deadlineSectionKey(section) + u'|' + id;
}

DeadlineStoreView DeadlineStoreView::of(const DeadlineController &controller)
{
    DeadlineStoreView view;
    view.deadlines = controller.deadlines();
    // Taken from the full list, so a deadline still waiting for deletion keeps this false although
    // it is absent from view.deadlines.
    view.allEmpty = controller.allDeadlines().isEmpty();
    view.loading = controller.loading();
    view.errorCode = controller.errorCode();
    view.reconciled = controller.lastReconcile().has_value();
    return view;
}

DeadlineOverviewState deadlineOverviewState(const DeadlineStoreView &store, const QDateTime &now,
                                            std::optional<bool> hintSeen)
{
    DeadlineOverviewState state;
    const DeadlineGroups groups = groupDeadlines(store.deadlines, now);
    // The loading body is for a store that holds nothing yet. A reload with three deadlines
    // present keeps showing the list.
    const bool loadingView = store.loading && store.allEmpty;
    if (!store.loading)
        state.errorCode = store.errorCode;
    state.offline = !store.loading && store.errorCode == u"connection_error";
    for (const DeadlineSection section :
         {DeadlineSection::overdue, DeadlineSection::next7Days, DeadlineSection::later}) {
        // Empty sections are left out, so an empty openSections means that nothing is open.
        if (!groups[section].isEmpty())
            state.openSections.append({section, groups[section]});
    }
    state.done = groups[DeadlineSection::done];
    state.badgeCount = groups.badgeCount();
    // An error selects the list body even without deadlines, so that a failed load is not shown as
    // an empty overview.
    if (loadingView)
        state.body = DeadlineOverviewState::Body::loading;
    else if (!store.deadlines.isEmpty() || state.errorCode)
        state.body = DeadlineOverviewState::Body::list;
    else
        state.body = DeadlineOverviewState::Body::empty;
    if (state.body == DeadlineOverviewState::Body::list) {
        state.allDone = state.openSections.isEmpty() && !state.done.isEmpty();
        // A preference not yet read is none, which does not equal false, so the hint stays hidden
        // until it is known to be unseen.
        state.showDoneHint = !state.openSections.isEmpty() && hintSeen == false;
    }
    // Goes through the groups rather than openSections, so the done rows get keys too.
    for (const auto &[section, list] : groups.sections()) {
        for (const Deadline &d : list)
            state.rowKeys.insert(deadlineRowKey(section, d.id));
    }
    // An empty list settles only after a reconcile. Settling on it earlier would make the known
    // keys an empty set, and the first rows to arrive would all slide open.
    state.settles = !loadingView && (!store.deadlines.isEmpty() || store.reconciled);
    return state;
}

bool rowReveals(const std::optional<QSet<QString>> &shownRowKeys, const QString &rowKey)
{
    return shownRowKeys && !shownRowKeys->contains(rowKey);
}

// Replaces the known keys instead of adding to them, so a row that leaves and later returns slides
// open again. Call it after the frame's rows have asked reveals(); before that, the new rows would
// already count as known.
void RevealKeys::settle(const DeadlineOverviewState &state)
{
    if (state.settles)
        shown = state.rowKeys;
}

// Two passes instead of a sort keep the given order within the open and within the done deadlines.
QList<Deadline> documentSectionDeadlines(const QList<Deadline> &deadlinesOfDocument)
{
    QList<Deadline> shown;
    for (const Deadline &d : deadlinesOfDocument) {
        if (!d.isDone())
            shown.append(d);
    }
    for (const Deadline &d : deadlinesOfDocument) {
        if (d.isDone())
            shown.append(d);
    }
    return shown;
}

// Ids "a" and "b" with suggestion number 2 quoting "Pay" give "a,b|2|Pay". The order counts, but a
// changed note or date of a saved deadline leaves the key as it is, so the block does not
// cross-fade for it.
QString documentSectionContentKey(const QList<Deadline> &shown, const QList<DeadlineSuggestion> &suggestions)
{
    QStringList ids;
    for (const Deadline &d : shown)
        ids.append(d.id);
    QStringList parts;
    for (const DeadlineSuggestion &s : suggestions)
        parts.append(QString::number(s.number) + u'|' + s.quote);
    return ids.join(u',') + u'|' + parts.join(u',');
}

bool documentSectionWantsPrompt(const QList<Deadline> &shown, const QList<DeadlineSuggestion> &suggestions)
{
    // A suggestion is reason enough; otherwise it takes an open deadline with its reminder on, as
    // done ones no longer count.
    if (!suggestions.isEmpty())
        return true;
    for (const Deadline &d : shown) {
        if (!d.isDone() && d.remind)
            return true;
    }
    return false;
}
