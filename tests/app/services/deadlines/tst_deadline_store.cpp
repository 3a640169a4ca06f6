/*
 * Drives a DeadlineController through loading, done toggles, deletes with an undo window and
 * creation, and checks the list it shows as well as the calls that reach the backend. Tests start
 * an operation with follow(), which records in a TaskRun whether the task finished, its value and
 * its failure. Overlaps are made repeatable by holding backend answers and releasing them in a
 * chosen order, and time passes only when a test advances the ManualClock. The quick-undo test
 * swaps the fake for a signed-in backend with server tables, and waits for its answers with the
 * QTRY macros.
 */
#include "deadline_test_run.h"
#include "services/clock.h"
#include "services/deadlines/deadline_controller.h"
#include "services/deadlines/deadline_reminders.h"
#include "services/deadlines/local_notification_scheduler.h"
#include "services/deadlines/notification_plan.h"
#include "services/preferences.h"
#include "support/fake_deadline_backend.h"
#include "support/stand_in/signed_in_backend.h"

#include <QSignalSpy>
#include <QtTest/QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// A store over the fake table with a session that the test can end or switch.
struct Fixture
{
    // Order matters here: reminders is built from scheduler and preferences, and store, declared
    // last, is destroyed first, while the backend, clock and reminders it points to still exist.
    FakeDeadlineBackend backend;
    ManualClock clock{QDateTime(QDate(2026, 12, 10), QTime(9, 0), QTimeZone::utc())};
    MemoryPreferences preferences;
    LocalNotificationScheduler scheduler;
    DeadlineReminders reminders{scheduler, NotificationPlan(preferences), preferences};
    // The store reads active and token through callbacks, so a test can change either one after
    // the store is built and the next check sees the new value.
    bool active = true;
    std::optional<QString> token = QStringLiteral("s-aaaaaaaaaaaaaaaaaaaaaaaa");
    std::unique_ptr<DeadlineController> store;

    // The callbacks capture this, so a Fixture has to stay at the address where it was built.
    Fixture()
    {
        DeadlineController::Environment env;
        env.backend = &backend;
        env.reminders = &reminders;
        env.isActive = [this] { return active; };
        env.sessionToken = [this] { return token; };
        env.clock = &clock;
        store = std::make_unique<DeadlineController>(env);
        // The rows are deliberately out of order: d3 is due first but comes last, and d2 stands
        // before d1 on the same day. Tests also rely on d1 being at index 1.
        backend.rows = {makeDeadline("d2", "doc1", QDate(2026, 12, 20)),
                        makeDeadline("d1", "doc1", QDate(2026, 12, 20)),
                        makeDeadline("d3", "doc2", QDate(2026, 12, 15))};
    }

    // Needs backend.hold to be off, because the load must finish before follow() returns. A
    // failing QVERIFY leaves only this helper; the calling test is marked failed but runs on.
    void loadNow()
    {
        TaskRun<std::optional<ReconcileResult>> run;
        follow(store->load(), &run);
        QVERIFY(run.done);
        QVERIFY(store->loaded());
    }

    QStringList shownIds() const
    {
        QStringList ids;
        for (const Deadline &deadline : store->deadlines())
            ids << deadline.id;
        return ids;
    }

    // Gives a copy of the row as the list shows it now, or nullopt when it is hidden or gone.
    // Several tests dereference the result directly, which is valid only while the row is expected
    // to be listed.
    std::optional<Deadline> shown(const QString &id) const
    {
        for (const Deadline &deadline : store->deadlines())
            if (deadline.id == id)
                return deadline;
        return std::nullopt;
    }
};

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills a table and
// the slot of the same name then runs once per row. Each test builds its own store and backend, so
// none depends on what another left behind.
class TestDeadlineStore : public QObject
{
    Q_OBJECT

private slots:
    void loadSortsByDueDayThenIdentifier()
    {
        Fixture f;
        f.loadNow();
        // d3 is due on the 15th and leads; d1 and d2 are both due on the 20th, so the identifier
        // decides between them.
        QCOMPARE(f.shownIds(), (QStringList{"d3", "d1", "d2"}));
        QCOMPARE(f.backend.calls.first().token, f.token);
    }

