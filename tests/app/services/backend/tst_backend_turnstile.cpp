#include "services/backend/turnstile.h"
#include "support/stand_in/await.h"

#include <QElapsedTimer>
#include <QtTest/QTest>

class BackendTurnstileTest : public QObject
{
    Q_OBJECT

private:
    struct Outcome
    {
        std::optional<QString> token;
        std::optional<QString> error;
    };
    static QCoro::Task<void> request(Outcome *outcome, std::chrono::milliseconds timeout)
    {
        try {
            outcome->token = co_await turnstileToken(QStringLiteral("site"), QStringLiteral("https://app.example"), timeout);
        } catch (const CaptchaError &error) {
            outcome->error = QString::fromUtf8(error.what());
        }
    }

private Q_SLOTS:
    void withoutWebViewEveryRequestFailsAtOnce()
    {
        TurnstileHost host;
        Outcome first;
        Outcome second;
        QElapsedTimer elapsed;
        elapsed.start();
        auto a = request(&first, std::chrono::seconds(20));
        auto b = request(&second, std::chrono::seconds(20));
        QCOMPARE(CaptchaQueue::instance().jobs().size(), 2);
        QCOMPARE(host.viewCount(), 2);
        stand_in::await(std::move(a));
        stand_in::await(std::move(b));
        QVERIFY(elapsed.elapsed() < 5000);
        QVERIFY(first.error && second.error);
        QVERIFY(!first.token && !second.token);
        QVERIFY(CaptchaQueue::instance().jobs().isEmpty());
        QCOMPARE(host.viewCount(), 0);
    }

    void withoutAHostTheRequestTimesOut()
    {
        Outcome outcome;
        stand_in::await(request(&outcome, std::chrono::milliseconds(50)));
        QCOMPARE(outcome.error, std::optional<QString>(QStringLiteral("timeout")));
        QVERIFY(CaptchaQueue::instance().jobs().isEmpty());
    }

    void aJobCompletesOnce()
    {
        CaptchaJob job(QStringLiteral("k"), QStringLiteral("u"));
        job.succeed(QStringLiteral("t1"));
        job.fail(QStringLiteral("late"));
        job.succeed(QStringLiteral("t2"));
        QCOMPARE(job.token, std::optional<QString>(QStringLiteral("t1")));
        QVERIFY(!job.error);
    }
};

QTEST_MAIN(BackendTurnstileTest)
#include "tst_backend_turnstile.moc"
