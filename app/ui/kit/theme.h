#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include <optional>

class QApplication;
class QLabel;
class QWidget;

// The palette of the application; every screen takes its colours from here.
namespace OvraColors {
inline const QColor ink{0x19, 0x25, 0x43};
inline const QColor muted{0x53, 0x5C, 0x71};
inline const QColor brand{0x3D, 0x55, 0xA0};
inline const QColor brandDeep{0x2E, 0x42, 0x82};
inline const QColor danger{0xA3, 0x2D, 0x36};
inline const QColor outline{0x6F, 0x76, 0x86};
inline const QColor line{0xD1, 0xD6, 0xE0};
inline const QColor canvas{0xF5, 0xF6, 0xF8};
inline const QColor mist{0xEF, 0xF2, 0xFA};
inline const QColor tint{0xDF, 0xE9, 0xFE};
inline const QColor railIdle{0xC5, 0xCE, 0xE1};
inline const QColor disabledFill{0xE3, 0xE6, 0xE7};
inline const QColor disabledInk{0xA6, 0xB0, 0xB2};
inline const QColor amberInk{0x76, 0x48, 0x15};
inline const QColor amber{0xF4, 0xC6, 0x5D};
inline const QColor mintCategory{0xC4, 0xE8, 0xD5};
inline const QColor coralCategory{0xFC, 0x86, 0x6F};
inline const QColor snackAction{0xBA, 0xD2, 0xFD};

// Colour of a category's mark: white for none, mist for "other" and unknown keys.
QColor category(const std::optional<QString> &category);
} // namespace OvraColors

// The one light theme: a palette, the base font and a style sheet. Buttons are filled by default;
// the dynamic property "buttonStyle" set to "outlined" or "text" selects the other two kinds.
struct OvraTheme
{
    QPalette palette;
    QFont font;
    QString styleSheet;

    // The palette, the font and the keyboard's focus rules go to the whole application. The style
    // sheet does not: it lies on the program's own windows (dressWindowOf), and so reaches their
    // pages, sheets, dialogs and menus, while Qt's own dialogs, windows of their own, keep the
    // platform's look.
    void apply(QApplication &application) const;
    // Whether the theme has been applied to the running application.
    static bool isApplied();
    // Gives the window root lies in the applied theme's style sheet, and each window root moves
    // into (a root that was a window itself then gives its sheet up, so that no rule matches
    // twice). A root that is a window of its own gets it before the first widget in it is
    // polished. Every root view gets it through its LocalizationScope.
    static void dressWindowOf(QWidget *root);
    // While one lives, no root is dressed before a polish: a root view builds its first page (whose
    // stacked layouts show, and so polish, what they hold) before the program puts it into its
    // window, which then parses the sheet once. A root still a window of its own when it ends
    // is dressed at the next polish, which polishes again what was polished without the sheet.
    class HeldDressing
    {
    public:
        HeldDressing();
        ~HeldDressing();
        HeldDressing(const HeldDressing &) = delete;
        HeldDressing &operator=(const HeldDressing &) = delete;
    };
};

OvraTheme ovraTheme();

// Gives the widget its stable identifier (kebab-case), by which tests and UI automation find
// it: the widget's objectName, which Qt also hands to assistive technology as the automation
// identifier. The widget's spoken name stays its own text. When "selected" is given, the widget
// becomes selectable for assistive technology and reports that state (the dynamic property
// "selected" holds it too); call again to change it.
template<typename W>
W *identified(const QString &id, W *widget, std::optional<bool> selected = std::nullopt);

void setIdentifier(QWidget *widget, const QString &id, std::optional<bool> selected);

template<typename W>
W *identified(const QString &id, W *widget, std::optional<bool> selected)
{
    setIdentifier(widget, id, selected);
    return widget;
}

// Announces the label to assistive technology as a heading. Call it before the label's text is
// set: Qt keeps the accessibility object it made for a widget.
void markAsHeading(QLabel *label);
