/*
 * Lays out the waiting screen and keeps its loading text current. The ring's label and the caption
 * get the same text from refresh, which runs at the end of construction, on each show and on
 * retext. The repeats matter because localisations are looked up from the widget and may not be in
 * reach when it is built.
 */
#include "ui/auth/consent_saving_screen.h"

#include "l10n/app_localizations.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/auth_parts.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

ConsentSavingScreen::ConsentSavingScreen(QWidget *parent) : LocalizedWidget(parent)
{
    retextAlsoOn(RetextOn::scope);
    setObjectName(QStringLiteral("consent-saving"));
    // As the other waiting and empty states: the mark in a round, the words under it, one
    // centred column a little above the middle.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(OvraSpace::xl, OvraSpace::xl, OvraSpace::xl, OvraSpace::xl);
    layout->setSpacing(0);
    // This stretch and the last one share the spare height 2 to 3: with 500 pixels left over, 200
    // go above the mark and 300 below the text.
    layout->addStretch(2);
    auto *round = new QLabel(this);
    round->setObjectName(QStringLiteral("consent-saving-mark"));
    round->setFixedSize(72, 72);
    kit::setSurfaceStyle(round, "iconBox");
    auto *roundLayout = new QVBoxLayout(round);
    roundLayout->setContentsMargins(0, 0, 0, 0);
    ring = new ProgressRing(QString(), 40, round);
    roundLayout->addWidget(ring, 0, Qt::AlignCenter);
    layout->addWidget(round, 0, Qt::AlignHCenter);
    layout->addSpacing(OvraSpace::l);
    caption = identified(QStringLiteral("consent-saving-text"),
                         kit::label(QString(), OvraType::titleMedium(), OvraColors::ink, this));
    caption->setAlignment(Qt::AlignHCenter);
    layout->addWidget(caption);
    layout->addStretch(3);
    // Comes last because refresh writes to the ring and the caption, which must exist by then.
    refresh();
}

void ConsentSavingScreen::refresh()
{
    // Without localisations both texts stay as they are, at first empty, until a later call finds
    // some.
    if (AppLocalizations *texts = AppLocalizations::maybeOf(this)) {
        ring->setLabel(texts->loading());
        caption->setText(texts->loading());
    }
}

void ConsentSavingScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

void ConsentSavingScreen::retext()
{
    refresh();
}
