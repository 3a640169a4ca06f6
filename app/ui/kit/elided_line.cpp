/*
 * Keeps the uncut text beside the label's own and cuts it afresh on each resize, so a label that
 * widens regains what it lost.
 */
#include "ui/kit/elided_line.h"

#include <QResizeEvent>

#include <algorithm>

ElidedLine::ElidedLine(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void ElidedLine::setFullText(const QString &text)
{
    full = text;
    QLabel::setText(text);
    refit();
}

QSize ElidedLine::minimumSizeHint() const
{
    // Zero lets a layout make it narrower than its text.
    return QSize(0, QLabel::minimumSizeHint().height());
}

void ElidedLine::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    refit();
}

void ElidedLine::refit()
{
    const QString shown = fontMetrics().elidedText(full, Qt::ElideRight, std::max(0, width()));
    if (shown != text())
        QLabel::setText(shown);
}
