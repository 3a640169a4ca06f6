#include "ui/kit/theme.h"

#include "ui/kit/keyboard.h"
#include "ui/kit/tokens.h"
#include "ui/kit/type_tokens.h"
#include "ui/kit/widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QLabel>

namespace {

const char *const appliedProperty = "ovraThemeApplied";
const char *const headingProperty = "ovraHeading";
const char *const selectableProperty = "ovraSelectable";
const char *const keyboardFocusProperty = "keyboardFocus";

// How far the ring of a check box, radio button or switch stands out round its indicator: its
// two 2 px tones and 1 px clear of the indicator's own border (the error colour's too).
constexpr int choiceRingOutset = 5;

bool isChoice(const QWidget *control)
{
    return qobject_cast<const QCheckBox *>(control) || qobject_cast<const QRadioButton *>(control);
}

// Where a choice control's indicator lies, in its own coordinates.
QRect indicatorRect(QAbstractButton *control)
{
    QStyleOptionButton option;
    option.initFrom(control);
    option.text = control->text();
    const bool radio = qobject_cast<QRadioButton *>(control);
    return control->style()->subElementRect(radio ? QStyle::SE_RadioButtonIndicator
                                                  : QStyle::SE_CheckBoxIndicator,
                                            &option, control);
}

// The ring over a control the keyboard focused: the style sheet's one-colour border cannot draw
// the ring's two tones, and a filled button's own colour would swallow a ring of one blue. Over
// a button it lies on the button, above its content; round a choice control's indicator it lies
// beside the control, on its parent, so that it rings the box and not the box with its spacing.
class ControlFocusRing : public QWidget
{
public:
    ControlFocusRing(QAbstractButton *control, QWidget *host) : QWidget(host), control(control)
    {
        setObjectName(QStringLiteral("kit-focus-ring"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        if (host != control)
            connect(control, &QObject::destroyed, this, &QObject::deleteLater);
    }

    bool rings(const QAbstractButton *button) const { return control == button; }

    void place()
    {
        if (!control)
            return;
        if (parentWidget() == control) {
            setGeometry(control->rect());
        } else {
            const QRect box = indicatorRect(control).adjusted(-choiceRingOutset, -choiceRingOutset,
                                                              choiceRingOutset, choiceRingOutset);
            setGeometry(QRect(control->mapTo(parentWidget(), box.topLeft()), box.size()));
        }
        raise();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        kit::paintFocusRing(painter, QRectF(rect()), radius());
    }

private:
    // The corners of the control's own outline in the style sheet, or round the indicator.
    qreal radius() const
    {
        const QVariant own = control ? control->property("focusRingRadius") : QVariant();
        if (own.isValid())
            return own.toReal();
        if (qobject_cast<const QRadioButton *>(control)
            || control->property("ovraControl").toString() == QLatin1String("switch"))
            return std::min(width(), height()) / 2.0;
        if (isChoice(control))
            return 6 + choiceRingOutset;
        if (qobject_cast<const QToolButton *>(control.data()))
            return std::min(24.0, std::min(width(), height()) / 2.0);
        const QWidget *ground = control->parentWidget();
        if (ground && ground->property("surfaceStyle").toString() == QLatin1String("snackBar"))
            return OvraRadius::small;
        return OvraRadius::control;
    }

    QPointer<QAbstractButton> control;
};

// Buttons and choice controls whose look the style sheet draws wear the ring the kit lays over
// them; a control that paints itself (or has an overlay ring of its own) opts out.
bool wearsKitRing(QObject *watched)
{
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (!qobject_cast<QToolButton *>(button) && !qobject_cast<QPushButton *>(button) && !isChoice(button))
        return false;
    return !button->property(kit::ownFocusRingProperty).toBool();
}

void showControlRing(QWidget *control, bool shown)
{
    auto *button = static_cast<QAbstractButton *>(control);
    // Round a choice control's box the ring lies on the nearest ancestor with room for it (the
    // box often stands at its row's very edge).
    QWidget *host = control;
    if (isChoice(control)) {
        const QRect box = indicatorRect(button).adjusted(-choiceRingOutset, -choiceRingOutset,
                                                         choiceRingOutset, choiceRingOutset);
        for (QWidget *up = control->parentWidget(); up; up = up->parentWidget()) {
            host = up;
            if (up->isWindow() || up->rect().contains(QRect(control->mapTo(up, box.topLeft()), box.size())))
                break;
        }
    }
    ControlFocusRing *ring = nullptr;
    for (QWidget *up = control; up && !ring; up = up->parentWidget()) {
        for (QWidget *child : up->findChildren<QWidget *>(QStringLiteral("kit-focus-ring"), Qt::FindDirectChildrenOnly))
            if (auto *made = dynamic_cast<ControlFocusRing *>(child); made && made->rings(button))
                ring = made;
        if (up->isWindow())
            break;
    }
    if (ring && ring->parentWidget() != host) {
        delete ring;
        ring = nullptr;
    }
    if (!ring && !shown)
        return;
    if (!ring)
        ring = new ControlFocusRing(button, host);
    ring->place();
    ring->setVisible(shown);
}

QString &appliedStyleSheet()
{
    static QString sheet;
    return sheet;
}

// Puts the applied sheet on the window root lies in, unless it or a window it lies over has it.
void dress(QWidget *root)
{
    const QString &sheet = appliedStyleSheet();
    QWidget *window = root->window();
    for (QWidget *w = window; w; w = w->parentWidget())
        if (w->styleSheet() == sheet)
            return;
    // A root that was a window of its own and now lies in another gives its sheet up first.
    if (root != window && root->styleSheet() == sheet)
        root->setStyleSheet(QString());
    window->setStyleSheet(sheet);
}

// Root views that are windows of their own and not dressed yet: each is dressed before the first
// widget in it is polished, so that a root put into another window before that (the program's
// into its window) never parses the sheet for itself.
QList<QPointer<QWidget>> &undressedRoots()
{
    static QList<QPointer<QWidget>> roots;
    return roots;
}

int dressingHeld = 0;

void dressBeforePolish(QWidget *polished)
{
    if (dressingHeld > 0)
        return;
    QList<QPointer<QWidget>> &roots = undressedRoots();
    roots.removeAll(nullptr);
    QWidget *window = polished->window();
    if (roots.removeAll(window) > 0)
        dress(window);
}

// Lives on a root view: dresses each window the root moves into.
class WindowDresser : public QObject
{
public:
    explicit WindowDresser(QWidget *root) : QObject(root)
    {
        setObjectName(QStringLiteral("kit-window-dresser"));
        root->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::ParentChange) {
            auto *root = static_cast<QWidget *>(watched);
            undressedRoots().removeAll(root);
            dress(root);
        }
        return false;
    }
};

// Marks the widget the keyboard focused (property "keyboardFocus"), so that it wears the ring then,
// and not when a click or the screen itself put the focus there (the main screen hands its first
// action the focus as it opens: no ring until a key is pressed).
class KeyboardFocusMarker : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Polish && !undressedRoots().isEmpty() && watched->isWidgetType())
            dressBeforePolish(static_cast<QWidget *>(watched));
        // Focus that the screen moves after a key (a sheet opened by Enter) is the keyboard's too.
        // A key the kit's rules take (Enter on a button) or a shortcut never arrives as a key
        // press here; every key press asks its shortcut override first.
        if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) {
            lastInputWasKey = true;
            // A key pressed where the focus already is shows where it is.
            if (type == QEvent::KeyPress && watched->isWidgetType()) {
                auto *widget = static_cast<QWidget *>(watched);
                if (widget->hasFocus() && !widget->property(keyboardFocusProperty).toBool())
                    mark(widget, true);
            }
        } else if (type == QEvent::MouseButtonPress || type == QEvent::TouchBegin) {
            lastInputWasKey = false;
        }
        // The ring beside a choice control follows it when the layout moves it.
        if ((type == QEvent::Move || type == QEvent::Resize) && watched->isWidgetType()
            && watched->property(keyboardFocusProperty).toBool() && wearsKitRing(watched)
            && static_cast<QWidget *>(watched)->hasFocus())
            showControlRing(static_cast<QWidget *>(watched), true);
        if ((type != QEvent::FocusIn && type != QEvent::FocusOut) || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // The window or a menu over it took the focus away for a while and gives it back: the
        // widget comes back as it went, ringed or not.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
            const bool kept = widget->property(keyboardFocusProperty).toBool();
            if (wearsKitRing(widget))
                showControlRing(widget, type == QEvent::FocusIn && kept);
            widget->update();
            return false;
        }
        const bool keyboard = type == QEvent::FocusIn
                              && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                                  || reason == Qt::ShortcutFocusReason
                                  || (lastInputWasKey && reason != Qt::MouseFocusReason));
        mark(widget, keyboard);
        return false;
    }

