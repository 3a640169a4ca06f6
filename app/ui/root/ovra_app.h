#pragma once

#include "app_controller.h"
#include "ui/kit/navigator.h"
#include "ui/platform/turnstile_host.h"
#include "ui/workspace/workspace_screen.h"

#include <QPointer>
#include <QWidget>

class AppController;
class IncomingInbox;

// The root view of a configured build: the texts and the layout direction of the controller's
// language, the one navigator inside the captcha host, the first page chosen from the state of
// the application, a reset of the navigator when the user leaves the main screen, and the
// retry of the build-error fallback (which builds everything below anew).
class OvraApp : public QWidget
{
    Q_OBJECT
public:
    // Which first page the routing chose.
    enum class Home { progress, onboarding, consentSaving, consentGate, workspace, auth };
    Q_ENUM(Home)

    OvraApp(AppController &controller, IncomingInbox *inbox, CaptureServiceFactory captureFactory = {},
            QWidget *parent = nullptr);
    ~OvraApp() override;

    AppController &controller() const { return app; }
    Navigator *navigator() const { return nav; }
    Home home() const { return currentHome; }
    // Raised by each retry after a build failure.
    int rebuildCount() const { return rebuilds; }
    // Resets of the navigator so far.
    int resetCount() const { return resets; }
    bool resetScheduled() const { return closeScheduled; }

    // The routing rules, in order.
    static Home chooseHome(const AppController &controller, bool consentSaving);

private:
    void remember();
    void followSession();
    void scheduleReset();
    void performReset();
    void retry();
    void buildFrame();
    void replaceNavigator();
    void route();
    void followLocale();
    QWidget *makeHome(Home home, QWidget *parent);

    AppController &app;
    IncomingInbox *inbox;
    CaptureServiceFactory captureFactory;

    QPointer<QWidget> frame; // keyed by rebuilds: replaced by a retry
    QPointer<TurnstileHost> captchaHost;
    QPointer<QWidget> navigatorSlot;
    QPointer<Navigator> nav;
    Home currentHome = Home::progress;
    bool hasHome = false;

    bool inWorkspace = false;
    bool wasDemo = false;
    bool closeScheduled = false;
    int rebuilds = 0;
    int resets = 0;
};
