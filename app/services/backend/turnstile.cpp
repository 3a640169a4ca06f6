#include "services/backend/turnstile.h"

#include <QStackedLayout>
#include <QTimer>

#include <QCoroSignal>

namespace {

// Values of the build; empty until the deployer supplies them.
const char *const captchaSiteKey = "";
const char *const webApplicationUrl = "";

// The captcha view of one job. Without a web view on this platform it completes its job with
// that error as soon as it starts and shows nothing.
class CaptchaView : public QWidget
{
public:
    CaptchaView(CaptchaJob *job, QWidget *parent) : QWidget(parent)
    {
        setFixedSize(1, 1);
        setWindowOpacity(0.01);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(QString());
        QPointer<CaptchaJob> target(job);
        QTimer::singleShot(0, this, [target] {
            if (target && !target->isCompleted())
                target->fail(QStringLiteral("no web view on this platform"));
        });
    }
};

} // namespace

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
    auto job = std::make_unique<CaptchaJob>(siteKey.value_or(QString::fromUtf8(captchaSiteKey)),
                                            baseUrl.value_or(QString::fromUtf8(webApplicationUrl)));
    QPointer<CaptchaJob> handle(job.get());
    CaptchaQueue &queue = CaptchaQueue::instance();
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
    if (!job->isCompleted())
        co_await qCoro(job.get(), &CaptchaJob::finished);
    timer.stop();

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

TurnstileHost::TurnstileHost(QWidget *child, QWidget *parent)
    : QWidget(parent), content(child ? child : new QWidget)
{
    if (!child)
        content->setFixedSize(0, 0);
    auto *layout = new QStackedLayout(this);
    layout->setStackingMode(QStackedLayout::StackAll);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    connect(&CaptchaQueue::instance(), &CaptchaQueue::changed, this, &TurnstileHost::rebuild);
    rebuild();
}

void TurnstileHost::rebuild()
{
    // Views are kept per job: a job keeps its view for as long as it is in the queue.
    QList<QPointer<CaptchaJob>> current;
    for (const QPointer<CaptchaJob> &job : CaptchaQueue::instance().jobs()) {
        if (job)
            current.append(job);
    }
    for (auto it = views.begin(); it != views.end();) {
        if (!it->first || !current.contains(it->first)) {
            if (it->second)
                it->second->deleteLater();
            it = views.erase(it);
        } else {
            ++it;
        }
    }
    for (const QPointer<CaptchaJob> &job : current) {
        const bool shown = std::any_of(views.cbegin(), views.cend(),
                                       [&job](const auto &entry) { return entry.first == job; });
        if (shown)
            continue;
        auto *view = new CaptchaView(job, this);
        view->move(0, 0);
        view->raise();
        view->show();
        views.append({job, view});
    }
}