private:
    static void mark(QWidget *widget, bool keyboard)
    {
        if (wearsKitRing(widget))
            showControlRing(widget, keyboard);
        if (widget->property(keyboardFocusProperty).toBool() != keyboard) {
            widget->setProperty(keyboardFocusProperty, keyboard);
            widget->update();
        }
    }

    bool lastInputWasKey = false;
};

QString cssColor(const QColor &color)
{
    return color.name(QColor::HexRgb);
}

// Choice controls made by the kit (ui/kit/controls.h), keyed by their "ovraControl" property:
// drop-downs like the text fields, 22-pixel boxes and rings filled with the brand colour and a
// white mark, and a switch whose knob runs along a rounded track.
QString controlRules()
{
    return QStringLiteral(R"(
QMenu { padding: 4px 8px; }
QMenu::item:selected { border-radius: 8px; }
QComboBox[ovraControl="dropDown"] {
  background: white; color: %ink; border: 1px solid %outline; border-radius: 10px;
  padding: 0px 12px 0px 16px; min-height: 46px;
}
QComboBox[ovraControl="dropDown"]:focus, QComboBox[ovraControl="dropDown"]:on {
  border: 2px solid %brand; padding: 0px 11px 0px 15px;
}
QComboBox[ovraControl="dropDown"]:disabled { color: %disabledInk; border-color: %disabledFill; }
QComboBox[ovraControl="dropDown"]::drop-down {
  subcontrol-origin: padding; subcontrol-position: center right; width: 32px; border: none;
}
QComboBox[ovraControl="dropDown"]::down-arrow {
  image: url(:/assets/icons/control-chevron-down.svg); width: 20px; height: 20px;
}
QComboBox[ovraControl="dropDown"] QAbstractItemView {
  background: white; color: %ink; border: 1px solid %line; padding: 4px 0px; outline: none;
  selection-background-color: %mist; selection-color: %ink;
}
QLineEdit[fieldState="error"], QTextEdit[fieldState="error"], QPlainTextEdit[fieldState="error"] {
  border: 2px solid %danger; padding: 15px;
}
QCheckBox[ovraControl="checkBox"], QRadioButton[ovraControl="radio"], QCheckBox[ovraControl="switch"] {
  color: %ink; spacing: 12px; min-height: 24px;
}
QCheckBox[ovraControl="checkBox"]::indicator {
  width: 18px; height: 18px; border: 2px solid %outline; border-radius: 6px; background: white;
}
QCheckBox[ovraControl="checkBox"]::indicator:checked {
  background: %brand; border-color: %brand; image: url(:/assets/icons/control-check.svg);
}
QCheckBox[ovraControl="checkBox"][fieldState="error"]::indicator:unchecked { border-color: %danger; }
QCheckBox[ovraControl="checkBox"]::indicator:disabled { border-color: %disabledInk; }
QCheckBox[ovraControl="checkBox"]::indicator:checked:disabled { background: %disabledInk; border-color: %disabledInk; }
QRadioButton[ovraControl="radio"]::indicator {
  width: 18px; height: 18px; border: 2px solid %outline; border-radius: 11px; background: white;
}
QRadioButton[ovraControl="radio"]::indicator:checked {
  background: %brand; border-color: %brand; image: url(:/assets/icons/control-dot.svg);
}
QRadioButton[ovraControl="radio"]::indicator:disabled { border-color: %disabledInk; }
QCheckBox[ovraControl="switch"]::indicator {
  width: 40px; height: 20px; padding: 2px; border: none; border-radius: 12px;
  background: %outline; image: url(:/assets/icons/control-knob.svg); image-position: left;
}
QCheckBox[ovraControl="switch"]::indicator:checked { background: %brand; image-position: right; }
QCheckBox[ovraControl="switch"][mirrored="true"]::indicator { image-position: right; }
QCheckBox[ovraControl="switch"][mirrored="true"]::indicator:checked { image-position: left; }
QCheckBox[ovraControl="switch"]::indicator:disabled { background: %disabledFill; }
)");
}

