/*
 * Builds the signed-out page in one of two forms, picked once in the constructor: a stepper driven
 * by callbacks, or a password form whose state lives in the screen itself. In the password form
 * the handlers change that state and renderForm() redraws from it. Backend work is chosen in
 * submit() and passed through run(), which holds the busy flag, clears the old error and stores
 * the new one. A requested code leaves a challenge behind, and its presence turns address entry
 * into code entry until changeMode() drops it.
 */
#include "ui/auth/auth_screen.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "services/backend/failure_code.h"
#include "ui/kit/auth_parts.h"
#include "ui/auth/auth_stepper.h"
#include "ui/auth/consent_checkbox.h"
#include "ui/auth/health_consent_box.h"
#include "ui/auth/terms_consent_box.h"
#include "ui/auth/consent_records.h"
#include "ui/auth/email_code.h"
#include "ui/auth/email_code_entry.h"
#include "ui/auth/sign_in_actions.h"
#include "ui/kit/controls.h"
#include "ui/kit/action_row.h"
#include "ui/kit/legal_links.h"
#include "ui/kit/ovra_brand.h"
#include "platform/async/for_owner.h"
#include "ui/kit/launch.h"
#include "ui/kit/message_host.h"
#include "ui/kit/language_sheet.h"
#include "ui/kit/legal_links.h"
#include "ui/kit/ovra_brand.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/consent/ai_consent_choice.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A small padlock beside the privacy line.
QPixmap lockPixmap(const QColor &color, int size, qreal ratio)
{
    // The bitmap is sized in device pixels but drawn in logical ones: size 18 at ratio 2 gives 36
    // by 36 pixels, while coordinates still run from 0 to 18. The ratio is set before the painter
    // opens, since the painter takes its scale from it then.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined contents, so it must be cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, size / 9.0);
    painter.setPen(pen);
    const qreal s = size;
    // Angles are in sixteenths of a degree, so this is the upper half of the ellipse. Its ends lie
    // at 0.35 of the size, where the two lines below carry the shackle on to the body at 0.45.
    painter.drawArc(QRectF(s * 0.3, s * 0.1, s * 0.4, s * 0.5), 0, 180 * 16);
    painter.drawLine(QPointF(s * 0.3, s * 0.35), QPointF(s * 0.3, s * 0.45));
    painter.drawLine(QPointF(s * 0.7, s * 0.35), QPointF(s * 0.7, s * 0.45));
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(s * 0.18, s * 0.45, s * 0.64, s * 0.45), s * 0.08, s * 0.08);
    return pixmap;
}

// An eye, crossed out while the password shows (a tap hides it again).
QIcon eyeIcon(bool crossed, const QColor &color)
{
    QPixmap pixmap(QSize(48, 48));
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 3.5));
    // Two curves meet at the corners (6, 24) and (42, 24). A quadratic curve goes only halfway to
    // its control point, so the lids reach y 15 and 33, not 6 and 42, and leave room around the
    // pupil of radius 6.
    QPainterPath outline;
    outline.moveTo(6, 24);
    outline.quadTo(24, 6, 42, 24);
    outline.quadTo(24, 42, 6, 24);
    painter.drawPath(outline);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(24, 24), 6, 6);
    if (crossed)
        painter.drawLine(QPointF(10, 40), QPointF(38, 8));
    return QIcon(pixmap);
}

} // namespace

// What the signed-out screen shows under its main action: the notice of a deletion still being
// completed, the sample workspace, the language, the legal links (only where no consents are
// asked) and the privacy line.
class AuthScreen::Extras : public LocalizedWidget<QWidget>
{
public:
    Extras(AppController &controller, bool showLegalLinks, QWidget *parent)
        : LocalizedWidget(parent), controller(controller)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(OvraSpace::l);
        // One container for the notice, so refresh() can hide its text and reference together.
        deletion = new QWidget(this);
        auto *deletionLayout = new QVBoxLayout(deletion);
        deletionLayout->setContentsMargins(0, 0, 0, 0);
        deletionLayout->setSpacing(OvraSpace::xs);
        deletionText = auth_ui::liveLabel(OvraColors::ink, deletion);
        deletionLayout->addWidget(deletionText);
        referenceLabel = kit::label(QString(), OvraType::labelMedium(), auth_ui::mutedInk, deletion);
        deletionLayout->addWidget(referenceLabel);
        reference = kit::label(QString(), OvraType::bodyMedium(), OvraColors::ink, deletion);
        reference->setObjectName(QStringLiteral("auth-deletion-reference"));
        // Selectable, so the reference can be copied instead of typed off.
        reference->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        deletionLayout->addWidget(reference);
        layout->addWidget(deletion);

