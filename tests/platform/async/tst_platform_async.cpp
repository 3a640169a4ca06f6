/*
 * Checks how the coroutine helpers order their work and pass on errors: the mutex, waiting for
 * many tasks, translating failures, and tasks left to run on their own. The small coroutines above
 * the tests start running when they are called; those that need timing stop at a OneShotLatch, so
 * the test decides who goes on and when. stand_in::await brings a result or an exception back into
 * ordinary code. Latches are opened before the tasks behind them are awaited, as nothing else
 * would let those tasks finish.
 */
#include "platform/async/async_mutex.h"
#include "platform/async/await_all.h"
#include "platform/async/background_task.h"
#include "platform/async/guarded.h"
#include "platform/async/shared_operation.h"
#include "support/stand_in/await.h"

#include <QCoreApplication>
#include <QtTest/QTest>

#include <stdexcept>
#include <vector>

namespace {

// Takes the lock, notes its turn, holds the lock until its gate opens.
QCoro::Task<void> holdUntil(AsyncMutex *mutex, int id, QList<int> *turns, OneShotLatch gate)
{
    // The guard lives in the coroutine's frame, so the lock is held across the wait for the gate
    // and released when the coroutine ends.
    const AsyncMutex::Guard guard = co_await mutex->lock();
    turns->append(id);
    co_await gate;
}

QCoro::Task<int> valueAfter(OneShotLatch gate, int value, bool fail, int *finished)
{
    co_await gate;
    // Counted before the failure, so finished includes the tasks that throw.
    ++*finished;
    // The value becomes the error's text, which tells the test whose failure it caught.
    if (fail)
        throw std::runtime_error(std::to_string(value));
    co_return value;
}

QCoro::Task<void> failAfter(OneShotLatch gate)
{
    co_await gate;
    throw std::runtime_error("late");
}

// Turns a runtime_error into a logic_error. Neither type derives from the other, so a handler for
// logic_error proves that the translation took place. Other exceptions pass through unchanged.
[[noreturn]] void asLogicError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::runtime_error &e) {
        throw std::logic_error(std::string("mapped: ") + e.what());
    }
}

// Has no co_await, so it is finished, or has failed, by the time the caller holds the task.
QCoro::Task<int> plainValue(int value, bool fail)
{
    if (fail)
        throw std::runtime_error("refused");
    co_return value;
}

// Yields 1, 2, 3; breaks with "stream" right after the item breakAfter.
QCoro::AsyncGenerator<int> counting(int breakAfter)
{
    for (int i = 1; i <= 3; ++i) {
        co_yield i;
        // This runs only when the reader asks for the next item, so the item before the break has
        // already been delivered. With breakAfter 0 no item matches and the stream runs to its
        // end.
        if (i == breakAfter)
            throw std::runtime_error("stream");
    }
}

// Reads the stream to its end: its items, and what the translated error that ended it says.
QCoro::Task<void> drain(QCoro::AsyncGenerator<int> stream, QList<int> *items, QString *error)
{
    try {
        // Waiting for begin() runs the stream up to its first item, so a failure on opening comes
        // out here, inside the try.
        auto it = co_await stream.begin();
        while (it != stream.end()) {
            items->append(*it);
            co_await ++it;
        }
    } catch (const std::logic_error &e) {
        *error = QString::fromStdString(e.what());
    }
}

} // namespace

