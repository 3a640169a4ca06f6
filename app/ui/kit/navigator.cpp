/*
 * Keeps a list of entries in step with a stacked widget and hands results back to the coroutines
 * that push pages. A push records the focused control and shows the page; pushForResult then ties
 * a waiter to the entry. The pops go through removeAt, which takes out the entry, retires the page
 * and finishes its waiter, before showTop brings back the page below and its focus. Overlays are
 * held by weak pointers, so they may end on their own.
 */
#include "ui/kit/navigator.h"

#include "ui/kit/await_dialog.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/ovra_sheet.h"

#include <QApplication>
#include <QCoroSignal>
#include <QDialog>
#include <QMenu>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Lives in the waiting coroutine; resumes it once, when the page is popped or goes away.
class PushWaiter : public QObject
{
    Q_OBJECT
public:
    void finish(const QVariant &result)
    {
        if (fired)
            return;
        // Set before the signal, so a second call made while done is handled returns above. A pop
        // and the page's later destruction can both call this; the first result counts.
        fired = true;
        emit done(result);
    }
signals:
    void done(const QVariant &result);

private:
    bool fired = false;
};

void finishWaiter(QObject *waiter, const QVariant &result)
{
    if (auto *push = qobject_cast<PushWaiter *>(waiter))
        push->finish(result);
}

} // namespace

Navigator::Navigator(QWidget *parent) : QWidget(parent)
{
    // Every awaited dialog joins the navigator of its parent.
    static const bool hooked = [] {
        // The static runs this once per process; the navigator is looked up as each dialog opens,
        // so later navigators are served too.
        setDialogOpenedHook([](QDialog *dialog) {
            if (Navigator *navigator = Navigator::of(dialogOwner(dialog)))
                navigator->addOverlay(dialog);
        });
        return true;
    }();
    Q_UNUSED(hooked);
    setObjectName(QStringLiteral("navigator"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    stack = new QStackedWidget(this);
    layout->addWidget(stack);
}

Navigator::~Navigator()
{
    closeOverlays();
    // The pages die with the stack below; waiting pushes resume empty after the teardown
    // (queued from each page's end), never inside it.
    for (const Entry &entry : pushed) {
        // The QWidget base deletes the pages when pushed is already destroyed, and their destroyed
        // handler would still reach for it.
        if (entry.page)
            disconnect(entry.page, nullptr, this, nullptr);
    }
    pushed.clear();
}

Navigator *Navigator::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(const_cast<QWidget *>(w)))
            return navigator;
    }
    if (!widget)
        return nullptr;
    return widget->window()->findChild<Navigator *>();
}

void Navigator::setHome(QWidget *page)
{
    if (page == homePage)
        return;
    QWidget *old = homePage;
    homePage = page;
    if (page) {
        stack->insertWidget(0, page);
        if (pushed.isEmpty())
            stack->setCurrentWidget(page);
    }
    if (old) {
        stack->removeWidget(old);
        old->deleteLater();
    }
    if (pushed.isEmpty())
        emit topChanged(top());
}

QWidget *Navigator::pageParent() const
{
    return stack;
}

QWidget *Navigator::home() const
{
    return homePage;
}

QWidget *Navigator::top() const
{
    for (auto it = pushed.crbegin(); it != pushed.crend(); ++it) {
        // A dying page clears its pointer before its handler drops the entry, so such an entry is
        // skipped.
        if (it->page)
            return it->page;
    }
    return homePage;
}

int Navigator::depth() const
{
    return int(pushed.size()) + (homePage ? 1 : 0);
}

bool Navigator::isOnTop(const QWidget *page) const
{
    return page && top() == page;
}

bool Navigator::contains(const QWidget *page) const
{
    if (!page)
        return false;
    if (page == homePage)
        return true;
    for (const Entry &entry : pushed) {
        if (entry.page == page)
            return true;
    }
    return false;
}

void Navigator::pushPage(QWidget *page)
{
    if (!page)
        return;
    // Read before the stack switches, since hiding the old page moves the focus. With no focus in
    // the application, the window's own record stands in.
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : window()->focusWidget();
    if (focus && focus->window() != window())
        focus = nullptr;
    pushed.append(Entry{page, nullptr, focus});
    stack->addWidget(page);
    stack->setCurrentWidget(page);
    // A page deleted by someone else leaves the stack; its push resumes empty (queued).
    connect(page, &QObject::destroyed, this, [this, page] {
        pushed.removeIf(
            [page](const Entry &entry) { return entry.page.isNull() || entry.page.data() == page; });
        emit topChanged(top());
    });
    // A page that takes no keys itself gives them to its first control, so the ring shows where
    // the next key goes; one that takes them (a reader) keeps them.
    QWidget *first = page->focusPolicy() == Qt::NoFocus ? kit::initialFocusIn(page) : nullptr;
    (first ? first : page)->setFocus(Qt::OtherFocusReason);
    emit topChanged(page);
}

