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

ConsentSavingScreen::ConsentSavingScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("consent-saving"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    ring = new ProgressRing(QString(), 40, this);
    layout->addWidget(ring, 0, Qt::AlignCenter);
    layout->addSpacing(OvraSpace::l);
    caption = identified(QStringLiteral("consent-saving-text"),
                         kit::label(QString(), OvraType::bodyLarge(), auth_ui::mutedInk, this));
    caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(caption);
    layout->addStretch();
    refresh();
}

void ConsentSavingScreen::refresh()
{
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

void ConsentSavingScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange)
        refresh();
}