class TestPlatformAsync : public QObject
{
    Q_OBJECT

private slots:
    // The lock goes to the lockers in the order they came, whatever order they let go in, and
    // each next one resumes from the event loop, not inside the release.
    void mutexFirstComeFirstServed_data()
    {
        // The ids in the order their gates open; the length is also the number of lockers.
        QTest::addColumn<QList<int>>("openOrder");
        QTest::newRow("one") << QList<int>{0};
        QTest::newRow("in order") << QList<int>{0, 1, 2};
        // Gates 2 and 1 open while holder 0 still has the lock, so nothing moves. Once gate 0
        // opens, the others get their turns as 0, 1, 2 and find their own gates already open.
        QTest::newRow("reversed") << QList<int>{2, 1, 0};
        QTest::newRow("mixed") << QList<int>{1, 3, 0, 2};
    }
    void mutexFirstComeFirstServed()
    {
        QFETCH(QList<int>, openOrder);
        AsyncMutex mutex;
        QList<int> turns;
        std::vector<OneShotLatch> gates(openOrder.size());
        std::vector<QCoro::Task<void>> holders;
        for (int id = 0; id < openOrder.size(); ++id)
            holders.push_back(holdUntil(&mutex, id, &turns, gates[id]));
        // The first locker got the free lock without any event loop; the others are queued behind
        // it.
        QCOMPARE(turns, QList<int>{0});
        QVERIFY(mutex.isLocked());
        // The holder itself isn't counted as waiting, so a single locker gives 0.
        QCOMPARE(mutex.waiting(), int(openOrder.size()) - 1);

        for (int id : openOrder) {
            gates[id].open();
            QCoreApplication::processEvents();
        }
        // Each hand-over needs the event loop, so a chain of waiters may take several more passes.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QList<int> expected;
        for (int id = 0; id < openOrder.size(); ++id)
            expected.append(id);
        QCOMPARE(turns, expected);
        QVERIFY(!mutex.isLocked());
        stand_in::await(awaitAll(std::move(holders)));
    }

    void mutexPassesOnlyFromTheEventLoop()
    {
        AsyncMutex mutex;
        QList<int> turns;
        OneShotLatch first;
        OneShotLatch second;
        QCoro::Task<void> a = holdUntil(&mutex, 1, &turns, first);
        QCoro::Task<void> b = holdUntil(&mutex, 2, &turns, second);
        // The second gate opens first, so the lock is the one thing still holding b back.
        second.open();
        first.open();
        QCOMPARE(turns, QList<int>{1}); // released, but the next one waits for the event loop
        // The lock stays taken during the hand-over, although a has let go and b hasn't resumed
        // yet.
        QVERIFY(mutex.isLocked());
        QCoreApplication::processEvents();
        // The gate of b was open already, so b takes its turn and releases the lock within this
        // single pass.
        QCOMPARE(turns, (QList<int>{1, 2}));
        QVERIFY(!mutex.isLocked());
        stand_in::await(std::move(a));
        stand_in::await(std::move(b));
    }

    void guardUnlocksEarlyAndOnce()
    {
        AsyncMutex mutex;
        // The mutex is passed as a parameter and not captured: parameters are kept in the
        // coroutine's frame, while captures belong to the lambda object and go with it.
        AsyncMutex::Guard guard = stand_in::await(
            [](AsyncMutex *m) -> QCoro::Task<AsyncMutex::Guard> { co_return co_await m->lock(); }(&mutex));
        QVERIFY(guard.ownsLock());
        QVERIFY(mutex.isLocked());
        guard.unlock();
        QVERIFY(!guard.ownsLock());
        QVERIFY(!mutex.isLocked());
        guard.unlock(); // nothing held: nothing happens
        QVERIFY(!mutex.isLocked());
    }

