#include "ui/auth/consent_saving_screen.h"

#include "l10n/app_localizations.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/progress_ring.h"

#include <QEvent>
#include <QVBoxLayout>

ConsentSavingScreen::ConsentSavingScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("consent-saving"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    ring = new ProgressRing(QString(), 40, this);
    layout->addWidget(ring, 0, Qt::AlignCenter);
    layout->addStretch();
    refresh();
}

void ConsentSavingScreen::refresh()
{
    if (AppLocalizations *texts = AppLocalizations::maybeOf(this))
        ring->setLabel(texts->loading());
}

void ConsentSavingScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

void ConsentSavingScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange)
        refresh();
}
