/*
 * Builds the popup menu of a single document and carries out the entry picked from it.
 * buildDocumentMenu turns the keys from contextMenuEntries into entries and stores each key as its
 * action's data; showDocumentContextMenu waits for the menu, reads the key back and awaits the
 * matching coroutine. The coroutines take the document by value, so the copy lives in their own
 * frame across each wait. Widgets can disappear during a wait, so code that uses them afterwards
 * goes through a QPointer first.
 */
#include "ui/library/document_menu.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "services/backend/api_failure.h"
#include "ui/kit/document_icons.h"
#include "ui/kit/await_dialog.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/controls.h"
#include "ui/kit/icon_set.h"
#include "ui/kit/launch.h"
#include "ui/kit/menu.h"
#include "ui/kit/message_host.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/library/document_dialogs.h"
#include "ui/library/document_folders.h"
#include "ui/library/library_rules.h"
#include "ui/kit/text_helpers.h"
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

namespace {

// Share and print each run once at a time: a second start while one runs does nothing.
bool shareRunning = false;
bool printRunning = false;

// Scope guard for one of the two flags above. As a local of a coroutine it lives in the coroutine
// frame, so the flag stays set across each co_await and is cleared on co_return, on an exception
// or when a suspended frame is destroyed.
struct Flag
{
    // Held by reference, so the bool must outlive the guard, as the two namespace-level flags do.
    bool &flag;
    explicit Flag(bool &f) : flag(f) { flag = true; }
    ~Flag() { flag = false; }
};

// The open, rename and move icons are flipped for right-to-left layouts, the others are not. A key
// that matches no branch falls through to the dustbin, and in labelFor to the delete text, so a
// new key in contextMenuEntries needs a branch in both functions.
QIcon iconFor(const QWidget *widget, const QString &action)
{
    const bool mirrored = widget->layoutDirection() == Qt::RightToLeft;
    const QColor ink = OvraColors::ink;
    if (action == QLatin1String("open"))
        return kit::icon(KitIcon::open, ink, 20, mirrored);
    if (action == QLatin1String("share"))
        return documentIcon(DocumentIcon::share, ink, 20);
    if (action == QLatin1String("print"))
        return documentIcon(DocumentIcon::printer, ink, 20);
    if (action == QLatin1String("rename"))
        return documentIcon(DocumentIcon::pencil, ink, 20, mirrored);
    if (action == QLatin1String("move"))
        return documentIcon(DocumentIcon::folderMove, ink, 20, mirrored);
    // Delete is destructive: the dustbin in the danger colour, as its text.
    return documentIcon(DocumentIcon::dustbin, OvraColors::danger, 20);
}

QString labelFor(const AppLocalizations &l, const QString &action)
{
    if (action == QLatin1String("open"))
        return l.contextOpen();
    if (action == QLatin1String("share"))
        return l.download();
    if (action == QLatin1String("print"))
        return l.printDocument();
    if (action == QLatin1String("rename"))
        return l.contextRename();
    if (action == QLatin1String("move"))
        return l.moveToFolder();
    return l.deleteAction();
}

// Loads the document's bytes and hands them to exportBytes. The session id is noted before the
// load and compared after it, so a file or an error that belongs to an earlier session is not
// shown in a later one.
QCoro::Task<void> share(QWidget *context, AppController &controller, OvraDocument document)
{
    // The test has to come before the guard: a Flag built first would set the flag itself, and no
    // share would ever get past this line.
    if (shareRunning)
        co_return;
    Flag running(shareRunning);
    QPointer<QWidget> guard(context);
    const std::optional<QString> session = controller.sessionId();
    const AppLocalizations &l = AppLocalizations::of(context);
    try {
        const DocumentFile file = co_await loadShareFile(controller.backend(), document);
        // The load may have outlasted the widget or the session; in both cases the bytes are
        // dropped without a message.
        if (!guard || controller.sessionId() != session)
            co_return;
        co_await exportBytes(file.bytes, file.name, file.mimeType, guard);
    } catch (const ApiFailure &failure) {
        if (guard && controller.sessionId() == session)
            showMessage(guard, errorMessage(l, failure.code()));
    } catch (...) {
        if (guard && controller.sessionId() == session)
            showMessage(guard, l.genericError());
        // Reported even when the widget or session is gone, as only the message depends on them.
        // An ApiFailure, handled above, is shown but not reported.
        kit::reportUnexpected(std::current_exception(), controller.errorReporter());
    }
}

// Uses a flag of its own, so a print can start while a share is still running. Exceptions from
// printDocument are not caught here and pass on to the awaiting caller.
QCoro::Task<void> print(QWidget *context, AppController &controller, OvraDocument document)
{
    if (printRunning)
        co_return;
    Flag running(printRunning);
    co_await printDocument(context, controller, document);
}

// Turns an ApiFailure into a message if the context still exists; other exceptions leave through
// the co_await.
QCoro::Task<void> remove(QWidget *context, AppController &controller, OvraDocument document)
{
    QPointer<QWidget> guard(context);
    const AppLocalizations &l = AppLocalizations::of(context);
    AppController *owner = &controller;
    try {
        // The deletion is handed over as a callable, so nothing is deleted until
        // confirmAndDeleteDocument calls it. It holds its own copy of the document and a plain
        // pointer to the controller, which must therefore outlive it.
        std::function<QCoro::Task<DeletionResult>()> action = [owner, document]() {
            return owner->deleteDocument(document);
        };
        auto deleting = confirmAndDeleteDocument(context, std::move(action));
        co_await std::move(deleting);
    } catch (const ApiFailure &failure) {
        if (guard)
            showMessage(guard, errorMessage(l, failure.code()));
    }
}

} // namespace

