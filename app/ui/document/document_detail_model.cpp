/*
 * Loads one document through the application's library, keeps its shown record current and runs
 * its explanation. load() replaces the record, then starts loadStored() and loadPair() beside
 * itself; followLibrary() starts loading again when the list or the language has moved on.
 * explain() holds the busy flag around explainRun(), which picks the sample or the server path.
 * Work tied to the session takes the session id before a wait and compares it afterwards, so a
 * late result is dropped. Changes of state are announced by notify(), while sheets and messages
 * are requested by signals, so no widget is touched here.
 */
#include "ui/document/document_detail_model.h"

#include "app_controller.h"
#include "platform/async/background_task.h"
#include "platform/async/shared_operation.h"
#include "services/backend/api_failure.h"
#include "services/clock.h"
#include "services/deadlines/deadline_controller.h"
#include "platform/async/for_owner.h"

#include <QPointer>

using namespace std::chrono_literals;

// opened is declared before shown, so it copies the document before shown takes it by move. With
// the two members swapped, opened would be built from a moved-from record.
DocumentDetailModel::DocumentDetailModel(AppController &controller, OvraDocument document,
                                         std::optional<DocumentSearchMatch> match, Hooks hooks,
                                         QObject *parent)
    : QObject(parent), app(controller), opened(document), shown(std::move(document)),
      openingMatch(std::move(match)), hooks(std::move(hooks))
{
    // Connected before the sample returns below, so a sample also redraws when deadlines change.
    connect(&app.deadlines(), &DeadlineController::changed, this, &DocumentDetailModel::changed);
    // A sample is complete as it is: nothing to load, no library to follow.
    if (isSample()) {
        hasLoadedOnce = true;
        return;
    }
    // The stored explanation is kept per language: a change of it is followed too.
    connect(&app.library(), &DocumentLibrary::changed, this, &DocumentDetailModel::followLibrary);
    connect(&app, &AppController::localeChanged, this, &DocumentDetailModel::followLibrary);
}

DocumentDetailModel::~DocumentDetailModel() = default;

// Two empty ids compare equal, so in the plain comparisons below work begun without a session id
// goes on as long as there is still none.
std::optional<QString> DocumentDetailModel::session() const
{
    return app.session().sessionId();
}

// Without a reporter the error is dropped.
void DocumentDetailModel::report(std::exception_ptr error) const
{
    if (auto reporter = app.errorReporter())
        reporter(error);
}

bool DocumentDetailModel::codeBackend() const
{
    return app.session().codeSignIn();
}

QString DocumentDetailModel::languageCode() const
{
    return app.locale();
}

DocumentViewFacts DocumentDetailModel::viewFacts() const
{
    DocumentViewFacts f;
    f.shared = shown.shared;
    f.sample = isSample();
    f.processing = shown.isProcessing();
    f.loading = isLoading;
    f.loadedOnce = hasLoadedOnce;
    f.fresh = isFresh;
    f.accessLost = hasLostAccess;
    f.error = lastError;
    return f;
}

// A shared document has no deadlines here, even when the feature is active.
bool DocumentDetailModel::deadlinesOn() const
{
    return app.deadlinesActive() && !shown.shared;
}

QList<Deadline> DocumentDetailModel::dueDeadlines() const
{
    return dueDeadlinesOf(app.deadlines().deadlinesFor(shown.id), deadlinesOn(), shown);
}

// The match belongs to the record the screen was opened with, so that record is compared with the
// one shown now. match() still returns the original when this gives none.
std::optional<DocumentSearchMatch> DocumentDetailModel::shownMatch() const
{
    return matchStillShown(openingMatch, opened, shown) ? openingMatch : std::nullopt;
}

// ---- loading

