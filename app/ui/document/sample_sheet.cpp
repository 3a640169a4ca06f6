/*
 * Shows a label and a selectable text on a white card inside a scroll area, and reports taps on
 * it. The constructor builds the widgets and fills the scroll pointer inherited from
 * ReaderAreaPage; after that one event filter, set on four of them, sizes the card and turns left
 * releases into tapped(). Padding is handled apart from width, in resizeEvent.
 */
#include "ui/document/sample_sheet.h"

#include "ui/document/document_rules.h"
#include "ui/document/white_page_card.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

// ---- SampleSheet

SampleSheet::SampleSheet(const QString &label, const QString &text, QWidget *parent)
    : ReaderAreaPage(parent)
{
    setObjectName(QStringLiteral("document-sample"));
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("document-sample-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    kit::transparentScroll(scroll);
    frame->addWidget(scroll);
    auto *content = new QWidget;
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(OvraSpace::s, OvraSpace::s, OvraSpace::s, OvraSpace::s);
    cardWidget = whitePageCard(content, QStringLiteral("document-sample-sheet"));
    cardWidget->setMaximumWidth(760);
    auto *inside = new QVBoxLayout(cardWidget);
    labelText = kit::label(label, OvraType::bodyMedium(), OvraColors::muted, cardWidget);
    bodyText = kit::label(text, OvraType::bodyMedium(), OvraColors::ink, cardWidget);
    bodyText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    bodyText->setObjectName(QStringLiteral("document-sample-text"));
    inside->addWidget(labelText);
    inside->addSpacing(OvraSpace::l);
    inside->addWidget(bodyText);
    inside->addStretch();
    outer->addWidget(cardWidget, 1, Qt::AlignHCenter);
    cardWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    scroll->setWidget(content);
    // The filters go on last, since eventFilter uses scroll, cardWidget and bodyText without a
    // null check.
    installEventFilter(this);
    scroll->viewport()->installEventFilter(this);
    content->installEventFilter(this);
    cardWidget->installEventFilter(this);
}

void SampleSheet::setTexts(const QString &label, const QString &text)
{
    labelText->setText(label);
    bodyText->setText(text);
}

void SampleSheet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The padding is chosen by the width of the whole window, not of this sheet.
    const int pad = sampleSheetPadding(window()->width());
    cardWidget->layout()->setContentsMargins(pad, pad, pad, pad);
}

// Returning true stops an event here, while a break hands it on. On a resize of the viewport the
// card gets a fixed width: if s were 8, a viewport 400 wide would give 384 and one 1000 wide the
// limit of 760; the lower bound of 1 keeps a very narrow viewport from giving a negative width.
bool SampleSheet::eventFilter(QObject *watched, QEvent *event)
{
    // The card fills the width in view, up to 760 px.
    if (watched == scroll->viewport() && event->type() == QEvent::Resize)
        cardWidget->setFixedWidth(std::max(1, std::min(760, scroll->viewport()->width() - 2 * OvraSpace::s)));
    // A double click passes on: it selects a word of the text.
    switch (clickOf(event)) {
    case Click::doubleClickEnd:
        return true;
    case Click::tap:
        // A release that ends a drag over the text leaves a selection behind, so it counts as
        // selecting and not as a tap.
        if (bodyText->hasSelectedText())
            break;
        // Taken where it lands: the parents it would pass on to watch it too.
        emit tapped();
        return true;
    case Click::doubleClick:
    case Click::other:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
