#include "ui/root/ovra_app.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_error.h"
#include "ui/auth/auth_screen.h"
#include "ui/auth/consent_gate_rule.h"
#include "ui/auth/consent_saving_screen.h"
#include "ui/auth/health_consent_gate.h"
#include "ui/root/build_error_fallback.h"
#include "ui/root/build_error_retry.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/navigator.h"
#include "ui/kit/progress_ring.h"
#include "ui/onboarding/onboarding_screen.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

OvraApp::OvraApp(AppController &controller, IncomingInbox *inbox, CaptureServiceFactory captureFactory,
                 QWidget *parent)
    : QWidget(parent), app(controller), inbox(inbox), captureFactory(std::move(captureFactory))
{
    setObjectName(QStringLiteral("ovra-app"));
    setWindowTitle(QStringLiteral("Vorlind"));
    if (qApp && !OvraTheme::isApplied())
        ovraTheme().apply(*qApp);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    LocalizationScope::install(this, app.locale());
    connect(BuildErrorRetry::install(this), &BuildErrorRetry::retryRequested, this, &OvraApp::retry);

    remember();
    {
        // Dressed in the window the root is put into, not as a window of its own first.
        const OvraTheme::HeldDressing held;
        buildFrame();
    }
    // Only who is signed in, the start, onboarding and the account's consents choose the first
    // page; the library, counts, uploads and deadlines never do.
    connect(&app, &AppController::localeChanged, this, &OvraApp::followLocale);
    for (const auto signal : {&AccountSession::startChanged, &AccountSession::onboardedChanged,
                              &AccountSession::demoChanged, &AccountSession::sessionChanged,
                              &AccountSession::accountChanged})
        connect(&app.session(), signal, this, &OvraApp::followSession);
    connect(&app.session(), &AccountSession::consentSavingChanged, this, [this] { route(); });
}

OvraApp::~OvraApp()
{
    // The senders outlive the root and are cut first: Qt cuts them only after the pages are gone,
    // and a page's end may still reach them (a sign-in's saving that ends with it).
    disconnect(&app, nullptr, this, nullptr);
    disconnect(&app.session(), nullptr, this, nullptr);
    // Sheets and dialogs above the pages go first; the controller is not ours.
    if (nav)
        nav->closeOverlays();
}

OvraApp::Home OvraApp::chooseHome(const AppController &controller, bool saving)
{
    if (!controller.session().initialized())
        return Home::progress;
    if (!controller.session().onboarded())
        return Home::onboarding;
    if (needsConsentGate(controller))
        return saving ? Home::consentSaving : Home::consentGate;
    if (controller.session().isDemo() || controller.session().user())
        return Home::workspace;
    return Home::auth;
}

void OvraApp::remember()
{
    inWorkspace = app.session().isDemo() || app.session().user().has_value();
    wasDemo = app.session().isDemo();
}

void OvraApp::followSession()
{
    const bool wasInWorkspace = inWorkspace;
    const bool demoBefore = wasDemo;
    remember();
    // Leaving the main screen, or the end of the sample workspace even with a user signed in,
    // starts over; signing in and entering the sample workspace do not.
    const bool due = (wasInWorkspace && !inWorkspace) || (demoBefore && !wasDemo);
    if (due)
        scheduleReset();
    route();
}

void OvraApp::scheduleReset()
{
    if (closeScheduled)
        return;
    closeScheduled = true;
    // After the current turn of the event loop, so the turn that changed the state completes.
    QTimer::singleShot(0, this, &OvraApp::performReset);
}

void OvraApp::performReset()
{
    closeScheduled = false;
    if (nav)
        nav->reset();
    ++resets;
    replaceNavigator();
}

void OvraApp::retry()
{
    ++rebuilds;
    buildFrame();
}

void OvraApp::buildFrame()
{
    if (frame) {
        if (nav)
            nav->closeOverlays();
        frame->hide();
        frame->deleteLater();
    }
    frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("ovra-frame-%1").arg(rebuilds));
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    navigatorSlot = new QWidget;
    auto *slotLayout = new QVBoxLayout(navigatorSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    // One invisible captcha host around the navigator: under every page, sheet and dialog.
    captchaHost = new TurnstileHost(navigatorSlot, frame);
    frameLayout->addWidget(captchaHost);
    layout()->addWidget(frame);
    nav = nullptr;
    replaceNavigator();
    frame->show();
}

void OvraApp::replaceNavigator()
{
    if (nav) {
        nav->closeOverlays();
        nav->hide();
        nav->deleteLater();
    }
    nav = new Navigator(navigatorSlot);
    navigatorSlot->layout()->addWidget(nav);
    hasHome = false;
    route();
    nav->show();
}

void OvraApp::route()
{
    if (!nav)
        return;
    const Home wanted = chooseHome(app, app.session().savingConsents());
    if (hasHome && wanted == currentHome)
        return;
    // Only the first page changes; pages pushed over it stay until a reset.
    currentHome = wanted;
    hasHome = true;
    QWidget *parent = nav->pageParent();
    QWidget *page = buildGuarded(parent, [this, wanted, parent] { return makeHome(wanted, parent); });
    nav->setHome(page);
}

QWidget *OvraApp::makeHome(Home home, QWidget *parent)
{
    switch (home) {
    case Home::progress: {
        const AppLocalizations *texts = AppLocalizations::maybeOf(this);
        return makeProgressPage(QStringLiteral("root-progress"), texts ? texts->loading() : QString(),
                                parent);
    }
    case Home::onboarding:
        return new OnboardingScreen(app, parent);
    case Home::consentSaving:
        return new ConsentSavingScreen(parent);
    case Home::consentGate:
        return new HealthConsentGate(app, parent);
    case Home::workspace:
        return new WorkspaceScreen(app, inbox, captureFactory, parent);
    case Home::auth:
        return new AuthScreen(app, parent);
    }
    return new QWidget(parent);
}

void OvraApp::followLocale()
{
    LocalizationScope *scope = LocalizationScope::nearest(this);
    if (!scope || scope->locale() == app.locale())
        return;
    try {
        scope->setLocale(app.locale());
    } catch (const LocalizationError &) {
        return; // the texts stay as they are
    }
}
