#include "ui/kit/await_dialog.h"

#include "ui/kit/keyboard.h"
#include "ui/kit/dialog_frame.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/menu.h"
#include "ui/kit/message_host.h"
#include "ui/kit/navigator.h"
#include "ui/kit/ovra_sheet.h"

#include <QAction>
#include <QApplication>
#include <QAbstractItemView>
#include <QCompleter>
#include <QCoroSignal>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <algorithm>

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

// A child of one of Qt's dialogs: the widget it lies over.
class SystemDialogOwner : public QObject
{
    Q_OBJECT
public:
    SystemDialogOwner(QDialog *dialog, QWidget *over) : QObject(dialog), over(over) {}
    QPointer<QWidget> over;
};

// Hides the completion lists of dialog's fields that are still open: a list is a popup window
// of its own, without a parent.
void closeCompletions(QDialog *dialog)
{
    for (QCompleter *completer : dialog->findChildren<QCompleter *>())
        if (QAbstractItemView *list = completer->popup(); list && list->isVisible())
            list->hide();
}

} // namespace

void holdSystemDialog(QDialog *dialog, QWidget *given)
{
    QWidget *over = systemDialogParent(given);
    new SystemDialogOwner(dialog, over);
    if (!over)
        return;
    QWidget *window = over->window();
    dialog->setLayoutDirection(window->layoutDirection());
    if (window->windowHandle()) {
        dialog->winId();
        if (QWindow *handle = dialog->windowHandle())
            handle->setTransientParent(window->windowHandle());
    }
    QObject::connect(over, &QObject::destroyed, dialog, [dialog] { delete dialog; });
}

QWidget *dialogOwner(const QDialog *dialog)
{
    if (auto *owner = dialog->findChild<SystemDialogOwner *>(QString(), Qt::FindDirectChildrenOnly))
        return owner->over;
    return dialog->parentWidget();
}

QWidget *systemDialogParent(QWidget *given)
{
    if (given)
        return given;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->findChild<LocalizationScope *>())
            return top;
    return nullptr;
}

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
    QObject::connect(
        dialog, &QObject::destroyed, &waiter, [w = &waiter] { w->finish(std::nullopt); },
        Qt::QueuedConnection);
    if (const auto &hook = openedHook())
        hook(dialog);
    LocalizationScope::adopt(dialog);
    QWidget *owner = dialogOwner(dialog) ? dialogOwner(dialog)->window() : nullptr;
    // The control that opened it gets the focus back, also where the window manager gives the
    // window no focus on its return (a file dialog under openbox).
    // A control made anew meanwhile (a list that shows what the dialog made) leaves the focus to
    // the sheet it was in.
    // (With no active window, the one the dialog lies on and its last focused control.)
    const QPointer<QWidget> opener = QApplication::focusWidget() ? QApplication::focusWidget()
                                     : owner                     ? owner->focusWidget()
                                                                 : nullptr;
    QPointer<QWidget> openerSheet;
    for (QWidget *w = opener; w && !w->isWindow(); w = w->parentWidget())
        if (auto *sheet = qobject_cast<OvraSheet *>(w)) {
            openerSheet = sheet->panel();
            break;
        }
    const QPointer<QWidget> openerWindow = opener ? opener->window() : owner;
    // Qt's own dialogs (files, printing) keep their own size.
    if (qstrcmp(dialog->metaObject()->className(), "QDialog") == 0
        || dialog->metaObject()->className()[0] != 'Q')
        kit::fitDialogToText(dialog);
    dialog->open();
    const std::optional<int> result = co_await qCoro(&waiter, &DialogEnd::done);
    // A popup of the dialog still open (a file dialog's completions of a typed name, which Enter
    // does not close) makes Qt ignore the window manager's activation of the window underneath:
    // Tab then moves an unseen focus. It goes first.
    if (guard)
        closeCompletions(guard);
    // The dialog may still count as the active window here; the window it came from is asked
    // for the focus at once rather than left to the window manager.
    if (openerWindow && openerWindow->isVisible() && QApplication::activeWindow() != openerWindow
        && (!QApplication::activeModalWidget() || QApplication::activeModalWidget() == openerWindow))
        openerWindow->activateWindow();
    QWidget *back = opener && opener->isVisible() && opener->isEnabled() ? opener.data() : nullptr;
    if (!back && openerSheet && openerSheet->isVisible())
        back = kit::initialFocusIn(openerSheet);
    if (back) {
        QWidget *window = back->window();
        const QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == window) {
            if (!window->isActiveWindow())
                window->activateWindow();
            back->setFocus(Qt::OtherFocusReason);
        }
    }
    if (guard && deleteAfter)
        guard->deleteLater();
    co_return result;
}

namespace {

// Opens the menu with popup(): known to the navigator (a reset closes it), in the language of
// where it opens, and kept inside the window, off its edges and above a navigation bar docked
// at the bottom (popup() keeps it on the screen only).
void openMenu(QMenu *menu, QPoint globalPosition)
{
    if (Navigator *navigator = Navigator::of(menu->parentWidget()))
        navigator->addOverlay(menu);
    LocalizationScope::adopt(menu);
    menu->popup(globalPosition);
    if (QWidget *parent = menu->parentWidget(); parent && menu->isVisible()) {
        const QWidget *window = parent->window();
        QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
        const MessageHost *messages = MessageHost::of(parent);
        if (const QWidget *bar = messages ? messages->dockedBar() : nullptr;
            bar && bar->isVisible() && bar->window() == window)
            area.setBottom(std::min(area.bottom(), bar->mapToGlobal(QPoint(0, 0)).y() - 1));
        const QPoint inside = OvraMenu::placedInside(menu->geometry(), area, menu->layoutDirection());
        if (inside != menu->pos())
            menu->move(inside);
    }
}

} // namespace

void popupMenu(QMenu *menu, QPoint globalPosition)
{
    if (!menu)
        return;
    if (menu->testAttribute(Qt::WA_DeleteOnClose)) {
        // Deleted once it has closed, after the chosen action has run (it runs after the hide).
        menu->setAttribute(Qt::WA_DeleteOnClose, false);
        QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    }
    openMenu(menu, globalPosition);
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
    QObject::connect(
        menu, &QObject::destroyed, &waiter, [w = &waiter] { w->choose(nullptr); }, Qt::QueuedConnection);
    openMenu(menu, globalPosition);
    QAction *action = co_await qCoro(&waiter, &EndWaiter::chosen);
    if (!guard)
        co_return nullptr; // gone with its actions
    if (deleteAfter)
        guard->deleteLater();
    co_return action;
}

#include "await_dialog.moc"
