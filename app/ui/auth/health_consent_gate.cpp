/*
 * Holds back an account until the consents it lacks are recorded. The account's record decides
 * which of the two boxes are shown, the ticks are kept in termsAccepted and healthAccepted, and
 * render derives the whole page from these plus busy and errorCode. Continue runs proceed, which
 * records what is missing, reads the account again and ends in another render. Any change of state
 * is therefore made in the members first and shown by calling render afterwards.
 */
#include "ui/auth/health_consent_gate.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "platform/async/for_owner.h"
#include "services/backend/api_failure.h"
#include "services/backend/failure_code.h"
#include "ui/kit/auth_parts.h"
#include "ui/auth/consent_checkbox.h"
#include "ui/auth/health_consent_box.h"
#include "ui/auth/terms_consent_box.h"
#include "ui/auth/consent_records.h"
#include "ui/kit/ovra_brand.h"
#include "ui/kit/launch.h"
#include "ui/kit/message_host.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/domain/text_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

HealthConsentGate::HealthConsentGate(AppController &controller, QWidget *parent)
    : LocalizedWidget(parent), controller(controller)
{
    setObjectName(QStringLiteral("health-consent-gate"));
    // Links that cannot be opened say so at the bottom of the page.
    MessageHost::install(this, &controller.clock());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout *column = nullptr;
    outer->addWidget(auth_ui::centredColumn(this, column));
    // centredColumn fills in column, so its parent widget can be read only after that call.
    QWidget *content = column->parentWidget();

    auto *brandRow = new QHBoxLayout;
    brandRow->addWidget(new OvraBrand(OvraColors::ink, content));
    brandRow->addStretch(1);
    column->addLayout(brandRow);
    terms = new TermsConsentBox(QStringLiteral("gate-terms"), false, content);
    column->addWidget(terms);
    health = new HealthConsentBox(content);
    column->addWidget(health);
    error = auth_ui::liveLabel(auth_ui::errorInk, content);
    column->addWidget(error);
    continueButton = identified(QStringLiteral("health-consent-continue"), new auth_ui::BusyButton(content));
    column->addWidget(continueButton);
    signOut = identified(QStringLiteral("health-consent-signout"), kit::textButton(QString(), content));
    column->addWidget(signOut, 0, Qt::AlignHCenter);

    // The handler stores the tick before it calls render, because render writes the stored value
    // back into the checkbox and decides from it whether Continue is enabled.
    connect(terms->checkbox(), &ConsentCheckbox::toggled, this, [this](bool value) {
        termsAccepted = value;
        render();
    });
    connect(health->checkbox(), &ConsentCheckbox::toggled, this, [this](bool value) {
        healthAccepted = value;
        render();
    });
    connect(continueButton, &QPushButton::clicked, this,
            [this] { kit::launch(this, proceed(), this->controller.errorReporter()); });
    connect(signOut, &QPushButton::clicked, this,
            [this] { kit::launch(this, this->controller.signOut(), this->controller.errorReporter()); });
    // The consents asked for are those the account's record still lacks.
    connect(&controller.session(), &AccountSession::accountChanged, this, [this] { render(); });
    retextInScope();
}

bool HealthConsentGate::askTerms() const
{
    // Without a user the answer is yes, so a missing account is not taken for one that has
    // consented.
    return !controller.session().user() || !controller.session().user()->termsVersion;
}

bool HealthConsentGate::askHealth() const
{
    return !controller.session().user() || !controller.session().user()->healthConsentVersion;
}

bool HealthConsentGate::ready() const
{
    // A consent that is not asked for does not count against the person. With the terms on record
    // and the health consent missing, the terms tick is ignored and the answer is healthAccepted
    // alone; with both on record the answer is true without any tick.
    if (askTerms() && !(termsAccepted && canAcceptTerms(controller)))
        return false;
    if (askHealth())
        return healthAccepted;
    return true;
}

void HealthConsentGate::render()
{
    AppLocalizations *l = auth_ui::textsOf(this);
    if (!l)
        return;
    terms->setVisible(askTerms());
    terms->checkbox()->setValue(termsAccepted);
    terms->checkbox()->setChangeable(!busy && canAcceptTerms(controller));
    health->setVisible(askHealth());
    health->checkbox()->setValue(healthAccepted);
    health->checkbox()->setChangeable(!busy);
    // The member keeps the code and not the finished message, so a change of language shows the
    // same error in the new language.
    auth_ui::setLiveText(error, errorCode ? errorMessage(*l, *errorCode) : QString());
    continueButton->setLabel(l->continueAction());
    continueButton->setLoadingLabel(l->loading());
    continueButton->setBusy(busy);
    continueButton->setEnabled(!busy && ready());
    signOut->setText(l->signOut());
    signOut->setEnabled(!busy);
}

namespace {

// Records the terms (when asked for) and the health consent unless the account already has it,
// then reads the account again; one that cannot be read again fails as the generic error.
QCoro::Task<void> recordMissingConsents(AppController *app, QString locale, bool withTerms)
{
    // The task works on the controller pointer and its own copy of the locale and uses nothing of
    // the gate.
    const QStringList termsKind(QStringLiteral("terms"));
    const QStringList healthKind(QStringLiteral("health"));
    if (withTerms)
        co_await recordConsents(*app, locale, termsKind);
    // Read again now: only what is still missing is recorded.
    if (!app->session().user() || !app->session().user()->healthConsentVersion)
        co_await recordConsents(*app, locale, healthKind);
    // A failed re-read has to count as an error: the gate asks for what the cached account lacks,
    // so without fresh data it would stay up with no explanation.
    const bool reread = co_await app->session().refreshAccount();
    if (!reread)
        throw ApiFailure::genericError();
}

} // namespace

QCoro::Task<void> HealthConsentGate::proceed()
{
    // A click while a run is under way ends here, before anything is recorded twice. The other two
    // conditions are checked again as well, since the button's state dates from the last render.
    if (busy || !ready() || !controller.session().codeSignIn())
        co_return;
    AppLocalizations *l = auth_ui::textsOf(this);
    // Locale, controller and withTerms are taken into locals before the first wait, so the lambda
    // below captures these and not the gate.
    const QString locale = l ? l->localeName() : controller.locale();
    AppController *app = &controller;
    const bool withTerms = askTerms();
    // Set before the first wait, so that the guard above already holds when the event loop runs
    // again; render then locks the ticks and both buttons.
    busy = true;
    errorCode.reset();
    render();
    QCoro::Task<std::optional<QString>> recording =
        failureCodeOf([app, locale, withTerms] { return recordMissingConsents(app, locale, withTerms); });
    // The wait is bound to the gate because the lines after it write to the gate's members.
    QCoro::Task<std::optional<QString>> owned = forOwner(this, std::move(recording));
    const std::optional<QString> failure = co_await std::move(owned);
    // An empty result clears the error and a code sets it. Either way busy goes down before
    // render, so that the page can be used again for another try.
    errorCode = failure;
    busy = false;
    render();
}
