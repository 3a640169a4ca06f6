#include "ui/kit/await_dialog.h"

#include "ui/kit/localization_scope.h"
#include "ui/kit/navigator.h"
#include "ui/kit/theme.h"

#include <QAction>
#include <QCoroSignal>
#include <QDialog>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTimer>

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

// Paints a dialog's ground as the theme's card: white with a thin line and rounded corners, under
// the dialog's children, on a window that is otherwise transparent.
class DialogCard : public QObject
{
public:
    explicit DialogCard(QDialog *dialog) : QObject(dialog), dialog(dialog)
    {
        dialog->setProperty(mark, true);
        dialog->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == dialog && event->type() == QEvent::Paint) {
            QPainter painter(dialog);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(OvraColors::line, 1));
            painter.setBrush(Qt::white);
            painter.drawRoundedRect(QRectF(dialog->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        }
        return false;
    }

    static constexpr qreal radius = 18;
    static constexpr const char *mark = "ovraDialogCard";

private:
    QDialog *dialog;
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
    // A dialog that deletes itself on close would be gone before the caller resumes and reads
    // it: it is deleted here instead, once the caller has resumed.
    QPointer<QDialog> guard(dialog);
    const bool deleteAfter = dialog->testAttribute(Qt::WA_DeleteOnClose);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    DialogEnd waiter;
    QObject::connect(dialog, &QDialog::finished, &waiter, [w = &waiter](int result) { w->finish(result); });
    // Queued: the dialog's teardown (often its parent's) completes before the caller resumes.
    QObject::connect(dialog, &QObject::destroyed, &waiter, [w = &waiter] { w->finish(std::nullopt); },
                     Qt::QueuedConnection);
    if (const auto &hook = openedHook())
        hook(dialog);
    LocalizationScope::adopt(dialog);
    // The theme's dialog: a white card with rounded corners, drawn by the style sheet, instead of
    // the platform's frame, as the sheets are drawn in the window.
    // Qt's file and print dialogs keep their frame: a person moves and resizes them.
    const bool qtsOwn = dialog->inherits("QFileDialog") || dialog->inherits("QPrintDialog");
    if (!qtsOwn && !dialog->isVisible() && OvraTheme::isApplied() && !dialog->property(DialogCard::mark).toBool()) {
        dialog->setWindowFlag(Qt::FramelessWindowHint, true);
        dialog->setAttribute(Qt::WA_TranslucentBackground, true);
        new DialogCard(dialog);
    }
    dialog->open();
    const std::optional<int> result = co_await qCoro(&waiter, &DialogEnd::done);
    if (guard && deleteAfter)
        guard->deleteLater();
    co_return result;
}

QCoro::Task<QAction *> awaitMenu(QMenu *menu, QPoint globalPosition)
{
    if (!menu)
        co_return nullptr;
    // A menu that deletes itself on close would take the chosen action with it before the
    // caller resumes: it is deleted here instead, once the caller has had the action.
    QPointer<QMenu> guard(menu);
    const bool deleteAfter = menu->testAttribute(Qt::WA_DeleteOnClose);
    menu->setAttribute(Qt::WA_DeleteOnClose, false);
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
    LocalizationScope::adopt(menu);
    menu->popup(globalPosition);
    QAction *action = co_await qCoro(&waiter, &EndWaiter::chosen);
    if (!guard)
        co_return nullptr; // gone with its actions
    if (deleteAfter)
        guard->deleteLater();
    co_return action;
}

#include "await_dialog.moc"