QCoro::Task<void> DocumentDetailModel::load()
{
    // The callbacks of the two background tasks may run after the model has gone, so they check
    // self before they use this.
    QPointer<DocumentDetailModel> self(this);
    const std::optional<QString> s = session();
    isLoading = true;
    lastError.reset();
    notify();
    std::exception_ptr other;
    try {
        QCoro::Task<OvraDocument> reading = forOwner(this, app.library().detail(shown));
        OvraDocument result = co_await std::move(reading);
        if (sessionHolds(true, s, session())) {
            shown = std::move(result);
            isFresh = true;
            hasLoadedOnce = true;
            notify();
            // The record is announced first; the stored explanation and the pair follow without
            // being awaited. Their errors therefore go to report() and do not become lastError.
            startInBackground(loadStored(), [this, self](std::exception_ptr e) {
                if (self)
                    report(e);
            });
            startInBackground(loadPair(shown), [this, self](std::exception_ptr e) {
                if (self)
                    report(e);
            });
        }
    } catch (const ApiFailure &failure) {
        if (sessionHolds(true, s, session())) {
            // This test comes first because the same code has two meanings. "document_not_found"
            // on a shared document means lost access; on the user's own document it becomes
            // lastError, closes the sheets and, with deadlines active, reloads them.
            if (lostSharedAccess(failure.code())) {
                invalidateSharedAccess();
            } else {
                lastError = failure.code();
                notify();
                if (failure.code() == QStringLiteral("document_not_found")) {
                    emit closeSheetsRequested();
                    if (app.deadlinesActive())
                        startInBackground(app.deadlines().load(), app.errorReporter());
                }
            }
        }
    } catch (const OwnerGone &) {
        // The model is gone at this point, so no member may be touched, not even isLoading.
        throw;
    } catch (...) {
        // Kept until isLoading is cleared and announced; thrown on from here, it would leave the
        // document loading for good.
        other = std::current_exception();
    }
    isLoading = false;
    notify();
    if (other)
        std::rethrow_exception(other);
}

QCoro::Task<QByteArray> DocumentDetailModel::loadPage(int page)
{
    const std::optional<QString> s = session();
    const QString id = shown.id;
    std::optional<ApiFailure> failed;
    try {
        QCoro::Task<QByteArray> fetching = app.library().pagePreview(id, page);
        QCoro::Task<QByteArray> owned = forOwner(this, std::move(fetching));
        QByteArray bytes = co_await std::move(owned);
        // This lands in the handler just below. As the session differs, the block after it changes
        // no state and the failure is simply thrown to the caller.
        if (session() != s)
            throw ApiFailure::unauthorized(0); // the session it was asked in has ended
        co_return bytes;
    } catch (const ApiFailure &failure) {
        failed = failure;
    }
    // Id and session are those from before the wait, so a late failure cannot mark another
    // document or session. Of the pages, the first alone sets a flag, and it does so once: a
    // repeated failure brings no further redraw.
    if (session() == s && shown.id == id) {
        if (lostSharedAccess(failed->code())) {
            invalidateSharedAccess();
        } else if (page == 1 && !pageOneFailed) {
            pageOneFailed = true;
            notify();
        }
    }
    throw *failed;
}

// The last request wins. If a second call starts while the first waits, pairRequests goes from 1
// to 2; the first then finds 2 instead of its own 1 and drops its answer.
QCoro::Task<void> DocumentDetailModel::loadPair(OvraDocument document)
{
    const int n = ++pairRequests;
    QCoro::Task<std::optional<DuplicatePair>> asking = app.library().duplicatePair(std::move(document));
    QCoro::Task<std::optional<DuplicatePair>> owned = forOwner(this, std::move(asking));
    std::optional<DuplicatePair> result = co_await std::move(owned);
    if (pairRequests != n)
        co_return;
    duplicatePair = std::move(result);
    notify();
}

// Asks for folders just when the document lies in one and is neither a sample, shared nor in a
// demo session. Otherwise, and after an error, folderList keeps its former value.
QCoro::Task<void> DocumentDetailModel::loadFolders()
{
    if (!shown.folderId || app.session().isDemo() || isSample() || shown.shared)
        co_return;
    const std::optional<QString> s = session();
    try {
        QCoro::Task<QList<DocumentFolder>> listing = forOwner(this, app.library().listFolders());
        QList<DocumentFolder> result = co_await std::move(listing);
        if (sessionHolds(true, s, session())) {
            folderList = std::move(result);
            notify();
        }
    } catch (const OwnerGone &) {
        throw;
    } catch (...) {
        // The folder row keeps its placeholder.
    }
}

// Makes two separate checks: whether the stored explanation belongs to another scope, and whether
// the list reports a status worth a reload. storedFor is empty until loadStored() has passed its
// own conditions, so a language change before that asks for nothing.
void DocumentDetailModel::followLibrary()
{
    // The work may end after the screen closed: its error goes to the application's reporter,
    // which outlives the model.
    if (!isLoading && storedFor && *storedFor != scopeNow())
        startInBackground(loadStored(), app.errorReporter());
    const std::optional<QString> status =
        statusToReload(app.library().documents(), shown, lastListStatus, isLoading);
    if (!status)
        return;
    // Recorded before load() starts, so the next notification hands this status to the rule as
    // already seen.
    lastListStatus = status;
    startInBackground(load(), app.errorReporter());
}

bool DocumentDetailModel::lostSharedAccess(const QString &code) const
{
    return shown.shared && code == QStringLiteral("document_not_found");
}