// Destructive actions (kit::dangerButton, kit::dangerTextButton). A busy or disabled one keeps a
// pale danger colour, so the action under way stays marked while the others grey out.
QString dangerRules()
{
    return QStringLiteral(R"(
QPushButton[buttonStyle="danger"] { background: %danger; color: white; }
QPushButton[buttonStyle="danger"]:pressed { background: %dangerDeep; }
QPushButton[buttonStyle="danger"]:disabled { background: %dangerPale; color: white; }
QPushButton[buttonStyle="dangerText"] { background: transparent; color: %danger; border-color: transparent; padding: 0px 10px; }
QPushButton[buttonStyle="dangerText"]:pressed { background: %dangerTint; }
QPushButton[buttonStyle="dangerText"]:disabled { background: transparent; color: %dangerPale; }
)");
}

// A dialog's scrolling body lies on the dialog's white, viewport and all: the viewport would
// otherwise fill itself with the window's grey.
QString dialogRules()
{
    return QStringLiteral(R"(
QDialog QScrollArea, QDialog QScrollArea > QWidget, QDialog QScrollArea > QWidget > QWidget {
  background: transparent;
}
)");
}

// Surfaces that screens mark with kit::setSurfaceStyle ("surfaceStyle"), last in the sheet so that
// they win over the general rules of the same weight above, as a widget's own sheet would. A
// surface reaches its children only (">"): a rule over all descendants makes every widget of the
// window look through all its ancestors' properties each time it is polished.
QString surfaceRules()
{
    return QStringLiteral(R"(
QScrollArea[surfaceStyle="transparentScroll"], QScrollArea[surfaceStyle="transparentScroll"] > QWidget > QWidget,
QScrollArea[surfaceStyle="transparentScroll"] QScrollArea,
QScrollArea[surfaceStyle="transparentScroll"] QScrollArea > QWidget > QWidget {
  background: transparent;
}
QAbstractScrollArea[surfaceStyle="transparent"] { background: transparent; }
*[surfaceStyle="clear"], *[surfaceStyle="clear"] > * { background: transparent; }
*[surfaceStyle="divider"] { background: %line; border: none; }
QFrame[surfaceStyle="lineRule"] { color: %line; }
*[surfaceStyle="quoteBar"] { background: %amber; border-radius: 2px; }
*[surfaceStyle="quoteBarThin"] { background: %amber; border-radius: 1px; }
QLabel[surfaceStyle="iconTile"] { background: %mist; border-radius: 8px; }
QLabel[surfaceStyle="iconBox"] { background: %mist; border-radius: 12px; }
*[surfaceStyle="savedChip"], *[surfaceStyle="savedChip"] > * { background: %mist; border-radius: 8px; }
*[surfaceStyle="notePanel"] { background: %mist; border: 1px solid %line; border-radius: 12px; }
*[surfaceStyle="pagesUnread"] { background: %mist; border-radius: 10px; }
*[surfaceStyle="lineCard"] { background: white; border: 1px solid %line; border-radius: 12px; }
*[surfaceStyle="card"] { background: white; border: 1px solid %line; border-radius: 16px; }
*[surfaceStyle="hint"] { background: white; border: 1px solid %line; border-radius: 10px; }
*[surfaceStyle="hintOnCard"] { background: %mist; border: 1px solid %line; border-radius: 10px; }
*[surfaceStyle="readerSheet"] { background: white; border-top-left-radius: 18px; border-top-right-radius: 18px; }
*[surfaceStyle="navInk"] { background: %ink; }
*[surfaceStyle="actionGround"] { background: %canvas; }
QLabel[surfaceStyle="dangerText"] { color: %danger; }
QLabel[surfaceStyle="pagePill"] {
  background: rgba(25, 37, 67, 0.88); color: white; border-radius: 16px; padding: 6px 14px;
}
QCheckBox[surfaceStyle="targetBox"] { padding: 0px 13px; }
QPushButton[surfaceStyle="flat"] { background: transparent; border: none; }
QPushButton[surfaceStyle="sheetHandle"] {
  background: transparent; border: none; padding: 0px; min-height: 24px; max-height: 24px;
}
QPushButton[buttonStyle="text"][surfaceStyle="cardTitle"],
QPushButton[buttonStyle="text"][surfaceStyle="cardTitleRtl"] {
  text-align: left; color: %ink; padding-left: 12px; padding-right: 40px;
}
QPushButton[buttonStyle="text"][surfaceStyle="cardTitleRtl"] { text-align: right; }
QToolButton[surfaceStyle="scrollArrow"] {
  min-width: 40px; min-height: 40px; background: white; border: 1px solid %line; border-radius: 20px;
}
*[surfaceStyle="snackBar"] { background: %ink; border-radius: 8px; }
*[surfaceStyle="snackBar"] > QLabel { color: white; }
*[surfaceStyle="snackBar"] > QPushButton, *[surfaceStyle="snackBar"] > QPushButton[buttonStyle="text"] {
  background: transparent; color: %snackAction; border: 2px solid transparent; border-radius: 8px;
  padding: 0px 8px;
}
OvraMenu::item { min-height: 48px; padding: 0px 16px; }
)");
}

