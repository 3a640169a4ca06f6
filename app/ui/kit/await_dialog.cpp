#include "ui/kit/await_dialog.h"

#include "ui/kit/navigator.h"

#include <QAction>
#include <QCoroSignal>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace {

// Lives in the waiting coroutine: resumes it once, whichever end comes first.
class EndWaiter : public QObject
{
    Q_OBJECT
public:
    void choose(QAction *action)
    {
        if (fired)
            return;
        fired = true;
        emit chosen(action);
    }
signals:
    void chosen(QAction *action);

private:
    bool fired = false;
};

} // namespace

QCoro::Task<QAction *> awaitMenu(QMenu *menu, QPoint globalPosition)
{
    if (!menu)
        co_return nullptr;
    EndWaiter waiter;
    QPointer<QAction> picked;
    QObject::connect(menu, &QMenu::triggered, &waiter, [&picked](QAction *action) { picked = action; });
    // triggered comes before aboutToHide only for a choice; the hide settles it a turn later.
    QObject::connect(menu, &QMenu::aboutToHide, &waiter, [w = &waiter, &picked] {
        QTimer::singleShot(0, w, [w, &picked] { w->choose(picked.data()); });
    });
    QObject::connect(menu, &QObject::destroyed, &waiter, [w = &waiter] { w->choose(nullptr); },
                     Qt::QueuedConnection);
    if (Navigator *navigator = Navigator::of(menu->parentWidget()))
        navigator->addOverlay(menu);
    menu->popup(globalPosition);
    QAction *action = co_await qCoro(&waiter, &EndWaiter::chosen);
    co_return action;
}

#include "await_dialog.moc"