// Runs once per model. Several pages can fail with the same code, and without the guard each would
// close the sheets and reload the application again.
void DocumentDetailModel::invalidateSharedAccess()
{
    if (hasLostAccess)
        return;
    emit closeSheetsRequested();
    hasLostAccess = true;
    notify();
    startInBackground(app.reload(), app.errorReporter());
}

// Starts no loading. The explanation is matched against this record from now on, because
// scopeNow() is computed from shown.
void DocumentDetailModel::replaceDocument(OvraDocument document)
{
    shown = std::move(document);
    notify();
}

void DocumentDetailModel::clearPair()
{
    duplicatePair.reset();
    notify();
}

void DocumentDetailModel::setSharing(bool value)
{
    isSharing = value;
    notify();
}

void DocumentDetailModel::setDeleting(bool value)
{
    isDeleting = value;
    notify();
}

// ---- the explanation

QString DocumentDetailModel::scopeNow() const
{
    return explanationScope(shown, languageCode());
}

// Both texts go in with the scope they were obtained for, and the choice is made anew at each
// call. A change of language or record thus takes effect without clearing either text.
std::optional<nlohmann::json> DocumentDetailModel::shownExplanationNow() const
{
    return shownExplanation({received, receivedFor, stored, storedFor}, scopeNow());
}

bool DocumentDetailModel::canExplain() const
{
    return !isExplainBusy && !isExplaining && !isLoading && !shown.isProcessing() && !shown.isFailed();
}

// An explanation that is already there can be opened even when a new one cannot be asked for.
// During a reload, for example, canExplain() is false but a shown explanation keeps the command
// enabled.
bool DocumentDetailModel::explainEnabled() const
{
    return canExplain() || (explanationShown() && !isExplaining);
}

bool DocumentDetailModel::explainDone() const
{
    return explanationShown() && !isExplaining;
}

QCoro::Task<void> DocumentDetailModel::loadStored()
{
    if (isSample() || app.session().isDemo() || !codeBackend() || shown.status != QStringLiteral("ready"))
        co_return;
    const QString scope = scopeNow();
    const std::optional<QString> s = session();
    const QString language = languageCode();
    // Set before the wait for two reasons: followLibrary() sees the scope as asked for, and a
    // later call for another scope overwrites it, so the check after the wait drops this answer.
    storedFor = scope;
    // The old text goes before the wait, so it does not stand in for the new scope meanwhile.
    if (stored) {
        stored.reset();
        notify();
    }
    std::optional<nlohmann::json> result;
    try {
        QCoro::Task<std::optional<nlohmann::json>> asking =
            forOwner(this, app.library().storedExplanation(shown.id, language, s, shown.version));
        result = co_await std::move(asking);
    } catch (const OwnerGone &) {
        throw;
    } catch (...) {
        // A failure counts as no stored explanation. storedFor stays set, so followLibrary() does
        // not ask again for the same scope.
        result.reset();
    }
    if (!sessionHolds(true, s, session()) || storedFor != scope)
        co_return;
    stored = std::move(result);
    notify();
}

QCoro::Task<void> DocumentDetailModel::explain()
{
    if (isExplainBusy || isExplaining || explanationShown())
        co_return;
    // Covers the whole run, the confirmation too, while isExplaining covers the request itself. A
    // second press during the confirmation therefore returns above.
    isExplainBusy = true;
    notify();
    std::exception_ptr other;
    try {
        QCoro::Task<void> running = forOwner(this, explainRun());
        co_await std::move(running);
    } catch (const OwnerGone &) {
        throw;
    } catch (...) {
        other = std::current_exception();
    }
    isExplainBusy = false;
    // An error of another kind ends the run too: "Loading…" must not stay.
    if (other)
        isExplaining = false;
    notify();
    if (other)
        std::rethrow_exception(other);
}

QCoro::Task<void> DocumentDetailModel::explainRun()
{
    if (isExplaining || explanationShown())
        co_return;
    // A demo session stays off the server: explainSample() answers it, also for a document that
    // has no sample text.
    QCoro::Task<void> running = app.session().isDemo() ? explainSample() : explainOnServer();
    co_await std::move(running);
}

QCoro::Task<void> DocumentDetailModel::explainSample()
{
    QPointer<DocumentDetailModel> self(this);
    const QString scope = scopeNow();
    isExplaining = true;
    notify();
    std::optional<nlohmann::json> result;
    if (isSample() && hooks.sampleExplanation)
        result = hooks.sampleExplanation(shown.id, languageCode());
    // The hook and the slots behind notify() are outside code that may end the model, so self is
    // checked before the members are used.
    if (!self)
        co_return;
    isExplaining = false;
    notify();
    if (!result) {
        emit message(QString()); // the screen shows the sample-only text
        co_return;
    }
    // Text and scope are set together, since one without the other could not be matched. They are
    // announced before the sheet is requested, so it opens on the finished state.
    received = std::move(result);
    receivedFor = scope;
    isSampleExplanation = true;
    notify();
    emit explainSheetRequested();
}

