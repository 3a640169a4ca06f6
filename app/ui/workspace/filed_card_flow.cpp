/*
 * Keeps the state behind the filed card and runs its work as coroutines: a step changes some
 * fields and emits changed(), and the listener reads them back through the getters. start() runs
 * the suggestion load and the duplicate lookup side by side, and the deadline part waits for both.
 * Saving sets a result, hiding a suggestion loads again, and a deadline added in the sheet closes
 * the card. Awaited work is tied to this object with forOwner(), and OwnerGone is passed on
 * without touching a member.
 */
#include "ui/workspace/filed_card_flow.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "platform/async/for_owner.h"
#include "services/backend/api_failure.h"
#include "services/deadlines/deadline_kind_label.h"
#include "services/deadlines/deadline_remember.h"
#include "services/deadlines/dismissed_suggestions.h"
#include "platform/async/background_task.h"
#include "ui/deadlines/deadline_labels.h"
#include "ui/deadlines/deadline_view_models.h"
#include "ui/domain/text_helpers.h"

FiledCardFlow::FiledCardFlow(AppController &controller, DeadlineEnv env, OvraDocument document, Hooks hooks,
                             QObject *parent)
    : QObject(parent), appController(controller), deadlineEnv(env), cardDocument(std::move(document)),
      cardHooks(std::move(hooks))
{
    // The list is taken before connecting, so the first changed signal is compared with what stood
    // when the card was made.
    if (deadlineEnv.controller) {
        seenDeadlines = deadlineEnv.controller->allDeadlines();
        deadlineListener = connect(deadlineEnv.controller, &DeadlineController::changed, this,
                                   &FiledCardFlow::onDeadlinesChanged);
    }
}

FiledCardFlow::~FiledCardFlow() = default;

void FiledCardFlow::startDetached(QCoro::Task<void> task)
{
    startInBackground(std::move(task), deadlineEnv.reportError);
}

// An empty suggestion list counts as loaded, since only the optional is tested. With a pair found
// the part stays hidden until afterHint(); without one it shows as soon as both loads land.
bool FiledCardFlow::showsDeadlinePart() const
{
    return loadedSuggestions && pairIsLoaded && (!duplicatePair || hintIsDone);
}

void FiledCardFlow::start()
{
    startDetached(reload());
    startDetached(loadPair());
}

void FiledCardFlow::setDocument(const OvraDocument &document)
{
    const bool other = document.id != cardDocument.id;
    cardDocument = document;
    if (!other) {
        emit changed();
        return;
    }
    // start() raises both load numbers, so a load still running for the former document can no
    // longer land here.
    savedResult.reset();
    shownError.reset();
    loadedSuggestions.reset();
    duplicatePair.reset();
    pairIsLoaded = false;
    hintIsDone = false;
    emit changed();
    start();
}

QCoro::Task<void> FiledCardFlow::reload()
{
    const int generation = ++reloadCount;
    QList<DeadlineSuggestion> found;
    if (cardHooks.suggestions) {
        QCoro::Task<QList<DeadlineSuggestion>> asking =
            forOwner(this, cardHooks.suggestions(cardDocument, deadlineEnv.now()));
        found = co_await std::move(asking);
    } else if (deadlineEnv.remember) {
        found = deadlineEnv.remember->suggestionsFor(cardDocument, deadlineEnv.now());
    }
    // With two loads running, numbered 1 and 2, the counter stands at 2: load 1 is dropped here
    // even when it comes back last.
    if (generation != reloadCount)
        co_return;
    loadedSuggestions = found;
    emit changed();
}

QCoro::Task<void> FiledCardFlow::loadPair()
{
    const int generation = ++pairLoadCount;
    std::optional<DuplicatePair> pair;
    try {
        QCoro::Task<std::optional<DuplicatePair>> asking =
            forOwner(this, appController.library().duplicatePair(cardDocument));
        pair = co_await std::move(asking);
    } catch (const OwnerGone &) {
        // Must come before the catch-all, or the code below would write to members of an object
        // that is gone.
        throw;
    } catch (...) {
        pair.reset(); // the pair is optional: no hint
    }
    if (generation != pairLoadCount)
        co_return;
    duplicatePair = pair;
    // Set after a failed lookup too, or the deadline part would stay hidden.
    pairIsLoaded = true;
    emit changed();
}

void FiledCardFlow::onDeadlinesChanged()
{
    const QList<Deadline> &now = deadlineEnv.controller->allDeadlines();
    if (now == seenDeadlines)
        return;
    seenDeadlines = now;
    // A save from this card can change the list as well; neither a running save nor a shown result
    // sets off another load.
    if (!savedResult && !rememberRunning)
        startDetached(reload());
}

