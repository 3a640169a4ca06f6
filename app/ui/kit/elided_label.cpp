#include "ui/kit/elided_label.h"

#include "ui/kit/type_tokens.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

ElidedLabel::ElidedLabel(const QString &text, int maxLines, QWidget *parent)
    : QWidget(parent), fullText(text), maxLines(maxLines)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

void ElidedLabel::setText(const QString &text)
{
    if (text == fullText)
        return;
    fullText = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ElidedLabel::setForcedLeftToRight(bool on)
{
    leftToRight = on;
    update();
}

void ElidedLabel::setAlignedToLayout(bool on)
{
    alignedToLayout = on;
    update();
}

Qt::LayoutDirection ElidedLabel::direction() const
{
    return leftToRight ? Qt::LeftToRight : layoutDirection();
}

QString ElidedLabel::laidOutText() const
{
    // The text as the painter draws it: a carriage return takes a space's room, a line feed
    // ends the line. Measured otherwise, a line is wider on the screen than where it was broken.
    QString text = fullText;
    for (QChar &c : text) {
        if (c == u'\r')
            c = u' ';
        else if (c == u'\n')
            c = QChar::LineSeparator;
    }
    return text;
}

Qt::LayoutDirection ElidedLabel::textDirection() const
{
    if (leftToRight)
        return Qt::LeftToRight;
    for (const QChar c : fullText) {
        const QChar::Direction d = c.direction();
        if (d == QChar::DirL)
            return Qt::LeftToRight;
        if (d == QChar::DirR || d == QChar::DirAL)
            return Qt::RightToLeft;
    }
    return layoutDirection();
}

QStringList ElidedLabel::shownLines(int width) const
{
    QStringList lines;
    if (fullText.isEmpty() || width <= 0)
        return lines;
    const QString text = laidOutText();
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(textDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    const QFontMetrics metrics(font());
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            // The last line takes what is left, cut with an ellipsis when it does not fit.
            const QString rest = text.mid(line.textStart()).simplified();
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

int ElidedLabel::heightForWidth(int width) const
{
    const int count = std::max<qsizetype>(1, shownLines(width).size());
    return count * scriptLineSpacing(font(), layoutDirection());
}

QSize ElidedLabel::sizeHint() const
{
    const int natural = QFontMetrics(font()).horizontalAdvance(fullText);
    const int width = std::min(natural, 480);
    return QSize(width, heightForWidth(std::max(width, 1)));
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(40, scriptLineSpacing(font(), layoutDirection()));
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    const int step = scriptLineSpacing(font(), layoutDirection());
    int y = 0;
    // Absolute: the painter of a right-to-left widget would mirror it once more.
    const Qt::LayoutDirection edge = alignedToLayout ? layoutDirection() : direction();
    const Qt::Alignment align = Qt::AlignAbsolute
                                | (edge == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    for (const QString &line : shownLines(width())) {
        QTextOption option(align);
        option.setTextDirection(textDirection());
        // The lines are broken already: wrapped again, a line a fraction too wide for the
        // rectangle would move its last word below it, where the rectangle clips it away.
        option.setWrapMode(QTextOption::NoWrap);
        painter.drawText(QRectF(0, y, width(), step), line, option);
        y += step;
    }
}

void ElidedLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        updateGeometry();
    QWidget::changeEvent(event);
}
