/*
 * Turns the type scale into fonts. Each scale function builds its style by value through one of
 * two helpers, one for the base family and one for the heading family. A style becomes a QFont
 * only in font(), which settles families, weight, size and letter spacing; scaledFont() and
 * applyTo() both go through it. Line spacing is measured separately, from a finished font.
 */
#include "ui/kit/type_tokens.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QRawFont>
#include <QWidget>

#include <algorithm>
#include <cmath>

int scriptLineSpacing(const QFont &font, Qt::LayoutDirection direction)
{
    const int latin = QFontMetrics(font).lineSpacing();
    if (direction != Qt::RightToLeft)
        return latin;
    // Looking up the raw font is costly and the fonts are few: kept by the font's key.
    static QHash<QString, int> steps;
    // Only right-to-left results are stored, so the key needs no direction.
    const QString key = font.key();
    auto found = steps.constFind(key);
    if (found != steps.constEnd())
        return *found;
    const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Arabic);
    const int arabic = raw.isValid() ? int(std::ceil(raw.ascent() + raw.descent() + raw.leading())) : 0;
    // Half way between the two heights, rounded up, but never below the Latin one: 20 and 31 give
    // 26. Without a valid Arabic face arabic is 0, the half way point falls to 10 and the Latin 20
    // stands.
    const int step = std::max(latin, (latin + arabic + 1) / 2);
    steps.insert(key, step);
    return step;
}

namespace {

OvraTextStyle noto(qreal size, qreal height, qreal letterSpacing)
{
    return OvraTextStyle{OvraType::baseFamily, size, height, letterSpacing, QFont::Normal};
}

OvraTextStyle garet(qreal size, qreal height)
{
    return OvraTextStyle{OvraType::headingFamily, size, height, 0, std::nullopt};
}

bool familyInstalled(const QString &family)
{
    // Asked anew at each call, so a face registered with the application later counts from then
    // on.
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

} // namespace

const QStringList &OvraType::fallbackFamilies()
{
    static const QStringList families{QStringLiteral("Noto Sans Arabic"), QStringLiteral("OVRAFallback"),
                                      QStringLiteral("Roboto")};
    return families;
}

QFont OvraTextStyle::font() const
{
    QFont font;
    QStringList families{family};
    std::optional<QFont::Weight> fontWeight = weight;
    if (family == OvraType::headingFamily && !familyInstalled(family)) {
        // Without the heading face, headings use the heaviest cut of the base family. The missing
        // face is not named: Qt would ask fontconfig for the stand-ins of a family it does not
        // know (several million instructions) before it tries the next one.
        families = QStringList{OvraType::baseFamily};
        fontWeight = QFont::Bold;
    }
    families << OvraType::fallbackFamilies();
    font.setFamilies(families);
    // The font takes whole pixels and has no place for the style's height; whoever lays out lines
    // must apply that.
    font.setPixelSize(qRound(size));
    if (fontWeight)
        font.setWeight(*fontWeight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

QFont OvraTextStyle::scaledFont(double scale) const
{
    QFont scaled = font();
    if (scale != 1.0) {
        // Scales the already rounded size and rounds to the nearest pixel again: 14 at 1.3 is
        // 18.2, so 18. The floor of 1 is there because Qt refuses a pixel size of zero. A font
        // sized in points reports -1 here and is scaled in points.
        if (scaled.pixelSize() > 0)
            scaled.setPixelSize(std::max(1, int(scaled.pixelSize() * scale + 0.5)));
        else
            scaled.setPointSizeF(scaled.pointSizeF() * scale);
    }
    return scaled;
}

void OvraTextStyle::applyTo(QWidget *widget) const
{
    widget->setFont(font());
}

OvraTextStyle OvraType::displayLarge()
{
    return noto(57, 1.12, -0.25);
}
OvraTextStyle OvraType::displayMedium()
{
    return noto(45, 1.16, 0);
}
OvraTextStyle OvraType::displaySmall()
{
    return noto(36, 1.22, 0);
}
OvraTextStyle OvraType::headlineLarge()
{
    return garet(36, 1.14);
}
OvraTextStyle OvraType::headlineMedium()
{
    return garet(28, 1.2);
}
OvraTextStyle OvraType::headlineSmall()
{
    return garet(24, 1.33);
}
OvraTextStyle OvraType::titleLarge()
{
    return garet(19, 1.35);
}
OvraTextStyle OvraType::titleMedium()
{
    return noto(16, 1.5, 0.15);
}
OvraTextStyle OvraType::titleSmall()
{
    return noto(14, 1.43, 0.1);
}
OvraTextStyle OvraType::bodyLarge()
{
    return noto(16, 1.5, 0.5);
}
OvraTextStyle OvraType::bodyMedium()
{
    return noto(14, 1.5, 0.25);
}
OvraTextStyle OvraType::bodySmall()
{
    return noto(12, 1.33, 0.4);
}
OvraTextStyle OvraType::labelLarge()
{
    return noto(14, 1.43, 0.1);
}
OvraTextStyle OvraType::labelMedium()
{
    return noto(12, 1.33, 0.5);
}
OvraTextStyle OvraType::labelSmall()
{
    return noto(11, 1.45, 0.5);
}
OvraTextStyle OvraType::counter()
{
    return noto(12, 1.0, 0);
}
