// Gallery states of the sign-in, consent and onboarding screens.

#include "gallery.h"

#include "app/app_controller_fixture.h"
#include "ui/auth/auth_screen.h"
#include "ui/auth/consent_saving_screen.h"
#include "ui/auth/health_consent_gate.h"
#include "ui/onboarding/demo_sheet.h"
#include "ui/onboarding/onboarding_screen.h"
#include "platform/async/background_task.h"
#include "ui/kit/navigator.h"
#include "ui/root/ovra_app.h"
#include "ui/workspace/workspace_screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

namespace {

const QString terms = QStringLiteral("customer-2026-11-27.1");
const QString sampleAddress = QStringLiteral("mara.beispiel@example.org");

// A controller whose build has terms of use, owned by the gallery window.
struct FixtureHolder : QObject
{
    FixtureHolder(GalleryContext &context, BackendKind kind)
        : QObject(context.window()), fixture(kind, context.language() + QStringLiteral("_DE"), terms)
    {
    }
    ControllerFixture fixture;
};

ControllerFixture &fixtureFor(GalleryContext &context, BackendKind kind = BackendKind::code)
{
    ControllerFixture &fixture = (new FixtureHolder(context, kind))->fixture;
    try {
        stand_in::await(fixture.controller->setLocale(context.language()));
    } catch (...) {
    }
    return fixture;
}

template <typename W = QWidget> W *shown(QWidget *root, const QString &id)
{
    for (W *candidate : root->findChildren<W *>(id))
        if (candidate->isVisible())
            return candidate;
    return nullptr;
}

void typeInto(QWidget *root, const QString &id, const QString &text)
{
    if (auto *field = shown<QLineEdit>(root, id)) {
        field->setFocus();
        QTest::keyClicks(field, text);
    }
}

void press(QWidget *root, const QString &id)
{
    if (auto *button = shown<QAbstractButton>(root, id))
        button->click();
    QApplication::processEvents();
}

// Walks the sign-in to the given step: 1 e-mail, 2 consents, 3 code.
void walk(GalleryContext &context, QWidget *screen, int step, bool tick)
{
    context.afterShown([&context, screen, step, tick] {
        typeInto(screen, QStringLiteral("auth-email"), sampleAddress);
        if (step < 2)
            return;
        press(screen, QStringLiteral("auth-submit"));
        if (tick) {
            press(screen, QStringLiteral("auth-terms"));
            press(screen, QStringLiteral("health-consent"));
        }
        if (step < 3)
            return;
        press(screen, QStringLiteral("auth-submit"));
        context.settle();
    });
}

} // namespace

GALLERY_STATE("auth-email", "sign-in, first step: the e-mail address")
{
    auto *screen = new AuthScreen(*fixtureFor(context).controller);
    walk(context, screen, 1, false);
    return screen;
}

GALLERY_STATE("auth-email-invalid", "sign-in, first step: an address without a dot after the at sign")
{
    auto *screen = new AuthScreen(*fixtureFor(context).controller);
    context.afterShown([screen] {
        typeInto(screen, QStringLiteral("auth-email"), QStringLiteral("mara@beispiel"));
        press(screen, QStringLiteral("auth-submit"));
    });
    return screen;
}

GALLERY_STATE("auth-email-deletion", "sign-in, first step, while an account deletion is completed")
{
    ControllerFixture &f = fixtureFor(context);
    f.startSignedIn(sampleAddress);
    DeletionResult deletion;
    deletion.pending = true;
    deletion.reference = QStringLiteral("5f1c0a9e3b7d42c8a6e0f19b2d4c7a31");
    f.backend->next(QStringLiteral("deleteAccount")).answer(deletion);
    try {
        stand_in::await(f.controller->deleteAccount(QStringLiteral("12345678")));
    } catch (...) {
    }
    return new AuthScreen(*f.controller);
}

GALLERY_STATE("auth-consent", "sign-in, second step: the two consents")
{
    auto *screen = new AuthScreen(*fixtureFor(context).controller);
    walk(context, screen, 2, false);
    return screen;
}

GALLERY_STATE("auth-consent-missing", "sign-in, second step: \"Send code\" without the terms ticked")
{
    auto *screen = new AuthScreen(*fixtureFor(context).controller);
    walk(context, screen, 2, false);
    context.afterShown([screen] { press(screen, QStringLiteral("auth-submit")); });
    return screen;
}