    // Two loads overlap: only the later one's list, flags and error count, whatever answers first.
    void overlappingLoadsKeepTheNewer_data()
    {
        QTest::addColumn<bool>("newerAnswersFirst");
        QTest::addColumn<bool>("olderFails");
        QTest::addColumn<bool>("newerFails");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("error");

        // Columns are newerAnswersFirst, olderFails, newerFails, then the expected list and error.
        // In the last row the older load succeeds, yet its rows are not used as a substitute for
        // the newer load's failure.
        QTest::newRow("newer first") << true << false << false << QStringList{"new"} << QString();
        QTest::newRow("older first") << false << false << false << QStringList{"new"} << QString();
        QTest::newRow("older fails after the newer")
            << true << true << false << QStringList{"new"} << QString();
        QTest::newRow("newer fails, older succeeds")
            << false << false << true << QStringList{} << QStringLiteral("connection_error");
    }

    void overlappingLoadsKeepTheNewer()
    {
        QFETCH(bool, newerAnswersFirst);
        QFETCH(bool, olderFails);
        QFETCH(bool, newerFails);
        QFETCH(QStringList, expected);
        QFETCH(QString, error);

        Fixture f;
        f.backend.hold = true;
        f.backend.rows = {makeDeadline("old", "doc1", QDate(2026, 12, 20))};
        int listCalls = 0;
        // Calls are counted in the order the loads start, so 1 is the older load and 2 the newer
        // one. Other methods pass without being counted.
        f.backend.failure = [&](const FakeDeadlineBackend::Call &call) -> std::optional<ApiFailure> {
            if (call.method != QLatin1String("list"))
                return std::nullopt;
            ++listCalls;
            if ((listCalls == 1 && olderFails) || (listCalls == 2 && newerFails))
                return ApiFailure::connectionError();
            return std::nullopt;
        };
        TaskRun<std::optional<ReconcileResult>> older, newer;
        follow(f.store->load(), &older);
        // The table changes between the two loads, so the identifier shown at the end tells which
        // answer was kept.
        f.backend.rows = {makeDeadline("new", "doc1", QDate(2026, 12, 21))};
        follow(f.store->load(), &newer);
        QVERIFY(f.store->loading());

        // The index picks among the calls still held. Releasing 1 answers the newer load and
        // leaves the older at 0; releasing 0 answers the older and the newer moves to 0. Either
        // way the next release(0) reaches the one that is left.
        f.backend.release(newerAnswersFirst ? 1 : 0);
        f.backend.release(0);

        QVERIFY(older.done && newer.done);
        QVERIFY(!older.value->has_value()); // an overtaken load answers nothing
        QCOMPARE(f.shownIds(), expected);
        QCOMPARE(f.store->errorCode().value_or(QString()), error);
        // A store whose newest load failed does not count as loaded, even though the overtaken
        // load brought rows.
        QCOMPARE(f.store->loaded(), error.isEmpty());
        QVERIFY(!f.store->loading());
    }

    void signOutWhileALoadWaitsDropsTheAnswer()
    {
        Fixture f;
        f.backend.hold = true;
        TaskRun<std::optional<ReconcileResult>> run;
        follow(f.store->load(), &run);
        // The session ends and the store is reset while the list answer is still held, so the late
        // answer must not fill the emptied store or set its flags again.
        f.active = false;
        f.store->reset();
        f.backend.releaseAll();
        QVERIFY(run.done);
        QVERIFY(f.store->allDeadlines().isEmpty());
        QVERIFY(!f.store->loaded());
        QVERIFY(!f.store->loading());
    }

