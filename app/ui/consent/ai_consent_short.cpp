/*
 * Lays out the short AI consent text as a column of body, link button and optional hint, and fills
 * in the words separately. The constructor creates the widgets empty; refresh writes their texts
 * and runs from the constructor, on showing and from retext, so a language that becomes known
 * later still reaches them.
 */
#include "ui/consent/ai_consent_short.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "ui/consent/ai_consent_dialogs.h"
#include "ui/kit/launch.h"
#include "ui/kit/widgets.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// ---- AiConsentShort

AiConsentShort::AiConsentShort(bool showHint, QWidget *parent) : LocalizedWidget(parent)
{
    retextAlsoOn(RetextOn::scope);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    body = kit::label(QString(), OvraType::bodyLarge(), OvraColors::muted, this);
    column->addWidget(body);
    readLong = identified(QStringLiteral("ai-step-long"), kit::textButton(QString(), this));
    readLong->setMinimumSize(48, 48);
    column->addWidget(readLong, 0, Qt::AlignLeading);
    connect(readLong, &QPushButton::clicked, this, [this] { kit::launch(this, showAiConsentLong(this)); });
    if (showHint) {
        hint = kit::label(QString(), OvraType::bodyMedium(), OvraColors::muted, this);
        column->addWidget(hint);
    }
    refresh();
}

void AiConsentShort::refresh()
{
    // With no localizations found around the widget, the texts stay as they are until the next
    // show or retext.
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    if (!l)
        return;
    body->setText(l->aiStepBody());
    readLong->setText(l->aiStepLong());
    if (hint)
        hint->setText(l->aiStepHint());
}

void AiConsentShort::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

void AiConsentShort::retext()
{
    refresh();
}