QString buildStyleSheet()
{
    using namespace OvraColors;
    QString css = QStringLiteral(R"(
QLineEdit, QTextEdit, QPlainTextEdit {
  background: white; color: %ink; padding: 16px;
  border: 1px solid %outline; border-radius: 10px;
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border: 2px solid %brand; padding: 15px; }
/* Buttons keep a 2 px transparent border, the room the kit's focus ring lies in (keyboard.h):
   minimum sizes count the content only, so each rule's border and padding add up to the same box. */
QPushButton {
  background: %brand; color: white; border: 2px solid transparent; border-radius: 10px;
  min-width: 48px; min-height: 44px; padding: 0px 14px; outline: none;
}
QPushButton:pressed { background: %brandDeep; }
QPushButton:disabled { background: %disabledFill; color: %disabledInk; }
QPushButton[buttonStyle="outlined"] {
  background: transparent; color: %ink; border: 1px solid %outline;
  min-width: 50px; min-height: 48px; padding: 0px 15px;
}
QPushButton[buttonStyle="outlined"]:pressed { background: %tint; }
QPushButton[buttonStyle="outlined"]:disabled { background: transparent; color: %disabledInk; }
QPushButton[buttonStyle="text"] { background: transparent; color: %brand; border-color: transparent; padding: 0px 10px; }
QPushButton[buttonStyle="text"]:pressed { background: %tint; }
QPushButton[buttonStyle="text"]:disabled { background: transparent; color: %disabledInk; }
QToolButton {
  min-width: 44px; min-height: 44px; border: 2px solid transparent; border-radius: 24px; background: transparent;
}
QToolButton:hover { background: rgba(25, 37, 67, 0.06); }
QToolButton:pressed { background: rgba(25, 37, 67, 0.12); }
/* Scroll bars are a slim handle and nothing else, alike on either edge (right to left puts the
   vertical one on the left). */
QScrollBar:vertical { background: transparent; border: none; width: 12px; margin: 0px; }
QScrollBar:horizontal { background: transparent; border: none; height: 12px; margin: 0px; }
QScrollBar::handle { background: rgba(83, 92, 113, 0.35); border: none; border-radius: 4px; }
QScrollBar::handle:hover, QScrollBar::handle:pressed { background: rgba(83, 92, 113, 0.55); }
QScrollBar::handle:vertical { min-height: 32px; margin: 2px 2px; }
QScrollBar::handle:horizontal { min-width: 32px; margin: 2px 2px; }
QScrollBar::add-line, QScrollBar::sub-line { border: none; background: none; width: 0px; height: 0px; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QAbstractScrollArea::corner { background: transparent; border: none; }
/* Menus take their ink from the palette, so an entry can have its own (the destructive one). */
QMenu { background: white; border: 1px solid %line; border-radius: 12px; padding: 4px 0px; }
QMenu::item { padding: 8px 16px; }
QMenu::item:selected { background: %mist; }
QDialog { background: white; }
/* Linear progress: a slim rounded track in the pale brand tone, filled with the brand colour. */
QProgressBar { background: %mist; border: none; border-radius: 2px; }
QProgressBar::chunk { background: %brand; border-radius: 2px; }
QFrame[frameShape="4"], QFrame[frameShape="5"] { color: %line; }
OvraSheet #ovra-sheet-panel { background: white; border-top-left-radius: 28px; border-top-right-radius: 28px; }
OvraSheet QScrollArea, OvraSheet QScrollArea > QWidget, OvraSheet QScrollArea > QWidget > QWidget {
  background: transparent;
}
OvraSheet #ovra-sheet-handle { background: %outline; border-radius: 2px; }
OvraSheet #ovra-sheet-divider { background: %line; }
)");
    css += controlRules();
    css += dangerRules();
    css += dialogRules();
    css += surfaceRules();
    const std::pair<const char *, QColor> colours[] = {
        {"%brandDeep", brandDeep},
        {"%brand", brand},
        {"%ink", ink},
        {"%outline", outline},
        {"%disabledFill", disabledFill},
        {"%disabledInk", disabledInk},
        {"%tint", tint},
        {"%line", line},
        {"%mist", mist},
        {"%amber", amber},
        {"%dangerDeep", danger.darker(125)},
        {"%dangerPale", QColor(0xD6, 0x9A, 0x9F)},
        {"%dangerTint", QColor(0xF7, 0xE6, 0xE7)},
        {"%danger", danger},
        {"%canvas", canvas},
        {"%snackAction", snackAction},
    };
    for (const auto &[name, colour] : colours)
        css.replace(QLatin1String(name), cssColor(colour));
    return css;
}

QPalette buildPalette()
{
    using namespace OvraColors;
    QPalette palette;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, canvas);
        palette.setColor(group, QPalette::WindowText, ink);
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::AlternateBase, mist);
        palette.setColor(group, QPalette::Text, ink);
        palette.setColor(group, QPalette::PlaceholderText, muted);
        // Filled buttons take the brand colour from the style sheet; scroll bars and other
        // controls drawn from the palette stay neutral.
        palette.setColor(group, QPalette::Button, Qt::white);
        palette.setColor(group, QPalette::ButtonText, ink);
        palette.setColor(group, QPalette::Highlight, brand);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Link, brand);
        palette.setColor(group, QPalette::ToolTipBase, ink);
        palette.setColor(group, QPalette::ToolTipText, Qt::white);
        palette.setColor(group, QPalette::BrightText, danger);
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledInk);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabledInk);
    palette.setColor(QPalette::Disabled, QPalette::Button, disabledFill);
    palette.setColor(QPalette::Disabled, QPalette::Light, disabledFill);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledInk);
    return palette;
}

