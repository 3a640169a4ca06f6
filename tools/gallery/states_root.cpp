// Gallery states of the root: start-up, the routed screens, the language sheet, the notice
// dialog, the legal links with the signature, and the configuration error screen.
#include "gallery.h"

#include "app/app_controller_fixture.h"
#include "l10n/app_localizations.h"
#include "ui/auth/consent_gate_rule.h"
#include "ui/root/build_config_error_app.h"
#include "ui/kit/forged_by_signature.h"
#include "ui/kit/legal_links.h"
#include "ui/kit/notice_dialog.h"
#include "ui/kit/notice_footnote.h"
#include "ui/kit/ovra_brand.h"
#include "ui/kit/promise_steps.h"
#include "ui/kit/surface.h"
#include "ui/kit/message_host.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/kit/language_sheet.h"
#include "ui/root/ovra_app.h"
#include "ui/workspace/workspace_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The root over the sample controller, started as far as the state needs.
OvraApp *sampleRoot(GalleryContext &context)
{
    return new OvraApp(*context.sample().controller, nullptr);
}

// A signed-in user who gave both consents, at the main screen.
void signInWithConsents(GalleryContext &context)
{
    ControllerFixture &sample = context.sample();
    sample.preferences.values.insert(QStringLiteral("onboarded"), true);
    const OvraUser user = sample.backend->addUser(QStringLiteral("ada@example.org"));
    FakeAccount *account = sample.backend->account(user.id);
    account->user.healthConsentVersion = QStringLiteral("e1-2026-11-26");
    account->user.termsVersion = QStringLiteral("customer-2026-11-27.1");
    sample.holdRestorableSession(user.id);
    stand_in::await(sample.controller->initialize());
}

// A settings page of the kind the account screen shows: the brand, text, the legal links and
// the maker's signature.
QWidget *kitPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("kit-page"));
    MessageHost::install(page);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(OvraSpace::xl, OvraSpace::xl, OvraSpace::xl, OvraSpace::xl);
    column->setSpacing(OvraSpace::l);
    column->addWidget(new OvraBrand(OvraColors::ink), 0, Qt::AlignLeading);
    auto *card = new Surface(new PromiseSteps);
    card->setMaximumWidth(520);
    // Centred by stretches: a widget centred by an alignment keeps its narrow preferred width and
    // is asked for its height at the column's whole width, which cuts its wrapped lines.
    auto *cardRow = new QHBoxLayout;
    cardRow->addStretch(1);
    cardRow->addWidget(card, 100);
    cardRow->addStretch(1);
    column->addLayout(cardRow);
    column->addStretch();
    const BuildSettings settings{QStringLiteral("https://project.example"), QStringLiteral("key"),
                                 QStringLiteral("https://www.vorlind.example"),
                                 QStringLiteral("customer-2026-11-27.1")};
    column->addWidget(new LegalLinks(settings, page));
    column->addWidget(new ForgedBySignature(ForgedBySignature::defaultLaunch, page), 0, Qt::AlignHCenter);
    column->addWidget(new NoticeFootnote(QStringLiteral("Vorlind 1.1.1"), 16, page));
    return page;
}

} // namespace

GALLERY_STATE("root-progress", "the root before the start has read the preferences")
{
    return sampleRoot(context);
}

GALLERY_STATE("root-onboarding", "the root routed to onboarding: the welcome page")
{
    OvraApp *root = sampleRoot(context);
    stand_in::await(context.sample().controller->initialize());
    return root;
}

GALLERY_STATE("root-sign-in", "the root routed to sign-in: the e-mail step")
{
    context.sample().preferences.values.insert(QStringLiteral("onboarded"), true);
    OvraApp *root = sampleRoot(context);
    stand_in::await(context.sample().controller->initialize());
    return root;
}

GALLERY_STATE("root-workspace",
              "the root routed to the main screen of a signed-in user with an empty library")
{
    OvraApp *root = sampleRoot(context);
    signInWithConsents(context);
    return root;
}

GALLERY_STATE("root-consent-gate", "the root routed to the consent gate of an account without consents")
{
    context.sample().preferences.values.insert(QStringLiteral("onboarded"), true);
    OvraApp *root = sampleRoot(context);
    context.sample().startSignedIn();
    return root;
}

GALLERY_STATE("root-consent-saving", "the root while a sign-in records the new account's consents")
{
    context.sample().preferences.values.insert(QStringLiteral("onboarded"), true);
    OvraApp *root = sampleRoot(context);
    // Held until the picture is taken.
    context.sample().controller->session().setSavingConsents(true);
    context.sample().startSignedIn();
    return root;
}

GALLERY_STATE("kit-legal-links",
              "the kit's brand, promise steps, legal links and maker's signature on a page of their own")
{
    return kitPage();
}

GALLERY_STATE("kit-notice",
              "the notice after a scan with more pages than fit into one document, over the main screen")
{
    OvraApp *root = sampleRoot(context);
    signInWithConsents(context);
    context.afterShown([root] {
        // The notice the program shows after a scan with more pages than fit into one document.
        QWidget *home = root->navigator()->home();
        showNotice(home, AppLocalizations::of(home).scanPagesCut(scanPageLimit, 3));
    });
    return root;
}

GALLERY_STATE("language-sheet", "the language sheet over the main screen, the current language ticked")
{
    OvraApp *root = sampleRoot(context);
    signInWithConsents(context);
    stand_in::await(context.sample().controller->setLocale(context.language()));
    AppController *controller = context.sample().controller.get();
    context.afterShown([root, controller] { showLanguageSheet(root->navigator()->home(), *controller); });
    return root;
}

GALLERY_STATE("language-picker", "the language field of the sign-in screen, alone")
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(OvraSpace::xxl, OvraSpace::xxl, OvraSpace::xxl, OvraSpace::xxl);
    stand_in::await(context.sample().controller->setLocale(context.language()));
    auto *picker = new LanguagePicker(*context.sample().controller, page);
    picker->setMaximumWidth(360);
    column->addWidget(picker, 0, Qt::AlignHCenter);
    column->addStretch();
    return page;
}

GALLERY_STATE("build-config-error", "the configuration error screen of a build without settings")
{
    return new BuildConfigErrorApp({QStringLiteral("SUPABASE_URL"), QStringLiteral("WEBSITE_URL")});
}
