/*
 * Gives the program its keyboard behaviour: what Enter and Space press, which shortcuts are live,
 * the order Tab follows, where focus starts and how it is shown. Much of it runs in event filters.
 * KeyboardRules and ScreenShortcuts watch the whole application, while Submitter, FocusOrderKeeper
 * and FocusRingOverlay each watch one widget. They share little state: dynamic properties on
 * widgets and the set of roots that have a keeper. installKeyboardRules has to run for a keeper to
 * hear of widgets added later, since KeyboardRules passes that news on through changedUnder.
 */
#include "ui/kit/keyboard.h"

#include "ui/kit/navigator.h"
#include "ui/kit/theme.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QShortcut>
#include <QTextEdit>

#include <algorithm>

namespace kit {

namespace {

// Names of dynamic properties. The one for the initial focus has three states: true is preferred,
// false is avoided, and unset leaves the control an ordinary candidate.
const char *const keyboardRulesProperty = "ovraKeyboardRules";
const char *const initialFocusProperty = "ovraInitialFocus";

// The Enter key of the number pad carries KeypadModifier, so that one is masked out. With Shift,
// Ctrl or another modifier the press does not count as Enter.
bool isEnterKey(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
           && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// A focus that arrives by the keyboard or by the program on a control scrolled out of its area
// scrolls the control into view; a click lands on what is already seen.
void scrollIntoView(QWidget *focused, Qt::FocusReason reason)
{
    // A popup that closes or a window that becomes active again gives the focus back to where it
    // was, and the view should not jump for that.
    if (reason == Qt::MouseFocusReason || reason == Qt::PopupFocusReason
        || reason == Qt::ActiveWindowFocusReason)
        return;
    // Up and down only: rows that scroll sideways bring their own items into view (the scroll
    // area's own way goes wrong right to left).
    for (QWidget *w = focused->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        // The walk goes on outwards after a hit, so nested areas are scrolled from the inside out,
        // and positions are mapped anew for each. The ancestor test skips an area whose content
        // does not hold the control, as when the focus is on its scroll bar.
        auto *area = qobject_cast<QScrollArea *>(w);
        QWidget *content = area ? area->widget() : nullptr;
        if (!content || !content->isAncestorOf(focused))
            continue;
        // A list shows its current row; a control taller than the view stays put while part of it
        // shows, so a list given the focus back keeps its place.
        QRect shown(focused->mapTo(content, QPoint(0, 0)), focused->size());
        if (auto *items = qobject_cast<QAbstractItemView *>(focused); items && items->currentIndex().isValid()) {
            const QRect row = items->visualRect(items->currentIndex());
            shown = QRect(items->viewport()->mapTo(content, row.topLeft()), row.size());
        }
        const int view = area->viewport()->height();
        // The content moves up as the area scrolls: at y = -300 the visible part starts at 300.
        const int top = -content->y();
        if (shown.height() > view) {
            if (shown.bottom() < top || shown.top() > top + view)
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() + shown.top() - top);
            continue;
        }
        // Up to 24 pixels of air, but no more than half the spare room, so that making room at one
        // edge cannot push the other out. In a view of 400 starting at 300, a control from 710 to
        // 749 gets the full 24: 749 + 24 = 773 is 73 past 700, so the bar moves by 73.
        const int margin = std::max(0, std::min(24, (view - shown.height()) / 2));
        QScrollBar *bar = area->verticalScrollBar();
        if (shown.top() - margin < top)
            bar->setValue(bar->value() - (top - (shown.top() - margin)));
        else if (shown.bottom() + margin > top + view)
            bar->setValue(bar->value() + (shown.bottom() + margin - (top + view)));
    }
}

// The part of the window the owner's shortcuts belong to: its page in the navigator, else the
// whole window.
QWidget *screenOf(QWidget *owner)
{
    // Climbs from the owner to the widget directly below the page parent. An owner outside the
    // pages falls through to the whole window.
    if (Navigator *navigator = Navigator::of(owner)) {
        const QWidget *pages = navigator->pageParent();
        for (QWidget *w = owner; w; w = w->parentWidget())
            if (w->parentWidget() == pages)
                return w;
    }
    return owner->window();
}

bool focusAllows(QWidget *owner, const QWidget *focus)
{
    // Without a focus, or with it in another window, nothing here speaks against the shortcut; its
    // own window context still decides.
    if (!focus || focus->window() != owner->window())
        return true;
    const QWidget *screen = screenOf(owner);
    // The last test admits a focus on a container around the page. What remains is a focus beside
    // it, for instance in another page, and that turns the shortcut off.
    return focus == screen || screen->isAncestorOf(focus) || focus->isAncestorOf(screen);
}

// A compound control: its inner widgets are its own, not controls of the screen.
bool isWholeControl(const QWidget *w)
{
    // QScrollArea is the exception among the scrolling classes because its content is made of
    // separate controls, unlike the rows of a list or the text of an editor.
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w)
           || qobject_cast<const QAbstractSpinBox *>(w)
           || (qobject_cast<const QAbstractScrollArea *>(w) && !qobject_cast<const QScrollArea *>(w));
}

// Declared ahead because it and appendLayout call each other.
void appendControls(QWidget *w, QList<QWidget *> &out, QSet<QWidget *> &seen);

// Adds each widget it meets to placed, through nested layouts too, so that the caller can tell
// which children are left over.
void appendLayout(QLayout *layout, QList<QWidget *> &out, QSet<QWidget *> &seen, QSet<QWidget *> &placed)
{
    QList<QLayoutItem *> items;
    for (int i = 0; i < layout->count(); ++i)
        items << layout->itemAt(i);
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        auto place = [grid](int index) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(index, &row, &column, &rows, &columns);
            return std::pair(row, column);
        };
        QList<int> order;
        for (int i = 0; i < grid->count(); ++i)
            order << i;
        // A grid hands out its items in the order they were added, so they are sorted by row, then
        // column: an item at (1, 0) added before one at (0, 1) comes after it. Items that start in
        // the same cell keep their order of adding.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return place(a) < place(b); });
        items.clear();
        for (int i : order)
            items << grid->itemAt(i);
    }
    // Spacers are neither widget nor layout and drop out here.
    for (QLayoutItem *item : items) {
        if (QWidget *widget = item->widget()) {
            placed.insert(widget);
            appendControls(widget, out, seen);
        } else if (QLayout *inner = item->layout()) {
            appendLayout(inner, out, seen, placed);
        }
    }
}