// The parent supplies the texts and the layout direction. Entries appear in the order
// contextMenuEntries gives them.
QMenu *buildDocumentMenu(QWidget *parent, const OvraDocument &document, bool demo)
{
    const AppLocalizations &l = AppLocalizations::of(parent);
    auto *menu = new OvraMenu(parent);
    menu->setObjectName(QStringLiteral("row-menu"));
    for (const QString &action : contextMenuEntries(document, demo)) {
        // Delete is the last key in that list, so the line sets it apart from everything above it.
        if (action == QLatin1String("delete"))
            menu->addSeparator();
        // The key travels as data because the visible label is translated and cannot be compared.
        // For "rename" the name passed along is "row-menu-rename"; the last argument is true for
        // delete alone.
        menu->addEntry(iconFor(parent, action), labelFor(l, action), QStringLiteral("row-menu-") + action,
                       action == QLatin1String("delete"))
            ->setData(action);
    }
    return menu;
}

// An empty onOpen is allowed; choosing open then does nothing. Failures that the chosen coroutine
// does not catch reach whoever awaits this one.
QCoro::Task<void> showDocumentContextMenu(QWidget *context, AppController &controller, OvraDocument document,
                                          QPoint position, std::function<void()> onOpen)
{
    QPointer<QWidget> guard(context);
    QMenu *menu = buildDocumentMenu(context, document, controller.isDemo());
    // Each call builds a new menu, so Qt is told to delete it once it closes; the menu pointer is
    // not used after the wait.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *chosen = co_await awaitMenu(menu, position);
    // Ends here when nothing was picked or the context was destroyed while the menu was open,
    // since the branches below hand the context on.
    if (!chosen || !guard)
        co_return;
    const QString action = chosen->data().toString();
    if (action == QLatin1String("open")) {
        if (onOpen)
            onOpen();
    } else if (action == QLatin1String("share")) {
        co_await share(context, controller, document);
    } else if (action == QLatin1String("print")) {
        co_await print(context, controller, document);
    } else if (action == QLatin1String("rename")) {
        co_await renameDocument(context, controller, document);
    } else if (action == QLatin1String("move")) {
        co_await showDocumentFolders(context, controller, document);
    } else if (action == QLatin1String("delete")) {
        co_await remove(context, controller, document);
    }
}

// Headings, labels and buttons are created blank; the callback given to LocalizationScope::follow
// is what sets their texts.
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
    // Set before the text, so an initial title longer than the limit is cut to maxTitleLength as
    // well.
    name->setMaxLength(maxTitleLength);
    name->setText(initialTitle);
    // With the old title selected, typing replaces it at once.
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
    // size() counts UTF-16 units, as the field's maximum length does, so the counter reaches the
    // limit exactly when the field stops taking input. An emoji outside the basic plane counts as
    // two.
    const auto count = [this] {
        counter->setText(
            lengthCounter(AppLocalizations::of(this).localeName(), int(name->text().size()), maxTitleLength));
    };
    connect(name, &QLineEdit::textChanged, this, count);
    // The initial title was set before textChanged was connected, so the first count has to be
    // drawn by hand.
    count();
    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *cancel = kit::textButton(QString());
    auto *save = identified(QStringLiteral("rename-save"), kit::filledButton(QString()));
    actions->addWidget(cancel);
    actions->addWidget(save);
    layout->addLayout(actions);
    // The local widget pointers are captured by copy, because references to them would dangle once
    // the constructor returns.
    LocalizationScope::follow(this, [=, this](const AppLocalizations &l) {
        setWindowTitle(l.contextRename());
        heading->setText(l.contextRename());
        nameLabel->setText(l.titleLabel());
        name->setAccessibleName(l.titleLabel());
        // An error on display follows the language; a hidden one gets its text from save() when it
        // is needed.
        if (error->isVisible())
            error->setText(l.requiredField());
        cancel->setText(l.cancel());
        save->setText(l.saveChanges());
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &RenameDialog::save);
    connect(name, &QLineEdit::returnPressed, this, &RenameDialog::save);
    // Push buttons in a QDialog are auto-default, so Return in the field could also click one of
    // them. With this off, Return reaches save() through returnPressed alone.
    save->setAutoDefault(false);
    cancel->setAutoDefault(false);
    name->setFocus(Qt::OtherFocusReason);
}

// Accepts only a title with something left after trimming: "  Lease " is stored as "Lease", while
// a title of spaces shows the required-field error and keeps the dialog open. The result is stored
// before accept(), so it is there when the caller's wait ends.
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

// Asks for a new title and sends an update only if the trimmed answer differs from the title shown
// so far.
QCoro::Task<void> renameDocument(QWidget *context, AppController &controller, OvraDocument document)
{
    QPointer<QWidget> guard(context);
    const AppLocalizations &l = AppLocalizations::of(context);
    const QString current = documentTitle(l, document);
    // Belongs to the window, not to the context, so it can outlive the context; the QPointer
    // notices if the window takes it down during the wait.
    QPointer<RenameDialog> dialog = new RenameDialog(current, context->window());
    const std::optional<int> answer = co_await awaitDialog(dialog);
    std::optional<QString> result;
    if (dialog) {
        if (answer == QDialog::Accepted)
            result = dialog->result();
        // Comes before the test of guard, so the dialog is cleaned up even when the context is
        // gone, and after its result has been read.
        dialog->deleteLater();
    }
    if (!guard || !result || *result == current)
        co_return;
    try {
        co_await controller.update(document, document.category, false, std::nullopt, *result);
    } catch (const ApiFailure &failure) {
        if (guard)
            showMessage(guard, errorMessage(l, failure.code()));
    }
}
