#include "ui/kit/ovra_brand.h"

#include "l10n/app_localizations.h"
#include "ui/kit/type_tokens.h"

#include <QFontDatabase>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

namespace {

QFont wordMarkFont(const QStringList &families)
{
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(25);
    font.setWeight(QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    return font;
}

constexpr int brandSymbolSize = 30;

constexpr int brandGap = 8;

} // namespace

// The faces of the word mark: the heading face and its fallbacks, less those the font database
// does not know (Qt would search all installed faces for a stand-in for each before it tries the
// next family, which has the letters all the same). When the first of those faces has no Latin
// letters (without the heading face, the face for Arabic script), the letters are the base
// family's, which Qt would otherwise find only after asking fontconfig for every stand-in of that
// face, and the line box is that face's, so the line is placed as it places it.
const OvraBrand::Faces &OvraBrand::faces() const
{
    if (chosenFaces)
        return *chosenFaces;
    const QStringList wanted = QStringList{OvraType::headingFamily} + OvraType::fallbackFamilies();
    const QStringList installed = QFontDatabase::families();
    QStringList families;
    for (const QString &family : wanted)
        if (installed.contains(family, Qt::CaseInsensitive))
            families << family;
    chosenFaces = Faces{wordMarkFont(families.isEmpty() ? wanted : families), std::nullopt};
    if (!families.isEmpty()) {
        QFont first = wordMarkFont({families.first()});
        first.setStyleStrategy(QFont::NoFontMerging);
        const QFontMetrics firstMetrics(first);
        for (QChar letter : QStringLiteral("Vorlind")) {
            if (!firstMetrics.inFont(letter)) {
                chosenFaces = Faces{wordMarkFont({OvraType::baseFamily}), first};
                break;
            }
        }
    }
    return *chosenFaces;
}

OvraBrand::OvraBrand(QColor color, QWidget *parent)
    : QWidget(parent), wordColor(color),
      symbol(new QSvgRenderer(QStringLiteral(":/assets/brand/vorlind-symbol.svg"), this))
{
    setObjectName(QStringLiteral("ovra-brand"));
    setAccessibleName(QStringLiteral("Vorlind"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize OvraBrand::sizeHint() const
{
    const QFontMetrics metrics(faces().letters);
    const int word = metrics.horizontalAdvance(QStringLiteral("Vorlind"));
    return QSize(brandSymbolSize + brandGap + word + 2, qMax(brandSymbolSize, qCeil(25 * 1.1)) + 2);
}

QSize OvraBrand::minimumSizeHint() const
{
    return QSize(brandSymbolSize, sizeHint().height() / 2);
}

void OvraBrand::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The mark reads left to right in every language; only its place follows the layout, so a
    // brand wider than the mark sits at the start edge, the right in Arabic and Persian.
    painter.setLayoutDirection(Qt::LeftToRight);
    const QSize natural = sizeHint();
    // Scaled down to fit, never up.
    const qreal scale = qMin(1.0, qMin(qreal(width()) / natural.width(), qreal(height()) / natural.height()));
    painter.scale(scale, scale);
    if (layoutDirection() == Qt::RightToLeft)
        painter.translate(qMax(0.0, width() / scale - natural.width()), 0);
    const qreal top = (height() / scale - natural.height()) / 2;
    symbol->render(&painter, QRectF(0, top + (natural.height() - brandSymbolSize) / 2.0, brandSymbolSize,
                                    brandSymbolSize));
    const Faces &word = faces();
    painter.setFont(word.letters);
    painter.setPen(wordColor);
    if (!word.lineBox) {
        painter.drawText(QRectF(brandSymbolSize + brandGap, top, natural.width(), natural.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vorlind"));
        return;
    }
    // Centred as a line of both faces: the taller reach of the two above and below the baseline.
    const QFontMetricsF box(*word.lineBox);
    const QFontMetricsF letters(word.letters);
    const qreal ascent = qMax(box.ascent(), letters.ascent());
    const qreal descent = qMax(box.descent(), letters.descent());
    const qreal baseline = top + (natural.height() - (ascent + descent)) / 2 + ascent;
    painter.drawText(QPointF(brandSymbolSize + brandGap, baseline), QStringLiteral("Vorlind"));
}
