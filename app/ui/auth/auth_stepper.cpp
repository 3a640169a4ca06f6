/*
 * Drives the e-mail code sign-in by showing one page at a time while the entered values stay here.
 * A page's signal reaches handle, which reads the fields, validates them and asks nextAuthStep
 * whether to change page or to request a code first; submitting the code page signs in instead.
 * Both requests are coroutines that set busy, await the caller's callback and turn a failure into
 * the error text. The shown page gets its state through render. While busy is set, handle and the
 * resend link do nothing.
 */
#include "ui/auth/auth_stepper.h"

#include "l10n/app_localizations.h"
#include "services/backend/failure_code.h"
#include "ui/kit/auth_parts.h"
#include "ui/auth/auth_code_step.h"
#include "ui/auth/auth_consent_step.h"
#include "ui/auth/auth_email_step.h"
#include "ui/auth/email_code.h"
#include "ui/auth/email_code_entry.h"
#include "ui/kit/keyboard.h"
#include "platform/async/for_owner.h"
#include "ui/kit/launch.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

AuthStepper::AuthStepper(Config config, QWidget *parent) : LocalizedWidget(parent), config(std::move(config))
{
    setObjectName(QStringLiteral("auth-stepper"));
    setFocusPolicy(Qt::ClickFocus);
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    showStep(AuthStep::email);
    retextInScope();
}

void AuthStepper::refresh()
{
    render();
}

QString AuthStepper::trimmedEmail() const
{
    return email.trimmed();
}

// The values live here, not in the step pages, so that they survive a change of step.
void AuthStepper::captureInput()
{
    // At most one of these pointers is set, as showStep clears them before it makes the next page.
    // The consent ticks are not read here because they arrive through signals.
    if (emailStep)
        email = emailStep->emailField()->text();
    if (codeStep)
        code = codeStep->entry()->text();
}

QString AuthStepper::stepLabel(AuthStep step) const
{
    AppLocalizations *l = auth_ui::textsOf(this);
    if (!l)
        return {};
    // Without consents the code is step 2 of 2; with them the consents are 2 of 3 and the code 3
    // of 3.
    const int total = config.askConsents ? 3 : 2;
    int number = 1;
    if (step == AuthStep::consent)
        number = 2;
    else if (step == AuthStep::code)
        number = config.askConsents ? 3 : 2;
    return l->authStepCounter(number, total);
}

void AuthStepper::showStep(AuthStep step)
{
    // This must come before the step pointers are cleared, or the text typed on the page being
    // left would be lost.
    captureInput();
    current = step;
    // The change of step can start from a signal of this very page, so it is deleted later from
    // the event loop and only hidden now.
    if (page)
        page->deleteLater();
    if (page)
        page->hide();
    emailStep = nullptr;
    consentStep = nullptr;
    codeStep = nullptr;
    switch (step) {
    case AuthStep::email: {
        emailStep = new AuthEmailStep(this);
        emailStep->emailField()->setText(email);
        if (config.emailExtras)
            emailStep->extraArea()->addWidget(config.emailExtras(emailStep));
        connect(emailStep, &AuthEmailStep::submitted, this, [this] { handle(AuthEvent::submit); });
        page = emailStep;
        break;
    }
    case AuthStep::consent:
        consentStep = new AuthConsentStep(this);
        connect(consentStep, &AuthConsentStep::termsChanged, this, [this](bool value) {
            // The value is stored before render, because render writes it back to the box and an
            // old value would undo the tick.
            termsAccepted = value;
            render();
        });
        connect(consentStep, &AuthConsentStep::healthChanged, this, [this](bool value) {
            healthAccepted = value;
            render();
        });
        connect(consentStep, &AuthConsentStep::submitted, this, [this] { handle(AuthEvent::submit); });
        connect(consentStep, &AuthConsentStep::backRequested, this, [this] { handle(AuthEvent::back); });
        page = consentStep;
        break;
    case AuthStep::code: {
        const QString address = trimmedEmail();
        // Without a codeAutoLength callback the entry completes by itself at 8 characters.
        const int length = config.codeAutoLength ? config.codeAutoLength(address) : 8;
        codeStep = new AuthCodeStep(address, code, length, this);
        connect(codeStep, &AuthCodeStep::submitted, this, [this] { handle(AuthEvent::submit); });
        connect(codeStep, &AuthCodeStep::backRequested, this, [this] { handle(AuthEvent::back); });
        // "The code is incorrect…" is about the code before: it goes as soon as another is there.
        connect(codeStep, &AuthCodeStep::codeChanged, this, [this] {
            // With no error there is nothing to take away, and a running request has already
            // cleared it on starting.
            if (!error || busy)
                return;
            error.reset();
            render();
        });
        connect(codeStep, &AuthCodeStep::changeEmailRequested, this,
                [this] { handle(AuthEvent::changeEmail); });
        connect(codeStep, &AuthCodeStep::resendRequested, this, [this] {
            // No next step means the flow stays on the code page and the success is shown as a
            // resent code.
            if (!busy)
                kit::launch(this, request(std::nullopt));
        });
        page = codeStep;
        break;
    }
    }
    layout->addWidget(page);
    render();
    page->show();
    // The focus moves only when the stepper is on screen; the first page is made in the
    // constructor, where nothing may take the keys yet.
    if (step == AuthStep::email && isVisible()) {
        emailStep->emailField()->setFocus(Qt::OtherFocusReason);
    } else if (isVisible()) {
        // The step's first field or control takes the keys, so Escape reaches the stepper and
        // goes one step back.
        if (QWidget *first = kit::initialFocusIn(page))
            first->setFocus(Qt::OtherFocusReason);
        else
            setFocus(Qt::OtherFocusReason);
    }
}

