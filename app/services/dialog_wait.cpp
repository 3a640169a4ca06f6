#include "services/dialog_wait.h"

#include <QCoroSignal>
#include <QDialog>
#include <QObject>

namespace {

std::function<void(QDialog *)> &openedHook()
{
    static std::function<void(QDialog *)> hook;
    return hook;
}

// Lives in the waiting coroutine: resumes it once, whichever end comes first.
class DialogEnd : public QObject
{
    Q_OBJECT
public:
    void finish(std::optional<int> result)
    {
        if (fired)
            return;
        fired = true;
        emit done(result);
    }
signals:
    void done(std::optional<int> result);

private:
    bool fired = false;
};

} // namespace

void setDialogOpenedHook(std::function<void(QDialog *)> hook)
{
    openedHook() = std::move(hook);
}

QCoro::Task<std::optional<int>> awaitDialog(QDialog *dialog)
{
    if (!dialog)
        co_return std::nullopt;
    DialogEnd waiter;
    QObject::connect(dialog, &QDialog::finished, &waiter, [w = &waiter](int result) { w->finish(result); });
    // Queued: the dialog's teardown (often its parent's) completes before the caller resumes.
    QObject::connect(dialog, &QObject::destroyed, &waiter, [w = &waiter] { w->finish(std::nullopt); },
                     Qt::QueuedConnection);
    if (const auto &hook = openedHook())
        hook(dialog);
    dialog->open();
    const std::optional<int> result = co_await qCoro(&waiter, &DialogEnd::done);
    co_return result;
}

#include "dialog_wait.moc"