    // The row shows the change at once; whatever the failure, it is open again afterwards and the
    // caller learns the code.
    void failedDoneToggleRestoresTheRow_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("status");
        QTest::newRow("offline") << QStringLiteral("connection_error") << 0;
        QTest::newRow("server error") << QStringLiteral("generic_error") << 500;
        QTest::newRow("refused write") << QStringLiteral("document_not_found") << 404;
        // The server's own refusal is passed on with its 401, unlike the store's own session
        // check, which reports the same code with status 0.
        QTest::newRow("session expired on the server") << QStringLiteral("unauthorized") << 401;
    }

    void failedDoneToggleRestoresTheRow()
    {
        QFETCH(QString, code);
        QFETCH(int, status);
        Fixture f;
        f.loadNow();
        // Held only after loadNow(), since that load would otherwise never finish. The update now
        // stays open long enough to look at the row before any answer.
        f.backend.hold = true;
        f.backend.failure = [&](const FakeDeadlineBackend::Call &call) -> std::optional<ApiFailure> {
            if (call.method == QLatin1String("update"))
                return ApiFailure(code, status);
            return std::nullopt;
        };
        TaskRun<void> run;
        follow(f.store->setDone(QStringLiteral("d1"), true), &run);
        QVERIFY(f.shown("d1")->isDone());
        // Until the server answers, the time comes from the store's clock, here still 9:00 UTC on
        // 10 December because nothing has advanced it.
        QCOMPARE(f.shown("d1")->doneAt, Instant::fromDateTime(f.clock.now()));

        f.backend.releaseAll();
        QVERIFY(run.done);
        QCOMPARE(run.failure, ApiFailure(code, status));
        QVERIFY(!f.shown("d1")->isDone());
    }

    void doneToggleOfAVanishedRowReloads()
    {
        Fixture f;
        f.loadNow();
        // Removes the row from the backend only; the store still lists d1 from its load, as if it
        // had been deleted elsewhere.
        f.backend.rows.removeIf([](const Deadline &d) { return d.id == QLatin1String("d1"); });
        TaskRun<void> run;
        follow(f.store->setDone(QStringLiteral("d1"), true), &run);
        QVERIFY(run.done);
        QCOMPARE(run.failure->code(), QStringLiteral("deadline_not_found"));
        // Restoring the old row would be wrong here, as it no longer exists. The reload drops it,
        // and with nothing held that reload is finished by now.
        QCOMPARE(f.shownIds(), (QStringList{"d3", "d2"}));
    }

    void doneToggleKeepsTheServersRow()
    {
        Fixture f;
        f.loadNow();
        TaskRun<void> run;
        follow(f.store->setDone(QStringLiteral("d1"), true), &run);
        QVERIFY(run.done && !run.failure);
        // rows[1] is d1 in the fixture's order. The server's doneAt has to replace the provisional
        // one the store set from its clock.
        QCOMPARE(f.shown("d1")->doneAt, f.backend.rows[1].doneAt);
        // calls[0] is the list request from loadNow(), so calls[1] is the update. It carries a
        // done flag.
        QCOMPARE(f.backend.calls[1].update.done, std::optional(true));
    }

    // Without deadlines or a session every change fails at once with "unauthorized", status 0.
    void changesNeedAnActiveSession_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("done") << QStringLiteral("done");
        QTest::newRow("update") << QStringLiteral("update");
        QTest::newRow("create") << QStringLiteral("create");
    }

    void changesNeedAnActiveSession()
    {
        QFETCH(QString, operation);
        Fixture f;
        f.loadNow();
        f.active = false;
        // Comparing the count afterwards shows that the change was refused before any request went
        // out.
        const qsizetype callsBefore = f.backend.calls.size();
        // The operations return different types, so each has its own run. Only one is followed;
        // the other two keep an empty failure and are passed over when the failure is picked
        // below.
        TaskRun<void> done;
        TaskRun<Deadline> updated;
        TaskRun<CreatedDeadline> created;
        if (operation == QLatin1String("done"))
            follow(f.store->setDone(QStringLiteral("d1"), true), &done);
        else if (operation == QLatin1String("update"))
            follow(f.store->update(QStringLiteral("d1"), std::nullopt, QStringLiteral("x")), &updated);
        else
            follow(f.store->createWithOutcome(NewDeadline{QStringLiteral("doc1"), QDate(2027, 1, 1)}, {}),
                   &created);
        const std::optional<ApiFailure> failure = done.failure      ? done.failure
                                                  : updated.failure ? updated.failure
                                                                    : created.failure;
        QCOMPARE(failure, ApiFailure(QStringLiteral("unauthorized"), 0));
        QCOMPARE(f.backend.calls.size(), callsBefore);
        // The refusal comes before the row is touched, so there is not even a brief done state to
        // roll back.
        QVERIFY(!f.shown("d1")->isDone());
    }

    void sessionSwitchDuringADoneToggleFailsUnauthorized()
    {
        Fixture f;
        f.loadNow();
        f.backend.hold = true;
        TaskRun<void> run;
        follow(f.store->setDone(QStringLiteral("d1"), true), &run);
        // active stays true, so only the changed token reveals that the answer belongs to another
        // session. The update itself succeeds on the backend, yet the caller gets the failure with
        // status 0.
        f.token = QStringLiteral("s-bbbbbbbbbbbbbbbbbbbbbbbb");
        f.backend.releaseAll();
        QCOMPARE(run.failure, ApiFailure(QStringLiteral("unauthorized"), 0));
    }

    // Done, then undone before the server answered the first change: from the undo on the row
    // shows open, also when the server's first answer comes and when a reload brings the list as
    // the server had it before it took the undo; once the undo is answered it is open there too.
    void doneThenQuicklyUndoneStaysOpen_data()
    {
        QTest::addColumn<bool>("reloadBetween"); // a reload of the app between the two answers
        QTest::newRow("the reload after the first answer") << false;
        QTest::newRow("and another reload before the second answer") << true;
    }
    void doneThenQuicklyUndoneStaysOpen()
    {
        QFETCH(bool, reloadBetween);
        stand_in::SignedInBackend s;
        const std::string document = "c0ffee00-0000-4000-8000-000000000001";
        s.server.table(QStringLiteral("documents"))
            .push_back(nlohmann::json{{"id", document},
                                      {"user_id", s.userId.toStdString()},
                                      {"title", "Rechnung"},
                                      {"category", "finance"},
                                      {"status", "ready"},
                                      {"created_at", "2026-12-01T08:00:00Z"},
                                      {"version", 1}});
        const QString id = QStringLiteral("dl-0001");
        s.server.table(QStringLiteral("document_deadlines"))
            .push_back(nlohmann::json{{"id", id.toStdString()},
                                      {"user_id", s.userId.toStdString()},
                                      {"document_id", document},
                                      {"due_date", "2027-01-15"},
                                      {"label", "Zahlung"},
                                      {"kind", "payment"},
                                      {"source", "manual"},
                                      {"quote", ""},
                                      {"page", nullptr},
                                      {"remind", true},
                                      {"done_at", nullptr},
                                      {"created_at", "2026-12-01T08:00:00Z"}});
        ManualClock clock{QDateTime(QDate(2026, 12, 10), QTime(9, 0), QTimeZone::utc())};
        MemoryPreferences preferences;
        LocalNotificationScheduler scheduler;
        DeadlineReminders reminders{scheduler, NotificationPlan(preferences), preferences};
        DeadlineController::Environment env;
        env.backend = s.backend.get();
        env.reminders = &reminders;
        env.isActive = [] { return true; };
        env.sessionToken = [&s] { return std::optional<QString>(s.sessionId); };
        env.clock = &clock;
        DeadlineController store(env);
        // Has three results: done, open, or nullopt when the row is not listed. Comparing with
        // optional(false) therefore also proves that the row is still there.
        const auto shownDone = [&]() -> std::optional<bool> {
            for (const Deadline &deadline : store.deadlines())
                if (deadline.id == id)
                    return deadline.isDone();
            return std::nullopt;
        };
        TaskRun<std::optional<ReconcileResult>> loaded;
        follow(store.load(), &loaded);
        QTRY_VERIFY(loaded.done);
        QCOMPARE(shownDone(), std::optional(false));

        QList<std::function<void()>> answers;
        stand_in::Fault held;
        // Parks each request's continuation instead of running it. The server neither applies the
        // change nor answers until the test calls the stored function.
        held.hold = [&answers](std::function<void()> send) { answers << std::move(send); };
        s.server.scriptFault("PATCH", QStringLiteral("/rest/v1/document_deadlines"), held, 2);
        TaskRun<void> done, undone;
        follow(store.setDone(id, true), &done);
        // Waiting for the first request to arrive before starting the undo fixes the order:
        // answers[0] is "done" and answers[1] is the undo.
        QTRY_COMPARE(answers.size(), 1);
        follow(store.setDone(id, false), &undone);
        QTRY_COMPARE(answers.size(), 2);
        QCOMPARE(shownDone(), std::optional(false));
        // Records the row's state at each change signal, so a brief flash of "done" is caught even
        // if the row is open again by the next check. It is connected after the undo because the
        // row rightly showed as done before that.
        QList<std::optional<bool>> seen;
        connect(&store, &DeadlineController::changed, this, [&] { seen << shownDone(); });

        answers[0](); // the server takes "done" and answers; the undo still waits
        QTRY_VERIFY(done.done);
        QVERIFY(!done.failure);
        // At this point the server holds the row as done and the undo is still parked, so this
        // load brings a list that contradicts the newest local change. The pending undo has to win
        // over it.
        if (reloadBetween) {
            TaskRun<std::optional<ReconcileResult>> reloaded;
            follow(store.load(), &reloaded);
            QTRY_VERIFY(reloaded.done);
        }
        QVERIFY(!undone.done);
        QCOMPARE(shownDone(), std::optional(false));
        QVERIFY2(!seen.contains(std::optional(true)), "the undone deadline showed as done again");

        answers[1]();
        QTRY_VERIFY(undone.done);
        QVERIFY(!undone.failure);
        QCOMPARE(shownDone(), std::optional(false));
        QVERIFY(!seen.contains(std::optional(true)));
        // Looks into the server's table itself, so the open row is not merely something the store
        // still displays locally.
        QVERIFY(s.server.table(QStringLiteral("document_deadlines")).front()["done_at"].is_null());
        // With no change pending any more, one more load must give the same open row from the
        // server's data.
        TaskRun<std::optional<ReconcileResult>> last;
        follow(store.load(), &last);
        QTRY_VERIFY(last.done);
        QCOMPARE(shownDone(), std::optional(false));
    }

    // Undo inside the window restores and sends nothing; once the window has passed the delete is
    // sent exactly once and undo comes too late.
    void deleteWithUndo_data()
    {
        QTest::addColumn<int>("undoAfterMs"); // -1: no undo
        QTest::addColumn<int>("totalMs");
        QTest::addColumn<int>("deletesSent");
        QTest::addColumn<bool>("shown");

        // The window is 4000 ms and its end counts as passed: at 3999 ms nothing is sent and undo
        // still works, at 4000 ms the delete goes out. In this row the remaining 6001 ms after the
        // undo must not send anything either.
        QTest::newRow("undo just inside the window") << 3999 << 10000 << 0 << true;
        QTest::newRow("undo at once") << 0 << 10000 << 0 << true;
        QTest::newRow("waiting, not sent yet") << -1 << 3999 << 0 << false;
        QTest::newRow("window passed") << -1 << 4000 << 1 << false;
        QTest::newRow("long after") << -1 << 60000 << 1 << false;
        // At 4001 ms the delete has already been sent, so the undo neither brings the row back nor
        // prevents the request.
        QTest::newRow("undo too late") << 4001 << 10000 << 1 << false;
    }

    void deleteWithUndo()
    {
        QFETCH(int, undoAfterMs);
        QFETCH(int, totalMs);
        QFETCH(int, deletesSent);
        QFETCH(bool, shown);

        Fixture f;
        f.loadNow();
        QSignalSpy closed(f.store.get(), &DeadlineController::undoWindowClosed);
        f.store->scheduleDelete(QStringLiteral("d1"));
        f.store->scheduleDelete(QStringLiteral("d1")); // one timer only
        // The row disappears as soon as the delete is scheduled, although no request has been made
        // yet.
        QCOMPARE(f.shownIds(), (QStringList{"d3", "d2"}));
        QVERIFY(f.store->hasWaitingDeletes());
        if (undoAfterMs >= 0) {
            f.clock.advance(std::chrono::milliseconds(undoAfterMs));
            f.store->undoDelete(QStringLiteral("d1"));
            // Moves the clock on by the rest, so both branches end at totalMs. For "undo too late"
            // that is 4001 ms and then 5999 ms.
            f.clock.advance(std::chrono::milliseconds(totalMs - undoAfterMs));
        } else {
            f.clock.advance(std::chrono::milliseconds(totalMs));
        }
        QCOMPARE(f.backend.count(QStringLiteral("delete")), deletesSent);
        QCOMPARE(f.shown("d1").has_value(), shown);
        // The screen hears when the undo offer must go.
        QCOMPARE(closed.count(), deletesSent);
        // The signal's first argument is the deadline's identifier. It is read only when an
        // emission is expected, since first() must not be called on an empty list.
        if (deletesSent)
            QCOMPARE(closed.first().first().toString(), QStringLiteral("d1"));
    }

    void flushSendsWaitingDeletesAtOnceAndShowsAFailedOneAgain()
    {
        Fixture f;
        f.loadNow();
        f.backend.hold = true;
        f.backend.failure = [](const FakeDeadlineBackend::Call &call) -> std::optional<ApiFailure> {
            if (call.method == QLatin1String("delete") && call.deadlineId == QLatin1String("d3"))
                return ApiFailure(QStringLiteral("deadline_limit"), 409);
            return std::nullopt;
        };
        f.store->scheduleDelete(QStringLiteral("d1"));
        f.store->scheduleDelete(QStringLiteral("d3"));
        TaskRun<void> run;
        follow(f.store->flushDeletes(), &run);
        // Both are under way before either answers.
        QCOMPARE(f.backend.waiting(), 2);
        // A delete stays pending while its request is under way, but it no longer waits: its undo
        // window is over and hasWaitingDeletes() turns false.
        QCOMPARE(f.store->pendingDeletes(), (QSet<QString>{"d1", "d3"}));
        QVERIFY(!f.store->hasWaitingDeletes());
        f.backend.releaseAll();
        QVERIFY(run.done);
        f.backend.releaseAll(); // the reload after the batch
        // d1 is gone for good, while d3, whose delete was refused, is listed again.
        QCOMPARE(f.shownIds(), (QStringList{"d3", "d2"}));
        QCOMPARE(f.store->takeDeleteError(), std::optional<QString>(QStringLiteral("deadline_limit")));
        // Taking the error also clears it, so the same failure is not reported twice.
        QCOMPARE(f.store->takeDeleteError(), std::nullopt);
        // 10 s is well past the undo window. The count stays at 2, one request per row, so
        // flushing stopped both timers and the refused delete is not retried.
        f.clock.advance(10s);
        QCOMPARE(f.backend.count(QStringLiteral("delete")), 2);
    }

    // A second delete of a row whose delete request is under way is no new undo window and no
    // second request.
    void deleteInFlightIsNotScheduledAgain()
    {
        Fixture f;
        f.loadNow();
        f.backend.hold = true;
        f.store->scheduleDelete(QStringLiteral("d1"));
        TaskRun<void> run;
        follow(f.store->flushDeletes(), &run);
        QCOMPARE(f.backend.waiting(), 1);
        // The first request is still held here. Scheduling again must not open a window, because
        // an undo could no longer call that request back.
        f.store->scheduleDelete(QStringLiteral("d1"));
        QVERIFY(!f.store->hasWaitingDeletes());
        // Turning hold off first lets requests made after the release, such as a reload, answer by
        // themselves.
        f.backend.hold = false;
        f.backend.releaseAll();
        QVERIFY(run.done);
        // If the second call had started a timer, it would fire within these 10 s and the delete
        // count would become 2.
        f.clock.advance(10s);
        f.backend.releaseAll();
        QCOMPARE(f.backend.count(QStringLiteral("delete")), 1);
        QVERIFY(!f.store->hasWaitingDeletes());
    }

    void forgettingADocumentSendsNoWaitingDelete()
    {
        Fixture f;
        f.loadNow();
        f.store->scheduleDelete(QStringLiteral("d1"));
        // Takes both of doc1's rows, d1 and d2, out of the list and cancels d1's timer, so only d3
        // of doc2 remains.
        f.store->forgetDocument(QStringLiteral("doc1"));
        f.clock.advance(10s);
        QCOMPARE(f.backend.count(QStringLiteral("delete")), 0);
        QCOMPARE(f.shownIds(), (QStringList{"d3"}));
    }

    void resetSendsWaitingDeletesAndForgetsEverything()
    {
        Fixture f;
        f.loadNow();
        f.store->scheduleDelete(QStringLiteral("d1"));
        // Unlike forgetDocument() and dispose(), a reset does not drop a waiting delete: it is
        // sent straight away, before the window ends. The second count below shows that the old
        // timer does not send it again.
        f.store->reset();
        QCOMPARE(f.backend.count(QStringLiteral("delete")), 1);
        QVERIFY(f.store->allDeadlines().isEmpty());
        QVERIFY(!f.store->loaded());
        f.clock.advance(10s);
        QCOMPARE(f.backend.count(QStringLiteral("delete")), 1);
    }

    void disposedStoreIgnoresTimersAndAnswers()
    {
        Fixture f;
        f.loadNow();
        f.store->scheduleDelete(QStringLiteral("d1"));
        // Ends the store with the delete still waiting; the timer is dropped and nothing is sent.
        f.store->dispose();
        f.clock.advance(10s);
        QCOMPARE(f.backend.count(QStringLiteral("delete")), 0);
        TaskRun<std::optional<ReconcileResult>> run;
        follow(f.store->load(), &run);
        // A load on a disposed store still finishes, so a caller awaiting it does not hang, but
        // its result is an empty optional.
        QVERIFY(run.done && !run.value->has_value());
    }

    void creatingATwinLeavesTheListUnchanged()
    {
        Fixture f;
        f.loadNow();
        f.backend.failure = [](const FakeDeadlineBackend::Call &call) -> std::optional<ApiFailure> {
            if (call.method == QLatin1String("create"))
                return ApiFailure(QStringLiteral("deadline_exists"), 409);
            return std::nullopt;
        };
        bool afterCreateRan = false;
        TaskRun<CreatedDeadline> run;
        // Same document and due day as d1 and d2. The callback is meant for a successful create,
        // so a refused one must leave afterCreateRan false. Its co_return is what makes the lambda
        // a coroutine that yields a task.
        follow(f.store->createWithOutcome(NewDeadline{QStringLiteral("doc1"), QDate(2026, 12, 20)},
                                          [&]() -> QCoro::Task<void> {
                                              afterCreateRan = true;
                                              co_return;
                                          }),
               &run);
        QCOMPARE(run.failure->code(), QStringLiteral("deadline_exists"));
        QVERIFY(!afterCreateRan);
        QCOMPARE(f.shownIds(), (QStringList{"d3", "d1", "d2"}));
    }

    void createdDeadlineIsListedWithTheWebOutcome()
    {
        Fixture f;
        f.loadNow();
        TaskRun<CreatedDeadline> run;
        // An empty callback is accepted when nothing has to follow the create.
        follow(f.store->createWithOutcome(NewDeadline{QStringLiteral("doc2"), QDate(2026, 12, 11)}, {}),
               &run);
        QVERIFY(run.done && !run.failure);
        QCOMPARE(run.value->outcome, RememberOutcome::web);
        // Due on 11 December, ahead of d3 on the 15th, so the new row must come first. Together
        // with d3 it makes two deadlines for doc2.
        QCOMPARE(f.shownIds().first(), run.value->deadline.id);
        QCOMPARE(f.store->deadlinesFor(QStringLiteral("doc2")).size(), 2);
        // The load after the change reported that reminders are not supported here.
        QCOMPARE(f.store->permission(), std::optional(NotificationPermission::unsupported));
        QVERIFY(!f.store->lastReconcile()->supported);
    }
};

QTEST_GUILESS_MAIN(TestDeadlineStore)
#include "tst_deadline_store.moc"
