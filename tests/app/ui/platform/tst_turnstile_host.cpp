/*
 * Checks that captcha requests fail soon where no web view is available, and leave no job or view
 * behind.
 */
#include "ui/platform/turnstile_host.h"
#include "support/captcha_request.h"
#include "support/stand_in/await.h"

#include <QElapsedTimer>
#include <QtTest/QTest>

class TurnstileHostTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void withoutWebViewEveryRequestFailsAtOnce()
    {
        TurnstileHost host;
        CaptchaOutcome first;
        CaptchaOutcome second;
        QElapsedTimer elapsed;
        elapsed.start();
        // Both start before either is awaited, so queue and host must hold two at once.
        auto a = requestCaptcha(&first, std::chrono::seconds(20));
        auto b = requestCaptcha(&second, std::chrono::seconds(20));
        QCOMPARE(CaptchaQueue::instance().jobs().size(), 2);
        QCOMPARE(host.viewCount(), 2);
        stand_in::await(std::move(a));
        stand_in::await(std::move(b));
        // Well below the 20 seconds given to each request, so they failed without waiting that
        // time out.
        QVERIFY(elapsed.elapsed() < 5000);
        QVERIFY(first.error && second.error);
        QVERIFY(!first.token && !second.token);
        QVERIFY(CaptchaQueue::instance().jobs().isEmpty());
        QCOMPARE(host.viewCount(), 0);
    }
};

QTEST_MAIN(TurnstileHostTest)
#include "tst_turnstile_host.moc"
