#include "ui/document/page_skeleton.h"

#include "l10n/app_localizations.h"
#include "ui/document/document_rules.h"
#include "ui/document/white_page_card.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QString>

// ---- PageSkeleton

PageSkeleton::PageSkeleton(QWidget *parent) : ReaderAreaPage(parent)
{
    setObjectName(QStringLiteral("document-page-skeleton"));
    scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("document-skeleton-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    kit::transparentScroll(scroll);
    content = new QWidget;
    scroll->setWidget(content);
    card = whitePageCard(content, QStringLiteral("document-skeleton"));
    const AppLocalizations *l = AppLocalizations::maybeOf(parent);
    ring = new ProgressRing(l ? l->loading() : QString(), 40, card);
    // A tap anywhere, on the page or beside it.
    scroll->viewport()->installEventFilter(this);
    content->installEventFilter(this);
    card->installEventFilter(this);
}

void PageSkeleton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    scroll->setGeometry(rect());
    // The page as wide as the area allows; when it is higher than the area, the scroll bar takes
    // its room beside it.
    QSizeF page = skeletonPageSize(width());
    int inner = width();
    if (page.height() + 2 * OvraSpace::s > height()) {
        inner = width() - scroll->verticalScrollBar()->sizeHint().width();
        page = skeletonPageSize(inner);
    }
    const int pageHeight = int(std::round(page.height()));
    content->resize(inner, pageHeight + 2 * OvraSpace::s);
    const int x = int(std::round((inner - page.width()) / 2));
    card->setGeometry(x, OvraSpace::s, int(std::round(page.width())), pageHeight);
    // Centred on the part of the page that is in view at first.
    const QSize ringSize = ring->sizeHint();
    const int visible = std::min(card->height(), height() - OvraSpace::s);
    ring->setGeometry((card->width() - ringSize.width()) / 2, (visible - ringSize.height()) / 2,
                      ringSize.width(), ringSize.height());
}

bool PageSkeleton::eventFilter(QObject *watched, QEvent *event)
{
    // Taken where it lands: the parents it would pass on to watch it too.
    switch (clickOf(event)) {
    case Click::tap:
        emit tapped();
        return true;
    case Click::doubleClick:
    case Click::doubleClickEnd:
        return true;
    case Click::other:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
