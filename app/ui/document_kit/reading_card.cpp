/*
 * Builds a card with three fixed step rows, one done, one in progress and one to come, above an
 * explanation and a line for further documents. The constructor creates the labels empty and
 * places the marks; setCount then supplies the texts from the localizations it is given. It
 * therefore has to run before the card says anything, and again for a new language or count. The
 * marks stay as they are whatever the count.
 */
#include "ui/document_kit/reading_card.h"

#include "l10n/app_localizations.h"
#include "ui/document_kit/card_style.h"
#include "ui/kit/icon_set.h"
#include "ui/kit/line_icon.h"
#include "ui/kit/live_region.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A 16 by 16 mark before a line of text.
QWidget *statusRow(QWidget *mark, QLabel *text)
{
    // The row starts without a parent. Its layout makes mark and text its children, and the
    // caller's layout in turn adopts the row.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(OvraSpace::s);
    mark->setFixedSize(16, 16);
    // Top alignment keeps the mark beside the first line when the text wraps.
    layout->addWidget(mark, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return row;
}

// The marks of the reading steps come from the icon set, drawn at the ring's size: a check for
// a step done, an empty round for one to come.
QLabel *markLabel(const QPixmap &pixmap)
{
    auto *mark = new QLabel;
    mark->setAlignment(Qt::AlignCenter);
    mark->setAccessibleName(QString());
    mark->setPixmap(pixmap);
    return mark;
}

QPixmap stepToCome(int size)
{
    // The circle's coordinates do not depend on size: centre 12 and radius 8 span 4 to 20 on both
    // axes.
    return paintLineIcon(OvraColors::muted, size, false,
                         [](QPainter &p) { p.drawEllipse(QPointF(12, 12), 8, 8); });
}

} // namespace

ReadingCard::ReadingCard(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("reading-card"));
    styleCard(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(OvraSpace::l, OvraSpace::l, OvraSpace::l, OvraSpace::l);
    layout->setSpacing(OvraSpace::s);
    title = identified(QStringLiteral("reading-card-title"), kit::heading(QString(), OvraType::titleMedium()));
    // Marked as a live region while still empty, so the first setCount already changes a marked
    // label.
    kit::makeLiveRegion(title);
    layout->addWidget(title);
    saved = kit::label(QString());
    reading = kit::label(QString());
    filing = kit::label(QString(), OvraType::bodyMedium(), OvraColors::muted);
    auto *progress = new ProgressRing(QString(), 16);
    ring = identified(QStringLiteral("reading-card-progress"), progress);
    layout->addWidget(statusRow(identified(QStringLiteral("reading-card-done"),
                                           markLabel(kit::iconPixmap(KitIcon::check, OvraColors::brand, 16))),
                                saved));
    layout->addWidget(statusRow(progress, reading));
    layout->addWidget(
        statusRow(identified(QStringLiteral("reading-card-next"), markLabel(stepToCome(16))), filing));
    body = kit::label(QString(), OvraType::bodyMedium(), OvraColors::muted);
    layout->addWidget(body);
    more = identified(QStringLiteral("reading-card-more"),
                      kit::label(QString(), OvraType::bodyMedium(), OvraColors::muted));
    layout->addWidget(more);
}

void ReadingCard::setCount(const AppLocalizations &l, int count)
{
    title->setText(l.uploading());
    saved->setText(l.readingStepSaved());
    reading->setText(l.readingStepRead());
    // The cast holds because the constructor stores a ProgressRing in this field; putting another
    // widget type there would make it undefined behaviour.
    static_cast<ProgressRing *>(ring)->setLabel(l.loading());
    filing->setText(l.readingStepFile());
    body->setText(l.readingCardBody());
    // count includes the document the card itself stands for, so 3 gives readingMore(2). At 1 or
    // below the line is hidden and keeps its old text.
    more->setVisible(count > 1);
    if (count > 1)
        more->setText(l.readingMore(count - 1));
}
