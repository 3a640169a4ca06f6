/*
 * Sizes a heading's font from the platform text scale, its text and its own width. A new title, a
 * resize and a changed preference all lead to fit(), which measures the widest piece that cannot
 * be broken and lets titleFitFactor choose the factor. The result is stored in currentFactor and
 * applied to the label's font.
 */
#include "ui/document/document_title_text.h"

#include "ui/document/document_rules.h"
#include "ui/kit/platform_prefs.h"
#include "ui/kit/theme.h"
#include "ui/kit/type_tokens.h"

#include <QFontMetricsF>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

// ---- DocumentTitleText

DocumentTitleText::DocumentTitleText(const QString &title, QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("document-title-text"));
    markAsHeading(this);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, OvraColors::ink);
    setPalette(pal);
    setTitle(title);
    connect(&PlatformPrefsSignals::instance(), &PlatformPrefsSignals::changed, this, &DocumentTitleText::fit);
}

void DocumentTitleText::setTitle(const QString &title)
{
    // At the start edge of the screen, whatever the direction of the title's own text.
    setAlignment(Qt::AlignAbsolute | Qt::AlignTop
                 | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    setText(title);
    fit();
}

void DocumentTitleText::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fit();
}

void DocumentTitleText::fit()
{
    const OvraTextStyle style = OvraType::headlineMedium();
    const double base = PlatformPrefs::current().textScale() > 0 ? PlatformPrefs::current().textScale() : 1.0;
    QFont f = style.font();
    f.setPixelSize(std::max(1, int(std::round(style.size * base))));
    // The lookbehind cuts after a hyphen without removing it: "well-known fact" gives "well-",
    // "known" and "fact".
    static const QRegularExpression breaks(QStringLiteral("[ \\t\\n]+|(?<=-)"));
    double widest = 0;
    const QFontMetricsF m(f);
    for (const QString &piece : text().split(breaks, Qt::SkipEmptyParts))
        widest = std::max(widest, m.horizontalAdvance(piece));
    double factor = base;
    if (width() > 0)
        if (const std::optional<double> fitted = titleFitFactor(widest, width(), base))
            factor = *fitted;
    currentFactor = factor;
    // Rounded down, so the pixel size does not exceed the fitted one: 23.7 becomes 23, not 24.
    f.setPixelSize(std::max(1, int(std::floor(style.size * factor))));
    // Setting a font can cause a new layout and another resize; an equal font ends that round
    // here.
    if (font() != f)
        setFont(f);
}
