/*
 * Lays out the step that takes the e-mailed code and turns its input into signals; checking the
 * code with a server is left to the owner. render() takes a complete View, applies its busy and
 * error state and ends in retranslate(), which reads the stored View to choose the texts. The main
 * button and the entry's completed and submitted signals all lead to the one submitted() signal.
 */
#include "ui/auth/auth_code_step.h"

#include "l10n/app_localizations.h"
#include "ui/auth/auth_step_parts.h"
#include "ui/auth/email_code.h"
#include "ui/auth/email_code_entry.h"
#include "ui/kit/action_row.h"
#include "ui/kit/auth_parts.h"
#include "ui/kit/controls.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

// ---- code

AuthCodeStep::AuthCodeStep(const QString &emailAddress, const QString &code, int autoLength, QWidget *parent)
    : LocalizedWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout *column = nullptr;
    outer->addWidget(auth_ui::centredColumn(this, column, auth_ui::columnWidth, false));
    // The call above sets column, so its parent widget can be read only now. The step's controls
    // are made as children of this widget.
    QWidget *content = column->parentWidget();

    column->addLayout(auth_ui::backRow(back, step, content));
    title = kit::heading(QString(), OvraType::headlineSmall(), OvraColors::ink, content);
    column->addWidget(title);
    body = auth_ui::liveLabel(OvraColors::ink, content);
    column->addWidget(body);
    QLabel *address = kit::label(emailAddress, OvraType::titleMedium(), OvraColors::ink, content);
    column->addWidget(address);

    codeEntry = new EmailCodeEntry(QStringLiteral("auth-code"), autoLength, true, content);
    // Filled in before the signals are connected below, so a signal raised at once by restoring
    // the text is not passed on to the owner.
    codeEntry->setInitialText(code);
    // The text is normalized before the test, so the check applies to the cleaned form. No value
    // means valid; without localizations a bad code still returns a value, though an empty one.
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
    submit = auth_ui::mainButton(content);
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
    connect(codeEntry, &EmailCodeEntry::completed, this, &AuthCodeStep::submitted);
    connect(codeEntry, &EmailCodeEntry::submitted, this, &AuthCodeStep::submitted);
    // The old error goes as soon as the code changes, without waiting for a render. A later View
    // that still carries the error would show it again.
    connect(codeEntry, &EmailCodeEntry::codeChanged, this, [this] {
        auth_ui::setLiveText(error, QString());
        emit codeChanged();
    });
    connect(resend, &QPushButton::clicked, this, &AuthCodeStep::resendRequested);
    connect(changeEmail, &QPushButton::clicked, this, &AuthCodeStep::changeEmailRequested);
    // Stays last: retext() leads to retranslate(), which uses the widgets created above.
    retextInScope();
}

void AuthCodeStep::render(const View &view)
{
    // Kept because retranslate() also runs through retext(), with no View at hand, and needs the
    // resent flag.
    current = view;
    step->setText(view.stepLabel);
    back->setEnabled(!view.busy);
    codeEntry->setBusy(view.busy);
    submit->setBusy(view.busy);
    submit->setEnabled(!view.busy);
    resend->setEnabled(!view.busy);
    changeEmail->setEnabled(!view.busy);
    // A View without an error clears the line, so the owner must repeat an error that should stay
    // visible.
    auth_ui::setLiveText(error, view.error.value_or(QString()));
    retranslate();
}

void AuthCodeStep::retranslate()
{
    AppLocalizations *l = auth_ui::textsOf(this);
    // Without localizations the texts already shown are left as they are.
    if (!l)
        return;
    back->setToolTip(l->back());
    back->setAccessibleName(l->back());
    title->setText(l->authCodeTitle());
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