QCoro::Task<QVariant> Navigator::pushForResult(QWidget *page)
{
    PushWaiter waiter;
    pushPage(page);
    // pushPage adds nothing for a null page, and a slot of topChanged may already have changed the
    // list. If the page is not last, no waiter is attached, so the push must end here: no pop
    // would resume it.
    if (!pushed.isEmpty() && pushed.last().page == page)
        pushed.last().waiter = &waiter;
    else
        co_return QVariant();
    // The page going away without a pop (its navigator died) also resumes, after the teardown.
    connect(
        page, &QObject::destroyed, &waiter, [w = &waiter] { w->finish(QVariant()); }, Qt::QueuedConnection);
    const QVariant result = co_await qCoro(&waiter, &PushWaiter::done);
    co_return result;
}

void Navigator::removeAt(int index, const QVariant &result)
{
    const Entry entry = pushed.takeAt(index);
    if (QWidget *page = entry.page) {
        // The page is deleted later; without this its destroyed handler would emit topChanged once
        // more.
        disconnect(page, &QObject::destroyed, this, nullptr);
        stack->removeWidget(page);
        page->hide();
        page->deleteLater();
    }
    if (entry.waiter)
        finishWaiter(entry.waiter, result);
}

bool Navigator::pop(const QVariant &result)
{
    if (pushed.isEmpty())
        return false;
    const QPointer<QWidget> opener = pushed.last().opener;
    removeAt(int(pushed.size()) - 1, result);
    if (QWidget *now = top())
        showTop(now, opener);
    emit topChanged(top());
    return true;
}

void Navigator::showTop(QWidget *now, QWidget *opener)
{
    stack->setCurrentWidget(now);
    // Tested after the page is made current, because a control on a hidden page does not count as
    // visible.
    if (opener && now->isAncestorOf(opener) && opener->isVisible() && opener->isEnabled())
        opener->setFocus(Qt::OtherFocusReason);
    else
        now->setFocus();
}

bool Navigator::popPage(QWidget *page, const QVariant &result)
{
    int index = -1;
    for (int i = 0; i < pushed.size(); ++i) {
        if (pushed[i].page == page)
            index = i;
    }
    if (index < 0)
        return false;
    // With A, B and C pushed, popPage(A, r) ends C and then B with an empty result; pop then gives
    // r to A and the focus to A's opener.
    while (pushed.size() > index + 1)
        removeAt(int(pushed.size()) - 1, QVariant());
    return pop(result);
}

void Navigator::popToFirst()
{
    if (pushed.isEmpty())
        return;
    // The first push noted the focus from before any page covered home, so its opener is the one
    // to restore there.
    const QPointer<QWidget> opener = pushed.first().opener;
    while (!pushed.isEmpty())
        removeAt(int(pushed.size()) - 1, QVariant());
    if (homePage)
        showTop(homePage, opener);
    emit topChanged(top());
}

void Navigator::addOverlay(QObject *overlay)
{
    if (!overlay)
        return;
    pruneOverlays();
    overlays.append(overlay);
}

int Navigator::overlayCount() const
{
    int count = 0;
    for (const QPointer<QObject> &overlay : overlays)
        count += overlay ? 1 : 0;
    return count;
}

void Navigator::pruneOverlays()
{
    overlays.removeIf([](const QPointer<QObject> &overlay) { return overlay.isNull(); });
}

namespace {

// Ends an overlay without a result, the way its kind ends.
void closeOverlay(QObject *overlay)
{
    // Sheets and dialogs are widgets too, so the general widget case, which closes a menu, comes
    // after them.
    if (auto *sheet = qobject_cast<OvraSheet *>(overlay))
        sheet->finish();
    else if (auto *dialog = qobject_cast<QDialog *>(overlay))
        dialog->reject();
    else if (auto *widget = qobject_cast<QWidget *>(overlay))
        widget->close();
    else
        overlay->deleteLater();
}

} // namespace

void Navigator::closeOverlays()
{
    // Newest first: a dialog opened from a sheet goes before the sheet.
    const QList<QPointer<QObject>> open = overlays;
    // Emptied before the closing starts, so code that runs as an overlay ends can add to the list
    // without disturbing this loop. Each copied pointer is checked at its turn, because closing
    // one overlay may delete another.
    overlays.clear();
    for (auto it = open.crbegin(); it != open.crend(); ++it) {
        if (*it)
            closeOverlay(it->data());
    }
}

void Navigator::reset()
{
    closeOverlays();
    popToFirst();
}

#include "navigator.moc"