        demo = identified(QStringLiteral("auth-demo"), kit::outlinedButton(QString(), this));
        layout->addWidget(demo);
        // The member has to be named through this, because a plain controller would mean the
        // constructor's parameter, which the lambda does not capture.
        connect(demo, &QPushButton::clicked, this, [this] { enterDemoWithoutAiChoice(this->controller); });
        auto *languageRow = new QHBoxLayout;
        languageRow->addWidget(new LanguagePicker(controller, this));
        languageRow->addStretch(1);
        layout->addLayout(languageRow);
        if (showLegalLinks)
            layout->addWidget(new LegalLinks(this));
        auto *privacyRow = new QHBoxLayout;
        privacyRow->setSpacing(OvraSpace::s);
        lock = new QLabel(this);
        lock->setPixmap(lockPixmap(auth_ui::mutedInk, 18, devicePixelRatioF()));
        lock->setAccessibleName(QString());
        privacyRow->addWidget(lock, 0, Qt::AlignTop);
        privacy = kit::label(QString(), OvraType::bodySmall(), auth_ui::mutedInk, this);
        privacyRow->addWidget(privacy, 1);
        layout->addLayout(privacyRow);

        // The deletion state can change while the page is open. With this as the context the
        // connection ends together with the widget.
        connect(&controller.session(), &AccountSession::deletionChanged, this, [this] { refresh(); });
        retextInScope();
    }

    // Only the sample workspace is locked during a request; the language and the links stay
    // usable.
    void setBusy(bool busy) { demo->setEnabled(!busy); }

    void refresh()
    {
        AppLocalizations *l = auth_ui::textsOf(this);
        if (!l)
            return;
        const std::optional<DeletionResult> &last = controller.session().lastDeletion();
        deletion->setVisible(last.has_value());
        auth_ui::setLiveText(deletionText, last ? l->deletionPending() : QString());
        // There are three cases: no deletion hides the whole block, a deletion without a reference
        // or with an empty one shows just the text, and one with a reference shows the label and
        // the number too.
        const bool hasReference = last && last->reference && !last->reference->isEmpty();
        referenceLabel->setVisible(hasReference);
        reference->setVisible(hasReference);
        referenceLabel->setText(l->deletionReference());
        reference->setText(hasReference ? *last->reference : QString());
        demo->setText(l->exploreDemo());
        privacy->setText(l->authPrivacy());
    }

protected:
    void retext() override { refresh(); }

private:
    AppController &controller;
    QWidget *deletion = nullptr;
    QLabel *deletionText = nullptr;
    QLabel *referenceLabel = nullptr;
    QLabel *reference = nullptr;
    QPushButton *demo = nullptr;
    QLabel *lock = nullptr;
    QLabel *privacy = nullptr;
};

AuthScreen::AuthScreen(AppController &controller, QWidget *parent)
    : LocalizedWidget(parent), controller(controller)
{
    setObjectName(QStringLiteral("auth-screen"));
    // Links that cannot be opened say so at the bottom of the page.
    MessageHost::install(this, &controller.clock());
    // Both builders add to layout(), so it has to be in place before either of them runs.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The form is chosen once. From here on the stepper pointer tells which one exists, and the
    // widgets of the password form are created only in the second branch.
    if (passwordless())
        buildStepper();
    else
        buildPasswordForm();
    // The form waits for the start and asks for a code where the backend verifies addresses.
    connect(&controller.session(), &AccountSession::startChanged, this, [this] { refresh(); });
    connect(&controller.session(), &AccountSession::capabilitiesChanged, this, [this] { refresh(); });
    retextInScope();
}

bool AuthScreen::passwordless() const
{
    return controller.session().codeSignIn();
}

bool AuthScreen::askConsents() const
{
    // The code sign-in asks for consents whatever the mode, as it may create an account; the
    // password form asks only on registration.
    return formMode == AuthMode::registration || passwordless();
}