// Waits on the application's clock, so whoever supplies that clock decides how time passes. The
// timer holds its own copy of the latch and refers to nothing in this coroutine if the wait is
// given up.
QCoro::Task<void> DocumentDetailModel::waitOnClock(std::chrono::milliseconds delay)
{
    OneShotLatch latch;
    app.clock().startTimer(delay, [latch]() mutable { latch.open(); });
    co_await latch;
}

QCoro::Task<void> DocumentDetailModel::explainOnServer()
{
    QPointer<DocumentDetailModel> self(this);
    bool ok = false;
    if (hooks.confirmExplain) {
        QCoro::Task<bool> confirming = forOwner(this, hooks.confirmExplain());
        ok = co_await std::move(confirming);
    }
    // Without a confirmation hook ok stays false, and nothing is sent.
    if (!ok)
        co_return;

    // The scope is taken now: a version or language that changes during the wait does not
    // change what was asked for.
    const std::optional<QString> s = session();
    const QString language = languageCode();
    const OvraDocument asked = shown;
    const QString scope = explanationRequestScope(asked, language);
    const bool supabase = codeBackend();
    // Judged before attemptKey is replaced. A key kept from a failed attempt is used again just
    // when its request scope is the same; the retry rule below needs to know which case it was.
    const bool reused = attemptKey && attemptKey->second == scope;
    if (!reused)
        attemptKey = std::make_pair(newAttemptKey(scope), scope);
    QString key = attemptKey->first;
    isExplaining = true;
    notify();

    DocumentLibrary &library = app.library();
    std::optional<ApiFailure> failure;
    std::optional<nlohmann::json> result;
    bool retry = false;
    try {
        QCoro::Task<nlohmann::json> asking = forOwner(this, library.explain(asked.id, key, language, s));
        result = co_await std::move(asking);
    } catch (const ApiFailure &f) {
        // co_await is not allowed inside a handler, so the retry is noted here and the wait
        // follows after it.
        if (retriesWithFreshKey(f.code(), supabase, reused))
            retry = true;
        else
            failure = f;
    }
    if (retry) {
        QCoro::Task<void> waiting = forOwner(this, waitOnClock(2s));
        co_await std::move(waiting);
        if (session() != s) {
            isExplaining = false;
            notify();
            co_return;
        }
        // The second request keeps the scope but gets a fresh key. If it fails too, that is final:
        // a run sends two requests at most.
        attemptKey = std::make_pair(newAttemptKey(scope), scope);
        key = attemptKey->first;
        try {
            QCoro::Task<nlohmann::json> asking = forOwner(this, library.explain(asked.id, key, language, s));
            result = co_await std::move(asking);
        } catch (const ApiFailure &f) {
            failure = f;
        }
    }

    if (result) {
        // The key has served its attempt, even if the session ended meanwhile; a later request
        // makes a new one.
        attemptKey.reset();
        if (session() != s) {
            isExplaining = false;
            notify();
            co_return;
        }
        received = result;
        // Uses the record and language that were asked for, not the present ones.
        // explanationScope() is also what scopeNow() uses, while the request scope goes with the
        // key.
        receivedFor = explanationScope(asked, language);
        isSampleExplanation = false;
        // The same status that loadStored() requires. Filling stored here also spares
        // followLibrary() a fetch for this scope.
        if (supabase && asked.status == QStringLiteral("ready")) {
            stored = result;
            storedFor = explanationScope(asked, language);
        }
        notify();
        emit explainSheetRequested();
        if (!self)
            co_return;
        // isExplaining stays true until the reload ends. If the reload fails, the explanation is
        // kept and the failure is reported below.
        if (session() == s) {
            try {
                QCoro::Task<void> reloading = forOwner(this, app.reload());
                co_await std::move(reloading);
            } catch (const ApiFailure &f) {
                failure = f;
            }
        }
        if (!failure) {
            isExplaining = false;
            notify();
            co_return;
        }
    }

    // failure is set whenever this is reached: either no request gave a result or the reload
    // failed. After a failed reload the key is already gone, and resetting it again changes
    // nothing.
    if (!keepsAttemptKey(failure->code(), failure->status(), supabase))
        attemptKey.reset();
    // A failure after the session ended belongs to that session: no message.
    if (session() == s)
        emit message(failure->code());
    isExplaining = false;
    notify();
}