GALLERY_STATE("auth-consent-error", "sign-in, second step: the code request failed (no connection)")
{
    ControllerFixture &f = fixtureFor(context);
    f.backend->next(QStringLiteral("requestSignInCode")).fail(QStringLiteral("connection_error"), 0);
    auto *screen = new AuthScreen(*f.controller);
    walk(context, screen, 3, true);
    return screen;
}

GALLERY_STATE("auth-code", "sign-in, third step: the e-mailed code")
{
    auto *screen = new AuthScreen(*fixtureFor(context).controller);
    walk(context, screen, 3, true);
    return screen;
}

GALLERY_STATE("auth-code-error", "sign-in, third step: a wrong code")
{
    ControllerFixture &f = fixtureFor(context);
    f.backend->addUser(sampleAddress);
    auto *screen = new AuthScreen(*f.controller);
    walk(context, screen, 3, true);
    context.afterShown([&context, screen] {
        typeInto(screen, QStringLiteral("auth-code"), QStringLiteral("48151623"));
        context.settle();
    });
    return screen;
}

GALLERY_STATE("auth-code-paste-empty", "sign-in, third step: nothing to paste")
{
    auto *screen = new AuthScreen(*fixtureFor(context).controller);
    walk(context, screen, 3, true);
    context.afterShown([screen] {
        QApplication::clipboard()->setText(QStringLiteral("Hallo"));
        press(screen, QStringLiteral("auth-code-paste"));
    });
    return screen;
}

GALLERY_STATE("auth-password", "password form: sign in")
{
    return new AuthScreen(*fixtureFor(context, BackendKind::rest).controller);
}

GALLERY_STATE("auth-password-register", "password form: registration with its consents")
{
    auto *screen = new AuthScreen(*fixtureFor(context, BackendKind::rest).controller);
    context.afterShown([screen] {
        press(screen, QStringLiteral("auth-switch"));
        typeInto(screen, QStringLiteral("auth-email"), sampleAddress);
        typeInto(screen, QStringLiteral("auth-password"), QStringLiteral("kurz"));
        press(screen, QStringLiteral("auth-terms"));
        press(screen, QStringLiteral("health-consent"));
        press(screen, QStringLiteral("auth-submit"));
    });
    return screen;
}

GALLERY_STATE("onboarding-welcome", "first start: the welcome page")
{
    return new OnboardingScreen(*fixtureFor(context).controller);
}

GALLERY_STATE("onboarding-ai", "first start: the AI choice")
{
    auto *screen = new OnboardingScreen(*fixtureFor(context).controller);
    context.afterShown([screen] { press(screen, QStringLiteral("onboarding-continue")); });
    return screen;
}

GALLERY_STATE("demo-sheet", "sample workspace: the prompt to create an account, over the sample workspace as adding a letter opens it")
{
    ControllerFixture &sample = context.sample();
    stand_in::await(sample.controller->initialize());
    sample.controller->enterDemo();
    OvraApp *root = programRoot(sample);
    context.afterShown([root] {
        QWidget *home = root->navigator()->home();
        QWidget *screen = qobject_cast<WorkspaceScreen *>(home) ? home : home->findChild<WorkspaceScreen *>();
        startInBackground(showDemoSheet(screen ? screen : home), {});
    });
    return root;
}

GALLERY_STATE("consent-gate", "consent gate: an account without either consent")
{
    ControllerFixture &f = fixtureFor(context);
    f.signInWithCode(sampleAddress);
    return new HealthConsentGate(*f.controller);
}

GALLERY_STATE("consent-gate-health", "consent gate: only the health-data consent missing, ticked")
{
    ControllerFixture &f = fixtureFor(context);
    const OvraUser user = f.backend->addUser(sampleAddress);
    f.backend->account(user.id)->user.termsVersion = terms;
    f.signInWithCode(sampleAddress);
    auto *gate = new HealthConsentGate(*f.controller);
    context.afterShown([gate] { press(gate, QStringLiteral("health-consent")); });
    return gate;
}

GALLERY_STATE("consent-saving", "while a new account's consents are recorded")
{
    return new ConsentSavingScreen;
}
