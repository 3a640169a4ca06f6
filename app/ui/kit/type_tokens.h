#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// The height of one line of text in font. Right to left (Arabic and Persian) it makes room for
// Arabic script, whose marks reach further above and below than the Latin face: half way to the
// height of the face the system draws that script with, as the tallest marks are rare and lines
// are drawn unclipped.
int scriptLineSpacing(const QFont &font, Qt::LayoutDirection direction);

// One style of the type scale.
struct OvraTextStyle
{
    QString family;
    qreal size = 14; // logical pixels
    qreal height = 1.0; // line height as a multiple of the size
    qreal letterSpacing = 0; // logical pixels
    std::optional<QFont::Weight> weight;

    QFont font() const;
    // The style's font grown or shrunk by scale (the system's text size).
    QFont scaledFont(double scale) const;
    // Sets the style's font on the widget.
    void applyTo(QWidget *widget) const;
};

// The type scale of the application.
class OvraType
{
public:
    OvraType() = delete;

    static inline const QString baseFamily = QStringLiteral("Noto Sans");
    static inline const QString headingFamily = QStringLiteral("Garet Heavy");
    // Tried in this order after a style's own family.
    static const QStringList &fallbackFamilies();

    static OvraTextStyle displayLarge();
    static OvraTextStyle displayMedium();
    static OvraTextStyle displaySmall();
    static OvraTextStyle headlineLarge();
    static OvraTextStyle headlineMedium();
    static OvraTextStyle headlineSmall();
    static OvraTextStyle titleLarge();
    static OvraTextStyle titleMedium();
    static OvraTextStyle titleSmall();
    static OvraTextStyle bodyLarge();
    static OvraTextStyle bodyMedium();
    static OvraTextStyle bodySmall();
    static OvraTextStyle labelLarge();
    static OvraTextStyle labelMedium();
    static OvraTextStyle labelSmall();
    static OvraTextStyle counter();
};
