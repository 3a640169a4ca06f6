/*
 * Builds the address step and keeps it in line with the last View it was given. render() stores
 * that View and then calls retranslate(), which also runs alone on a language change, so a title
 * set by the caller survives the switch. Submitting only emits a signal; the address is judged
 * when the caller runs validate().
 */
#include "ui/auth/auth_email_step.h"

#include "l10n/app_localizations.h"
#include "ui/auth/auth_step_parts.h"
#include "ui/auth/email_code.h"
#include "ui/kit/auth_parts.h"
#include "ui/kit/controls.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// ---- e-mail

AuthEmailStep::AuthEmailStep(QWidget *parent) : LocalizedWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout *column = nullptr;
    outer->addWidget(auth_ui::centredColumn(this, column));
    // The column is filled in by centredColumn(), so its parent widget can be read only after that
    // call.
    QWidget *content = column->parentWidget();

    auth_ui::addBrand(column, content);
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
    submit = auth_ui::mainButton(content);
    column->addWidget(submit);
    extra = new QVBoxLayout;
    extra->setSpacing(OvraSpace::l);
    column->addLayout(extra);

    connect(submit, &QPushButton::clicked, this, &AuthEmailStep::submitted);
    // While busy the button is disabled, but Enter in the field does not pass through the button
    // and needs its own check.
    connect(email, &QLineEdit::returnPressed, this, [this] {
        if (!current.busy)
            emit submitted();
    });
    // textEdited fires for typing and not for setText(), so the old message goes at the first
    // keystroke of a correction.
    connect(email, &QLineEdit::textEdited, this, [this] {
        if (emailProblem->isVisible())
            auth_ui::setLiveText(emailProblem, QString());
    });
    retextInScope();
}

void AuthEmailStep::render(const View &view)
{
    // Stored first, because retranslate() reads the title and the Enter handler reads busy from
    // this copy.
    current = view;
    step->setText(view.stepLabel);
    submit->setLabel(view.submitLabel);
    submit->setBusy(view.busy);
    submit->setEnabled(!view.busy);
    // Read-only instead of disabled, so the field keeps its focus during the request.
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
    // A visible problem label means the last check failed, so only then is the message put into
    // the new language.
    if (emailProblem->isVisible())
        emailProblem->setText(l->invalidEmail());
}

bool AuthEmailStep::validate()
{
    AppLocalizations *l = auth_ui::textsOf(this);
    const bool ok = isAuthEmail(email->text());
    // Without texts the message stays empty, but the result still tells whether the address
    // passed.
    auth_ui::setLiveText(emailProblem, ok || !l ? QString() : l->invalidEmail());
    return ok;
}