int FiledCardFlow::ownCount() const
{
    if (!deadlineEnv.controller)
        return 0;
    return int(deadlineEnv.controller->deadlinesFor(cardDocument.id).size());
}

DeadlineDraft FiledCardFlow::draftFor(const DeadlineSuggestion &suggestion) const
{
    return suggestionDraft(cardHooks.texts(), cardDocument.id, suggestion);
}

DeadlineDraft FiledCardFlow::newDraft() const
{
    return manualDraft(cardHooks.texts(), cardDocument.id);
}

QCoro::Task<void> FiledCardFlow::remember(DeadlineSuggestion suggestion)
{
    if (rememberRunning || savedResult)
        co_return;
    // Without a date the sheet opens instead of saving; past this point suggestion.date can be
    // read.
    if (!suggestion.date) {
        co_await openSheet(draftFor(suggestion), suggestion);
        co_return;
    }
    rememberRunning = true;
    shownError.reset();
    emit changed();
    try {
        QCoro::Task<RememberOutcome> remembering =
            forOwner(this, deadlineEnv.remember->remember(cardDocument, suggestion));
        const RememberOutcome outcome = co_await std::move(remembering);
        rememberRunning = false;
        savedResult = rememberedMessage(cardHooks.texts(), outcome, *suggestion.date, deadlineEnv.now());
        emit changed();
    } catch (const ApiFailure &failure) {
        rememberRunning = false;
        shownError = errorMessage(cardHooks.texts(), failure.code());
        emit changed();
        // If this load changes the list, onDeadlinesChanged() fetches the suggestions anew, which
        // it can because rememberRunning is already false.
        if (failure.code() == QLatin1String("deadline_exists") && deadlineEnv.controller)
            startInBackground(deadlineEnv.controller->load(), deadlineEnv.reportError);
    } catch (const OwnerGone &) {
        throw;
    } catch (...) {
        rememberRunning = false;
        emit changed();
        throw;
    }
}

// A saved deadline shows only in the count: 1 before and 2 after closes the card, 1 and 1 leaves
// it open.
QCoro::Task<void> FiledCardFlow::openSheet(DeadlineDraft draft, std::optional<DeadlineSuggestion> suggestion)
{
    const int before = ownCount();
    bool notADeadline = false;
    if (cardHooks.openSheet) {
        QCoro::Task<bool> showing = forOwner(this, cardHooks.openSheet(draft, suggestion.has_value()));
        notADeadline = co_await std::move(showing);
    }
    if (notADeadline && suggestion)
        startDetached(dismissSuggestion(*suggestion));
    if (ownCount() > before)
        close();
}

QCoro::Task<void> FiledCardFlow::dismissSuggestion(DeadlineSuggestion suggestion)
{
    QPointer<FiledCardFlow> self(this);
    const QString id = cardDocument.id;
    const QString quote = suggestion.quote;
    // Having no store to write to counts as a failure, and the error is shown.
    const bool hidden = deadlineEnv.dismissed && deadlineEnv.dismissed->dismiss(id, quote);
    if (!self)
        co_return;
    if (!hidden) {
        shownError = cardHooks.texts().genericError();
        emit changed();
        co_return;
    }
    shownError.reset();
    startDetached(reload());
    emit suggestionDismissed(quote);
}

// closed() is sent directly here, without the exit animation, and only when the deleted side is
// this card's own document.
QCoro::Task<bool> FiledCardFlow::deleteDuplicate(DuplicatePair pair)
{
    const bool own = pair.duplicate.id == cardDocument.id;
    bool done = false;
    if (cardHooks.confirmDeleteDuplicate) {
        QCoro::Task<bool> confirming = forOwner(this, cardHooks.confirmDeleteDuplicate(pair));
        done = co_await std::move(confirming);
    }
    if (done && own) {
        emit focusAddRequested();
        emit closed();
    }
    co_return done;
}

void FiledCardFlow::afterHint()
{
    hintIsDone = true;
    emit changed();
    // Sent after changed(), so the listener has rebuilt the deadline part before the focus is to
    // move there.
    emit hintSettled();
}

void FiledCardFlow::close()
{
    if (closeStarted)
        return;
    closeStarted = true;
    if (exitAnimated)
        emit exitStarted();
    else
        finish();
}

void FiledCardFlow::finish()
{
    emit focusAddRequested();
    emit closed();
}

// Shares closeStarted with close(), so whichever comes first wins and the other does nothing.
void FiledCardFlow::goToDeadlines()
{
    if (closeStarted)
        return;
    closeStarted = true;
    emit deadlinesRequested();
    emit closed();
}
