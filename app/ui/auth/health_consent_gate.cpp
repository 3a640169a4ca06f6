#include "ui/auth/health_consent_gate.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

HealthConsentGate::HealthConsentGate(AppController &controller, QWidget *parent)
    : QWidget(parent), controller(controller)
{
    setObjectName(QStringLiteral("health-consent-gate"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(OvraSpace::xl, OvraSpace::xl, OvraSpace::xl, OvraSpace::xl);
    layout->addStretch();
    title = kit::heading(QString(), OvraType::headlineSmall(), OvraColors::ink, this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto *signOut = kit::textButton(QStringLiteral("Sign out"), this);
    signOut->setObjectName(QStringLiteral("health-consent-signout"));
    layout->addWidget(signOut, 0, Qt::AlignCenter);
    connect(signOut, &QPushButton::clicked, this, [this] { this->controller.signOut(); });
    layout->addStretch();
    connect(&controller, &AppController::changed, this, &HealthConsentGate::refresh);
    refresh();
}

void HealthConsentGate::refresh()
{
    title->setText(QStringLiteral("HealthConsentGate"));
}
