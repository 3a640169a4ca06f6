/*
 * Obtains a captcha token by publishing a job in a shared queue and suspending until something
 * completes it through succeed or fail. A timer fails the job when the time runs out, and the job
 * leaves the queue before the token is returned or CaptchaError thrown.
 */
#include "services/backend/turnstile.h"

#include <QTimer>

#include <QCoroSignal>

namespace {

// Values of the build; empty until the deployer supplies them.
const char *const captchaSiteKey = "";
const char *const webApplicationUrl = "";

} // namespace

// The first outcome wins: a token that arrives after the timeout changes nothing and emits no
// second signal.
void CaptchaJob::succeed(const QString &value)
{
    if (completed)
        return;
    completed = true;
    token = value;
    Q_EMIT finished();
}

void CaptchaJob::fail(const QString &reason)
{
    if (completed)
        return;
    completed = true;
    error = reason;
    Q_EMIT finished();
}

CaptchaQueue &CaptchaQueue::instance()
{
    static CaptchaQueue queue;
    return queue;
}

void CaptchaQueue::publish(QList<QPointer<CaptchaJob>> jobs)
{
    pending = std::move(jobs);
    Q_EMIT changed();
}

QCoro::Task<QString> turnstileToken(std::optional<QString> siteKey, std::optional<QString> baseUrl,
                                    std::chrono::milliseconds timeout)
{
    // The build's values stand in only for absent arguments; an empty string that was passed is
    // kept.
    auto job = std::make_unique<CaptchaJob>(siteKey.value_or(QString::fromUtf8(captchaSiteKey)),
                                            baseUrl.value_or(QString::fromUtf8(webApplicationUrl)));
    QPointer<CaptchaJob> handle(job.get());
    CaptchaQueue &queue = CaptchaQueue::instance();
    // publish replaces the whole list, so the jobs already waiting are carried over.
    QList<QPointer<CaptchaJob>> withJob = queue.jobs();
    withJob.append(handle);
    queue.publish(withJob);

    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, job.get(), [handle] {
        if (handle)
            handle->fail(QStringLiteral("timeout"));
    });
    timer.start(timeout);
    // A listener may complete the job during publish; awaiting a signal already emitted would
    // never resume.
    if (!job->isCompleted())
        co_await qCoro(job.get(), &CaptchaJob::finished);
    timer.stop();

    // The list is read afresh because other requests may have changed it during the wait; pointers
    // to destroyed jobs are dropped too.
    QList<QPointer<CaptchaJob>> without;
    for (const QPointer<CaptchaJob> &pending : queue.jobs()) {
        if (pending && pending != handle)
            without.append(pending);
    }
    queue.publish(without);

    if (job->token) {
        const QString token = *job->token;
        co_return token;
    }
    throw CaptchaError(job->error.value_or(QStringLiteral("failed")).toStdString());
}
