/*
 * Draws a single line of text at its natural size, or shrunk by one factor in both directions when
 * it is wider than the label. paintEvent takes the factor from scale(), works out where the shrunk
 * text starts, and then lets the painter's transform do the resizing, so the font itself stays
 * unchanged.
 */
#include "ui/kit/scaled_down_label.h"

#include "ui/kit/theme.h"
#include "ui/kit/widgets.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

ScaledDownLabel::ScaledDownLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

double ScaledDownLabel::scale() const
{
    const double natural = QFontMetricsF(font()).horizontalAdvance(text());
    const double room = contentsRect().width();
    // Also keeps the division below from a zero width. Text 200 wide in a room of 150 gives 0.75;
    // in a room of 250 it stays at 1.
    if (natural <= 0 || room <= 0 || natural <= room)
        return 1.0;
    return room / natural;
}

QSize ScaledDownLabel::minimumSizeHint() const
{
    // Any width will do: the text shrinks into it.
    return QSize(0, QLabel::minimumSizeHint().height());
}

void ScaledDownLabel::paintEvent(QPaintEvent *)
{
    if (text().isEmpty())
        return;
    QPainter painter(this);
    const QRectF area = contentsRect();
    const double factor = scale();
    const QFontMetricsF metrics(font());
    const QSizeF natural(metrics.horizontalAdvance(text()), metrics.height());
    // Turns leading and trailing into actual sides for the layout direction, so the tests below
    // compare what is seen: a leading heading in a right-to-left layout starts from the right.
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    double x = area.left();
    if (align & Qt::AlignRight)
        x = area.right() - natural.width() * factor;
    else if (align & Qt::AlignHCenter)
        x = area.left() + (area.width() - natural.width() * factor) / 2;
    const double y = area.top() + (area.height() - natural.height() * factor) / 2;
    // Moved before scaling, so x and y count in the label's own pixels and are not shrunk by the
    // factor.
    painter.translate(x, y);
    painter.scale(factor, factor);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    // The side is already worked into x, so the text is pinned to the absolute left and not
    // mirrored a second time.
    QTextOption option(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(layoutDirection());
    painter.drawText(QRectF(QPointF(0, 0), natural + QSizeF(1, 0)), text(), option);
}

ScaledDownLabel *scaledDownHeading(const OvraTextStyle &style, const QColor &color, QWidget *parent)
{
    auto *made = new ScaledDownLabel(parent);
    made->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    style.applyTo(made);
    kit::setTextColor(made, color);
    markAsHeading(made);
    return made;
}