bool AuthScreen::customerConsentMissing() const
{
    // Where consents are asked, all three conditions must hold: with both boxes ticked but terms
    // that cannot be accepted, the consent still counts as missing. A password login asks for
    // none, so the result there is false.
    return askConsents() && !(termsAccepted && canAcceptTerms(controller) && healthAccepted);
}

bool AuthScreen::needsCode() const
{
    if (passwordless())
        return true;
    // A reset always goes through a code, a login with a password never does, and a registration
    // does only where the backend verifies addresses.
    switch (formMode) {
    case AuthMode::reset:
        return true;
    case AuthMode::registration:
        return controller.session().emailVerificationEnabled();
    case AuthMode::login:
        return false;
    }
    return false;
}

bool AuthScreen::waitingForCapabilities() const
{
    // Whether a registration needs a code depends on the session's capabilities. While the session
    // is busy that answer may still change, so renderForm() hides the password and submit()
    // refuses.
    return formMode == AuthMode::registration && !passwordless() && controller.session().busy();
}

QString AuthScreen::localeName() const
{
    AppLocalizations *l = auth_ui::textsOf(this);
    // The language shown on the screen comes first; the controller's is the fallback when no texts
    // are in scope.
    return l ? l->localeName() : controller.locale();
}

QString AuthScreen::errorText(const QString &code) const
{
    AppLocalizations *l = auth_ui::textsOf(this);
    // Without texts the raw code is returned, so a failure is not lost.
    return l ? authErrorText(*l, code) : code;
}

void AuthScreen::refresh()
{
    if (stepper)
        stepper->refresh();
    else
        renderForm();
}

// ---- the e-mail code view

void AuthScreen::buildStepper()
{
    // The callbacks hold the controller by pointer and add this only where they need the screen's
    // texts or language.
    AppController *app = &controller;
    AuthStepper::Config config;
    config.askConsents = true;
    config.canAcceptTerms = canAcceptTerms(controller);
    config.onRequestCode = [app](QString email) { return guardedSignIn(app->requestSignInCode(email)); };
    config.onSignIn = [this, app](QString email, QString code) {
        // The language is the screen's at the moment the action starts.
        const QString locale = localeName();
        // The inner action captures the controller and its own copies of the address and code, so
        // it does not read the screen's fields when it runs.
        return guardedSignIn(signInWithConsents(*app, true, locale, [app, email, code] {
            return app->signInWithCode(email, code);
        }));
    };
    config.errorText = [this](const QString &code) { return errorText(code); };
    // The title follows the way the person came in: one text for creating an account, another for
    // signing in. Without texts or a known entry there is no special title, and nullopt is
    // returned.
    config.emailTitle = [this, app]() -> std::optional<QString> {
        AppLocalizations *l = auth_ui::textsOf(this);
        if (!l || !app->session().authEntry())
            return std::nullopt;
        return *app->session().authEntry() == AuthEntry::registerAccount ? l->authStartFree() : l->signIn();
    };
    // The extras are created under the parent handed in, which then owns them.
    config.emailExtras = [app](QWidget *parent) -> QWidget * {
        auto *extras = new Extras(*app, false, parent);
        extras->refresh();
        return extras;
    };
    config.codeAutoLength = [app](const QString &email) {
        return emailCodeAutoLength(app->session().isReviewAddress(email));
    };
    // Setting this pointer is what turns refresh() towards the stepper and makes renderForm() and
    // submit() return early.
    stepper = new AuthStepper(std::move(config), this);
    layout()->addWidget(stepper);
}

// ---- the password form

