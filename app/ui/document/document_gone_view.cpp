/*
 * Builds, once in its constructor, a centred message saying that the document was not found, with
 * the title above it when one is given and a single button below. The view keeps no state and
 * carries nothing out itself: a click leaves as actionRequested. The flag goToDeadlines changes
 * nothing but the button's caption, so whoever handles the signal must choose the action that
 * matches the flag it passed in.
 */
#include "ui/document/document_gone_view.h"

#include "l10n/app_localizations.h"
#include "ui/kit/centred_column.h"
#include "ui/kit/icon_set.h"
#include "ui/kit/live_region.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int goneColumnWidth = 440;

} // namespace

DocumentGoneView::DocumentGoneView(std::optional<QString> title, bool goToDeadlines, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("document-gone"));
    const AppLocalizations &l = AppLocalizations::of(parent);
    // Laid out as the other empty states: a mark in a round, the sentence and the way on, one
    // centred column of a readable width a little above the middle.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(OvraSpace::xl, OvraSpace::xl, OvraSpace::xl, OvraSpace::xl);
    // The height shared by the two stretches is split 2 to 3: of 500 px, 200 go here and 300 to
    // the closing stretch.
    outer->addStretch(2);
    QVBoxLayout *column = kit::addCentredColumn(outer, goneColumnWidth, 0);
    QWidget *block = column->parentWidget();
    auto *mark = identified(QStringLiteral("document-gone-icon"), new QLabel(block));
    mark->setFixedSize(64, 64);
    mark->setAlignment(Qt::AlignCenter);
    kit::setSurfaceStyle(mark, "iconBox");
    mark->setPixmap(kit::iconPixmap(KitIcon::file, OvraColors::ink, 28));
    column->addWidget(mark, 0, Qt::AlignHCenter);
    column->addSpacing(OvraSpace::l);
    // Without a title, heading and gap are left out together, so no hole remains. Only presence is
    // tested: an empty string still adds both.
    if (title) {
        QLabel *heading = kit::heading(*title, OvraType::headlineMedium(), OvraColors::ink, block);
        heading->setAlignment(Qt::AlignHCenter);
        column->addWidget(heading);
        column->addSpacing(OvraSpace::s);
    }
    QLabel *gone = kit::label(l.documentNotFound(), OvraType::titleLarge(), OvraColors::ink, block);
    gone->setObjectName(QStringLiteral("document-gone-text"));
    gone->setAlignment(Qt::AlignHCenter);
    kit::makeLiveRegion(gone);
    column->addWidget(gone);
    column->addSpacing(OvraSpace::l);
    QPushButton *action = identified(QStringLiteral("document-gone-action"),
                                     kit::filledButton(goToDeadlines ? l.goToDeadlines() : l.close(), block));
    connect(action, &QPushButton::clicked, this, &DocumentGoneView::actionRequested);
    column->addWidget(action, 0, Qt::AlignHCenter);
    outer->addStretch(3);
}
