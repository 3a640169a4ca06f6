/*
 * Keeps the user's deadlines in step with the backend, shows done changes before they are saved
 * and holds deletes back for an undo window. Requests for rows begin with a Stamp of generation
 * and session token, and isCurrent() decides afterwards whether the answer may still change the
 * list. reset() raises the generation, which makes running requests stale, and load() numbers its
 * runs so that only the latest fills the list. The rows lie in all; undoTimers and deleting hide
 * some of them on reading, and unsavedDone is laid over freshly loaded ones.
 */
#include "services/deadlines/deadline_controller.h"

#include "platform/async/for_owner.h"
#include "services/backend/api_failure.h"
#include "services/backend/backend_results.h"
#include "services/backend/optional_backends.h"
#include "services/client_error_reporter.h"
#include "services/clock.h"
#include "services/logging.h"

#include <QPointer>

#include <algorithm>
#include <chrono>

namespace {

// Call only from a catch block: elsewhere std::current_exception() is null and the report would
// carry no error.
void reportError(const QString &context)
{
    ErrorHooks::frameworkError(ErrorDetails{std::current_exception(), QString(), context});
}

// A delete whose outcome nobody waits for.
QCoro::Task<void> sendAndForget(DeadlineBackend *backend, QString id, std::optional<QString> token)
{
    // Not tied to the controller, so it goes on after the controller is gone; id and token are
    // copies for that reason, and the backend has to outlive the call.
    try {
        co_await backend->deleteDeadline(id, token);
    } catch (...) {
        qCWarning(servicesLog) << "a deadline's deletion failed";
    }
}

} // namespace

// The clock and the reminders are used without a check and must be set. The backend and the
// callbacks may be missing; without a backend or isActive the controller counts as inactive.
DeadlineController::DeadlineController(Environment environment, QObject *parent)
    : QObject(parent), env(std::move(environment))
{
}

DeadlineController::~DeadlineController()
{
    // Deletes still in their undo window are dropped here, not sent. Call flushDeletes() or
    // reset() before if they should reach the server.
    cancelTimers(undoTimers.keys());
}

QList<Deadline> DeadlineController::deadlines() const
{
    if (undoTimers.isEmpty() && deleting.isEmpty())
        return all;
    // Rows waiting for deletion stay in all and are only filtered out here, so an undo just has to
    // remove the timer to bring the row back.
    const QSet<QString> pending = pendingDeletes();
    QList<Deadline> shown;
    for (const Deadline &deadline : all)
        if (!pending.contains(deadline.id))
            shown << deadline;
    return shown;
}

QSet<QString> DeadlineController::pendingDeletes() const
{
    QSet<QString> pending = deleting;
    for (auto it = undoTimers.cbegin(); it != undoTimers.cend(); ++it)
        pending.insert(it.key());
    return pending;
}

bool DeadlineController::active() const
{
    return env.backend && env.isActive && env.isActive();
}

std::optional<NotificationPermission> DeadlineController::permission() const
{
    return env.reminders->permission();
}

QList<Deadline> DeadlineController::deadlinesFor(const QString &documentId) const
{
    QList<Deadline> found;
    for (const Deadline &deadline : deadlines())
        if (deadline.documentId == documentId)
            found << deadline;
    return found;
}

qsizetype DeadlineController::badgeCount(const QDateTime &now) const
{
    // Counts from deadlines() and not from all, so a row leaves the badge as soon as its delete is
    // scheduled.
    return groupDeadlines(deadlines(), now).badgeCount();
}

std::optional<DeadlineController::Stamp> DeadlineController::begin() const
{
    if (disposed || !active())
        return std::nullopt;
    return Stamp{generation, env.sessionToken ? env.sessionToken() : std::nullopt};
}

// For calls that promise a result: they fail with unauthorized where begin() quietly gives
// nothing. requireCurrent() throws the same code, so callers see a missing and a changed session
// alike.
DeadlineController::Stamp DeadlineController::require() const
{
    const std::optional<Stamp> stamp = begin();
    if (!stamp)
        throw ApiFailure(api_codes::unauthorized, 0);
    return *stamp;
}

