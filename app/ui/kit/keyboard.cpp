#include "ui/kit/keyboard.h"

#include "ui/kit/navigator.h"
#include "ui/kit/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QShortcut>

namespace kit {

namespace {

const char *const keyboardRulesProperty = "ovraKeyboardRules";

// The part of the window the owner's shortcuts belong to: its page in the navigator, else the
// whole window.
QWidget *screenOf(QWidget *owner)
{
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
    if (!focus || focus->window() != owner->window())
        return true;
    const QWidget *screen = screenOf(owner);
    return focus == screen || screen->isAncestorOf(focus) || focus->isAncestorOf(screen);
}

class KeyboardRules : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A scroll area is no control: Tab passes it by (a focused child is scrolled into view),
        // a click still gives it the keys for scrolling.
        if (event->type() == QEvent::Polish) {
            if (auto *area = qobject_cast<QScrollArea *>(watched);
                area && area->focusPolicy() == Qt::StrongFocus)
                area->setFocusPolicy(Qt::ClickFocus);
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Space picks a menu entry as Enter does.
        if (auto *menu = qobject_cast<QMenu *>(watched); menu && key->key() == Qt::Key_Space
                                                         && key->modifiers() == Qt::NoModifier
                                                         && menu->activeAction()) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(menu, &enter);
            return true;
        }
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button || !button->hasFocus() || !button->isEnabled() || qobject_cast<QCheckBox *>(button)
            || qobject_cast<QRadioButton *>(button))
            return false;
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
    if (application.property(keyboardRulesProperty).toBool())
        return;
    application.setProperty(keyboardRulesProperty, true);
    application.installEventFilter(new KeyboardRules(&application));
}

void paintFocusRing(QPainter &painter, const QRectF &rect, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(OvraColors::focus, 2));
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

} // namespace kit
