#include "ui/workspace/workspace_screen.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "services/capture/capture_service.h"
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

WorkspaceScreen::WorkspaceScreen(AppController &controller, IncomingInbox *inbox, CaptureServiceFactory captureFactory, QWidget *parent)
    : QWidget(parent), controller(controller),
      inbox(inbox), captureFactory(std::move(captureFactory))
{
    setObjectName(QStringLiteral("workspace-screen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(OvraSpace::xl, OvraSpace::xl, OvraSpace::xl, OvraSpace::xl);
    layout->addStretch();
    title = kit::heading(QString(), OvraType::headlineSmall(), OvraColors::ink, this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addStretch();
    connect(&controller, &AppController::changed, this, &WorkspaceScreen::refresh);
    refresh();
}

void WorkspaceScreen::refresh()
{
    title->setText(QStringLiteral("WorkspaceScreen"));
}
