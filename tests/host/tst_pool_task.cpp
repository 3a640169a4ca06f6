// Work the program's start hands to the thread pool, and the end of the process while that work
// is still waiting for the pool.
#include "host/app_module.h"
#include "host/host_window.h"
#include "host/pool_task.h"

#include <QApplication>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <atomic>

namespace {

QSemaphore poolGate;
std::atomic<bool> poolHeldToTheEnd = false;

void openPoolGate()
{
    poolGate.release();
}

} // namespace

class TestPoolTask : public QObject
{
    Q_OBJECT
private slots:
    void workNotBegunIsCalledOff()
    {
        QThreadPool pool;
        pool.setMaxThreadCount(1);
        QSemaphore gate;
        pool.start([&gate] { gate.acquire(); });
        std::atomic<bool> ran = false;
        PoolTask task([&ran] { ran = true; }, &pool);
        QVERIFY(!task.finish());
        gate.release();
        QVERIFY(pool.waitForDone(5000));
        QVERIFY(!ran);
    }

    void workBegunIsWaitedFor()
    {
        QThreadPool pool;
        QSemaphore begun;
        std::atomic<bool> ended = false;
        PoolTask task([&] {
            begun.release();
            QThread::msleep(100);
            ended = true;
        }, &pool);
        QVERIFY(begun.tryAcquire(1, 5000));
        QVERIFY(task.finish());
        QVERIFY(ended);
        // Finishing again returns at once.
        QVERIFY(task.finish());
    }

    // A start that fails at once ends the program while the pool may not yet have begun filling
    // the font database. Qt ends the process when that database is asked for once the
    // application object has gone; the window's end calls the work off instead.
    void applicationGoingBeforeTheFontWorkEndsCleanly()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        pool->setMaxThreadCount(1);
        // The pool's one thread is held until the application object is on its way out, and a
        // little longer, so the window's font work would only begin after it has gone.
        pool->start([] {
            poolGate.acquire();
            QThread::msleep(100);
            poolHeldToTheEnd = true;
        });
        qAddPostRoutine(openPoolGate);
        {
            int argc = 1;
            char name[] = "tst_pool_task";
            char *argv[] = {name, nullptr};
            QApplication application(argc, argv);
            HostWindow window;
            startAfterFirstFrame(window, QStringLiteral("/nonexistent/libvorlind-app.so"), {});
        }
        // The application object waited for the pool as it went, and the process lived on.
        QVERIFY(poolHeldToTheEnd);
    }
};

QTEST_APPLESS_MAIN(TestPoolTask)
#include "tst_pool_task.moc"