void AuthScreen::buildPasswordForm()
{
    QVBoxLayout *column = nullptr;
    layout()->addWidget(auth_ui::centredColumn(this, column));
    QWidget *content = column->parentWidget();

    auto *brandRow = new QHBoxLayout;
    brandRow->addWidget(new OvraBrand(OvraColors::ink, content));
    brandRow->addStretch(1);
    column->addLayout(brandRow);
    formTitle = kit::heading(QString(), OvraType::headlineSmall(), OvraColors::ink, content);
    column->addWidget(formTitle);
    formBody = auth_ui::liveLabel(OvraColors::ink, content);
    column->addWidget(formBody);
    resetNotice = auth_ui::liveLabel(OvraColors::ink, content);
    column->addWidget(resetNotice);

    // Address, code and password each sit in a widget of their own, so renderForm() shows or hides
    // a field with its label and message in one call.
    emailBlock = new QWidget(content);
    auto *emailLayout = new QVBoxLayout(emailBlock);
    emailLayout->setContentsMargins(0, 0, 0, 0);
    emailLayout->setSpacing(OvraSpace::xs);
    emailLabel = kit::label(QString(), OvraType::labelLarge(), OvraColors::ink, emailBlock);
    emailLayout->addWidget(emailLabel);
    emailField = identified(QStringLiteral("auth-email"), new QLineEdit(emailBlock));
    kit::leftToRightField(emailField);
    emailField->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    emailField->setMinimumHeight(OvraSpace::target);
    emailLabel->setBuddy(emailField);
    emailLayout->addWidget(emailField);
    emailProblem = auth_ui::liveLabel(auth_ui::errorInk, emailBlock);
    kit::bindFieldError(emailField, emailProblem);
    emailLayout->addWidget(emailProblem);
    column->addWidget(emailBlock);

    codeBlock = new QWidget(content);
    auto *codeLayout = new QVBoxLayout(codeBlock);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    codeAddress = kit::label(QString(), OvraType::titleMedium(), OvraColors::ink, codeBlock);
    codeLayout->addWidget(codeAddress);
    codeEntry = new EmailCodeEntry(QStringLiteral("auth-code"), 8, true, codeBlock);
    // The text is normalised before the check and must then be exactly eight digits: 12345678
    // gives nullopt, 1234567 gives the format message. The expression is static, so it is compiled
    // once and not at each check.
    codeEntry->setValidator([this](const QString &text) -> std::optional<QString> {
        static const QRegularExpression eight(QStringLiteral("^[0-9]{8}$"));
        if (eight.match(normalizeEmailCode(text)).hasMatch())
            return std::nullopt;
        AppLocalizations *l = auth_ui::textsOf(this);
        return l ? l->authCodeFormat() : QString();
    });
    codeLayout->addWidget(codeEntry);
    codeBlock->setVisible(false);
    column->addWidget(codeBlock);

    passwordBlock = new QWidget(content);
    auto *passwordLayout = new QVBoxLayout(passwordBlock);
    passwordLayout->setContentsMargins(0, 0, 0, 0);
    passwordLayout->setSpacing(OvraSpace::xs);
    passwordLabel = kit::label(QString(), OvraType::labelLarge(), OvraColors::ink, passwordBlock);
    passwordLayout->addWidget(passwordLabel);
    auto *passwordRow = new QHBoxLayout;
    passwordField = identified(QStringLiteral("auth-password"), new QLineEdit(passwordBlock));
    passwordField->setMinimumHeight(OvraSpace::target);
    passwordLabel->setBuddy(passwordField);
    passwordRow->addWidget(passwordField, 1);
    passwordToggle = identified(QStringLiteral("auth-password-toggle"),
                                kit::iconButton(eyeIcon(false, auth_ui::mutedInk), QString(), passwordBlock));
    passwordRow->addWidget(passwordToggle);
    passwordLayout->addLayout(passwordRow);
    passwordHint = kit::label(QString(), OvraType::bodySmall(), auth_ui::mutedInk, passwordBlock);
    passwordLayout->addWidget(passwordHint);
    passwordProblemLabel = auth_ui::liveLabel(auth_ui::errorInk, passwordBlock);
    kit::bindFieldError(passwordField, passwordProblemLabel);
    passwordLayout->addWidget(passwordProblemLabel);
    column->addWidget(passwordBlock);

    formError = auth_ui::liveLabel(auth_ui::errorInk, content);
    column->addWidget(formError);
    termsBox = new TermsConsentBox(QStringLiteral("auth-terms"), true, content);
    column->addWidget(termsBox);
    healthBox = new HealthConsentBox(content);
    column->addWidget(healthBox);
    formSubmit = identified(QStringLiteral("auth-submit"), new auth_ui::BusyButton(content));
    column->addWidget(formSubmit);

    auto *codeLinks = new ActionRow(content);
    resendButton = identified(QStringLiteral("auth-resend-code"), kit::textButton(QString(), content));
    changeEmailButton = identified(QStringLiteral("auth-change-email"), kit::textButton(QString(), content));
    codeLinks->addButton(resendButton);
    codeLinks->addButton(changeEmailButton);
    column->addWidget(codeLinks);
    forgotButton = identified(QStringLiteral("auth-forgot-password"), kit::textButton(QString(), content));
    column->addWidget(forgotButton, 0, Qt::AlignLeading);
    switchButton = identified(QStringLiteral("auth-switch"), kit::textButton(QString(), content));
    column->addWidget(switchButton, 0, Qt::AlignLeading);
    formExtras = new Extras(controller, false, content);
    column->addWidget(formExtras);
    auto *legal = new LegalLinks(content);
    legal->setObjectName(QStringLiteral("auth-legal-links"));
    column->addWidget(legal);

    connect(formSubmit, &QPushButton::clicked, this, &AuthScreen::submit);
    connect(passwordField, &QLineEdit::returnPressed, this, &AuthScreen::submit);
    // Enter follows what is on the page. Before a code is issued the password is hidden, so the
    // address alone is submitted; otherwise the focus moves on to the password.
    connect(emailField, &QLineEdit::returnPressed, this, [this] {
        if (needsCode())
            submit();
        else
            passwordField->setFocus(Qt::TabFocusReason);
    });
    // A completed code submits by itself only when a password is already there. After a code is
    // issued the form still needs the password, and submitting without one would just raise an
    // error.
    connect(codeEntry, &EmailCodeEntry::completed, this, [this] {
        if (!passwordField->text().isEmpty())
            submit();
    });
    connect(codeEntry, &EmailCodeEntry::submitted, this,
            [this] { passwordField->setFocus(Qt::TabFocusReason); });
    connect(passwordToggle, &QToolButton::clicked, this, [this] {
        obscure = !obscure;
        renderForm();
    });
    // The tick is stored first and the form drawn again, because the main button is enabled from
    // the stored consents and not from the boxes.
    connect(termsBox->checkbox(), &ConsentCheckbox::toggled, this, [this](bool value) {
        termsAccepted = value;
        renderForm();
    });
    connect(healthBox->checkbox(), &ConsentCheckbox::toggled, this, [this](bool value) {
        healthAccepted = value;
        renderForm();
    });
    // A resend goes straight to run() and skips submit(), which would demand a valid code and
    // password from someone still waiting for the code. run() still refuses it during another
    // request.
    connect(resendButton, &QPushButton::clicked, this,
            [this] { kit::launch(this, run([this] { return requestCode(); }), controller.errorReporter()); });
    connect(changeEmailButton, &QPushButton::clicked, this, &AuthScreen::editEmail);
    connect(forgotButton, &QPushButton::clicked, this, [this] { changeMode(AuthMode::reset); });
    // From login this leads to registration, and from both other modes back to login, which
    // matches the three texts that renderForm() gives the button.
    connect(switchButton, &QPushButton::clicked, this,
            [this] { changeMode(formMode == AuthMode::login ? AuthMode::registration : AuthMode::login); });
    // Set before the first drawing, since renderForm() uses it without a null check.
    legalLinksWidget = legal;
    renderForm();
}

