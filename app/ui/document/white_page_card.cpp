/*
 * Builds a widget painted white through its palette, with a faint shadow one pixel below it; the
 * parent passed in owns the card.
 */
#include "ui/document/white_page_card.h"

#include "ui/kit/theme.h"

#include <QColor>
#include <QGraphicsDropShadowEffect>
#include <QPalette>
#include <QWidget>

QWidget *whitePageCard(QWidget *parent, const QString &id)
{
    auto *card = new QWidget(parent);
    card->setObjectName(id);
    // Without this a plain child widget would not paint the palette's Window colour set below.
    card->setAutoFillBackground(true);
    QPalette pal = card->palette();
    pal.setColor(QPalette::Window, Qt::white);
    card->setPalette(pal);
    auto *shadow = new QGraphicsDropShadowEffect(card);
    QColor navy = OvraColors::ink;
    navy.setAlphaF(0.4);
    shadow->setColor(navy);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 1);
    card->setGraphicsEffect(shadow);
    return card;
}