// Lists a widget before what it contains. Hidden and disabled controls are listed too, so the
// order already fits when they appear. The seen set lets a widget reached by two ways count once,
// at its first place.
void appendControls(QWidget *w, QList<QWidget *> &out, QSet<QWidget *> &seen)
{
    if (!w || seen.contains(w))
        return;
    seen.insert(w);
    if (w->focusPolicy() & Qt::TabFocus)
        out << w;
    if (isWholeControl(w))
        return;
    if (auto *area = qobject_cast<QScrollArea *>(w)) {
        appendControls(area->widget(), out, seen);
        return;
    }
    // Widgets in the layout come first, then children positioned by hand, in child order. Child
    // windows are left out because they have a focus chain of their own.
    QSet<QWidget *> placed;
    if (QLayout *layout = w->layout())
        appendLayout(layout, out, seen, placed);
    for (QObject *child : w->children())
        if (auto *widget = qobject_cast<QWidget *>(child); widget && !widget->isWindow() && !placed.contains(widget))
            appendControls(widget, out, seen);
}

// Sets a root's focus order, and again (once per turn of the event loop) after its widgets change.
class FocusOrderKeeper : public QObject
{
public:
    // The keeper is a child of its root and goes with it.
    FocusOrderKeeper(QWidget *root, std::function<QList<QWidget *>()> regions)
        : QObject(root), root(root), regions(std::move(regions))
    {
        setObjectName(QStringLiteral("ovra-focus-order"));
        keepers().insert(root);
        root->installEventFilter(this);
    }
    // This may run while the root itself is being destroyed, so the pointer serves only as a key
    // and must not be followed.
    ~FocusOrderKeeper() override { keepers().remove(root); }

    static QSet<QWidget *> &keepers()
    {
        static QSet<QWidget *> roots;
        return roots;
    }
    // Without Q_OBJECT the class has no meta object of its own for findChild to test, so the name
    // alone tells a keeper from other children. Only direct children are searched, or a keeper of
    // a root further down could be taken for this one.
    static FocusOrderKeeper *of(const QWidget *root)
    {
        return root ? root->findChild<FocusOrderKeeper *>(QStringLiteral("ovra-focus-order"),
                                                          Qt::FindDirectChildrenOnly)
                    : nullptr;
    }