bool DeadlineController::isCurrent(const Stamp &stamp) const
{
    // The token is read again and compared, which catches a change of session without reset(); the
    // generation catches a reset() that keeps the same token.
    return !disposed && stamp.generation == generation && active()
           && (env.sessionToken ? env.sessionToken() : std::nullopt) == stamp.token;
}

void DeadlineController::requireCurrent(const Stamp &stamp) const
{
    if (!isCurrent(stamp))
        throw ApiFailure(api_codes::unauthorized, 0);
}

void DeadlineController::notify()
{
    if (!disposed)
        emit changed();
}

std::optional<Deadline> DeadlineController::find(const QString &id) const
{
    for (const Deadline &deadline : all)
        if (deadline.id == id)
            return deadline;
    return std::nullopt;
}

void DeadlineController::setAll(QList<Deadline> deadlines)
{
    std::stable_sort(deadlines.begin(), deadlines.end(), [](const Deadline &a, const Deadline &b) {
        // The id breaks ties, so rows due on the same day keep their order from one load to the
        // next.
        return a.dueDate != b.dueDate ? a.dueDate < b.dueDate : a.id < b.id;
    });
    all = std::move(deadlines);
}

void DeadlineController::replace(const Deadline &deadline)
{
    QList<Deadline> next = all;
    for (Deadline &row : next)
        if (row.id == deadline.id)
            row = deadline;
    // Sorted again because the new row may have another due date. An id that is not in the list
    // changes nothing.
    setAll(std::move(next));
}

void DeadlineController::cancelTimers(const QList<QString> &ids)
{
    for (const QString &id : ids) {
        const auto found = undoTimers.constFind(id);
        if (found == undoTimers.cend())
            continue;
        env.clock->cancelTimer(*found);
        undoTimers.erase(found);
    }
}

QCoro::Task<std::optional<ReconcileResult>> DeadlineController::load()
{
    const std::optional<Stamp> stamp = begin();
    if (!stamp)
        co_return std::nullopt;
    // With two loads running, the first gets 1 and the second 2; when the answer to 1 arrives,
    // loadSequence is 2 and latest() is false.
    const quint64 number = ++loadSequence;
    DeadlineBackend *backend = env.backend;
    isLoading = true;
    notify();

    const auto latest = [&] { return isCurrent(*stamp) && number == loadSequence; };
    QList<Deadline> rows;
    std::optional<QString> failure;
    try {
        auto listing = forOwner(this, backend->listDeadlines(stamp->token));
        rows = co_await std::move(listing);
    } catch (const OwnerGone &) {
        // OwnerGone means the controller no longer exists, so it has to pass before any member is
        // touched.
        throw;
    } catch (const ApiFailure &error) {
        failure = error.code();
    } catch (...) {
        reportError(QStringLiteral("beim Laden der Fristen"));
        failure = QString(api_codes::genericError);
    }
    // An overtaken load leaves isLoading set: the newer run clears it, or reset() already has.
    if (!latest())
        co_return std::nullopt;
    isLoading = false;
    if (failure) {
        // The rows of the last good load stay in the list beside the error.
        loadError = failure;
        notify();
        co_return std::nullopt;
    }
    setAll(std::move(rows));
    // The server may have answered before a done change reached it. Laying the unsaved rows over
    // the answer keeps a box just ticked from flipping back.
    for (const auto &unsaved : std::as_const(unsavedDone))
        if (find(unsaved.second.id))
            replace(unsaved.second);
    loadError.reset();
    hasLoaded = true;
    notify();

    // The rows are already on show at this point; missing date formats are only logged and do not
    // stop the reminders from being reconciled.
    if (env.ensureDateFormats) {
        try {
            auto ensuring = forOwner(this, env.ensureDateFormats());
            co_await std::move(ensuring);
        } catch (const OwnerGone &) {
            throw;
        } catch (...) {
            qCDebug(servicesLog) << "the date formats could not be loaded";
        }
    }
    // Asked again because a newer load or a reset may have come while the formats were loading.
    if (!latest())
        co_return std::nullopt;
    // A copy, since all may be changed by other calls while the reminders are being reconciled.
    const QList<Deadline> loadedRows = all;
    auto reconciling = forOwner(this, env.reminders->reconcile(loadedRows, env.clock->now().toLocalTime(),
                                                               env.localizations ? env.localizations() : nullptr));
    ReconcileResult result = co_await std::move(reconciling);
    if (!isCurrent(*stamp))
        co_return std::nullopt;
    reconciled = result;
    notify();
    co_return result;
}

