/*
 * Implements the three pages of the e-mail code sign-in: address, code and consents. Each
 * constructor builds its widgets mostly without text, and render then stores the given view,
 * applies its state and calls retranslate, which fills in the words. A change of language runs
 * retranslate again on the stored view, so no new view is needed. The pages check their own input
 * and report through signals; which page comes next and whether a request runs is decided outside
 * and comes back through render. The consent page alone keeps extra state, the box it last pointed
 * out as missing.
 */
#include "ui/auth/auth_steps.h"

#include "l10n/app_localizations.h"
#include "ui/kit/auth_parts.h"
#include "ui/auth/consent_boxes.h"
#include "ui/auth/email_code.h"
#include "ui/auth/email_code_entry.h"
#include "ui/kit/controls.h"
#include "ui/kit/action_row.h"
#include "ui/kit/ovra_brand.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/platform_prefs.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QCheckBox>
#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The brand mark at the start edge.
void addBrand(QVBoxLayout *column, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->addWidget(new OvraBrand(OvraColors::ink, parent));
    row->addStretch(1);
    column->addLayout(row);
}

// The caller's member pointers are set through the references, so render and retranslate can reach
// the widgets later. Reading them before this call would give null.
QHBoxLayout *backRow(QToolButton *&back, QLabel *&step, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(OvraSpace::s);
    back = identified(QStringLiteral("auth-back"), auth_ui::backButton(parent));
    row->addWidget(back);
    step = identified(QStringLiteral("auth-step"),
                      kit::label(QString(), OvraType::labelLarge(), auth_ui::mutedInk, parent));
    row->addWidget(step, 1);
    return row;
}

auth_ui::BusyButton *mainButton(QWidget *parent)
{
    return identified(QStringLiteral("auth-submit"), new auth_ui::BusyButton(parent));
}

} // namespace

// ---- e-mail

AuthEmailStep::AuthEmailStep(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout *column = nullptr;
    outer->addWidget(auth_ui::centredColumn(this, column));
    // centredColumn sets column through its reference. The widget that holds this layout becomes
    // the parent of the page's controls, so that they lie inside the centred area.
    QWidget *content = column->parentWidget();

    addBrand(column, content);
    step = identified(QStringLiteral("auth-step"),
                      kit::label(QString(), OvraType::labelLarge(), auth_ui::mutedInk, content));
    column->addWidget(step);
    title = kit::heading(QString(), OvraType::headlineSmall(), OvraColors::ink, content);
    column->addWidget(title);
    body = kit::label(QString(), OvraType::bodyLarge(), OvraColors::ink, content);
    column->addWidget(body);

    auto *field = new QVBoxLayout;
    field->setSpacing(OvraSpace::xs);
    emailLabel = kit::label(QString(), OvraType::labelLarge(), OvraColors::ink, content);
    field->addWidget(emailLabel);
    email = identified(QStringLiteral("auth-email"), new QLineEdit(content));
    kit::leftToRightField(email);
    email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    email->setMinimumHeight(OvraSpace::target);
    emailLabel->setBuddy(email);
    field->addWidget(email);
    emailProblem = auth_ui::liveLabel(auth_ui::errorInk, content);
    kit::bindFieldError(email, emailProblem);
    field->addWidget(emailProblem);
    column->addLayout(field);

    error = auth_ui::liveLabel(auth_ui::errorInk, content);
    column->addWidget(error);
    submit = mainButton(content);
    column->addWidget(submit);
    // Starts empty; the owner of the page adds its own widgets here through extraArea.
    extra = new QVBoxLayout;
    extra->setSpacing(OvraSpace::l);
    column->addLayout(extra);

    connect(submit, &QPushButton::clicked, this, &AuthEmailStep::submitted);
    // A busy field is only read-only and can still report Return, unlike the disabled button, so
    // the busy state is checked here too.
    connect(email, &QLineEdit::returnPressed, this, [this] {
        if (!current.busy)
            emit submitted();
    });
    // textEdited comes only from typing, not from setText, so the message goes on the first
    // correction and returns only with the next validate.
    connect(email, &QLineEdit::textEdited, this, [this] {
        if (emailProblem->isVisible())
            auth_ui::setLiveText(emailProblem, QString());
    });
    // This is connected last because retranslate touches the widgets made above.
    auth_ui::followLanguage(this, [this] { retranslate(); });
}