    // Waits for the event loop because a child is announced while it is still being built and is
    // not yet in a layout. Twenty widgets added in one go lead to twenty calls but one apply.
    void schedule()
    {
        if (pending)
            return;
        pending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                pending = false;
                apply();
            },
            Qt::QueuedConnection);
    }

    // Regions replace the walk from the root: what they do not cover is not listed. Null regions
    // and those outside the root are skipped, and the shared seen set keeps overlapping ones from
    // listing a control twice.
    QList<QWidget *> order() const
    {
        QList<QWidget *> out;
        QSet<QWidget *> seen;
        const QList<QWidget *> parts = regions ? regions() : QList<QWidget *>{root};
        for (QWidget *part : parts)
            if (part && (part == root || root->isAncestorOf(part)))
                appendControls(part, out, seen);
        return out;
    }

    void apply()
    {
        const QList<QWidget *> controls = order();
        // Links neighbours front to back: A, B, C gives A to B, then B to C. The direction
        // matters, since each call places the second widget after one already in position. Fewer
        // than two controls need no call.
        for (qsizetype i = 0; i + 1 < controls.size(); ++i)
            QWidget::setTabOrder(controls[i], controls[i + 1]);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A new parent can move the root into another window and so into another focus chain,
        // which loses the order set before.
        if (watched == root && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange))
            schedule();
        return false;
    }

private:
    QWidget *root;
    std::function<QList<QWidget *>()> regions;
    bool pending = false;
};

// A widget came under parent: the nearest root that keeps an order sets it again.
void changedUnder(QObject *parent, QObject *child)
{
    // The child may be only partly constructed, so nothing is asked of it but whether it is a
    // widget. The test for an empty set keeps this cheap, as it runs for each child added anywhere
    // in the application.
    if (!child || !child->isWidgetType() || FocusOrderKeeper::keepers().isEmpty())
        return;
    for (QObject *o = parent; o; o = o->parent()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w)
            return;
        if (FocusOrderKeeper::keepers().contains(w)) {
            if (FocusOrderKeeper *keeper = FocusOrderKeeper::of(w))
                keeper->schedule();
            return;
        }
        if (w->isWindow())
            return;
    }
}

// Enter in a field presses its primary button, once per press, and goes no further.
class Submitter : public QObject
{
public:
    // Owned by the field. The button may go first, which is why it is held in a QPointer.
    Submitter(QLineEdit *field, QAbstractButton *primary) : QObject(field), primary(primary)
    {
        field->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !isEnterKey(static_cast<QKeyEvent *>(event)))
            return false;
        // When the button is missing, disabled or hidden, Enter is still swallowed, so neither the
        // field's returnPressed nor a dialog's default button acts in its place.
        if (!static_cast<QKeyEvent *>(event)->isAutoRepeat() && primary && primary->isEnabled()
            && primary->isVisible())
            primary->click();
        event->accept();
        return true;
    }

private:
    QPointer<QAbstractButton> primary;
};

// Filters on the application run before those on the receiver, so these rules come ahead of a
// Submitter. Returning true ends the event; polish, focus and child events are only observed and
// pass on.
class KeyboardRules : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A scroll area is no control: Tab passes it by (a focused child is scrolled into view),
        // a click still gives it the keys for scrolling.
        if (event->type() == QEvent::Polish) {
            // StrongFocus is what a scroll area starts with, so an area given another policy keeps
            // it.
            if (auto *area = qobject_cast<QScrollArea *>(watched);
                area && area->focusPolicy() == Qt::StrongFocus)
                area->setFocusPolicy(Qt::ClickFocus);
            return false;
        }
        if (event->type() == QEvent::FocusIn) {
            if (auto *widget = qobject_cast<QWidget *>(watched))
                scrollIntoView(widget, static_cast<QFocusEvent *>(event)->reason());
            return false;
        }
        if (event->type() == QEvent::ChildAdded) {
            changedUnder(watched, static_cast<QChildEvent *>(event)->child());
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // A held key acts once: the repeats of Enter submit no field again (a field says
        // returnPressed for each), and those of Enter and Space pick no entry of a menu (one
        // that the press opened, too).
        if (key->isAutoRepeat()
            && ((isEnterKey(key) && qobject_cast<QLineEdit *>(watched))
                || ((isEnterKey(key) || key->key() == Qt::Key_Space) && qobject_cast<QMenu *>(watched))))
            return true;
        // Space picks a menu entry as Enter does.
        if (auto *menu = qobject_cast<QMenu *>(watched); menu && key->key() == Qt::Key_Space
                                                         && key->modifiers() == Qt::NoModifier
                                                         && menu->activeAction()) {
            // The substitute passes through this filter again, where it matches no rule, a menu
            // being no button, and so reaches the menu.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(menu, &enter);
            return true;
        }
        if (!isEnterKey(key))
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        // Check boxes and radio buttons are left out, so Enter does not toggle them and passes on
        // as usual.
        if (!button || !button->hasFocus() || !button->isEnabled() || qobject_cast<QCheckBox *>(button)
            || qobject_cast<QRadioButton *>(button))
            return false;
        // A repeat is consumed without a click; let through, it could still set off something
        // further up, such as a default button.
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
};