void AuthScreen::renderForm()
{
    AppLocalizations *l = auth_ui::textsOf(this);
    // With the stepper in use the widgets below were never built, so this check must come before
    // any of them is touched.
    if (!l || stepper)
        return;
    const bool hasChallenge = challenge.has_value();
    const AuthFormTexts texts = authFormTexts(*l, formMode, hasChallenge, needsCode(), resent);
    formTitle->setText(texts.title);
    if (hasChallenge)
        auth_ui::setLiveText(formBody, texts.body);
    else {
        formBody->setText(texts.body);
        formBody->setVisible(true);
    }
    auth_ui::setLiveText(resetNotice, resetDone ? l->authResetDone() : QString());

    emailBlock->setVisible(!hasChallenge);
    emailLabel->setText(l->email());
    emailField->setAccessibleName(l->email());
    emailField->setReadOnly(busy);
    codeBlock->setVisible(hasChallenge);
    // The address block is hidden by now, so this line shows where the code went, without spaces
    // around the address.
    codeAddress->setText(emailField->text().trimmed());
    codeEntry->setBusy(busy);

    // The password is hidden until the form knows it is wanted. Login shows it at once, while a
    // reset or a verified registration shows it only once a code has been issued.
    passwordBlock->setVisible(!waitingForCapabilities() && !(needsCode() && !hasChallenge));
    const QString passwordName = formMode == AuthMode::reset ? l->authNewPassword() : l->password();
    passwordLabel->setText(passwordName);
    passwordField->setAccessibleName(passwordName);
    passwordField->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
    passwordField->setReadOnly(busy);
    const QString toggle = obscure ? l->authShowPassword() : l->authHidePassword();
    passwordToggle->setToolTip(toggle);
    // The icon is crossed when the password is readable, hence the negation.
    passwordToggle->setIcon(eyeIcon(!obscure, auth_ui::mutedInk));
    passwordToggle->setAccessibleName(toggle);
    passwordHint->setText(l->passwordHint());
    passwordHint->setVisible(formMode != AuthMode::login);

    auth_ui::setLiveText(formError, errorCode ? authErrorText(*l, *errorCode) : QString());
    const bool registering = formMode == AuthMode::registration;
    termsBox->setVisible(registering);
    healthBox->setVisible(registering);
    termsBox->checkbox()->setValue(termsAccepted);
    // The terms box is also locked when the terms cannot be accepted, whereas the health box is
    // locked only during a request.
    termsBox->checkbox()->setChangeable(!busy && canAcceptTerms(controller));
    healthBox->checkbox()->setValue(healthAccepted);
    healthBox->checkbox()->setChangeable(!busy);

    formSubmit->setLabel(texts.button);
    formSubmit->setLoadingLabel(l->loading());
    formSubmit->setBusy(busy || waitingForCapabilities());
    // submit() repeats these conditions, because Enter in a field reaches it without the button.
    formSubmit->setEnabled(!busy && !customerConsentMissing() && !waitingForCapabilities());

    resendButton->setVisible(hasChallenge);
    changeEmailButton->setVisible(hasChallenge);
    resendButton->setText(l->authResendCode());
    changeEmailButton->setText(l->authChangeEmail());
    resendButton->setEnabled(!busy);
    changeEmailButton->setEnabled(!busy);
    // A reset rests on a code sent by e-mail, so it is offered only where address verification is
    // on.
    forgotButton->setVisible(formMode == AuthMode::login && controller.session().emailVerificationEnabled());
    forgotButton->setText(l->authForgotPassword());
    forgotButton->setEnabled(!busy);
    switchButton->setText(formMode == AuthMode::reset          ? l->authBackToSignIn()
                          : formMode == AuthMode::registration ? l->authSwitchLogin()
                                                               : l->authSwitchRegister());
    switchButton->setEnabled(!busy);
    formExtras->setBusy(busy);
    legalLinksWidget->setVisible(formMode != AuthMode::registration);
}

