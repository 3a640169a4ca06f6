/*
 * Builds the card that asks for the health data consent: an introduction, a tick and a button that
 * opens a page of the web site. The constructor creates the widgets with empty texts and refresh
 * fills them in, so a change of language needs no rebuilding.
 */
#include "ui/auth/health_consent_box.h"

#include "l10n/app_localizations.h"
#include "services/product_config.h"
#include "ui/kit/auth_parts.h"
#include "ui/kit/link_opener.h"
#include "ui/kit/message_host.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

HealthConsentBox::HealthConsentBox(QWidget *parent) : LocalizedWidget(parent)
{
    QWidget *content = body();
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(OvraSpace::s);
    intro = kit::label(QString(), OvraType::bodyMedium(), OvraColors::ink, content);
    layout->addWidget(intro);
    row = new ConsentCheckbox(QStringLiteral("health-consent"), content);
    layout->addWidget(row);
    auto *moreRow = new QHBoxLayout;
    more = identified(QStringLiteral("health-consent-more"), kit::textButton(QString(), content));
    moreRow->addWidget(more);
    moreRow->addStretch(1);
    layout->addLayout(moreRow);
    connect(more, &QPushButton::clicked, this,
            [this] { openWebsitePage(this, QStringLiteral("datenschutz/kunden/#4-deine-briefe")); });
    // Stays last: refresh writes to intro, row and more without checking them for null.
    retextInScope();
}

void HealthConsentBox::refresh()
{
    AppLocalizations *l = auth_ui::textsOf(this);
    if (!l)
        return;
    intro->setText(l->healthConsentIntro());
    row->setLabel(l->healthConsentCheckbox());
    more->setText(l->healthConsentMore());
}

void openWebsitePage(QWidget *context, const QString &path)
{
    // Having no address and failing to open it both fall through to the same message. When the
    // context has no texts either, nothing is shown.
    const std::optional<QUrl> address = ProductConfig::page(path);
    if (address && openLink(*address))
        return;
    if (AppLocalizations *l = auth_ui::textsOf(context))
        showMessage(context, l->linkOpenFailed());
}