QCoro::Task<void> DeadlineController::refresh()
{
    co_await load();
}

QCoro::Task<void> DeadlineController::setDone(QString id, bool done)
{
    const Stamp stamp = require();
    const std::optional<Deadline> before = find(id);
    // Tells quick changes of one row apart. Ticking gets 1 and unticking 2; when the answer to 1
    // arrives, the entry holds 2, so it stays and remains shown over that answer.
    const quint64 change = ++doneChanges;
    // A row that is not in the list cannot be shown early, but its change is still sent.
    if (before) {
        const Deadline shown = done ? before->copyWith({.doneAt = Instant::fromDateTime(env.clock->now())})
                                    : before->copyWith({.clearDoneAt = true});
        unsavedDone.insert(id, {change, shown});
        replace(shown);
        notify();
    }
    auto sending = send(stamp, id, {.done = done}, ShownEarly{change, before});
    co_await std::move(sending);
}

QCoro::Task<Deadline> DeadlineController::update(QString id, std::optional<QDate> dueDate,
                                                 std::optional<QString> label, std::optional<bool> remind)
{
    const Stamp stamp = require();
    // Without ShownEarly the list changes only once the server has answered, so there is nothing
    // to take back on failure.
    auto sending = send(stamp, id, {.dueDate = dueDate, .label = label, .remind = remind}, std::nullopt);
    const Deadline saved = co_await std::move(sending);
    co_return saved;
}

QCoro::Task<Deadline> DeadlineController::send(Stamp stamp, QString id, DeadlineUpdate change,
                                               std::optional<ShownEarly> early)
{
    DeadlineBackend *backend = env.backend;
    Deadline saved;
    // The exception is kept because co_await is not allowed inside a catch block, and the reload
    // further down has to be awaited before rethrowing.
    std::exception_ptr failure;
    bool gone = false;
    try {
        auto updating = forOwner(this, backend->updateDeadline(id, stamp.token, change));
        saved = co_await std::move(updating);
        // Throws inside the try on purpose of the same path: an answer for an old session becomes
        // a failure, isCurrent() is false below, and the list stays untouched.
        requireCurrent(stamp);
    } catch (const OwnerGone &) {
        throw;
    } catch (const ApiFailure &error) {
        failure = std::current_exception();
        gone = error.code() == api_codes::deadlineNotFound;
    } catch (...) {
        failure = std::current_exception();
    }
    // Only this change's own entry goes: a later change of the same row keeps its own.
    if (early && unsavedDone.value(id).first == early->change)
        unsavedDone.remove(id);
    if (failure) {
        if (isCurrent(stamp)) {
            // A row shown as done that the server never saved would be a wrong answer, whatever
            // went wrong.
            if (early && early->before && find(id)) {
                replace(*early->before);
                notify();
            }
            // The server no longer knows the row, so the list is loaded again before the caller
            // gets the error.
            if (gone)
                co_await load();
        }
        std::rethrow_exception(failure);
    }
    replace(saved);
    // A later change of the row, not answered yet, stays shown over this answer.
    if (early)
        if (const auto later = unsavedDone.constFind(id); later != unsavedDone.cend())
            replace(later->second);
    notify();
    // Awaited, so the caller continues only after the list has been reloaded; load() reconciles
    // the reminders with the new data as well.
    co_await refresh();
    co_return saved;
}

