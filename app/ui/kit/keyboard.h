#pragma once

#include <QKeySequence>
#include <QList>

#include <functional>

class QApplication;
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
// for the dialog or form around them), Space picks a menu entry, and Tab passes scroll areas by.
// Installed once on the application with the theme.
void installKeyboardRules(QApplication &application);

// The ring that marks keyboard focus on a widget that paints itself: the one focus colour
// (OvraColors::focus), 2 px, inside rect; a radius of half the side draws a circle.
void paintFocusRing(QPainter &painter, const QRectF &rect, qreal radius);

} // namespace kit