// Where the focus is when a key arrives decides which screen shortcuts take part: the window
// asks the focus widget (ShortcutOverride) before it looks for a shortcut, so the shortcuts are
// set then, from the focus of that moment.
class ScreenShortcuts : public QObject
{
public:
    static ScreenShortcuts &instance()
    {
        static QPointer<ScreenShortcuts> made;
        // The application owns the object and deletes it, and the QPointer then turns null, so a
        // later application object gets a new one. The first use needs an existing application.
        if (!made) {
            made = new ScreenShortcuts(qApp);
            qApp->installEventFilter(made);
        }
        return *made;
    }

    void add(QShortcut *shortcut) { shortcuts.append(shortcut); }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        const QWidget *focus = QApplication::focusWidget();
        shortcuts.removeIf([](const QPointer<QShortcut> &shortcut) { return shortcut.isNull(); });
        // The flag is written anew before shortcuts are matched, so an enabled state set elsewhere
        // lasts only until the next key.
        for (const QPointer<QShortcut> &shortcut : std::as_const(shortcuts))
            if (auto *owner = qobject_cast<QWidget *>(shortcut->parent()))
                shortcut->setEnabled(focusAllows(owner, focus));
        return false;
    }

private:
    using QObject::QObject;
    QList<QPointer<QShortcut>> shortcuts;
};

} // namespace

// The owner is the shortcut's parent, which ends the shortcut with it and is also how the filter
// finds the screen it belongs to.
QShortcut *screenShortcut(QWidget *owner, const QList<QKeySequence> &keys, std::function<void()> action)
{
    auto *shortcut = new QShortcut(owner);
    shortcut->setKeys(keys);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, owner, [action = std::move(action)] { action(); });
    ScreenShortcuts::instance().add(shortcut);
    return shortcut;
}

void installKeyboardRules(QApplication &application)
{
    // The mark sits on the application object, so a second call does nothing.
    if (application.property(keyboardRulesProperty).toBool())
        return;
    application.setProperty(keyboardRulesProperty, true);
    application.installEventFilter(new KeyboardRules(&application));
}

// Called again for the same field, the newest button wins: the filter installed last runs first
// and consumes Enter.
void submitWith(QLineEdit *field, QAbstractButton *primary)
{
    if (field && primary)
        new Submitter(field, primary);
}

void markInitialFocus(QWidget *control, bool marked)
{
    if (control)
        control->setProperty(initialFocusProperty, marked);
}

// Goes through the controls that Tab could reach, in tab order, and picks the first marked true,
// else the first editable text field, else the first of all. The result is null when there is
// none.
QWidget *initialFocusIn(const QWidget *container)
{
    if (!container)
        return nullptr;
    QList<QWidget *> chain;
    QWidget *w = const_cast<QWidget *>(container);
    do {
        w = w->nextInFocusChain();
        // Visibility is asked relative to the container, so this works before the container is
        // shown.
        if (w != container && container->isAncestorOf(w) && w->isVisibleTo(container) && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus) && !chain.contains(w))
            chain.append(w);
    } while (w && w != container && chain.size() < 10000);
    for (QWidget *control : chain)
        if (control->property(initialFocusProperty).toBool())
            return control;
    // Controls marked false are never the first choice (a sheet's handle, which closes it).
    QList<QWidget *> choices;
    for (QWidget *control : chain)
        if (const QVariant mark = control->property(initialFocusProperty); !mark.isValid() || mark.toBool())
            choices.append(control);
    // If all are marked false, the full chain stays in use, so the focus still finds a place. With
    // a handle marked false, a button and a line edit, the choice is between the last two, and the
    // line edit wins.
    if (!choices.isEmpty())
        chain = choices;
    for (QWidget *control : chain) {
        if (auto *line = qobject_cast<QLineEdit *>(control); line && !line->isReadOnly())
            return control;
        if (auto *text = qobject_cast<QTextEdit *>(control); text && !text->isReadOnly())
            return control;
        if (auto *text = qobject_cast<QPlainTextEdit *>(control); text && !text->isReadOnly())
            return control;
    }
    return chain.value(0);
}

