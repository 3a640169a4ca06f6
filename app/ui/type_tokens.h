#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// One style of the type scale.
struct OvraTextStyle
{
    QString family;
    qreal size = 14;          // logical pixels
    qreal height = 1.0;       // line height as a multiple of the size
    qreal letterSpacing = 0;  // logical pixels
    std::optional<QFont::Weight> weight;

    QFont font() const;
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
