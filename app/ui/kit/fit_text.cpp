/*
 * Shrinks a label's text until its widest unbreakable piece fits the width, then wraps it and cuts
 * what exceeds the allowed lines. The scale comes first, from the user's text scale, the cap and
 * the pieces; the font made from it then drives line breaking, height and painting. Neither scale
 * nor lines are stored: painting and height requests derive them again from the label, the base
 * font and a width, so a resize leaves nothing stale.
 */
#include "ui/kit/fit_text.h"

#include "ui/kit/platform_prefs.h"
#include "ui/kit/widgets.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <cmath>

namespace {

// The result is sized in points: a 16 px font at factor 0.5 becomes 16 * 0.5 * 0.75 = 6 pt. A font
// without a usable size counts as 10.5 pt.
QFont scaled(const QFont &font, double factor)
{
    QFont result = font;
    if (font.pixelSize() > 0)
        result.setPointSizeF(font.pixelSize() * factor * 0.75); // 96 dpi: 1 px = 0.75 pt
    else
        result.setPointSizeF((font.pointSizeF() > 0 ? font.pointSizeF() : 10.5) * factor);
    return result;
}

// The widest piece at the base font, times the factor: the text scales linearly.
double widestAt(const QStringList &pieces, const QFont &font, double factor)
{
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (const QString &piece : pieces)
        widest = std::max(widest, metrics.horizontalAdvance(piece));
    return widest * factor;
}

} // namespace

QStringList fitTextPieces(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t\\n]+"));
    QStringList pieces;
    for (const QString &word : text.split(blanks, Qt::SkipEmptyParts)) {
        qsizetype start = 0;
        // "Kfz-Brief neu" gives "Kfz-", "Brief" and "neu"; a word ending in a hyphen leaves start
        // at its size, so no empty tail is added.
        for (qsizetype i = 0; i < word.size(); ++i) {
            if (word[i] == u'-') {
                pieces.append(word.mid(start, i + 1 - start));
                start = i + 1;
            }
        }
        if (start < word.size())
            pieces.append(word.mid(start));
    }
    return pieces;
}

double fitTextScale(const QString &text, const QFont &font, double width, double userScale, double maxScale)
{
    // A zero, negative, infinite or NaN user scale counts as 1; the cap applies after that.
    const double start = std::min(std::isfinite(userScale) && userScale > 0 ? userScale : 1.0, maxScale);
    if (!std::isfinite(width) || width <= 2)
        return start;
    const QStringList pieces = fitTextPieces(text);
    if (pieces.isEmpty())
        return start;
    double factor = start;
    for (int round = 0; round < 8; ++round) {
        const double widest = widestAt(pieces, font, factor);
        if (!(widest > 0))
            return start; // nothing to measure: never a zero or NaN size
        // Aiming at width - 2 but accepting width - 1 leaves slack for rounding, so the loop
        // settles: in 102 px a 200 px piece gives 100 / 200 = 0.5, and the next round measures
        // 100, not above 101, and stops.
        if (widest > width - 1)
            factor = factor * (width - 2) / widest;
        else
            break;
    }
    if (!(factor > 0) || !std::isfinite(factor))
        return start;
    return factor < start ? factor : start;
}

FitText::FitText(const QString &text, std::optional<OvraTextStyle> style, int maxLines,
                 Qt::Alignment textAlign, double maxScale, QWidget *parent)
    : QWidget(parent), label(text), style(std::move(style)), maxLines(std::max(1, maxLines)),
      textAlign(textAlign), maxScale(maxScale)
{
    setAccessibleName(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FitText::setText(const QString &text)
{
    if (text == label)
        return;
    label = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QFont FitText::baseFont() const
{
    return style ? style->font() : font();
}

QFont FitText::fontAt(double factor) const
{
    return scaled(baseFont(), factor);
}

double FitText::scale() const
{
    return fitTextScale(label, baseFont(), width(), PlatformPrefs::current().textScale(), maxScale);
}

QFont FitText::drawnFont() const
{
    return fontAt(scale());
}

QStringList FitText::lines(const QFont &font, double width) const
{
    QStringList result;
    QTextLayout layout(label, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1.0, width));
        // The constructor keeps maxLines at 1 or more, so in a one-line label this already holds
        // for the first line.
        if (int(result.size()) == maxLines - 1) {
            // The last line allowed takes the rest, cut with an ellipsis.
            const QString rest = label.mid(line.textStart()).simplified();
            result.append(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, std::max(1.0, width)));
            break;
        }
        result.append(label.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return result;
}

QSize FitText::sizeHint() const
{
    // Asks for the whole label on one line at the unshrunk scale. The extra 2 px match the slack
    // in fitTextScale: 80.4 px of text asks for 83, and 80.4 is not above 82, so nothing shrinks.
    const QFontMetricsF metrics(fontAt(std::min(PlatformPrefs::current().textScale(), maxScale)));
    return QSize(int(std::ceil(metrics.horizontalAdvance(label))) + 2, int(std::ceil(metrics.lineSpacing())));
}

QSize FitText::minimumSizeHint() const
{
    // No minimum width: in a narrow widget the text shrinks and wraps instead.
    return QSize(0, int(std::ceil(QFontMetricsF(drawnFont()).lineSpacing())));
}

int FitText::heightForWidth(int w) const
{
    // Fits to w, not width(): a layout asks about widths the widget does not have yet.
    const QFont font =
        fontAt(fitTextScale(label, baseFont(), w, PlatformPrefs::current().textScale(), maxScale));
    const int count = std::max<qsizetype>(1, lines(font, w).size());
    return int(std::ceil(QFontMetricsF(font).lineSpacing() * count));
}

void FitText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFont font = drawnFont();
    painter.setFont(font);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QFontMetricsF metrics(font);
    const QStringList shown = lines(font, width());
    const double total = metrics.lineSpacing() * shown.size();
    // Centres the block: two 15 px lines in 40 px start at 5. A block taller than the widget
    // starts at the top, so its first line stays visible.
    double y = std::max(0.0, (height() - total) / 2);
    for (const QString &line : shown) {
        painter.drawText(QRectF(0, y, width(), metrics.lineSpacing()), int(textAlign | Qt::AlignVCenter),
                         line);
        y += metrics.lineSpacing();
    }
}

void FitText::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        updateGeometry();
}