void AuthEmailStep::render(const View &view)
{
    // The view is stored first, since retranslate takes the title from it.
    current = view;
    step->setText(view.stepLabel);
    submit->setLabel(view.submitLabel);
    submit->setBusy(view.busy);
    submit->setEnabled(!view.busy);
    // Read-only rather than disabled, so the field keeps the keyboard focus during the request.
    email->setReadOnly(view.busy);
    auth_ui::setLiveText(error, view.error.value_or(QString()));
    retranslate();
}

void AuthEmailStep::retranslate()
{
    AppLocalizations *l = auth_ui::textsOf(this);
    if (!l)
        return;
    title->setText(current.title.value_or(l->authEmailTitle()));
    body->setText(l->authSignInBody());
    emailLabel->setText(l->email());
    email->setAccessibleName(l->email());
    submit->setLoadingLabel(l->loading());
    // The message is reworded only while it shows; without the check a change of language would
    // put an error text under an address nobody has faulted.
    if (emailProblem->isVisible())
        emailProblem->setText(l->invalidEmail());
}

// The result does not depend on the texts: without localizations a bad address still gives false,
// only with an empty message.
bool AuthEmailStep::validate()
{
    AppLocalizations *l = auth_ui::textsOf(this);
    const bool ok = isAuthEmail(email->text());
    auth_ui::setLiveText(emailProblem, ok || !l ? QString() : l->invalidEmail());
    return ok;
}

// ---- code

AuthCodeStep::AuthCodeStep(const QString &emailAddress, const QString &code, int autoLength, QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout *column = nullptr;
    outer->addWidget(auth_ui::centredColumn(this, column, auth_ui::columnWidth, false));
    QWidget *content = column->parentWidget();

    column->addLayout(backRow(back, step, content));
    title = kit::heading(QString(), OvraType::headlineSmall(), OvraColors::ink, content);
    column->addWidget(title);
    body = auth_ui::liveLabel(OvraColors::ink, content);
    column->addWidget(body);
    QLabel *address = kit::label(emailAddress, OvraType::titleMedium(), OvraColors::ink, content);
    column->addWidget(address);

    codeEntry = new EmailCodeEntry(QStringLiteral("auth-code"), autoLength, true, content);
    // The code kept from an earlier visit is put in before the signals are connected, so nothing
    // sent while setting it can submit the page.
    codeEntry->setInitialText(code);
    // No value means the code is accepted; a string is the message for a rejected one. The text is
    // normalized first, as it is before signing in, so both judge the same code. Without
    // localizations the code is still rejected, with an empty message.
    codeEntry->setValidator([this](const QString &text) -> std::optional<QString> {
        if (isAuthCode(normalizeEmailCode(text)))
            return std::nullopt;
        AppLocalizations *l = auth_ui::textsOf(this);
        return l ? l->authCodeFormatFlexible() : QString();
    });
    column->addWidget(codeEntry);
    // The step opens on its field, not on the Back button before it.
    kit::markInitialFocus(codeEntry->field());
    error = auth_ui::liveLabel(auth_ui::errorInk, content);
    kit::bindFieldError(codeEntry->field(), error);
    column->addWidget(error);
    submit = mainButton(content);
    column->addWidget(submit);
    help = kit::label(QString(), OvraType::bodyMedium(), auth_ui::mutedInk, content);
    column->addWidget(help);
    auto *links = new ActionRow(content);
    resend = identified(QStringLiteral("auth-resend-code"), kit::textButton(QString(), content));
    changeEmail = identified(QStringLiteral("auth-change-email"), kit::textButton(QString(), content));
    links->addButton(resend);
    links->addButton(changeEmail);
    column->addWidget(links);

    connect(back, &QToolButton::clicked, this, &AuthCodeStep::backRequested);
    connect(submit, &QPushButton::clicked, this, &AuthCodeStep::submitted);
    // The button, a completed code and the entry's own submit all end in one signal. Two of them
    // close together start one sign-in, because the stepper ignores events while busy.
    connect(codeEntry, &EmailCodeEntry::completed, this, &AuthCodeStep::submitted);
    connect(codeEntry, &EmailCodeEntry::submitted, this, &AuthCodeStep::submitted);
    // The label is cleared at once, and the signal lets the stepper drop its own copy of the
    // error; otherwise the next render would show it again.
    connect(codeEntry, &EmailCodeEntry::codeChanged, this, [this] {
        auth_ui::setLiveText(error, QString());
        emit codeChanged();
    });
    connect(resend, &QPushButton::clicked, this, &AuthCodeStep::resendRequested);
    connect(changeEmail, &QPushButton::clicked, this, &AuthCodeStep::changeEmailRequested);
    auth_ui::followLanguage(this, [this] { retranslate(); });
}

