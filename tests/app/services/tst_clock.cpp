// A timer started for an object does not run once that object is gone, on the system clock and in
// virtual time alike; one that is left alone runs once.
#include "services/clock.h"

#include <QObject>
#include <QtTest/QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

class TestClock : public QObject
{
    Q_OBJECT

private slots:
    void aTimerEndsWithItsContext_data()
    {
        QTest::addColumn<bool>("virtualTime");
        QTest::addColumn<bool>("contextGoes");
        QTest::newRow("virtual, context stays") << true << false;
        QTest::newRow("virtual, context goes") << true << true;
        QTest::newRow("system, context stays") << false << false;
        QTest::newRow("system, context goes") << false << true;
    }
    void aTimerEndsWithItsContext()
    {
        QFETCH(bool, virtualTime);
        QFETCH(bool, contextGoes);
        ManualClock manual(QDateTime(QDate(2026, 12, 18), QTime(9, 0), Qt::UTC));
        SystemClock system;
        Clock &clock = virtualTime ? static_cast<Clock &>(manual) : system;
        auto context = std::make_unique<QObject>();
        int runs = 0;
        clock.startTimer(20ms, context.get(), [&runs] { ++runs; });
        // A second timer, without a context, shows when the first one's time has passed.
        bool passed = false;
        clock.startTimer(40ms, [&passed] { passed = true; });
        if (contextGoes)
            context.reset();
        if (virtualTime)
            manual.advance(50ms);
        else
            QTRY_VERIFY(passed);
        QVERIFY(passed);
        QCOMPARE(runs, contextGoes ? 0 : 1);
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
