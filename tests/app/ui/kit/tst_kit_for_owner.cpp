// Work that waits for an object ends with it: what the owner would do after the wait never runs
// once the owner is gone, nothing is shown, and only an unexpected error still reaches the reporter.
#include "platform/async/background_task.h"
#include "platform/async/shared_operation.h"
#include "services/backend/api_failure.h"
#include "platform/async/for_owner.h"
#include "ui/kit/launch.h"

#include <QObject>
#include <QtTest/QTest>

#include <memory>
#include <stdexcept>

namespace {

enum class Answer { value, apiFailure, unexpected };

QCoro::Task<int> answer(OneShotLatch gate, Answer kind)
{
    co_await gate;
    if (kind == Answer::apiFailure)
        throw ApiFailure(QStringLiteral("network_error"), 0);
    if (kind == Answer::unexpected)
        throw std::logic_error("a fault of our own");
    co_return 7;
}

// What the owner's work did after its wait: the value, or the code of the failure it handled.
QCoro::Task<void> work(QObject *owner, OneShotLatch gate, Answer kind, QStringList *handled)
{
    try {
        QCoro::Task<int> waiting = answer(gate, kind);
        QCoro::Task<int> owned = forOwner(owner, std::move(waiting));
        const int value = co_await std::move(owned);
        handled->append(QString::number(value));
    } catch (const ApiFailure &failure) {
        handled->append(failure.code());
    }
}

QString reportedText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

} // namespace

Q_DECLARE_METATYPE(Answer)

class TestKitForOwner : public QObject
{
    Q_OBJECT

private slots:
    void theWorkEndsWithItsOwner_data()
    {
        QTest::addColumn<Answer>("kind");
        QTest::addColumn<bool>("ownerGone");
        QTest::addColumn<QStringList>("handled");
        QTest::addColumn<QStringList>("reported");
        const QStringList none;
        QTest::newRow("kept, a value") << Answer::value << false << QStringList{QStringLiteral("7")} << none;
        QTest::newRow("kept, a failure it handles")
            << Answer::apiFailure << false << QStringList{QStringLiteral("network_error")} << none;
        QTest::newRow("kept, an unexpected error")
            << Answer::unexpected << false << none << QStringList{QStringLiteral("a fault of our own")};
        QTest::newRow("gone, a value") << Answer::value << true << none << none;
        QTest::newRow("gone, a failure it would have handled") << Answer::apiFailure << true << none << none;
        QTest::newRow("gone, an unexpected error")
            << Answer::unexpected << true << none << QStringList{QStringLiteral("a fault of our own")};
    }
    void theWorkEndsWithItsOwner()
    {
        QFETCH(Answer, kind);
        QFETCH(bool, ownerGone);
        QFETCH(QStringList, handled);
        QFETCH(QStringList, reported);
        auto owner = std::make_unique<QObject>();
        OneShotLatch gate;
        QStringList seen;
        QStringList told;
        startInBackground(work(owner.get(), gate, kind, &seen),
                          [&told](std::exception_ptr error) { told << reportedText(error); });
        const int running = backgroundTasksRunning();
        QVERIFY(running > 0);
        if (ownerGone)
            owner.reset();
        gate.open();
        QCOMPARE(backgroundTasksRunning(), running - 1);
        QCOMPARE(seen, handled);
        QCOMPARE(told, reported);
    }

    // An OwnerGone that reaches the screens' error path is no error: no text, no report; the
    // unexpected error it carries is reported.
    void theScreensTellNothingOfAnOwnerGone()
    {
        QStringList told;
        const kit::ErrorReport unexpected = kit::unexpectedErrors(nullptr, [&told](std::exception_ptr error) {
            told << reportedText(error);
        });
        unexpected(std::make_exception_ptr(OwnerGone()));
        kit::reportUnexpected(std::make_exception_ptr(OwnerGone()),
                              [&told](std::exception_ptr error) { told << reportedText(error); });
        QCOMPARE(told, QStringList());
        unexpected(std::make_exception_ptr(OwnerGone(std::make_exception_ptr(std::logic_error("inside")))));
        QCOMPARE(told, QStringList{QStringLiteral("inside")});
    }
};

QTEST_MAIN(TestKitForOwner)
#include "tst_kit_for_owner.moc"
