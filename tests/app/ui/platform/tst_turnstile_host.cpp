#include "ui/platform/turnstile_host.h"
#include "support/stand_in/await.h"

#include <QElapsedTimer>
#include <QtTest/QTest>

class TurnstileHostTest : public QObject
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
};

QTEST_MAIN(TurnstileHostTest)
#include "tst_turnstile_host.moc"