    // Every task is awaited even after one failed; the first failure in task order is thrown.
    void awaitAllThrowsFirstFailure_data()
    {
        QTest::addColumn<QList<bool>>("fails");
        QTest::addColumn<QString>("error");
        QTest::newRow("none fails") << QList<bool>{false, false, false} << QString();
        QTest::newRow("second fails") << QList<bool>{false, true, false} << QStringLiteral("2");
        QTest::newRow("second and third fail") << QList<bool>{false, true, true} << QStringLiteral("2");
        QTest::newRow("last fails") << QList<bool>{false, false, true} << QStringLiteral("3");
        QTest::newRow("no tasks") << QList<bool>{} << QString();
    }
    void awaitAllThrowsFirstFailure()
    {
        QFETCH(QList<bool>, fails);
        QFETCH(QString, error);
        OneShotLatch gate;
        int finished = 0;
        std::vector<QCoro::Task<int>> tasks;
        // Task i carries the value i + 1, so the error "2" names the second task.
        for (int i = 0; i < fails.size(); ++i)
            tasks.push_back(valueAfter(gate, i + 1, fails[i], &finished));
        QCOMPARE(finished, 0); // all wait side by side
        gate.open();
        QString thrown;
        QList<int> values;
        try {
            values = stand_in::await(awaitAll(std::move(tasks)));
        } catch (const std::runtime_error &e) {
            thrown = QString::fromStdString(e.what());
        }
        QCOMPARE(finished, int(fails.size()));
        QCOMPARE(thrown, error);
        // Without a failure the values come back in task order, and no tasks give an empty list.
        if (error.isEmpty()) {
            QList<int> expected;
            for (int i = 0; i < fails.size(); ++i)
                expected.append(i + 1);
            QCOMPARE(values, expected);
        }
    }

    void guardedTranslatesOnlyFailures_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("value") << false;
        QTest::newRow("failure") << true;
    }
    void guardedTranslatesOnlyFailures()
    {
        QFETCH(bool, fail);
        try {
            const int value = stand_in::await(guarded(plainValue(7, fail), asLogicError));
            // Each branch checks that it was the right one to reach. An error left untranslated is
            // caught by neither and would end the test.
            QVERIFY(!fail);
            QCOMPARE(value, 7);
        } catch (const std::logic_error &e) {
            QVERIFY(fail);
            QCOMPARE(QString::fromStdString(e.what()), QStringLiteral("mapped: refused"));
        }
    }

    void guardedStreamOpensWhenReadAndTranslatesFailures_data()
    {
        QTest::addColumn<bool>("openFails");
        QTest::addColumn<int>("breakAfter");
        QTest::addColumn<QList<int>>("items");
        QTest::addColumn<QString>("error");
        QTest::newRow("whole stream") << false << 0 << QList<int>{1, 2, 3} << QString();
        QTest::newRow("open refused") << true << 0 << QList<int>{} << QStringLiteral("mapped: open");
        QTest::newRow("breaks after the first")
            << false << 1 << QList<int>{1} << QStringLiteral("mapped: stream");
    }
    void guardedStreamOpensWhenReadAndTranslatesFailures()
    {
        QFETCH(bool, openFails);
        QFETCH(int, breakAfter);
        int opened = 0;
        // A failure here happens before there is a stream at all, unlike the one counting() throws
        // between two items.
        auto open = [&opened, openFails, breakAfter] {
            ++opened;
            if (openFails)
                throw std::runtime_error("open");
            return counting(breakAfter);
        };
        // Takes the function that opens the stream, not the stream itself, so the opening can wait
        // for the first read and its failure can be translated too.
        QCoro::AsyncGenerator<int> stream = guardedStream<int>(open, asLogicError);
        QCOMPARE(opened, 0);
        QList<int> items;
        QString error;
        stand_in::await(drain(std::move(stream), &items, &error));
        QCOMPARE(opened, 1);
        // QTEST compares with the data column of that name. After a break, the items read before
        // it are still there.
        QTEST(items, "items");
        QTEST(error, "error");
    }

    // A task nobody awaits that fails after suspending hands its error to the reporter.
    void backgroundTaskReportsLateFailure()
    {
        OneShotLatch gate;
        QStringList reported;
        startInBackground(failAfter(gate), [&reported](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                reported << QString::fromStdString(e.what());
            }
        });
        QVERIFY(reported.isEmpty());
        gate.open();
        // No event loop has run: the task resumes, fails and is reported while the gate is being
        // opened.
        QCOMPARE(reported, QStringList{QStringLiteral("late")});
    }
};

// No widgets are used, but the mutex needs an event loop, so a core application is enough.
QTEST_GUILESS_MAIN(TestPlatformAsync)
#include "tst_platform_async.moc"
