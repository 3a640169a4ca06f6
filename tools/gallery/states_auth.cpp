// Gallery states of the sign-in, consent and onboarding screens.

#include "gallery.h"

#include "app/app_controller_fixture.h"
#include "ui/auth/consent_gate_rule.h"
#include "ui/consent/health_consent_withdraw.h"
#include "ui/onboarding/demo_sheet.h"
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

// Used both as the terms version of the build and, in "consent-gate-health", as the version the
// account has accepted. The two have to be equal for the gate to leave the terms out.
const QString terms = QStringLiteral("customer-2026-11-27.1");
const QString sampleAddress = QStringLiteral("mara.beispiel@example.org");

// A controller whose build has terms of use, kept by the root that shows it.
struct FixtureHolder : QObject
{
    // The country is fixed to Germany and the language comes from the state: "en" gives "en_DE".
    FixtureHolder(GalleryContext &context, BackendKind kind)
        : fixture(kind, context.language() + QStringLiteral("_DE"), terms)
    {
    }
    ControllerFixture fixture;
};

struct Routed
{
    // Refers into the holder, so it is valid only as long as the holder lives.
    ControllerFixture &fixture;
    FixtureHolder *holder;

    // The program's root over the controller: it routes to the page the controller's state asks
    // for (onboarding, sign-in, the consent gate) as at a start. The controller goes after it.
    OvraApp *root() const
    {
        // The holder has no parent until it is given one here, so each state calls root() once and
        // lets the root own the controller. As a child object it is deleted after the destructor
        // body of OvraApp has run, when the root no longer needs its controller.
        auto *app = new OvraApp(*fixture.controller, nullptr);
        holder->setParent(app);
        return app;
    }
};

// A started controller in the state's language; onboarded unless the state shows onboarding.
Routed routed(GalleryContext &context, BackendKind kind = BackendKind::code, bool onboarded = true)
{
    auto *holder = new FixtureHolder(context, kind);
    ControllerFixture &fixture = holder->fixture;
    // A failure to set the locale does not stop the state, as the fixture was already constructed
    // with the same language.
    try {
        stand_in::await(fixture.controller->setLocale(context.language()));
    } catch (...) {
    }
    // Written before initialize(), so the start already finds it. For the onboarding states the
    // key is left out altogether, as on a first start.
    if (onboarded)
        fixture.preferences.values.insert(QStringLiteral("onboarded"), true);
    stand_in::await(fixture.controller->initialize());
    // Nothing is routed yet. States can still prepare answers or sign in on this fixture, and the
    // page is chosen only when they call root().
    return {fixture, holder};
}

template<typename W = QWidget>
W *shown(QWidget *root, const QString &id)
{
    // A name can occur more than once in the tree, for instance on a page that is hidden, so the
    // first visible match counts and not simply the first. Returns null if none is visible.
    for (W *candidate : root->findChildren<W *>(id))
        if (candidate->isVisible())
            return candidate;
    return nullptr;
}

void typeInto(QWidget *root, const QString &id, const QString &text)
{
    // Does nothing when the field is not on show, so a walk that stopped early ends in a wrong
    // picture and not in a crash.
    if (auto *field = shown<QLineEdit>(root, id)) {
        field->setFocus();
        QTest::keyClicks(field, text);
    }
}

void press(QWidget *root, const QString &id)
{
    // click() has no effect on a disabled button.
    if (auto *button = shown<QAbstractButton>(root, id))
        button->click();
    // Lets the screen react, so that the next call finds the fields this press brought up.
    QApplication::processEvents();
}

// Walks the sign-in to the given step: 1 e-mail, 2 consents, 3 code.
void walk(GalleryContext &context, QWidget *screen, int step, bool tick)
{
    // The steps run once the root shows, as shown() accepts only visible widgets. States that add
    // another afterShown() callback after this one count on it running later, on the step reached
    // here.
    context.afterShown([&context, screen, step, tick] {
        typeInto(screen, QStringLiteral("auth-email"), sampleAddress);
        if (step < 2)
            return;
        press(screen, QStringLiteral("auth-submit"));
        // The two boxes belong to the second step, so they can be ticked only after the first
        // submit has led there.
        if (tick) {
            press(screen, QStringLiteral("auth-terms"));
            press(screen, QStringLiteral("health-consent"));
        }
        if (step < 3)
            return;
        // Sends the request for a code. The settling after it lets the answer arrive and the third
        // step open.
        press(screen, QStringLiteral("auth-submit"));
        context.settle();
    });
}