void AuthScreen::submit()
{
    if (stepper || busy || customerConsentMissing() || waitingForCapabilities())
        return;
    AppLocalizations *l = auth_ui::textsOf(this);
    if (!l)
        return;
    // The form validates only when asked.
    bool valid = true;
    // Before a challenge the address is judged, afterwards the code. The address is not checked
    // again then, as its field is hidden.
    if (!challenge) {
        const bool ok = isAuthEmail(emailField->text());
        auth_ui::setLiveText(emailProblem, ok ? QString() : l->invalidEmail());
        valid = ok;
    } else if (!codeEntry->validate()) {
        valid = false;
    }
    // A hidden password is not judged, so asking for a code does not fail on an empty one. This
    // runs even after a bad address or code, so both messages appear together.
    if (passwordBlock->isVisible()) {
        const std::optional<QString> problem = passwordProblem(*l, formMode, passwordField->text());
        auth_ui::setLiveText(passwordProblemLabel, problem.value_or(QString()));
        valid = valid && !problem;
    }
    if (!valid)
        return;
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    // Values are copied out before the work starts, because it goes on after submit() returns and
    // changeMode() may clear the password and the code meanwhile.
    const QString locale = localeName();
    const bool consents = askConsents();
    AppController *app = &controller;
    const QString email = emailField->text();
    const QString password = passwordField->text();
    const QString code = normalizeEmailCode(codeEntry->text());
    QCoro::Task<void> running;
    // The challenge and the mode pick one of four actions. A verified registration takes two
    // rounds: the first submit has no challenge and requests a code, the second has one and
    // registers with it. A password login never has a challenge and goes to authenticate()
    // directly.
    if (!challenge && needsCode()) {
        running = run([this] { return requestCode(); });
    } else if (!challenge) {
        const bool registering = formMode == AuthMode::registration;
        running = run([app, consents, locale, email, password, registering] {
            return signInWithConsents(*app, consents, locale, [app, email, password, registering] {
                return app->authenticate(email, password, registering);
            });
        });
    } else if (formMode == AuthMode::reset) {
        const QString held = *challenge;
        running =
            run([this, held, code, email, password] { return resetPassword(held, code, email, password); });
    } else {
        const QString held = *challenge;
        running = run([app, consents, locale, held, code, email, password] {
            return signInWithConsents(*app, consents, locale, [app, held, code, email, password] {
                return app->registerVerifiedEmail(held, code, email, password);
            });
        });
    }
    kit::launch(this, std::move(running), controller.errorReporter());
}

