/*
 * Drives the consent gate as a user would, by ticking boxes and pressing buttons, and checks what
 * reaches the fake backend and when the gate is no longer needed. Most tests prepare an account
 * that lacks one or both consents, sign it in and open the gate on that controller. After a click
 * the work runs asynchronously, so results are waited for. The last test opens the stepper alone,
 * with callbacks in place of a controller.
 */
#include "screen_fixture.h"

#include "ui/auth/auth_stepper.h"
#include "ui/auth/consent_gate_rule.h"
#include "ui/auth/health_consent_gate.h"

#include <QCheckBox>

#include <stdexcept>

using stand_in::await;

namespace {

const QString address = QStringLiteral("ada@example.org");

QStringList recordArguments(const FakeBackend &backend)
{
    QStringList out;
    for (const FakeCall &call : backend.callsOf(QStringLiteral("recordConsent")))
        out << call.argument;
    return out;
}

} // namespace

// The gate for a signed-in account without its consents, and the stepper on its own.
class HealthConsentGateTest : public QObject
{
    Q_OBJECT

    using Gate = ScreenFixture<HealthConsentGate>;

    // Prepares the account on the backend first, signs in next and opens the gate last, so that
    // the session and the gate start from the wanted consents. The user returned by addUser is a
    // local copy; changes have to go through account(user.id) to reach the backend.
    static void signInLacking(Gate &s, bool hasTerms, bool hasHealth)
    {
        const OvraUser user = s.f.backend->addUser(address);
        if (hasTerms)
            s.f.backend->account(user.id)->user.termsVersion = testTerms;
        if (hasHealth)
            s.f.backend->account(user.id)->user.healthConsentVersion = QStringLiteral("e1-2026-11-26");
        s.f.signInWithCode(address);
        s.open(*s.f.controller);
    }

private slots:
    void onlyTheHealthConsentMissing()
    {
        Gate s;
        signInLacking(s, true, false);
        QVERIFY(needsConsentGate(*s.f.controller));
        QVERIFY(!s.shows(QStringLiteral("gate-terms")));
        QVERIFY(s.shows(QStringLiteral("health-consent")));
        // The button stays disabled until the one box on show is ticked.
        QVERIFY(!s.find<QAbstractButton>(QStringLiteral("health-consent-continue"))->isEnabled());
        s.find<QCheckBox>(QStringLiteral("health-consent"))->click();
        s.click(QStringLiteral("health-consent-continue"));
        // The rule looks at the controller's session, so this turns false once the recorded
        // consent has arrived there, not at the click itself.
        QTRY_VERIFY(!needsConsentGate(*s.f.controller));
        // A list of exactly one entry: the terms the account already had are not recorded again.
        QCOMPARE(recordArguments(*s.f.backend),
                 QStringList{QStringLiteral("health|%1|e1-2026-11-26").arg(screenLanguage())});
    }

    void onlyTheTermsMissing()
    {
        Gate s;
        signInLacking(s, false, true);
        QVERIFY(s.shows(QStringLiteral("gate-terms")));
        QVERIFY(!s.shows(QStringLiteral("health-consent")));
        // The text for existing accounts stays away here, although the terms are being asked for.
        QVERIFY(!s.showsText(texts().existingAccountTerms()));
        s.find<QCheckBox>(QStringLiteral("gate-terms"))->click();
        s.click(QStringLiteral("health-consent-continue"));
        QTRY_VERIFY(!needsConsentGate(*s.f.controller));
        QCOMPARE(recordArguments(*s.f.backend),
                 QStringList{QStringLiteral("terms|%1|%2").arg(screenLanguage(), testTerms)});
    }

    void failedRereadKeepsTheGate()
    {
        Gate s;
        signInLacking(s, false, false);
        s.find<QCheckBox>(QStringLiteral("gate-terms"))->click();
        s.find<QCheckBox>(QStringLiteral("health-consent"))->click();
        // Scripted after sign-in, so that it meets the account read that follows the two records.
        s.f.backend->next(QStringLiteral("readAccount")).fail(QStringLiteral("connection_error"), 0);
        s.click(QStringLiteral("health-consent-continue"));
        // The reread's connection_error is shown as the generic text, unlike a failing record,
        // whose own text appears in failedRecordShowsItsText.
        QTRY_VERIFY(s.showsText(errorMessage(texts(), QStringLiteral("generic_error"))));
        // Both ticks and the enabled button must survive the failure, so that the user can press
        // again without starting over.
        QVERIFY(s.find<QCheckBox>(QStringLiteral("gate-terms"))->isChecked());
        QVERIFY(s.find<QCheckBox>(QStringLiteral("health-consent"))->isChecked());
        QVERIFY(s.find<QAbstractButton>(QStringLiteral("health-consent-continue"))->isEnabled());
        // Both consents had reached the backend before the reread failed.
        QCOMPARE(recordArguments(*s.f.backend).size(), 2);
    }

