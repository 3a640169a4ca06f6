#include "ui/auth/auth_screen.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AuthScreen::AuthScreen(AppController &controller, QWidget *parent)
    : QWidget(parent), controller(controller)
{
    setObjectName(QStringLiteral("auth-screen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(OvraSpace::xl, OvraSpace::xl, OvraSpace::xl, OvraSpace::xl);
    layout->addStretch();
    title = kit::heading(QString(), OvraType::headlineSmall(), OvraColors::ink, this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addStretch();
    connect(&controller, &AppController::changed, this, &AuthScreen::refresh);
    refresh();
}

void AuthScreen::refresh()
{
    title->setText(QStringLiteral("AuthScreen"));
}