// The single gate for the password form's requests: one at a time, with the form drawn as busy
// before the wait and again with the outcome after it.
QCoro::Task<void> AuthScreen::run(std::function<QCoro::Task<void>()> action)
{
    if (busy)
        co_return;
    busy = true;
    // The previous error and the reset notice are cleared before the action starts, so whatever
    // the action sets itself stays in place afterwards.
    errorCode.reset();
    resetDone = false;
    renderForm();
    // The failure arrives as an optional code, so a failed action reaches the same lines as a
    // successful one and the busy flag is released there.
    QCoro::Task<std::optional<QString>> running = failureCodeOf(std::move(action));
    QCoro::Task<std::optional<QString>> owned = forOwner(this, std::move(running));
    const std::optional<QString> failure = co_await std::move(owned);
    if (failure)
        errorCode = failure;
    busy = false;
    renderForm();
}

QCoro::Task<void> AuthScreen::resetPassword(QString held, QString code, QString email, QString password)
{
    QCoro::Task<void> resetting = forOwner(this, controller.resetPassword(held, code, email, password));
    co_await std::move(resetting);
    // Reached only when the reset succeeded. run() cleared the notice before this action began, so
    // the one set here is still shown when run() draws the form for the last time.
    changeMode(AuthMode::login, true);
}

QCoro::Task<void> AuthScreen::requestCode()
{
    // Login never asks for a code, so whatever is not a registration is a reset.
    const EmailCodePurpose purpose = formMode == AuthMode::registration ? EmailCodePurpose::registerAccount
                                                                        : EmailCodePurpose::reset;
    QCoro::Task<QString> requesting = forOwner(this, controller.requestEmailCode(emailField->text(), purpose));
    const QString issued = co_await std::move(requesting);
    // Digits typed for the earlier code do not belong to the new challenge.
    codeEntry->setText(QString());
    // Must be read before the challenge is replaced: the first request finds none and leaves
    // resent false, a second finds the old one and sets it to true.
    resent = challenge.has_value();
    challenge = issued;
    renderForm();
}

// Starts a mode afresh: password, code, challenge, consents and messages are dropped, and only the
// typed address is kept. Consents have to be ticked again after each switch, so a tick from an
// earlier attempt does not carry over.
void AuthScreen::changeMode(AuthMode mode, bool done)
{
    passwordField->clear();
    codeEntry->setText(QString());
    formMode = mode;
    termsAccepted = false;
    healthAccepted = false;
    challenge.reset();
    errorCode.reset();
    obscure = true;
    resent = false;
    resetDone = done;
    auth_ui::setLiveText(emailProblem, QString());
    auth_ui::setLiveText(passwordProblemLabel, QString());
    codeEntry->clearValidation();
    renderForm();
}

void AuthScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The page opens ready for typing the address, once the window has placed its own focus;
    // a field of the page that has the focus already keeps it.
    QPointer<AuthScreen> self(this);
    // A zero delay runs this after the events already queued. The page may be hidden or gone by
    // then, so both are checked again.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->isVisible() || self->isAncestorOf(QApplication::focusWidget()))
            return;
        // The stepper's address field and the password form's share this object name, so one
        // search serves both. A hidden field is passed over, as on a later step.
        for (QLineEdit *field : self->findChildren<QLineEdit *>(QStringLiteral("auth-email"))) {
            if (field->isVisible() && field->isEnabled()) {
                field->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    });
}

void AuthScreen::editEmail()
{
    // Choosing the same mode again drops the challenge and brings the address block back. It has
    // to come first, because a hidden field cannot take the focus.
    changeMode(formMode);
    emailField->setFocus(Qt::OtherFocusReason);
}