// Reports a marked label with the heading role; everything else as QLabel does.
class HeadingAccessible : public QAccessibleWidget
{
public:
    explicit HeadingAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::Heading) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && accessibleName().isEmpty())
            return static_cast<QLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }

private:
    QString accessibleName() const { return widget()->accessibleName(); }
};

QAccessibleInterface *headingFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("QLabel") && object && object->isWidgetType()
        && object->property(headingProperty).toBool())
        return new HeadingAccessible(static_cast<QLabel *>(object));
    return nullptr;
}

// A widget that can be selected (a language row, a tab): Qt's own interfaces know no
// "selected" for buttons and labels, so this one reports the state from the widget.
class SelectableAccessible : public QAccessibleWidget
{
public:
    explicit SelectableAccessible(QWidget *widget) : QAccessibleWidget(widget, roleOf(widget))
    {
        if (qobject_cast<QAbstractButton *>(widget))
            addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    static QAccessible::Role roleOf(QWidget *widget)
    {
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            return button->isCheckable() ? QAccessible::CheckBox : QAccessible::Button;
        if (qobject_cast<QLabel *>(widget))
            return QAccessible::StaticText;
        return QAccessible::ListItem;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = widget()->property("selected").toBool();
        if (auto *button = qobject_cast<QAbstractButton *>(widget())) {
            s.checkable = button->isCheckable();
            s.checked = button->isChecked();
            s.pressed = button->isDown();
        }
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        QString own = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && own.isEmpty()) {
            if (auto *button = qobject_cast<QAbstractButton *>(widget()))
                return button->text().remove(u'&');
            if (auto *label = qobject_cast<QLabel *>(widget()))
                return label->text();
        }
        return own;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (qobject_cast<QAbstractButton *>(widget()) && widget()->isEnabled())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &name) override
    {
        if (name == pressAction()) {
            if (auto *button = qobject_cast<QAbstractButton *>(widget()); button && button->isEnabled())
                button->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface *selectableFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType() || !object->property(selectableProperty).toBool())
        return nullptr;
    // Only for the object's own class, so the first question about it decides.
    if (className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    return new SelectableAccessible(static_cast<QWidget *>(object));
}

} // namespace

QColor OvraColors::category(const std::optional<QString> &category)
{
    if (!category)
        return Qt::white;
    const QString &key = *category;
    if (key == QLatin1String("finance") || key == QLatin1String("work"))
        return amber;
    if (key == QLatin1String("housing") || key == QLatin1String("authorities"))
        return mintCategory;
    if (key == QLatin1String("health") || key == QLatin1String("insurance"))
        return coralCategory;
    return mist;
}

OvraTheme ovraTheme()
{
    OvraTheme theme;
    theme.palette = buildPalette();
    theme.font = OvraType::bodyMedium().font();
    theme.styleSheet = buildStyleSheet();
    return theme;
}

void OvraTheme::apply(QApplication &application) const
{
    application.setPalette(palette);
    application.setFont(font);
    appliedStyleSheet() = styleSheet;
    kit::installKeyboardRules(application);
    kit::keepWrappedLinesFlush(application);
    // Installed last, so that it sees events before the kit's other filters can take them.
    if (!application.property(appliedProperty).toBool())
        application.installEventFilter(new KeyboardFocusMarker(&application));
    application.setProperty(appliedProperty, true);
}

bool OvraTheme::isApplied()
{
    return qApp && qApp->property(appliedProperty).toBool();
}

OvraTheme::HeldDressing::HeldDressing()
{
    ++dressingHeld;
}

OvraTheme::HeldDressing::~HeldDressing()
{
    --dressingHeld;
}

void OvraTheme::dressWindowOf(QWidget *root)
{
    if (!isApplied() || appliedStyleSheet().isEmpty())
        return;
    if (!root->findChild<QObject *>(QStringLiteral("kit-window-dresser"), Qt::FindDirectChildrenOnly))
        new WindowDresser(root);
    if (root->isWindow() && !undressedRoots().contains(root))
        undressedRoots().append(root);
    else if (!root->isWindow())
        dress(root);
}

void setIdentifier(QWidget *widget, const QString &id, std::optional<bool> selected)
{
    widget->setObjectName(id);
    if (!selected)
        return;
    static const bool installed = [] {
        QAccessible::installFactory(selectableFactory);
        return true;
    }();
    Q_UNUSED(installed);
    const bool was = widget->property("selected").toBool();
    const bool known = widget->property(selectableProperty).toBool();
    widget->setProperty("selected", *selected);
    if (!known) {
        widget->setProperty(selectableProperty, true);
        // An interface made before the widget became selectable is replaced by ours.
        QAccessibleInterface *existing = QAccessible::queryAccessibleInterface(widget);
        if (existing && !dynamic_cast<SelectableAccessible *>(existing))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
    } else if (was != *selected) {
        QAccessible::State changedStates;
        changedStates.selected = true;
        QAccessibleStateChangeEvent event(widget, changedStates);
        QAccessible::updateAccessibility(&event);
    }
}

void markAsHeading(QLabel *label)
{
    static const bool installed = [] {
        QAccessible::installFactory(headingFactory);
        return true;
    }();
    Q_UNUSED(installed);
    label->setProperty(headingProperty, true);
}