void keepFocusOrder(QWidget *root, std::function<QList<QWidget *>()> regions)
{
    if (!root)
        return;
    // The old keeper must go before the new one is made: its destructor takes the root out of the
    // set, which would undo the new one's entry.
    delete FocusOrderKeeper::of(root);
    auto *keeper = new FocusOrderKeeper(root, std::move(regions));
    keeper->apply();
}

// Acts at once, for changes that raise none of the watched events, such as the same widgets
// rearranged in their layout.
void refreshFocusOrder(QWidget *root)
{
    if (FocusOrderKeeper *keeper = FocusOrderKeeper::of(root))
        keeper->apply();
}

// Gives a kept root the order its keeper would set, regions included; another root is walked the
// same way from the top.
QList<QWidget *> readingOrder(const QWidget *root)
{
    if (FocusOrderKeeper *keeper = FocusOrderKeeper::of(root))
        return keeper->order();
    QList<QWidget *> out;
    QSet<QWidget *> seen;
    appendControls(const_cast<QWidget *>(root), out, seen);
    return out;
}

void paintFocusRing(QPainter &painter, const QRectF &rect, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(OvraColors::ink, 2));
    // A pen 2 wide is centred on its path, so an inset of 1 covers 0 to 2 from the edge and the
    // inset of 3 below covers 2 to 4. The two rings touch, and the inner radius is 2 smaller to
    // keep the corners parallel.
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter.setPen(QPen(OvraColors::amber, 2));
    const qreal inner = std::max<qreal>(0, radius - 2);
    painter.drawRoundedRect(rect.adjusted(3, 3, -3, -3), inner, inner);
    painter.restore();
}

bool hasKeyboardFocus(const QWidget *widget)
{
    if (!widget || !widget->hasFocus())
        return false;
    // Without the theme nothing tells the keyboard's focus from the rest: every focus counts.
    return !OvraTheme::isApplied() || widget->property("keyboardFocus").toBool();
}

namespace {

// A transparent widget that draws the ring above the owner's children, which the owner's own
// painting cannot do.
class FocusRingOverlay : public QWidget
{
public:
    FocusRingOverlay(QWidget *owner, std::function<QRect()> area, bool circle, qreal radius, QWidget *host)
        : QWidget(host), owner(owner), area(std::move(area)), circle(circle), radius(radius)
    {
        setObjectName(QStringLiteral("kit-focus-overlay"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
        owner->installEventFilter(this);
        // A host of its own outlives owner otherwise.
        if (host != owner)
            connect(owner, &QObject::destroyed, this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The property change counts because keyboardFocus may be set after the focus has arrived.
        if (watched == owner
            && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut
                || event->type() == QEvent::Resize || event->type() == QEvent::Move
                || event->type() == QEvent::Hide || event->type() == QEvent::DynamicPropertyChange)) {
            // The area is in the coordinates of the host and is asked for again at each of these
            // events; a change without one shows only at the next.
            setGeometry(area());
            setVisible(hasKeyboardFocus(owner) && owner->isVisible());
            // Above the children owner gained since.
            raise();
        }
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (circle) {
            // At 40 wide the radius is 19.5, more than half of either ring's path, and Qt caps it
            // there, so a square area gives true circles.
            const QRectF round = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            paintFocusRing(painter, round, round.width() / 2);
        } else {
            paintFocusRing(painter, QRectF(rect()), radius);
        }
    }

private:
    QPointer<QWidget> owner;
    std::function<QRect()> area;
    bool circle;
    qreal radius;
};

} // namespace

// Without a host the overlay is a child of the owner and is clipped to it; a ring reaching past
// the owner's edges needs a host. For a circle the radius is not used.
void overlayFocusRing(QWidget *owner, std::function<QRect()> area, bool circle, qreal radius, QWidget *host)
{
    if (!owner || !area)
        return;
    owner->setProperty(ownFocusRingProperty, true);
    if (owner && area)
        new FocusRingOverlay(owner, std::move(area), circle, radius, host ? host : owner);
}

} // namespace kit