QCoro::Task<CreatedDeadline>
DeadlineController::createWithOutcome(NewDeadline deadline, std::function<QCoro::Task<void>()> afterCreate)
{
    const Stamp stamp = require();
    auto owned = forOwner(this, env.backend->createDeadline(deadline, stamp.token));
    const Deadline created = co_await std::move(owned);
    requireCurrent(stamp);

    QList<Deadline> next;
    // A load that ran meanwhile may already have brought the new row; dropping the same id first
    // avoids showing it twice.
    for (const Deadline &row : std::as_const(all))
        if (row.id != created.id)
            next << row;
    next << created;
    setAll(std::move(next));
    notify();

    // Runs with the new row already in the list. If it throws, the caller gets that error although
    // the deadline exists on the server.
    if (afterCreate) {
        auto after = forOwner(this, afterCreate());
        co_await std::move(after);
    }
    // The session may have ended during afterCreate; then the reload is skipped, but the created
    // deadline is still returned.
    if (isCurrent(stamp))
        co_await refresh();
    // Reminders are not planned on this device: they come from the phone.
    co_return CreatedDeadline{created, RememberOutcome::web};
}

void DeadlineController::scheduleDelete(const QString &id)
{
    // A repeated delete neither restarts the undo window nor sends a second request.
    if (undoTimers.contains(id) || deleting.contains(id))
        return;
    const std::optional<Stamp> stamp = begin();
    if (!stamp)
        return;
    // The stamp is taken now and not when the timer fires, so the delete goes out with the token
    // of the session in which it was asked for.
    const Clock::TimerId timer =
        env.clock->startTimer(std::chrono::milliseconds(undoMilliseconds), this, [this, id, stamp = *stamp] {
            undoTimers.remove(id);
            emit undoWindowClosed(id);
            commitDeletes(stamp, {id});
        });
    undoTimers.insert(id, timer);
    notify();
}

void DeadlineController::undoDelete(const QString &id)
{
    // Works only while the timer is waiting. Once the id has moved on to deleting, the request is
    // under way and cannot be undone here.
    if (!undoTimers.contains(id))
        return;
    cancelTimers({id});
    notify();
}

QCoro::Task<void> DeadlineController::flushDeletes()
{
    const std::optional<Stamp> stamp = begin();
    if (!stamp || undoTimers.isEmpty())
        co_return;
    // A copy of the keys, because cancelTimers() removes the entries from undoTimers.
    const QList<QString> ids = undoTimers.keys();
    cancelTimers(ids);
    // A listener may end this controller.
    QPointer<DeadlineController> self(this);
    for (const QString &id : ids) {
        emit undoWindowClosed(id);
        if (!self)
            co_return;
    }
    co_await commitDeletes(*stamp, ids);
}

// Gives the error code back as a value instead of throwing, so that one failed delete does not end
// the batch; OwnerGone alone passes through from the request.
QCoro::Task<std::optional<QString>> DeadlineController::commitOne(Stamp stamp, QString id)
{
    DeadlineBackend *backend = env.backend;
    std::optional<QString> failure;
    try {
        auto deleting = forOwner(this, backend->deleteDeadline(id, stamp.token));
        co_await std::move(deleting);
    } catch (const OwnerGone &) {
        throw;
    } catch (const ApiFailure &error) {
        failure = error.code();
    } catch (...) {
        reportError(QStringLiteral("beim Löschen einer Frist"));
        failure = QString(api_codes::genericError);
    }
    if (!failure && isCurrent(stamp)) {
        QList<Deadline> rest;
        for (const Deadline &row : std::as_const(all))
            if (row.id != id)
                rest << row;
        all = std::move(rest);
    }
    // Compares the generation only: the mark must go even if the token has changed, or the row
    // would stay hidden. After reset() the set belongs to a new generation and is left alone.
    if (stamp.generation == generation)
        deleting.remove(id);
    co_return failure;
}