// The root routed to sign-in, walked to the given step.
OvraApp *signIn(GalleryContext &context, const Routed &r, int step, bool tick)
{
    OvraApp *root = r.root();
    walk(context, root, step, tick);
    return root;
}

} // namespace

GALLERY_STATE("auth-email", "sign-in, first step: the e-mail address typed")
{
    return signIn(context, routed(context), 1, false);
}

GALLERY_STATE("auth-email-invalid",
              "sign-in, first step: an address without a dot after the at sign, its field in error")
{
    OvraApp *root = routed(context).root();
    context.afterShown([root] {
        // The walk is not used here because it types the valid sample address. "mara@beispiel" has
        // its at sign but no dot after it, and the submit brings out the error.
        typeInto(root, QStringLiteral("auth-email"), QStringLiteral("mara@beispiel"));
        press(root, QStringLiteral("auth-submit"));
    });
    return root;
}

GALLERY_STATE("auth-email-deletion", "sign-in, first step, after an account deletion was started: its notice")
{
    const Routed r = routed(context);
    ControllerFixture &f = r.fixture;
    // Signs in on the controller that routed() has already initialized, so that there is an
    // account to delete.
    f.startSignedIn(sampleAddress);
    DeletionResult deletion;
    deletion.pending = true;
    deletion.reference = QStringLiteral("5f1c0a9e3b7d42c8a6e0f19b2d4c7a31");
    // Queued before the call below, which then gets a pending deletion with a reference as its
    // answer.
    f.backend->next(QStringLiteral("deleteAccount")).answer(deletion);
    try {
        // Anything thrown is dropped, since the state only needs what the controller holds
        // afterwards. The root is made last, so it opens on that result.
        stand_in::await(f.controller->deleteAccount(QStringLiteral("12345678")));
    } catch (...) {
    }
    return r.root();
}

GALLERY_STATE("auth-consent", "sign-in, second step: the two consents, not ticked")
{
    return signIn(context, routed(context), 2, false);
}

GALLERY_STATE("auth-consent-missing", "sign-in, second step: \"Send code\" without the terms ticked")
{
    OvraApp *root = signIn(context, routed(context), 2, false);
    // Runs after the walk's own callback, which ended on the second step with both boxes empty.
    context.afterShown([root] { press(root, QStringLiteral("auth-submit")); });
    return root;
}

GALLERY_STATE("auth-consent-error", "sign-in, second step: the code request failed (no connection)")
{
    const Routed r = routed(context);
    // Step 3 is asked for although the picture shows the second: the walk has to press the submit
    // that requests the code, and that request takes this failure. The screen then stays on the
    // consents.
    r.fixture.backend->next(QStringLiteral("requestSignInCode")).fail(QStringLiteral("connection_error"), 0);
    return signIn(context, r, 3, true);
}

GALLERY_STATE("auth-code", "sign-in, third step: the field for the e-mailed code")
{
    return signIn(context, routed(context), 3, true);
}

GALLERY_STATE("auth-code-error", "sign-in, third step: a wrong code, its field in error")
{
    const Routed r = routed(context);
    // Gives the address an existing account, so the state is about a wrong code for a known user.
    r.fixture.backend->addUser(sampleAddress);
    OvraApp *root = signIn(context, r, 3, true);
    context.afterShown([&context, root] {
        // Eight digits, the length at which the field sends by itself, so no button is pressed.
        // The settling lets the refusal come back.
        typeInto(root, QStringLiteral("auth-code"), QStringLiteral("48151623"));
        context.settle();
    });
    return root;
}

GALLERY_STATE("auth-code-paste-empty",
              "sign-in, third step: the paste button pressed with no code on the clipboard")
{
    OvraApp *root = signIn(context, routed(context), 3, true);
    context.afterShown([root] {
        // Replaces the content of the system clipboard and does not restore it. "Hallo" has no
        // digit that could be taken for a code.
        QApplication::clipboard()->setText(QStringLiteral("Hallo"));
        press(root, QStringLiteral("auth-code-paste"));
    });
    return root;
}

GALLERY_STATE("auth-password", "password form: sign in")
{
    return routed(context, BackendKind::rest).root();
}

