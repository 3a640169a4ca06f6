#pragma once

#include <QKeySequence>
#include <QList>

#include <functional>

class QAbstractButton;
class QApplication;
class QLineEdit;
class QPainter;
class QRectF;
class QShortcut;
class QWidget;

namespace kit {

// A shortcut of a screen, owned by owner (a screen or a part of one): it works wherever the focus
// is in the window while owner is shown, also when nothing in particular has the focus. It rests
// while the focus is in something that lies over the screen (a sheet), which keeps its own keys;
// a focused text field keeps the keys it uses (paste, undo).
QShortcut *screenShortcut(QWidget *owner, const QList<QKeySequence> &keys, std::function<void()> action);

// The keys of controls, alike everywhere: Enter and Return press the focused button as Space does
// (Qt's buttons take only Space, push buttons Enter only inside dialogs; check boxes keep Enter
// for the dialog or form around them), Space picks a menu entry, a held key presses, picks or
// submits once, and Tab passes scroll areas by.
// Installed once on the application with the theme.
void installKeyboardRules(QApplication &application);

// Enter in field does what primary does, only while primary is enabled and shown; it never
// reaches a dialog's default button, so a field's Enter cannot close a dialog without acting.
void submitWith(QLineEdit *field, QAbstractButton *primary);

// Marks the control a sheet or page gives the focus to when it opens (its primary control); without
// one a sheet focuses its first text field, else its first control not marked false.
void markInitialFocus(QWidget *control, bool marked = true);
// The control inside container that takes the focus when it opens, as above; none when it has no
// control.
QWidget *initialFocusIn(const QWidget *container);

// Keeps root's focus chain in reading order: the regions in the order regions() gives (empty: root
// alone), each region's controls in the order of its layouts, start to end (so mirrored right to
// left), a grid row by row, widgets outside layouts after those in them. Applied at once, and again
// after widgets come or go under root, so a render that replaces a child keeps the order.
void keepFocusOrder(QWidget *root, std::function<QList<QWidget *>()> regions = {});
// Applies root's order again now (a region list that depends on the width changed).
void refreshFocusOrder(QWidget *root);
// The controls of root in the reading order above.
QList<QWidget *> readingOrder(const QWidget *root);

// The ring that marks keyboard focus, alike on every control: two tones inside rect, an outer
// 2 px band in ink and an inner 2 px band in amber, so that one of them stands out at 3:1 or
// more against any ground and any control colour of the palette (the navy band, white, the
// brand's filled buttons). A radius of half the side draws a circle.
void paintFocusRing(QPainter &painter, const QRectF &rect, qreal radius);

// Whether widget has the focus and the keyboard put it there (Tab, a shortcut, a key pressed
// before the screen moved it, or a key pressed while it had it): a control shows its ring only
// then, not after a click or when a screen hands its first control the focus as it opens.
bool hasKeyboardFocus(const QWidget *widget);

// Set to true on a button that paints its own ring, so the kit lays none over it.
inline constexpr const char *ownFocusRingProperty = "ownFocusRing";

// The same ring on a widget laid over owner, for a control whose own children (a picture, the text
// it scrolls) would cover a ring that owner painted, or whose content runs to its edges: shown while
// owner has the keyboard's focus, over the part area gives in host's coordinates (taken again on each focus
// change and resize of owner). host: owner itself unless given. A circle when circle is set, else
// rounded by radius.
void overlayFocusRing(QWidget *owner, std::function<QRect()> area, bool circle, qreal radius = 0,
                      QWidget *host = nullptr);

} // namespace kit