QCoro::Task<void> DeadlineController::commitDeletes(Stamp stamp, QList<QString> ids)
{
    // Marked before anything is sent: a commitOne() that finishes at once removes its id again,
    // and a mark set after that would stay.
    for (const QString &id : ids)
        deleting.insert(id);
    // All deletes of the batch are under way before the first answer is awaited.
    std::vector<QCoro::Task<std::optional<QString>>> sent;
    sent.reserve(ids.size());
    for (const QString &id : ids)
        sent.push_back(commitOne(stamp, id));
    std::optional<QString> batchError;
    std::exception_ptr ended;
    for (auto &task : sent) {
        try {
            const std::optional<QString> failure = co_await task;
            // Keeps the first failure of the batch; the remaining answers are still awaited.
            if (failure && !batchError)
                batchError = failure;
        } catch (const OwnerGone &) {
            ended = std::current_exception(); // the controller went: the other deletes end so too
        }
    }
    // Comes before isCurrent(), which would read members of a controller that is gone.
    if (ended)
        std::rethrow_exception(ended);
    if (!isCurrent(stamp))
        co_return;
    if (batchError)
        lastDeleteError = batchError;
    notify();
    refresh(); // the list comes back from the server; a failed delete shows its row again
}

std::optional<QString> DeadlineController::takeDeleteError()
{
    // Reading clears the error, so each one is handed out once.
    return std::exchange(lastDeleteError, std::nullopt);
}

void DeadlineController::forgetDocument(const QString &documentId)
{
    QList<QString> ids;
    QList<Deadline> rest;
    for (const Deadline &row : std::as_const(all)) {
        if (row.documentId == documentId)
            ids << row.id;
        else
            rest << row;
    }
    if (ids.isEmpty())
        return;
    // The server deletes them with the document; a waiting delete would only fail.
    for (const QString &id : std::as_const(ids)) {
        // Only deletes still waiting are called off. One already sent keeps its mark in deleting
        // until its answer arrives.
        if (undoTimers.contains(id)) {
            cancelTimers({id});
            emit undoWindowClosed(id);
        }
    }
    all = std::move(rest);
    notify();
}

void DeadlineController::reset()
{
    // Taken before the generation rises and while the session is still active. If the session has
    // already ended there is no stamp, and the waiting deletes are not sent.
    const std::optional<Stamp> stamp = begin();
    const QList<QString> waiting = undoTimers.keys();
    cancelTimers(waiting);
    if (stamp)
        for (const QString &id : waiting)
            sendAndForget(env.backend, id, stamp->token);
    for (const QString &id : waiting)
        emit undoWindowClosed(id);
    // From here on, answers to requests started earlier fail isCurrent() and cannot refill the
    // emptied list.
    ++generation;
    deleting.clear();
    unsavedDone.clear();
    all.clear();
    isLoading = false;
    loadError.reset();
    hasLoaded = false;
    reconciled.reset();
    lastDeleteError.reset();
    notify();
}

void DeadlineController::dispose()
{
    // Final, unlike reset(): begin() gives nothing from now on, changed() is no longer emitted,
    // and waiting deletes are dropped without being sent.
    disposed = true;
    cancelTimers(undoTimers.keys());
}

QCoro::Task<std::optional<NotificationPermission>> DeadlineController::refreshPermission()
{
    // Read before the await, as the refresh may change the stored value; listeners are told only
    // when the two differ.
    const std::optional<NotificationPermission> before = env.reminders->permission();
    auto refreshing = forOwner(this, env.reminders->refreshPermission());
    const NotificationPermission now = co_await std::move(refreshing);
    if (before != now)
        notify();
    co_return now;
}

QCoro::Task<NotificationPermission> DeadlineController::enableNotifications()
{
    auto enabling = forOwner(this, env.reminders->enableNotifications());
    const NotificationPermission answer = co_await std::move(enabling);
    notify();
    // Loads again so that reconcile() runs under the new permission. Not awaited, so the caller
    // has the answer at once.
    if (answer == NotificationPermission::granted || answer == NotificationPermission::provisional)
        load();
    co_return answer;
}

QCoro::Task<bool> DeadlineController::openNotificationSettings()
{
    // Passes the task on without forOwner(), so it is not tied to the life of this controller.
    return env.reminders->openNotificationSettings();
}
