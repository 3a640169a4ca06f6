// The root view over the fake backend: which first page shows, and when the navigator starts
// over.
#include "app/app_controller_fixture.h"
#include "l10n/app_localizations.h"
#include "ui/kit/localization_scope.h"
#include "ui/auth/auth_screen.h"
#include "ui/auth/consent_gate_rule.h"
#include "ui/auth/consent_saving_screen.h"
#include "ui/auth/health_consent_gate.h"
#include "ui/root/build_error_fallback.h"
#include "ui/kit/navigator.h"
#include "ui/onboarding/onboarding_screen.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/platform/turnstile_host.h"
#include "ui/root/ovra_app.h"
#include "ui/workspace/workspace_screen.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace {

// Gives both consents on the backend only; a session already running sees them at its next account
// refresh. The QVERIFY leaves just this helper, so the calling test runs on after a failure.
void giveConsents(ControllerFixture &f, const QString &userId)
{
    FakeAccount *account = f.backend->account(userId);
    QVERIFY(account);
    account->user.healthConsentVersion = QStringLiteral("e1-2026-11-26");
    account->user.termsVersion = QStringLiteral("customer-2026-11-27.1");
}

// Onboarded, consents given, a session to restore: start-up goes straight to the main screen.
OvraUser returningUser(ControllerFixture &f)
{
    // Has to be stored before initialize(), or start-up would lead to onboarding.
    f.preferences.values.insert("onboarded", true);
    const OvraUser user = f.backend->addUser("ada@example.org");
    giveConsents(f, user.id);
    f.holdRestorableSession(user.id);
    // This copy was taken before the consents were given and does not show them; callers should
    // rely on its id only.
    return user;
}

// Class and object name of the home page, such as "AuthScreen:auth-screen", so that a page of the
// right name but the wrong type is noticed. Empty without a navigator or home.
QString homeName(const OvraApp &root)
{
    QWidget *home = root.navigator() ? root.navigator()->home() : nullptr;
    return home ? QString::fromLatin1(home->metaObject()->className()) + u':' + home->objectName()
                : QString();
}

// Lets the reset that waits for the end of this turn run.
void oneTurn()
{
    QApplication::processEvents();
    // processEvents() leaves deferred deletions alone, so they are delivered by hand; otherwise
    // pages dropped by a reset would still exist.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs a task the test does not await; done once it ended, whatever the outcome.
QCoro::Task<void> runAside(QCoro::Task<void> task, bool *done)
{
    // A coroutine of its own, so the flag is set on failure too. The flag must outlive the task,
    // which may end many turns later.
    try {
        co_await std::move(task);
    } catch (...) {
    }
    *done = true;
}

} // namespace

// The tests put an OvraApp over the fixture's controller, change the controller's state and watch
// two things apart. The home page follows a change at once and within the same navigator; a reset
// replaces the navigator with everything pushed on it and waits for the end of the turn. That is
// why oneTurn() comes before a check of resetCount(): without it, a count of 0 could merely mean
// "not yet".
class TestRootRouting : public QObject
{
    Q_OBJECT
private slots:

    // The second column is written as homeName() returns it.
    void routingTable_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("home");
        QTest::newRow("before the start") << "uninitialised"
                                          << "QWidget:root-progress";
        QTest::newRow("first run") << "first run"
                                   << "OnboardingScreen:onboarding-screen";
        QTest::newRow("nobody signed in") << "signed out"
                                          << "AuthScreen:auth-screen";
        QTest::newRow("consents missing") << "no consents"
                                          << "HealthConsentGate:health-consent-gate";
        QTest::newRow("health consent only") << "health only"
                                             << "HealthConsentGate:health-consent-gate";
        QTest::newRow("terms only") << "terms only"
                                    << "HealthConsentGate:health-consent-gate";
        QTest::newRow("consents being saved") << "saving"
                                              << "ConsentSavingScreen:consent-saving";
        QTest::newRow("signed in") << "signed in"
                                   << "WorkspaceScreen:workspace-screen";
        QTest::newRow("sample workspace") << "demo"
                                          << "WorkspaceScreen:workspace-screen";
    }
    void routingTable()
    {
        QFETCH(QString, situation);
        QFETCH(QString, home);
        ControllerFixture f;
        if (situation != "first run")
            f.preferences.values.insert("onboarded", true);
        // The root is built before start-up, so it has to follow the controller's changes and
        // cannot just read a finished state.
        OvraApp root(*f.controller, nullptr);
        // Checked without initialize(), which would move the root on from the progress page.
        if (situation == "uninitialised") {
            QCOMPARE(homeName(root), home);
            QCOMPARE(root.home(), OvraApp::Home::progress);
            return;
        }
        if (situation == "signed in") {
            const OvraUser user = f.backend->addUser("ada@example.org");
            giveConsents(f, user.id);
            f.holdRestorableSession(user.id);
            stand_in::await(f.controller->initialize());
        } else if (situation == "health only" || situation == "terms only") {
            // A returning account that gave one of the two consents still meets the gate.
            const OvraUser user = f.backend->addUser("ada@example.org");
            // Both are given and then one is taken back, so each row lacks exactly one: "health
            // only" loses the terms, "terms only" the health consent.
            giveConsents(f, user.id);
            FakeAccount *account = f.backend->account(user.id);
            if (situation == "health only")
                account->user.termsVersion.reset();
            else
                account->user.healthConsentVersion.reset();
            f.holdRestorableSession(user.id);
            stand_in::await(f.controller->initialize());
            QVERIFY(needsConsentGate(*f.controller));
        } else if (situation == "no consents" || situation == "saving") {
            // Set before the sign-in, so that the root already finds the saving under way when the
            // user appears.
            if (situation == "saving")
                f.controller->session().setSavingConsents(true);
            f.startSignedIn();
        } else {
            // Serves the first run, the signed-out case and the sample workspace: no session is
            // held, so start-up finds nobody to restore.
            stand_in::await(f.controller->initialize());
            if (situation == "demo")
                f.controller->enterDemo();
        }
        QCOMPARE(homeName(root), home);
        // Choosing another home is not a reset, whichever page it ends on.
        QCOMPARE(root.resetCount(), 0);
    }

    void consentSavingEndingShowsTheGate()
    {
        ControllerFixture f;
        f.preferences.values.insert("onboarded", true);
        OvraApp root(*f.controller, nullptr);
        f.controller->session().setSavingConsents(true);
        f.startSignedIn();
        QCOMPARE(root.home(), OvraApp::Home::consentSaving);
        // Not a bare spinner: the screen says in words that it is working.
        auto *said = root.findChild<QLabel *>("consent-saving-text");
        QVERIFY(said);
        QCOMPARE(said->text(), AppLocalizations::of(&root).loading());
        QVERIFY(!said->isHidden());
        // The flag only holds the gate back. The account still lacks its consents, so the gate
        // appears as soon as saving ends, without a turn of the event loop.
        f.controller->session().setSavingConsents(false);
        QCOMPARE(root.home(), OvraApp::Home::consentGate);
        QVERIFY(needsConsentGate(*f.controller));
    }

    // The root goes while the consents are being saved, and the saving ends as the root's pages
    // go (the sign-in's work ends with them): the half destroyed root routes nowhere (run under
    // the undefined behaviour sanitizer, which stops at a call into it).
    void aRootGoingWhileTheConsentsAreSavedRoutesNoMore()
    {
        ControllerFixture f;
        f.preferences.values.insert("onboarded", true);
        // Held by pointer so that the root can go in the middle of the test while the controller
        // lives on.
        auto root = std::make_unique<OvraApp>(*f.controller, nullptr);
        f.controller->session().setSavingConsents(true);
        f.startSignedIn();
        QCOMPARE(root->home(), OvraApp::Home::consentSaving);
        // A child of the root, so it is deleted while the root is being destroyed; its destroyed
        // signal then changes the session at just that moment.
        auto *work = new QObject(root.get());
        int ends = 0;
        connect(work, &QObject::destroyed, [&ends, &f] {
            ++ends;
            f.controller->session().setSavingConsents(false);
        });
        root.reset();
        // Proves that the notification really was sent during the destruction; without it the test
        // would pass having tried nothing.
        QCOMPARE(ends, 1);
        QVERIFY(!f.controller->session().savingConsents());
    }

    void signOutFromAPushedPageLeavesOnlySignIn()
    {
        ControllerFixture f;
        const OvraUser user = returningUser(f);
        OvraApp root(*f.controller, nullptr);
        root.resize(800, 600);
        root.show();
        stand_in::await(f.controller->initialize());
        QCOMPARE(root.home(), OvraApp::Home::workspace);
        // Guarded pointers, because the reset deletes the navigator and its pages; they turn null
        // instead of dangling.
        QPointer<Navigator> first = root.navigator();
        QPointer<QWidget> document = new QLabel("a document screen");
        first->pushPage(document);
        // A sheet open over the pushed page goes with the reset too.
        bool sheetDone = false;
        // The lambda captures nothing and takes its data as parameters, which are kept in the
        // coroutine's frame. It can therefore go at the end of the statement while the coroutine
        // still waits for the sheet.
        [](QCoro::Task<std::optional<bool>> task, bool *done) -> QCoro::Task<void> {
            co_await std::move(task);
            *done = true;
        }(showOvraSheet<bool>(document, [](OvraSheet &) -> QWidget * { return new QLabel("sheet"); }),
                                                              &sheetDone);
        QCOMPARE(first->overlayCount(), 1);

        bool signedOut = false;
        // Not awaited, so that the state between the loss of the user and the reset can be looked
        // at.
        runAside(f.controller->signOut(), &signedOut);
        QVERIFY(!f.controller->session().user());
        QVERIFY(root.resetScheduled());
        // The reset is only scheduled: the old navigator stays until the turn ends, so code still
        // running in one of its pages keeps its widgets.
        QCOMPARE(root.navigator(), first.data());
        oneTurn();
        QCOMPARE(root.resetCount(), 1);
        QVERIFY(root.navigator() != first.data());
        QCOMPARE(root.navigator()->depth(), 1);
        QCOMPARE(homeName(root), QStringLiteral("AuthScreen:auth-screen"));
        QTRY_VERIFY(!document);
        // The sheet's task must end as well, or whoever awaits the sheet would hang after the
        // reset.
        QTRY_VERIFY(sheetDone);
        // The fixture's clock moves only when told to, so any wait on it inside the sign-out gets
        // its minute here.
        f.clock.advance(std::chrono::minutes(1));
        QTRY_VERIFY(signedOut);
        // The late end of the sign-out must not start the pages over a second time.
        QCOMPARE(root.resetCount(), 1);
    }

    void signingInCausesNoReset()
    {
        ControllerFixture f;
        f.preferences.values.insert("onboarded", true);
        OvraApp root(*f.controller, nullptr);
        stand_in::await(f.controller->initialize());
        QCOMPARE(root.home(), OvraApp::Home::auth);
        Navigator *navigator = root.navigator();
        auto *dialogPage = new QLabel("pushed over sign-in");
        // Stands for a page opened on top of the sign-in form; a reset would take it away.
        navigator->pushPage(dialogPage);
        const OvraUser user = f.backend->addUser("ada@example.org");
        giveConsents(f, user.id);
        f.signInWithCode("ada@example.org");
        oneTurn();
        QCOMPARE(root.resetCount(), 0);
        QCOMPARE(root.navigator(), navigator);
        // The home changed from sign-in to workspace underneath the pushed page, in the same
        // navigator.
        QCOMPARE(root.home(), OvraApp::Home::workspace);
        // Pages pushed over the old home stay.
        QVERIFY(navigator->isOnTop(dialogPage));
    }

    // The library, its counts, the tab and the account's own refresh never start the pages over.
    void libraryNotificationsLeaveAPushedPageInPlace()
    {
        ControllerFixture f;
        const OvraUser user = returningUser(f);
        OvraApp root(*f.controller, nullptr);
        root.resize(800, 600);
        root.show();
        stand_in::await(f.controller->initialize());
        QCOMPARE(root.home(), OvraApp::Home::workspace);
        Navigator *navigator = root.navigator();
        // Kept to show at the end that the home is still the same object and not a new one of the
        // same kind.
        QPointer<QWidget> home = navigator->home();
        QPointer<QWidget> page = new QLabel("a document screen");
        navigator->pushPage(page);

        f.backend->addDocument(user.id, makeDocument("d1", "Rent"));
        stand_in::await(f.controller->reload());
        // A failing search is included because it changes the library's error state, and that too
        // must leave the pages alone.
        f.backend->next("listDocuments").fail("provider_unavailable", 503);
        stand_in::await(f.controller->library().search("Miete"));
        QVERIFY(f.controller->library().loadError());
        auto *workspace = qobject_cast<WorkspaceScreen *>(home.data());
        QVERIFY(workspace);
        workspace->setTab(2);
        QVERIFY(stand_in::await(f.controller->session().refreshAccount()));
        // Gives a reset wrongly asked for by one of the steps above its chance to run before the
        // count is read.
        oneTurn();
        QCOMPARE(root.resetCount(), 0);
        QVERIFY(!root.resetScheduled());
        QCOMPARE(root.navigator(), navigator);
        QVERIFY(page);
        QVERIFY(navigator->isOnTop(page));
        QCOMPARE(navigator->home(), home.data());
    }

    // Consents given elsewhere arrive with the account: the gate gives way to the main screen.
    void accountNotificationReroutes()
    {
        ControllerFixture f;
        f.preferences.values.insert("onboarded", true);
        const OvraUser user = f.backend->addUser("ada@example.org");
        f.holdRestorableSession(user.id);
        OvraApp root(*f.controller, nullptr);
        stand_in::await(f.controller->initialize());
        QCOMPARE(root.home(), OvraApp::Home::consentGate);
        // Reaches the backend only; the root keeps showing the gate until the refresh below.
        giveConsents(f, user.id);
        // Made after start-up, so it counts the signals of the refresh alone.
        StateSignals parts(*f.controller);
        QVERIFY(stand_in::await(f.controller->session().refreshAccount()));
        // One signal has to be enough: the root must reroute on accountChanged without help from
        // another notification.
        QCOMPARE(parts.total(), 1);
        QCOMPARE(parts.fired(), QStringList{QStringLiteral("AccountSession::accountChanged")});
        QCOMPARE(root.home(), OvraApp::Home::workspace);
        oneTurn();
        QCOMPARE(root.resetCount(), 0);
    }

    void twoNotificationsInOneTurnResetOnce()
    {
        ControllerFixture f;
        f.preferences.values.insert("onboarded", true);
        OvraApp root(*f.controller, nullptr);
        stand_in::await(f.controller->initialize());
        // Both leave the sample workspace within one turn of the event loop.
        bool firstLeft = false, secondLeft = false;
        f.controller->enterDemo();
        // Neither leaveDemo() is awaited, as waiting would run the event loop and split the two
        // departures over several turns.
        runAside(f.controller->leaveDemo(), &firstLeft);
        f.controller->enterDemo();
        runAside(f.controller->leaveDemo(), &secondLeft);
        QVERIFY(root.resetScheduled());
        oneTurn();
        // Enter, leave, enter, leave: four changes and two reasons to reset, gathered into one.
        QCOMPARE(root.resetCount(), 1);
        QTRY_VERIFY(firstLeft && secondLeft);
        // Both tasks have ended by now; another turn shows that their late parts scheduled nothing
        // more.
        oneTurn();
        QCOMPARE(root.resetCount(), 1);
        QCOMPARE(root.home(), OvraApp::Home::auth);
    }

    void leavingTheSampleWhileSignedInResets()
    {
        ControllerFixture f;
        const OvraUser user = returningUser(f);
        OvraApp root(*f.controller, nullptr);
        stand_in::await(f.controller->initialize());
        f.controller->enterDemo();
        oneTurn();
        // Entering the sample keeps the navigator; only leaving it starts the pages over.
        QCOMPARE(root.resetCount(), 0);
        // Only compared later and never followed, since the reset may delete it.
        Navigator *before = root.navigator();
        stand_in::await(f.controller->leaveDemo());
        oneTurn();
        QCOMPARE(root.resetCount(), 1);
        QVERIFY(root.navigator() != before);
        // The home is a workspace before and after, so the page alone would not show the reset;
        // the count and the new navigator do.
        QCOMPARE(root.home(), OvraApp::Home::workspace);
        QVERIFY(f.controller->session().user());
    }

    void retryAfterABuildFailureRebuildsEverything()
    {
        // Has to be in place before a guarded build fails, as the retry button is looked for in
        // this fallback.
        installBuildErrorFallback();
        ControllerFixture f;
        f.preferences.values.insert("onboarded", true);
        OvraApp root(*f.controller, nullptr);
        stand_in::await(f.controller->initialize());
        // Guarded pointers, so the test can see that the retry removes the old navigator and the
        // page on it.
        QPointer<Navigator> before = root.navigator();
        QPointer<QWidget> pushed = new QLabel("pushed");
        before->pushPage(pushed);
        // A view below fails to build: the fallback offers the root's retry.
        auto *fallback = qobject_cast<BuildErrorFallback *>(
            buildGuarded(pushed, []() -> QWidget * { throw std::runtime_error("broken"); }));
        QVERIFY(fallback);
        QVERIFY(fallback->offersRetry());
        auto *retry = fallback->findChild<QPushButton *>("build-error-retry");
        QVERIFY(retry);
        retry->click();
        // The retry runs after the click is over.
        QTRY_COMPARE(root.rebuildCount(), 1);
        // Delivers the deferred deletions, so that both pointers below have turned null.
        oneTurn();
        QVERIFY(!before);
        QVERIFY(!pushed);
        QCOMPARE(root.navigator()->depth(), 1);
        QCOMPARE(root.home(), OvraApp::Home::auth);
        // Only the widgets are built anew; the session stays initialised and start-up does not run
        // again.
        QVERIFY(f.controller->session().initialized());
    }

    void languageFollowsTheController_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("de") << "de" << Qt::LeftToRight;
        QTest::newRow("ar") << "ar" << Qt::RightToLeft;
    }
    void languageFollowsTheController()
    {
        QFETCH(QString, code);
        QFETCH(Qt::LayoutDirection, direction);
        // Starts in a third language, so that both "de" and "ar" are a real change.
        ControllerFixture f(BackendKind::code, QStringLiteral("en_GB"));
        f.preferences.values.insert("onboarded", true);
        OvraApp root(*f.controller, nullptr);
        stand_in::await(f.controller->initialize());
        // Set after start-up, so a root and a home page that already exist have to turn round, not
        // only new ones.
        stand_in::await(f.controller->setLocale(code));
        QCOMPARE(LocalizationScope::nearest(&root)->locale(), code);
        QCOMPARE(root.layoutDirection(), direction);
        QCOMPARE(root.navigator()->home()->layoutDirection(), direction);
    }

    void captchaHostLiesAroundTheNavigator()
    {
        ControllerFixture f;
        OvraApp root(*f.controller, nullptr);
        auto *host = root.findChild<TurnstileHost *>();
        QVERIFY(host);
        // Holds before initialize() too, so the host surrounds whatever page the navigator shows,
        // from the progress page on.
        QVERIFY(host->isAncestorOf(root.navigator()));
    }
};

QTEST_MAIN(TestRootRouting)
#include "tst_root_routing.moc"
