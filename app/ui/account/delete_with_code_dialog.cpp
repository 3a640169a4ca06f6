/*
 * Modal dialog that deletes the account in two steps: ask for a code, then confirm with it. Both
 * steps go through run(), which holds busy during the controller call and keeps a failure in
 * errorCode. What the dialog shows follows from sent, busy and errorCode, and a change to them
 * becomes visible only through refresh().
 */
#include "ui/account/delete_with_code_dialog.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "platform/async/for_owner.h"
#include "services/backend/api_failure.h"
#include "ui/account/account_rules.h"
#include "ui/auth/email_code.h"
#include "ui/auth/email_code_entry.h"
#include "ui/kit/controls.h"
#include "ui/kit/launch.h"
#include "ui/kit/live_region.h"
#include "ui/kit/localization_scope.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/type_tokens.h"
#include "ui/kit/widgets.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

DeleteWithCodeDialog::DeleteWithCodeDialog(AppController &app, QWidget *parent) : QDialog(parent), app(app)
{
    identified(QStringLiteral("account-delete-dialog"), this);
    setModal(true);
    // May be null, in which case the labels start empty until the follow callback at the end of
    // the constructor sets them.
    const AppLocalizations *l = AppLocalizations::maybeOf(parent);
    texts = l;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(OvraSpace::sheetInset, OvraSpace::xl, OvraSpace::sheetInset, OvraSpace::l);
    outer->setSpacing(OvraSpace::l);
    QLabel *heading =
        kit::heading(l ? l->deleteAccount() : QString(), OvraType::headlineSmall(), OvraColors::ink, this);
    outer->addWidget(heading);
    scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    kit::transparentScroll(scroll);
    content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(OvraSpace::m);
    body = identified(QStringLiteral("account-delete-body"),
                      kit::label(QString(), OvraType::bodyMedium(), OvraColors::ink, content));
    column->addWidget(body);
    code =
        new EmailCodeEntry(QStringLiteral("account-delete-code"), emailCodeAutoLength(false), false, content);
    column->addWidget(code);
    progress = identified(QStringLiteral("account-delete-progress"), new QProgressBar(content));
    // An empty range makes Qt show a moving busy indicator instead of a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedHeight(4);
    column->addWidget(progress);
    error = identified(QStringLiteral("account-delete-error"),
                       kit::label(QString(), OvraType::bodyMedium(), OvraColors::danger, content));
    column->addWidget(error);
    kit::bindFieldError(code->field(), error);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    cancel = identified(QStringLiteral("account-delete-cancel"),
                        kit::textButton(l ? l->cancel() : QString(), this));
    send = identified(QStringLiteral("account-delete-send"),
                      kit::filledButton(l ? l->authSendCode() : QString(), this));
    resend = identified(QStringLiteral("account-delete-resend"),
                        kit::textButton(l ? l->authResendCode() : QString(), this));
    confirmButton = identified(QStringLiteral("account-delete-confirm"),
                               kit::dangerButton(l ? l->deleteAction() : QString(), this));
    for (QPushButton *button : {cancel, resend, send, confirmButton})
        actions->addWidget(button);
    outer->addLayout(actions);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(send, &QPushButton::clicked, this, [this] { startRequest(); });
    connect(resend, &QPushButton::clicked, this, [this] { startRequest(); });
    connect(confirmButton, &QPushButton::clicked, this, [this] { startConfirm(); });
    // Submitting from the entry takes the same path as the button, so the checks in startConfirm()
    // cover both.
    connect(code, &EmailCodeEntry::submitted, this, [this] { startConfirm(); });
    setMinimumWidth(440);
    setMaximumWidth(560);
    // texts is replaced first because refresh() reads it for the body and the error, which depend
    // on the state as well as the language.
    LocalizationScope::follow(this, [this, heading](const AppLocalizations &now) {
        texts = &now;
        setWindowTitle(now.deleteAccount());
        heading->setText(now.deleteAccount());
        cancel->setText(now.cancel());
        send->setText(now.authSendCode());
        resend->setText(now.authResendCode());
        confirmButton->setText(now.deleteAction());
        refresh();
    });
}

void DeleteWithCodeDialog::refresh()
{
    if (texts)
        body->setText(sent ? texts->authCodeBodyFlexible() : texts->deleteAccountBodyCode());
    // Before a code is sent only cancel and send show; afterwards the entry, resend and confirm
    // take the place of send.
    code->setVisible(sent);
    code->setBusy(busy);
    send->setVisible(!sent);
    resend->setVisible(sent);
    confirmButton->setVisible(sent);
    for (QPushButton *button : {cancel, send, resend, confirmButton})
        button->setEnabled(!busy);
    progress->setVisible(busy);
    const QString message = errorCode && texts ? errorMessage(*texts, *errorCode) : QString();
    error->setText(message);
    error->setVisible(!message.isEmpty());
    // An error that is still set is announced again on each refresh, a language change included.
    if (!message.isEmpty()) {
        kit::announce(error);
    }
}

void DeleteWithCodeDialog::startRequest()
{
    // Serves the first request and a resend alike; run() itself ignores the call while another is
    // pending.
    kit::launch(this, run(false, true), app.errorReporter());
}

void DeleteWithCodeDialog::startConfirm()
{
    // Checked before run() does, so that a submit during a pending call can't put up an
    // invalid-code error.
    if (busy)
        return;
    const QString typed = normalizeEmailCode(code->text());
    // A malformed code is refused here with the invalid-code error, without a call to the
    // controller.
    if (!isDeletionCode(typed)) {
        errorCode = QString(api_codes::invalidVerificationCode);
        refresh();
        return;
    }
    kit::launch(this, run(true, false, typed), app.errorReporter());
}

// typed matters only when deleting; it is taken by value so that the coroutine owns the text
// across its suspension.
QCoro::Task<void> DeleteWithCodeDialog::run(bool deleting, bool markSent, QString typed)
{
    if (busy)
        co_return;
    busy = true;
    errorCode.reset();
    refresh();
    AppController *controller = &app;
    try {
        if (deleting) {
            QCoro::Task<void> deleting = forOwner(this, controller->deleteAccount(std::move(typed)));
            co_await std::move(deleting);
            // Success closes the dialog as accepted and skips the refresh below; a failure leaves
            // it open for another try.
            busy = false;
            done(QDialog::Accepted);
            co_return;
        }
        QCoro::Task<void> requesting = forOwner(this, controller->requestDeletionCode());
        co_await std::move(requesting);
        // Reached only when the request succeeded: a failed first request stays on the send step,
        // a failed resend stays on the code step.
        if (markSent)
            sent = true;
    } catch (const OwnerGone &) {
        // Leaves without touching a member, since the owner given to forOwner() is this dialog;
        // falling through would use busy and refresh().
        throw;
    } catch (const ApiFailure &failure) {
        // This failure empties the entry; after others the typed code stays.
        if (failure.code() == QLatin1String("reauth_required"))
            code->setText(QString());
        errorCode = failure.code();
    } catch (...) {
        // Other exceptions show the generic error and are also reported, whereas an ApiFailure is
        // only shown.
        errorCode = QString(api_codes::genericError);
        kit::reportUnexpected(std::current_exception(), controller->errorReporter());
    }
    // Cleared before refresh(), which then enables the buttons and shows the entry, so the focus
    // call below comes last.
    busy = false;
    refresh();
    // The code goes straight into its field once it is on its way, as on the sign-in step.
    if (markSent && sent)
        code->field()->setFocus(Qt::OtherFocusReason);
}