    void failedRecordShowsItsText()
    {
        Gate s;
        signInLacking(s, true, false);
        s.find<QCheckBox>(QStringLiteral("health-consent"))->click();
        s.f.backend->next(QStringLiteral("recordConsent")).fail(QStringLiteral("rate_limited"), 429);
        s.click(QStringLiteral("health-consent-continue"));
        QTRY_VERIFY(s.showsText(errorMessage(texts(), QStringLiteral("rate_limited"))));
        // The record failed, so the account still lacks the health consent and the gate has to
        // stay.
        QVERIFY(needsConsentGate(*s.f.controller));
    }

    void withoutTermsOnlySignOutRemains()
    {
        // The nullopt leaves the controller without a terms version, so there is nothing the terms
        // box could accept.
        Gate s(BackendKind::code, std::nullopt);
        signInLacking(s, false, false);
        QVERIFY(!s.find<QCheckBox>(QStringLiteral("gate-terms"))->isEnabled());
        s.find<QCheckBox>(QStringLiteral("health-consent"))->click();
        // The health tick alone does not enable the button, because the terms are missing as well
        // and cannot be ticked.
        QVERIFY(!s.find<QAbstractButton>(QStringLiteral("health-consent-continue"))->isEnabled());
        s.click(QStringLiteral("health-consent-signout"));
        QTRY_VERIFY(!s.f.controller->session().user());
    }

    void sampleWorkspaceNeedsNoGate()
    {
        ControllerFixture f;
        f.signInWithCode(address);
        // Checked first, to show that it is enterDemo() that lifts the gate and not the state of
        // the account.
        QVERIFY(needsConsentGate(*f.controller));
        f.controller->enterDemo();
        QVERIFY(!needsConsentGate(*f.controller));
    }

    // The stepper without the consent step, with an error that is no ApiFailure.
    void twoStepFlow()
    {
        ScreenFixture<AuthStepper> s;
        QStringList requested;
        AuthStepper::Config config;
        config.askConsents = false;
        config.onRequestCode = [&requested](QString email) -> QCoro::Task<void> {
            // The address is noted before the count is tested: the first request makes the size 1
            // and succeeds, the second makes it 2 and throws.
            requested << email;
            if (requested.size() == 2)
                throw std::runtime_error("no network stack");
            co_return;
        };
        config.onSignIn = [](QString, QString) -> QCoro::Task<void> { co_return; };
        config.errorText = [](const QString &code) { return errorMessage(texts(), code); };
        s.open(std::move(config));
        QCOMPARE(s.find<QAbstractButton>(QStringLiteral("auth-submit"))->text(), texts().authSendCode());
        s.type(QStringLiteral("auth-email"), address);
        s.click(QStringLiteral("auth-submit"));
        QTRY_VERIFY(s.shows(QStringLiteral("auth-code")));
        QCOMPARE(requested, QStringList{address});
        // Without the consent step the code step is number two of two.
        QCOMPARE(s.find<QLabel>(QStringLiteral("auth-step"))->text(), texts().authStepCounter(2, 2));
        s.click(QStringLiteral("auth-back"));
        QVERIFY(s.shows(QStringLiteral("auth-email")));
        // The address is not typed again, so the step must have kept it while the code step was on
        // show.
        s.click(QStringLiteral("auth-submit"));
        // A plain std::runtime_error carries no error code, so the stepper falls back to
        // generic_error, and the user stays on the e-mail step.
        QTRY_VERIFY(s.showsText(errorMessage(texts(), QStringLiteral("generic_error"))));
        QVERIFY(s.shows(QStringLiteral("auth-email")));
    }
};

SCREEN_TEST_MAIN(HealthConsentGateTest, "de", "ar")
#include "tst_health_consent_gate.moc"