GALLERY_STATE("auth-password-register",
              "password form: registration with its consents, a too short password in error")
{
    OvraApp *root = routed(context, BackendKind::rest).root();
    context.afterShown([root] {
        // The switch to registration comes first, as the form opens for signing in. Address and
        // consents are then filled in properly, which leaves the four letters of "kurz" as the
        // only thing to complain about.
        press(root, QStringLiteral("auth-switch"));
        typeInto(root, QStringLiteral("auth-email"), sampleAddress);
        typeInto(root, QStringLiteral("auth-password"), QStringLiteral("kurz"));
        press(root, QStringLiteral("auth-terms"));
        press(root, QStringLiteral("health-consent"));
        press(root, QStringLiteral("auth-submit"));
    });
    return root;
}

GALLERY_STATE("onboarding-welcome", "first start: the welcome page")
{
    return routed(context, BackendKind::code, false).root();
}

GALLERY_STATE("onboarding-ai", "first start: the AI choice")
{
    OvraApp *root = routed(context, BackendKind::code, false).root();
    context.afterShown([root] { press(root, QStringLiteral("onboarding-continue")); });
    return root;
}

GALLERY_STATE(
    "demo-sheet",
    "sample workspace: the prompt to create an account, over the sample workspace as adding a letter opens it")
{
    ControllerFixture &sample = context.sample();
    stand_in::await(sample.controller->initialize());
    sample.controller->enterDemo();
    OvraApp *root = programRoot(sample);
    context.afterShown([root] {
        QWidget *home = root->navigator()->home();
        // findChild() searches only below a widget and not the widget itself, so home is tested
        // first. If there is no workspace screen at all, the sheet opens over home.
        QWidget *screen = qobject_cast<WorkspaceScreen *>(home) ? home : home->findChild<WorkspaceScreen *>();
        startInBackground(showDemoSheet(screen ? screen : home), {});
    });
    return root;
}

GALLERY_STATE("consent-gate", "consent gate: an account without either consent")
{
    const Routed r = routed(context);
    // No consent was recorded for this address beforehand, and the root is made after the sign-in,
    // so it opens on the gate.
    r.fixture.signInWithCode(sampleAddress);
    return r.root();
}

GALLERY_STATE("consent-gate-health", "consent gate: only the health-data consent missing, ticked")
{
    const Routed r = routed(context);
    const OvraUser user = r.fixture.backend->addUser(sampleAddress);
    // Changes the server's record and not the copy in user, and does so before the sign-in reads
    // it. With the terms accepted, only the health consent is left to ask for.
    r.fixture.backend->account(user.id)->user.termsVersion = terms;
    r.fixture.signInWithCode(sampleAddress);
    OvraApp *root = r.root();
    context.afterShown([root] { press(root, QStringLiteral("health-consent")); });
    return root;
}

GALLERY_STATE("consent-saving", "sign-in, the right code entered: the new account's consents being recorded")
{
    const Routed r = routed(context);
    const OvraUser user = r.fixture.backend->addUser(sampleAddress);
    // A code of the length the field sends by itself.
    r.fixture.backend->account(user.id)->code = QStringLiteral("20261217");
    // The first consent's answer held until the picture is taken.
    auto *gate = new FakeGate(r.holder);
    // The gate is a child of the holder, so it lives as long as the fixture that waits on it, and
    // each build of the state starts with a closed one.
    r.fixture.backend->next(QStringLiteral("recordConsent")).waitFor(*gate);
    OvraApp *root = signIn(context, r, 3, true);
    context.afterShown([&context, root] {
        // Matches the code set on the account above, so the sign-in succeeds and goes on to record
        // the consents ticked during the walk.
        typeInto(root, QStringLiteral("auth-code"), QStringLiteral("20261217"));
        // Signing in and then starting to record takes several steps one after another, so a
        // single round may not reach the held call.
        for (int i = 0; i < 5; ++i)
            context.settle();
    });
    return root;
}

GALLERY_STATE(
    "consent-withdraw-dialog",
    "the question before the health-data consent is withdrawn, over the main screen, as the account screen opens it")
{
    ControllerFixture &sample = context.sample();
    sample.startSignedIn();
    OvraApp *root = programRoot(sample);
    context.afterShown([root] {
        // The action passed in is an empty coroutine, so confirming the question would withdraw
        // nothing. The question runs in the background, as awaiting it here would block until it
        // was answered.
        startInBackground(confirmHealthConsentWithdraw(root->navigator()->home(),
                                                       []() -> QCoro::Task<void> { co_return; }),
                          {});
    });
    return root;
}