void AuthStepper::render()
{
    std::optional<QString> title = config.emailTitle ? config.emailTitle() : std::nullopt;
    AppLocalizations *l = auth_ui::textsOf(this);
    if (emailStep) {
        QString submitLabel;
        if (l)
            submitLabel = config.askConsents ? l->continueAction() : l->authSendCode();
        emailStep->render({stepLabel(AuthStep::email), busy, submitLabel, title, error});
    }
    // The views are filled by position, so the order must match the struct: the two accepted flags
    // are neighbours of the same type, and swapping them would still compile.
    if (consentStep)
        consentStep->render({stepLabel(AuthStep::consent), termsAccepted, healthAccepted,
                             config.canAcceptTerms, busy, error});
    if (codeStep)
        codeStep->render({stepLabel(AuthStep::code), busy, resent, error});
}

void AuthStepper::handle(AuthEvent event)
{
    // One request runs at a time: submit, back and change of address are dropped until the running
    // one has ended.
    if (busy)
        return;
    captureInput();
    if (event == AuthEvent::submit) {
        if (current == AuthStep::email && !emailStep->validate())
            return;
        // The code page never reaches nextAuthStep on submit; a valid code goes straight to
        // signIn.
        if (current == AuthStep::code) {
            if (!codeStep->validate())
                return;
            kit::launch(this, signIn());
            return;
        }
    }
    const AuthStepDecision decision = nextAuthStep({.askConsents = config.askConsents,
                                                    .emailValid = isAuthEmail(trimmedEmail()),
                                                    .event = event,
                                                    .healthAccepted = healthAccepted,
                                                    .step = current,
                                                    .termsAccepted = termsAccepted});
    // The page changes only after the code was sent, so a failure is shown on the page where the
    // person pressed the button.
    if (decision.request) {
        kit::launch(this, request(decision.next));
        return;
    }
    const bool clearCode = event == AuthEvent::changeEmail
                           || (event == AuthEvent::back && current == AuthStep::code);
    error.reset();
    if (clearCode) {
        // The field is emptied as well as the stored code, since showStep captures the input again
        // and would otherwise bring the old code back.
        if (codeStep)
            codeStep->entry()->setText(QString());
        code.clear();
        resent = false;
    }
    if (decision.next != current)
        showStep(decision.next);
    else
        render();
}

QCoro::Task<void> AuthStepper::request(std::optional<AuthStep> next)
{
    busy = true;
    error.reset();
    render();
    // The address is copied before the wait, so the request does not depend on the field or on the
    // member afterwards.
    const QString address = trimmedEmail();
    // Nobody awaits this run: an unexpected error shows as the generic one.
    QCoro::Task<std::optional<QString>> requesting =
        failureCodeOf([request = config.onRequestCode, address] { return request(address); });
    QCoro::Task<std::optional<QString>> owned = forOwner(this, std::move(requesting));
    const std::optional<QString> failure = co_await std::move(owned);
    // Busy ends before the page is drawn or changed; otherwise the next page would open with its
    // controls locked.
    busy = false;
    if (failure) {
        error = config.errorText ? config.errorText(*failure) : *failure;
        render();
        co_return;
    }
    // A request that leads to a step is a first sending and clears the flag; only a resend, which
    // passes no step, sets it.
    resent = !next.has_value();
    if (next && *next != current) {
        showStep(*next);
    } else {
        render();
    }
}

QCoro::Task<void> AuthStepper::signIn()
{
    busy = true;
    error.reset();
    render();
    // Nobody awaits this run: an unexpected error shows as the generic one.
    QCoro::Task<std::optional<QString>> signingIn =
        failureCodeOf([signIn = config.onSignIn, email = trimmedEmail(), entered = normalizeEmailCode(code)] {
            return signIn(email, entered);
        });
    QCoro::Task<std::optional<QString>> owned = forOwner(this, std::move(signingIn));
    const std::optional<QString> failure = co_await std::move(owned);
    busy = false;
    if (failure)
        error = config.errorText ? config.errorText(*failure) : *failure;
    // Success changes no step here: the code page stays, usable again, until the owner of this
    // widget reacts.
    render();
}

void AuthStepper::keyPressEvent(QKeyEvent *event)
{
    // The back key leaves the flow only from the first step; on the others it goes one back.
    if ((event->key() == Qt::Key_Back || event->key() == Qt::Key_Escape) && current != AuthStep::email) {
        // The event is accepted even when handle drops it for being busy, so Escape during a
        // request does not travel on to the parent.
        handle(AuthEvent::back);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
