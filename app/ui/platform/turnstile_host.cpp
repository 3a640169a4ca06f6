#include "ui/platform/turnstile_host.h"

#include <QStackedLayout>
#include <QTimer>

#include <algorithm>

namespace {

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
