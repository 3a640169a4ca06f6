/*
 * Gathers a palette, a font and a style sheet into one theme value and installs them on the
 * running application. ovraTheme builds the value, apply puts it into effect and leaves a mark on
 * the application object, and isApplied reads that mark back. Colours reach the widgets by two
 * routes, the palette and the style sheet, both fed from OvraColors. A separate part serves
 * assistive technology: markAsHeading sets a property on a label, and an accessibility factory
 * looks for that property when Qt asks for the label's interface.
 */
#include "ui/theme.h"

#include "ui/type_tokens.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLabel>

namespace {

// Kept on the application object rather than in an OvraTheme, so isApplied can be static and needs
// no theme value at hand.
const char *const appliedProperty = "ovraThemeApplied";
const char *const headingProperty = "ovraHeading";

// HexRgb writes #rrggbb and drops the alpha channel, so a translucent colour would come out opaque
// in the style sheet.
QString cssColor(const QColor &color)
{
    return color.name(QColor::HexRgb);
}

QString buildStyleSheet()
{
    using namespace OvraColors;
    // The %names are plain text markers, filled in below. A focused field's border grows from 1px
    // to 2px while its padding shrinks from 16px to 15px: both add up to 17px, so the text does
    // not jump when focus arrives. Change the two together.
    QString css = QStringLiteral(R"(
QLineEdit, QTextEdit, QPlainTextEdit {
  background: white; color: %ink; padding: 16px;
  border: 1px solid %outline; border-radius: 10px;
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border: 2px solid %brand; padding: 15px; }
QPushButton {
  background: %brand; color: white; border: none; border-radius: 10px;
  min-width: 48px; min-height: 48px; padding: 0px 16px;
}
QPushButton:pressed { background: %brandDeep; }
QPushButton:disabled { background: %disabledFill; color: %disabledInk; }
QPushButton[buttonStyle="outlined"] {
  background: transparent; color: %ink; border: 1px solid %outline;
}
QPushButton[buttonStyle="outlined"]:pressed { background: %tint; }
QPushButton[buttonStyle="outlined"]:disabled { background: transparent; color: %disabledInk; }
QPushButton[buttonStyle="text"] { background: transparent; color: %brand; border: none; padding: 0px 12px; }
QPushButton[buttonStyle="text"]:pressed { background: %tint; }
QPushButton[buttonStyle="text"]:disabled { background: transparent; color: %disabledInk; }
QToolButton { min-width: 48px; min-height: 48px; }
QMenu { background: white; color: %ink; border: 1px solid %line; border-radius: 12px; padding: 4px 0px; }
QMenu::item { padding: 8px 16px; }
QMenu::item:selected { background: %mist; }
QDialog { background: white; }
QFrame[frameShape="4"], QFrame[frameShape="5"] { color: %line; }
OvraSheet #ovra-sheet-panel { background: white; border-top-left-radius: 28px; border-top-right-radius: 28px; }
OvraSheet QScrollArea, OvraSheet QScrollArea > QWidget, OvraSheet QScrollArea > QWidget > QWidget {
  background: transparent;
}
OvraSheet #ovra-sheet-handle { background: %outline; border-radius: 2px; }
OvraSheet #ovra-sheet-divider { background: %line; }
)");
    // A name that begins with another name must come before it. With %brand first, "%brandDeep"
    // would turn into a colour followed by "Deep", which is not a valid value. %line and %outline
    // do not clash, because the percent sign is part of the match.
    const std::pair<const char *, QColor> colours[] = {
        {"%brandDeep", brandDeep}, {"%brand", brand}, {"%ink", ink}, {"%outline", outline},
        {"%disabledFill", disabledFill}, {"%disabledInk", disabledInk}, {"%tint", tint},
        {"%line", line}, {"%mist", mist},
    };
    for (const auto &[name, colour] : colours)
        css.replace(QLatin1String(name), cssColor(colour));
    return css;
}

QPalette buildPalette()
{
    using namespace OvraColors;
    QPalette palette;
    // Every group gets the full set first, so an inactive window looks like the active one; the
    // disabled group is then adjusted after the loop.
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
    // These must follow the loop, which would otherwise overwrite them with the normal colours.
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
    explicit HeadingAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::Heading) { }
    // An accessible name set on the widget wins; without one the label's own text is the name. The
    // cast holds because the constructor accepts nothing but a QLabel.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && accessibleName().isEmpty())
            return static_cast<QLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }

private:
    QString accessibleName() const { return widget()->accessibleName(); }
};

// Qt calls this with a class name and the object, and tries the superclass names too, so a
// subclass of QLabel also arrives here as "QLabel". Returning null leaves the object to the other
// factories. Qt caches an interface once it is made, so a label should be marked before its
// interface is first requested.
QAccessibleInterface *headingFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("QLabel") && object && object->isWidgetType()
        && object->property(headingProperty).toBool())
        return new HeadingAccessible(static_cast<QLabel *>(object));
    return nullptr;
}

} // namespace

// No category gives white, while a key that matches none of the names, the empty string included,
// gives mist. The comparison is case-sensitive: "finance" is amber, "Finance" is mist.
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
    application.setStyleSheet(styleSheet);
    application.setProperty(appliedProperty, true);
}

bool OvraTheme::isApplied()
{
    // Also answers false when there is no application object yet.
    return qApp && qApp->property(appliedProperty).toBool();
}

// Without a value for selected the property is left as it is, so an earlier true or false stays.
// The object name is also what the #name selectors of the style sheet match.
void setIdentifier(QWidget *widget, const QString &id, std::optional<bool> selected)
{
    widget->setObjectName(id);
    if (selected)
        widget->setProperty("selected", *selected);
}

void markAsHeading(QLabel *label)
{
    // The initialiser of a static local runs once, so the factory is installed with the first
    // heading and later calls just set the property.
    static const bool installed = [] {
        QAccessible::installFactory(headingFactory);
        return true;
    }();
    Q_UNUSED(installed);
    label->setProperty(headingProperty, true);
}
