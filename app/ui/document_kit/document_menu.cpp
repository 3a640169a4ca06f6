/*
 * Carries out what is picked in a document row's context menu, and holds the rename dialog that
 * one of those commands opens. popup stores the row and shows a menu; the pick comes back through
 * DocumentActions::triggered to run, which takes the stored row and starts the matching task on
 * the screen. popup must therefore come before run, which does nothing without a stored row. The
 * coroutines here take the document by value, since run's own copy is gone when they resume later.
 */
#include "ui/document_kit/document_menu.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "platform/async/for_owner.h"
#include "services/backend/api_failure.h"
#include "ui/domain/document_icons.h"
#include "ui/kit/await_dialog.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/controls.h"
#include "ui/kit/icon_set.h"
#include "ui/kit/launch.h"
#include "ui/kit/menu.h"
#include "ui/kit/message_host.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/document_kit/document_actions.h"
#include "ui/document_kit/delete_confirm_dialog.h"
#include "ui/document_kit/document_folders.h"
#include "ui/document_kit/library_rules.h"
#include "ui/domain/text_helpers.h"
#include "services/files/document_file_output.h"
#include "ui/files/document_output.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <utility>

namespace {

QCoro::Task<void> share(QWidget *context, AppController &controller, OvraDocument document)
{
    const AppLocalizations &l = AppLocalizations::of(context);
    QCoro::Task<ShareOutcome> sharing = forOwner(context, shareDocument(context, controller, document));
    const ShareOutcome outcome = co_await std::move(sharing);
    // A failure with a code gets its own message, failed alone the general one; if neither is set,
    // nothing is said.
    if (outcome.failure)
        showMessage(context, errorMessage(l, outcome.failure->code()));
    else if (outcome.failed)
        showMessage(context, l.genericError());
}

QCoro::Task<void> remove(QWidget *context, AppController &controller, OvraDocument document)
{
    const AppLocalizations &l = AppLocalizations::of(context);
    AppController *owner = &controller;
    try {
        // Deleting is handed over as an action to call later; it holds its own copy of the
        // document and a plain pointer to the controller, which must outlive it.
        std::function<QCoro::Task<DeletionResult>()> action = [owner, document]() {
            return owner->deleteDocument(document);
        };
        auto deleting = forOwner(context, confirmAndDeleteDocument(context, std::move(action)));
        co_await std::move(deleting);
    } catch (const ApiFailure &failure) {
        showMessage(context, errorMessage(l, failure.code()));
    }
}

} // namespace

DocumentRowMenu::DocumentRowMenu(QWidget *screen, AppController &controller)
    : QObject(screen), screen(screen), controller(controller)
{
    commands = new DocumentActions(screen, QStringLiteral("row-menu-"), this);
    connect(commands, &DocumentActions::triggered, this, &DocumentRowMenu::run);
}

// Fills a new menu with the entries chosen for this document and for demo mode or not. The menu is
// a child of screen, and popup arranges for it to go when closed.
QMenu *DocumentRowMenu::build(const OvraDocument &document) const
{
    auto *menu = new OvraMenu(screen);
    menu->setObjectName(QStringLiteral("row-menu"));
    commands->fill(menu, contextMenuEntries(document, controller.session().isDemo()));
    return menu;
}

void DocumentRowMenu::popup(const OvraDocument &document, const std::optional<DocumentSearchMatch> &match,
                            QPoint position)
{
    // Stored before the menu opens, because the triggered signal brings only the command. The next
    // popup overwrites a row whose menu closed without a pick.
    row = Row{document, match};
    QMenu *menu = build(document);
    // Each popup builds a menu; without this, closed ones would pile up under screen until it
    // goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    popupMenu(menu, position);
}

void DocumentRowMenu::run(DocumentAction command)
{
    // An entry runs once, on the row its menu opened on.
    const std::optional<Row> chosen = std::exchange(row, std::nullopt);
    if (!chosen || !screen)
        return;
    QWidget *context = screen;
    const OvraDocument &document = chosen->document;
    const auto start = [this, context](auto task) {
        kit::launch(context, std::move(task), controller.errorReporter());
    };
    switch (command) {
    case DocumentAction::open:
        emit openRequested(document, chosen->match);
        return;
    case DocumentAction::share:
        start(share(context, controller, document));
        return;
    case DocumentAction::print:
        start(printDocument(context, controller, document));
        return;
    case DocumentAction::rename:
        start(renameDocument(context, controller, document));
        return;
    case DocumentAction::move:
        start(showDocumentFolders(context, controller, document));
        return;
    case DocumentAction::remove:
        start(remove(context, controller, document));
        return;
    case DocumentAction::saveCopy:
    case DocumentAction::edit:
    case DocumentAction::info:
    case DocumentAction::deadlines:
    case DocumentAction::explain:
        // The document screen's commands: the row menu offers none of them.
        return;
    }
}

