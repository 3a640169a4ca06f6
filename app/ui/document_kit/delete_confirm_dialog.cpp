/*
 * Asks before a document is deleted, then runs the deletion it was given. confirmAndDeleteDocument
 * opens the dialog, suspends until it closes, and awaits the action after an acceptance. The
 * dialog is built with empty widgets, and one language callback fills in all its words. A result
 * still pending at the end is shown through the message host found from the context.
 */
#include "ui/document_kit/delete_confirm_dialog.h"

#include "l10n/app_localizations.h"
#include "l10n/date_format.h"
#include "platform/async/for_owner.h"
#include "ui/document_kit/document_dialog_frame.h"
#include "ui/document_kit/library_rules.h"
#include "ui/kit/await_dialog.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/message_host.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The language is needed to format the date of a duplicate; without a scope it falls back to
// English.
QString languageOf(const QWidget *widget)
{
    LocalizationScope *scope = LocalizationScope::nearest(widget);
    return scope ? scope->locale() : QStringLiteral("en");
}

} // namespace

DeleteConfirmDialog::DeleteConfirmDialog(const std::optional<DuplicateSide> &target, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("document-delete-dialog"));
    QHBoxLayout *actions = nullptr;
    QVBoxLayout *column = documentDialogFrame(this, QString(), &actions);
    QLabel *body = kit::label(QString(), OvraType::bodyLarge());
    column->addWidget(body);
    column->addStretch();
    auto *cancel = identified(QStringLiteral("document-delete-cancel"), kit::textButton(QString()));
    auto *confirm = identified(QStringLiteral("document-delete-confirm"), kit::dangerTextButton(QString()));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(cancel);
    actions->addWidget(confirm);
    // The heading is found by the name documentDialogFrame gives it, so the two names must stay
    // the same.
    auto *heading = findChild<QLabel *>(QStringLiteral("dialog-heading"));
    // The capture is by value, so the callback keeps its own copy of target, which the constructor
    // receives as a reference, and can rebuild the text on a later language change.
    LocalizationScope::follow(this, [=, this](const AppLocalizations &texts) {
        setWindowTitle(texts.deleteTitle());
        heading->setText(texts.deleteTitle());
        QString said = texts.deleteBody();
        if (target)
            said = texts.duplicateDeleteBody(isolated(target->name),
                                             formatLocalDayAndTime(languageOf(this),
                                                                   target->createdAt.toDateTime()))
                   + QStringLiteral("\n\n") + said;
        body->setText(said);
        cancel->setText(texts.cancel());
        confirm->setText(texts.deleteAction());
    });
}

QCoro::Task<bool> confirmAndDeleteDocument(QWidget *context,
                                           std::function<QCoro::Task<DeletionResult>()> action,
                                           std::optional<DuplicateSide> target)
{
    const AppLocalizations &l = AppLocalizations::of(context);
    auto *dialog = new DeleteConfirmDialog(target, context->window());
    // The dialog deletes itself on closing, so the code after the wait uses the answer and not the
    // dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QCoro::Task<std::optional<int>> asking = forOwner(context, awaitDialog(dialog));
    const std::optional<int> answer = co_await std::move(asking);
    // An empty optional is unequal to Accepted, so a wait that ends without an answer counts as a
    // refusal and the action is not run.
    if (answer != QDialog::Accepted)
        co_return false;
    QPointer<MessageHost> host(MessageHost::of(context));
    // Both texts are copied before the deletion is awaited, so nothing after that wait needs
    // context. The host is held in a guarded pointer for the same reason: if it is gone by then,
    // the message is dropped and the result is still true.
    const QString pending = l.deletionPending();
    const QString referenceLabel = l.deletionReference();
    const DeletionResult result = co_await action();
    if (result.pending && host) {
        QString text = pending;
        // The two characters are the left-to-right isolate and its end: they keep the reference in
        // its own order inside a right-to-left sentence.
        if (result.reference)
            text += QStringLiteral("\n") + referenceLabel + QStringLiteral(": ") + QChar(0x2066)
                    + *result.reference + QChar(0x2069);
        host->show(text, nullptr, std::chrono::seconds(8));
    }
    co_return true;
}
