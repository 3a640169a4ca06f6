/*
 * Checks that a captcha request nobody serves times out and leaves the shared queue empty, and
 * that a job keeps its first result.
 */
#include "services/backend/turnstile.h"
#include "support/captcha_request.h"
#include "support/stand_in/await.h"

#include <QtTest/QTest>

class BackendTurnstileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void withoutAHostTheRequestTimesOut()
    {
        // Filled in through the pointer, so it must outlive the awaited request.
        CaptchaOutcome outcome;
        stand_in::await(requestCaptcha(&outcome, std::chrono::milliseconds(50)));
        QCOMPARE(outcome.error, std::optional<QString>(QStringLiteral("timeout")));
        QVERIFY(CaptchaQueue::instance().jobs().isEmpty());
    }

    void aJobCompletesOnce()
    {
        // The first call settles the job: "t1" stays, and the later failure sets no error.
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