// Builds the widgets with empty texts; the callback given to LocalizationScope::follow fills them
// in, so their wording is set in one place.
RenameDialog::RenameDialog(const QString &initialTitle, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("rename-dialog"));
    setMinimumWidth(360);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(OvraSpace::xl, OvraSpace::xl, OvraSpace::xl, OvraSpace::l);
    layout->setSpacing(OvraSpace::m);
    QLabel *heading = kit::heading(QString(), OvraType::headlineSmall());
    layout->addWidget(heading);
    QLabel *nameLabel = kit::label(QString(), OvraType::labelLarge(), OvraColors::muted);
    layout->addWidget(nameLabel);
    name = identified(QStringLiteral("rename-name"), new QLineEdit(this));
    name->setMaxLength(maxTitleLength);
    name->setText(initialTitle);
    name->selectAll();
    layout->addWidget(name);
    // Under the field as on the edit sheet: the error at the start, the count of the limit at
    // the end of the layout's direction.
    auto *under = new QHBoxLayout;
    error = kit::label(QString(), OvraType::bodySmall(), OvraColors::danger);
    error->setVisible(false);
    under->addWidget(error, 1);
    kit::bindFieldError(name, error);
    counter = identified(QStringLiteral("rename-counter"),
                         kit::label(QString(), OvraType::bodySmall(), OvraColors::muted));
    counter->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    under->addWidget(counter);
    layout->addLayout(under);
    // Counts as size() does, in UTF-16 units, so many emoji take two of the maxTitleLength places.
    const auto count = [this] {
        counter->setText(
            lengthCounter(AppLocalizations::of(this).localeName(), int(name->text().size()), maxTitleLength));
    };
    connect(name, &QLineEdit::textChanged, this, count);
    count();
    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *cancel = kit::textButton(QString());
    auto *save = identified(QStringLiteral("rename-save"), kit::filledButton(QString()));
    actions->addWidget(cancel);
    actions->addWidget(save);
    layout->addLayout(actions);
    LocalizationScope::follow(this, [=, this](const AppLocalizations &l) {
        setWindowTitle(l.contextRename());
        heading->setText(l.contextRename());
        nameLabel->setText(l.titleLabel());
        name->setAccessibleName(l.titleLabel());
        // A hidden error is left alone, since save sets its text before showing it.
        if (error->isVisible())
            error->setText(l.requiredField());
        cancel->setText(l.cancel());
        save->setText(l.saveChanges());
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &RenameDialog::save);
    connect(name, &QLineEdit::returnPressed, this, &RenameDialog::save);
    // In a QDialog push buttons are auto-default, so Enter in the field would click one of them
    // besides emitting returnPressed, which already calls save.
    save->setAutoDefault(false);
    cancel->setAutoDefault(false);
    name->setFocus(Qt::OtherFocusReason);
}

// Surrounding spaces are dropped, so "  Lease " is kept as "Lease" and a title of spaces alone
// counts as empty. An empty title shows the error and leaves the dialog open.
void RenameDialog::save()
{
    const QString trimmed = name->text().trimmed();
    if (trimmed.isEmpty()) {
        error->setText(AppLocalizations::of(this).requiredField());
        error->setVisible(true);
        return;
    }
    chosen = trimmed;
    accept();
}

QCoro::Task<void> renameDocument(QWidget *context, AppController &controller, OvraDocument document)
{
    const AppLocalizations &l = AppLocalizations::of(context);
    const QString current = documentTitle(l, document);
    // The window owns the dialog and may be destroyed while the answer is awaited; the QPointer
    // then turns null instead of dangling.
    QPointer<RenameDialog> dialog = new RenameDialog(current, context->window());
    QCoro::Task<std::optional<int>> asking = forOwner(context, awaitDialog(dialog));
    const std::optional<int> answer = co_await std::move(asking);
    std::optional<QString> result;
    if (dialog) {
        if (answer == QDialog::Accepted)
            result = dialog->result();
        // Deleted later, not at once, because the task may be resuming from within one of the
        // dialog's own signals.
        dialog->deleteLater();
    }
    // Cancelling, a vanished dialog and a title equal to the one shown before all end here without
    // an update.
    if (!result || *result == current)
        co_return;
    try {
        // The category is sent along unchanged; only the title is new.
        const DocumentUpdate change{.category = document.category, .title = *result};
        auto updating = forOwner(context, controller.update(document, change));
        co_await std::move(updating);
    } catch (const ApiFailure &failure) {
        showMessage(context, errorMessage(l, failure.code()));
    }
}
