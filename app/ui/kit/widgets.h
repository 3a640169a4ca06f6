#pragma once

#include "ui/kit/theme.h"
#include "ui/kit/type_tokens.h"

#include <QString>
#include <QStringView>

#include <functional>

class QAbstractButton;
class QApplication;
class QIcon;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QWidget;

// The one way to make each kind of element. Labels show plain text, wrap words and align to
// the start edge (which mirrors in right-to-left languages).
namespace kit {

QLabel *label(const QString &text, const OvraTextStyle &style = OvraType::bodyMedium(),
              const QColor &color = OvraColors::ink, QWidget *parent = nullptr);
// A label announced as a heading.
QLabel *heading(const QString &text, const OvraTextStyle &style = OvraType::titleLarge(),
                const QColor &color = OvraColors::ink, QWidget *parent = nullptr);

// Push buttons. Their text reads in paragraphDirection and an icon keeps the same room to it in
// either direction.
QPushButton *filledButton(const QString &text, QWidget *parent = nullptr);
QPushButton *outlinedButton(const QString &text, QWidget *parent = nullptr);
QPushButton *textButton(const QString &text, QWidget *parent = nullptr);
// Destructive actions: filled in the danger colour (the button that confirms), or its text kind.
QPushButton *dangerButton(const QString &text, QWidget *parent = nullptr);
QPushButton *dangerTextButton(const QString &text, QWidget *parent = nullptr);
// A 48 by 48 target with the icon and a tooltip that is also its accessible name.
QToolButton *iconButton(const QIcon &icon, const QString &tooltip, QWidget *parent = nullptr);
// The flat close button of cards and sheets: an icon button with a line cross. label is its
// tooltip and accessible name; set it again when the language changes.
QToolButton *closeButton(const QString &label, QWidget *parent = nullptr);

// The 1-pixel line between neighbouring rows of a card.
QWidget *divider(QWidget *parent = nullptr);

// Gives the button the icon make draws for its layout direction (true: right to left), now and
// whenever that direction changes: arrows and other pictures that point along the reading
// direction.
void setDirectionalIcon(QAbstractButton *button, std::function<QIcon(bool rightToLeft)> make);

// Sets a label's colour without touching its font. It holds inside a button too (a child of a
// button draws with the button's text role, not the window's), while the button is enabled.
void setTextColor(QWidget *widget, const QColor &color);
// Aligns the label to the leading edge of its layout direction, now and whenever that direction
// changes. A QLabel on its own aligns by the direction of its text's first letter, so a German
// title would sit left in an Arabic screen. Every kit label already works so: its leading or
// trailing alignment (Qt::AlignLeading, Qt::AlignTrailing, set at any time) means the edge of
// its layout direction, while its text keeps the direction of its own letters; an absolute edge
// or a centre set by the screen is left alone. This makes any QLabel work so.
void alignToLayout(QLabel *label, Qt::Alignment vertical = Qt::AlignVCenter);
// A text from a person or a letter (a title, an address, a quote) set inside a line of the
// interface's own words: its direction is its own and it does not turn the line's. The line then
// reads in the interface's direction, whichever script the inserted text begins with.
QString isolate(const QString &text);
// The direction a paragraph reads in inside a layout of the given direction. The interface's own
// sentences take the layout's direction, also when they begin with a Latin name ("Vorlind …" in
// Persian); a text with no letter of the layout's direction (a German title or an e-mail address
// in an Arabic screen) keeps the direction of its own letters. Isolated runs do not count. Kit
// labels and labels given alignToLayout paint their plain text in this direction.
Qt::LayoutDirection paragraphDirection(QStringView text, Qt::LayoutDirection layout);
// Qt's painter leaves each wrapped right-to-left line of a plain-text label that breaks after a
// space short of the right edge by that space, and pushes a full one over the left edge. Once
// installed (the theme does), the lines of every such label end flush at their edge.
void keepWrappedLinesFlush(QApplication &application);
// Shows or hides the widget unless it already is (or, before its window shows, will be) so. An
// explicit show of a widget not yet on screen polishes it and lays it out at once, and its
// layout is laid out again when the window shows.
void setShown(QWidget *widget, bool shown);
// Gives the widget one of the surfaces of the theme's style sheet (its "surfaceStyle" rules).
void setSurfaceStyle(QWidget *widget, const char *style);
// A scroll area that lies on what is under it, its content too.
void transparentScroll(QScrollArea *scroll);
// Keeps a column of at most columnWidth, centred by stretches in the scroll area's content, in
// the middle of the whole area while the vertical scroll bar shows (at the right, or at the left
// right to left): the side away from the bar gets the bar's width as extra margin while there
// is room for it, so the column lines up with what is centred outside the scroll area.
void centreBesideScrollBar(QScrollArea *scroll, int columnWidth);

} // namespace kit