void AuthCodeStep::render(const View &view)
{
    current = view;
    step->setText(view.stepLabel);
    back->setEnabled(!view.busy);
    codeEntry->setBusy(view.busy);
    submit->setBusy(view.busy);
    submit->setEnabled(!view.busy);
    resend->setEnabled(!view.busy);
    changeEmail->setEnabled(!view.busy);
    auth_ui::setLiveText(error, view.error.value_or(QString()));
    retranslate();
}

void AuthCodeStep::retranslate()
{
    AppLocalizations *l = auth_ui::textsOf(this);
    if (!l)
        return;
    back->setToolTip(l->back());
    back->setAccessibleName(l->back());
    title->setText(l->authCodeTitle());
    // The body depends on the stored view: after a resend it says so instead of giving the usual
    // instruction.
    auth_ui::setLiveText(body, current.resent ? l->authCodeResent() : l->authCodeBodyFlexible());
    submit->setLabel(l->signIn());
    submit->setLoadingLabel(l->loading());
    help->setText(l->authCodeHelp());
    resend->setText(l->authResendCode());
    changeEmail->setText(l->authChangeEmail());
}

bool AuthCodeStep::validate()
{
    return codeEntry->validate();
}

// ---- consents

AuthConsentStep::AuthConsentStep(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QVBoxLayout *column = nullptr;
    scroll = auth_ui::centredColumn(this, column, auth_ui::columnWidth, false);
    // Only the boxes scroll. The scroll area takes the spare height, and the divider, messages and
    // button lie below it, so the button stays in view however long the texts are.
    outer->addWidget(scroll, 1);
    QWidget *content = column->parentWidget();

    column->addLayout(backRow(back, step, content));
    title = kit::heading(QString(), OvraType::headlineSmall(), OvraColors::ink, content);
    column->addWidget(title);
    terms = new TermsConsentBox(QStringLiteral("auth-terms"), true, content);
    column->addWidget(terms);
    // The step opens on the first box to tick, not on the Back button before it.
    kit::markInitialFocus(terms->checkbox()->checkBox());
    health = new HealthConsentBox(content);
    column->addWidget(health);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    kit::setSurfaceStyle(divider, "divider");
    outer->addWidget(divider);

    auto *bottomRow = new QHBoxLayout;
    bottomRow->setContentsMargins(OvraSpace::xl, OvraSpace::m, OvraSpace::xl, OvraSpace::l);
    bottomRow->addStretch(1);
    auto *bottom = new QWidget(this);
    bottom->setMaximumWidth(auth_ui::columnWidth);
    auto *bottomColumn = new QVBoxLayout(bottom);
    bottomColumn->setContentsMargins(0, 0, 0, 0);
    bottomColumn->setSpacing(OvraSpace::s);
    notice =
        identified(QStringLiteral("auth-consent-missing"), auth_ui::liveLabel(auth_ui::noticeInk, bottom));
    bottomColumn->addWidget(notice);
    error = auth_ui::liveLabel(auth_ui::errorInk, bottom);
    bottomColumn->addWidget(error);
    submit = mainButton(bottom);
    bottomColumn->addWidget(submit);
    // The block gets 100 of 102 parts of the width: of 510 pixels, spacing aside, 500 go to it and
    // 5 to each side. Once it reaches its maximum width, the two equal stretches share the rest
    // and keep it centred.
    bottomRow->addWidget(bottom, 100);
    bottomRow->addStretch(1);
    outer->addLayout(bottomRow);

    connect(back, &QToolButton::clicked, this, &AuthConsentStep::backRequested);
    // The boxes only report a tick; the accepted value comes back through render, which sets the
    // box from the view.
    connect(terms->checkbox(), &ConsentCheckbox::toggled, this, &AuthConsentStep::termsChanged);
    connect(health->checkbox(), &ConsentCheckbox::toggled, this, &AuthConsentStep::healthChanged);
    // The button goes through trySubmit, so submitted is sent only when both boxes are ticked.
    connect(submit, &QPushButton::clicked, this, &AuthConsentStep::trySubmit);
    auth_ui::followLanguage(this, [this] { retranslate(); });
}

