#include "ui/onboarding/onboarding_screen.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

OnboardingScreen::OnboardingScreen(AppController &controller, QWidget *parent)
    : QWidget(parent), controller(controller)
{
    setObjectName(QStringLiteral("onboarding-screen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(OvraSpace::xl, OvraSpace::xl, OvraSpace::xl, OvraSpace::xl);
    layout->addStretch();
    title = kit::heading(QString(), OvraType::headlineSmall(), OvraColors::ink, this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto *done = kit::filledButton(QStringLiteral("OK"), this);
    done->setObjectName(QStringLiteral("onboarding-done"));
    layout->addWidget(done, 0, Qt::AlignCenter);
    connect(done, &QPushButton::clicked, this, [this] { this->controller.completeOnboarding(); });
    layout->addStretch();
    connect(&controller, &AppController::changed, this, &OnboardingScreen::refresh);
    refresh();
}

void OnboardingScreen::refresh()
{
    title->setText(QStringLiteral("OnboardingScreen"));
}