void AuthConsentStep::render(const View &view)
{
    current = view;
    step->setText(view.stepLabel);
    back->setEnabled(!view.busy);
    terms->checkbox()->setValue(view.termsAccepted);
    // Terms that cannot be accepted lock their box and also the main button below, while the
    // health box depends on busy alone.
    terms->checkbox()->setChangeable(!view.busy && view.canAcceptTerms);
    health->checkbox()->setValue(view.healthAccepted);
    health->checkbox()->setChangeable(!view.busy);
    // Ticking the box that was pointed out removes the notice at once.
    if ((missingBox == Missing::terms && view.termsAccepted)
        || (missingBox == Missing::health && view.healthAccepted))
        missingBox = Missing::none;
    submit->setBusy(view.busy);
    submit->setEnabled(!view.busy && view.canAcceptTerms);
    auth_ui::setLiveText(error, view.error.value_or(QString()));
    // This runs after missingBox was updated, because the notice and the error marks are worked
    // out from it.
    retranslate();
}

void AuthConsentStep::retranslate()
{
    AppLocalizations *l = auth_ui::textsOf(this);
    if (!l)
        return;
    back->setToolTip(l->back());
    back->setAccessibleName(l->back());
    title->setText(l->authConsentTitle());
    submit->setLabel(l->authSendCode());
    submit->setLoadingLabel(l->loading());
    // An empty text means nothing is pointed out, and it also takes the error mark off both boxes
    // below. The notice is left empty as well while the terms cannot be accepted.
    QString text;
    if (current.canAcceptTerms && missingBox == Missing::terms)
        text = l->authConsentMissingTerms();
    else if (current.canAcceptTerms && missingBox == Missing::health)
        text = l->authConsentMissingHealth();
    auth_ui::setLiveText(notice, text);
    // The box the notice speaks of is drawn in error until it is ticked.
    kit::setFieldError(terms->checkbox()->checkBox(), !text.isEmpty() && missingBox == Missing::terms);
    kit::setFieldError(health->checkbox()->checkBox(), !text.isEmpty() && missingBox == Missing::health);
}

// Terms come before health, and each press points at one box. With both unticked the first press
// names the terms; after ticking them, the next press names the health box, and only the one after
// that can submit.
void AuthConsentStep::trySubmit()
{
    if (!terms->checkbox()->value())
        pointAt(Missing::terms, terms, QStringLiteral("auth-terms"));
    else if (health->checkbox()->value())
        emit submitted();
    else
        pointAt(Missing::health, health, QStringLiteral("health-consent"));
}

void AuthConsentStep::pointAt(Missing missing, QWidget *box, const QString &id)
{
    missingBox = missing;
    // No signal is sent on this path, so no render would follow; the notice and the error mark
    // have to be brought up to date here.
    retranslate();
    // The checkbox row when there is one, else the whole box.
    QWidget *target = box->findChild<QWidget *>(id);
    target = target ? target->parentWidget() : box;
    // The scroll area works out the target position by jumping there. The bar is then put back and
    // moved slowly: a jump from 0 to 180 is read as the end value, undone, and run again as an
    // animation.
    QScrollBar *bar = scroll->verticalScrollBar();
    const int from = bar->value();
    scroll->ensureWidgetVisible(target, 0, OvraSpace::l);
    const int to = bar->value();
    // When the box was already in view there is nothing to animate; with reduced motion the jump
    // just made is left as the result.
    if (from == to || PlatformPrefs::current().reducedMotion())
        return;
    bar->setValue(from);
    // The page is the parent, so an animation still running goes away with the page; one that
    // finishes deletes itself.
    auto *animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(200);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
