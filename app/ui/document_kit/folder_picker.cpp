/*
 * Shows the folders as a list of buttons and turns clicks into asynchronous library work: moving
 * the given document, or filtering the library when there is none, and creating, editing or
 * deleting folders. The public coroutines wrap their "Now" counterparts in run(), which admits one
 * action at a time, keeps the error code and rebuilds the entries before and after. rebuild()
 * derives the whole view from the folder list, the running flag and the error. After a wait the
 * code checks active() before it touches the view, so results for an ended session are dropped.
 */
#include "ui/document_kit/folder_picker.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "platform/async/for_owner.h"
#include "services/backend/api_failure.h"
#include "ui/document_kit/document_folders.h"
#include "ui/document_kit/folder_editor.h"
#include "ui/document_kit/library_rules.h"
#include "ui/domain/document_icons.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/await_dialog.h"
#include "ui/kit/icon_set.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/launch.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/menu.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One selectable entry of the sheet: icon, name, an optional second line; marked when current.
// Painted here: the style sheet's text alignment places icon and text apart right to left.
class FolderEntry : public QPushButton
{
public:
    // The base button gets both lines joined, so text() returns them together, while painting uses
    // the two parts separately to place and elide each line.
    FolderEntry(const QIcon &icon, const QString &name, const QString &detail, bool selected)
        : QPushButton(detail.isEmpty() ? name : name + QLatin1Char('\n') + detail), name(name), detail(detail)
    {
        setIcon(icon);
        // The checked state only mirrors the current folder. A click toggles it until the next
        // rebuild makes new entries.
        setCheckable(true);
        setChecked(selected);
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setProperty(kit::ownFocusRingProperty, true);
        setMinimumHeight(OvraSpace::target);
        kit::setSurfaceStyle(this, "flat");
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const int lines = detail.isEmpty() ? 1 : 2;
        // The vertical policy is fixed, so this height is what the layout gives, and the line
        // count must match the one in paintEvent. With a line spacing of 20, two lines need 2 * 20
        // + 16 = 56; the touch target is the lower bound. The width is only a start, as the entry
        // expands.
        return {200, std::max(OvraSpace::target, lines * scriptLineSpacing(font(), layoutDirection()) + 16)};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (isChecked() || underMouse() || hasFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(isChecked() ? OvraColors::tint : OvraColors::mist);
            p.drawRoundedRect(frame, OvraRadius::medium, OvraRadius::medium);
        }
        if (kit::hasKeyboardFocus(this))
            kit::paintFocusRing(p, QRectF(rect()), OvraRadius::medium);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const int pad = OvraSpace::sheetRowPad;
        const int iconSize = 20;
        // Mirrored by hand: with a width of 300 and a pad of 16, the icon starts at 16 left to
        // right and at 300 - 16 - 20 = 264 right to left.
        const QRect iconRect(rtl ? width() - pad - iconSize : pad, (height() - iconSize) / 2, iconSize,
                             iconSize);
        icon().paint(&p, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        const int textStart = pad + iconSize + OvraSpace::s;
        const QRect textRect = rect().adjusted(rtl ? pad : textStart, 0, rtl ? -textStart : -pad, 0);
        const QFontMetrics metrics(font());
        const int step = scriptLineSpacing(font(), layoutDirection());
        const int lines = detail.isEmpty() ? 1 : 2;
        // Centres the lines as one block: at a height of 56 and a step of 20, two lines start at
        // (56 - 40) / 2 = 8 and 28.
        int y = (height() - lines * step) / 2;
        // The side is already chosen from the direction; without AlignAbsolute Qt would swap left
        // and right once more in a right-to-left layout.
        const int align = Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop
                          | Qt::TextSingleLine | Qt::TextDontClip;
        p.setLayoutDirection(layoutDirection());
        p.setPen(isEnabled() ? OvraColors::brand : OvraColors::disabledInk);
        p.drawText(QRect(textRect.left(), y, textRect.width(), step), align,
                   metrics.elidedText(name, Qt::ElideRight, textRect.width()));
        if (!detail.isEmpty()) {
            y += step;
            p.setPen(OvraColors::muted);
            p.drawText(QRect(textRect.left(), y, textRect.width(), step), align,
                       metrics.elidedText(detail, Qt::ElideRight, textRect.width()));
        }
    }

private:
    QString name;
    QString detail;
};

QPushButton *entryButton(const QIcon &icon, const QString &text, const QString &detail, bool selected)
{
    return new FolderEntry(icon, text, detail, selected);
}

// Asks before a folder is deleted and returns true only for an accepted dialog. The name is taken
// by value because the coroutine can outlive the caller's string.
QCoro::Task<bool> confirmFolderDelete(QWidget *context, QString folderName)
{
    auto *dialog = new QDialog(context->window());
    dialog->setObjectName(QStringLiteral("folder-delete-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(OvraSpace::sheetInset, OvraSpace::xl, OvraSpace::sheetInset, OvraSpace::l);
    // The heading is the folder's own name, so the language callback below leaves it alone.
    layout->addWidget(kit::heading(folderName, OvraType::headlineSmall()));
    QLabel *body = kit::label(QString(), OvraType::bodyLarge());
    layout->addWidget(body);
    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *cancel = identified(QStringLiteral("folder-delete-cancel"), kit::textButton(QString()));
    auto *confirm = identified(QStringLiteral("folder-delete-confirm"), kit::dangerButton(QString()));
    actions->addWidget(cancel);
    actions->addWidget(confirm);
    layout->addLayout(actions);
    LocalizationScope::follow(dialog, [=](const AppLocalizations &l) {
        body->setText(l.deleteFolderBody());
        cancel->setText(l.cancel());
        confirm->setText(l.deleteAction());
    });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    auto asking = awaitDialog(dialog);
    const std::optional<int> answer = co_await std::move(asking);
    // An empty answer compares unequal to Accepted and so counts as a refusal. The dialog deletes
    // itself on close and is not used after the wait.
    co_return answer == QDialog::Accepted;
}

// The menu of a folder in the picker: edit, and delete marked as destructive.
QCoro::Task<void> showFolderMenu(QPointer<FolderPicker> picker, DocumentFolder folder,
                                 QPointer<QToolButton> anchor)
{
    // Both are guarded pointers: the picker can be closed, and a rebuild replaces the button along
    // with its row.
    if (!picker || !anchor)
        co_return;
    const AppLocalizations &texts = AppLocalizations::of(picker);
    auto *menu = new OvraMenu(anchor);
    menu->setObjectName(QStringLiteral("folder-menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addEntry(texts.editFolder(), QStringLiteral("folder-edit"));
    menu->addEntry(texts.deleteAction(), QStringLiteral("folder-delete"), true);
    // The wait is bound to the picker, which is why the code after it uses picker without testing
    // it for null again.
    QCoro::Task<QAction *> choosing = forOwner(picker.data(), awaitMenu(menu, menu->positionBelow(anchor)));
    QAction *chosen = co_await std::move(choosing);
    // No action means the menu was dismissed. The session may also have ended while it was open.
    if (!chosen || !picker->active())
        co_return;
    // Compares object names rather than texts, so the choice does not depend on the language.
    if (chosen->objectName() == QLatin1String("folder-edit"))
        co_await picker->edit(folder);
    else if (chosen->objectName() == QLatin1String("folder-delete"))
        co_await picker->remove(folder);
}

} // namespace

// A document puts the picker in move mode; without one it filters the library and also offers the
// folder menus. The session id is remembered here and compared by active() from then on.
FolderPicker::FolderPicker(AppController &owner, std::optional<OvraDocument> moved, QWidget *parent)
    : LocalizedWidget(parent), controller(owner), document(std::move(moved)),
      token(owner.session().sessionId())
{
    setObjectName(QStringLiteral("folder-picker"));
    const AppLocalizations &l = AppLocalizations::of(parent ? parent : this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(OvraSpace::s);
    title = kit::heading(document ? l.moveToFolder() : l.myFolders(), OvraType::titleLarge());
    title->setContentsMargins(OvraSpace::sheetRowPad, 0, OvraSpace::sheetRowPad, 0);
    layout->addWidget(title);
    progress = identified(QStringLiteral("folder-progress"), new QProgressBar(this));
    // An empty range makes the bar a busy indicator without a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumHeight(4);
    layout->addWidget(progress);
    errorRow = new QWidget(this);
    auto *errorLayout = new QHBoxLayout(errorRow);
    // Inset like the title and the entries' texts above and below it.
    errorLayout->setContentsMargins(OvraSpace::sheetRowPad, 0, OvraSpace::sheetRowPad, 0);
    errorText = identified(QStringLiteral("folder-error"),
                           kit::label(QString(), OvraType::bodyMedium(), OvraColors::danger));
    errorLayout->addWidget(errorText, 1);
    retry = identified(QStringLiteral("folder-retry"), kit::textButton(l.retry()));
    errorLayout->addWidget(retry);
    layout->addWidget(errorRow);
    connect(retry, &QPushButton::clicked, this,
            [this] { kit::launch(this, load(), controller.errorReporter()); });
    outerLayout = layout;
    // Comes before the load because run() returns without a rebuild when there is no session; the
    // fixed entries then still exist.
    rebuild();
    kit::launch(this, load(), controller.errorReporter());
}

bool FolderPicker::active() const
{
    // An empty token is never active, even if the session id is still empty and the two would
    // compare equal.
    return token.has_value() && controller.session().sessionId() == token;
}

std::optional<QString> FolderPicker::currentFolderId() const
{
    // A document without a folder must give an empty result here and not fall through to the
    // library's filter, or the wrong entry would be marked.
    if (document)
        return document->folderId;
    if (controller.library().folder())
        return controller.library().folder()->id;
    return std::nullopt;
}

void FolderPicker::later(std::function<void()> step)
{
    // Entries are rebuilt by the step: never while one of them is still handling its click.
    QTimer::singleShot(0, this, std::move(step));
}

void FolderPicker::retext()
{
    later([this] { rebuild(); });
}

void FolderPicker::rebuild()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    title->setText(document ? l.moveToFolder() : l.myFolders());
    retry->setText(l.retry());
    progress->setVisible(running);
    errorRow->setVisible(error.has_value());
    errorText->setText(error ? errorMessage(l, *error) : QString());
    retry->setEnabled(!running);
    // A fresh box of entries each time; the old one goes once the current event is over.
    // The window's own focus when it is not active (a dialog over it).
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : window()->focusWidget();
    // The name is kept when the focus lies elsewhere. Clicking "folder-7" stores that name in the
    // first rebuild of run(); the entries are then disabled and lose the focus, and the second
    // rebuild still finds "folder-7" to restore.
    if (entriesBox && focus && entriesBox->isAncestorOf(focus))
        focusedEntry = focus->objectName();
    if (entriesBox) {
        QWidget *old = entriesBox;
        // Detached at once, so layout and lookups see only the new box, but deleted later because
        // its widgets may still have an event in progress.
        outerLayout->removeWidget(old);
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    entriesBox = new QWidget(this);
    entries = new QVBoxLayout(entriesBox);
    entries->setContentsMargins(0, 0, 0, 0);
    entries->setSpacing(OvraSpace::xs);
    outerLayout->addWidget(entriesBox);
    const std::optional<QString> current = currentFolderId();
    // One entry serves both modes: it takes the document out of its folder or removes the
    // library's filter. Both are passed on as an empty folder.
    auto *none = identified(QStringLiteral("folder-none"),
                            entryButton(kit::icon(KitIcon::folderAll, OvraColors::ink, 24,
                                                  layoutDirection() == Qt::RightToLeft),
                                        document ? l.withoutFolder() : l.allDocuments(), QString(), !current),
                            !current);
    if (!current)
        kit::markInitialFocus(none);
    none->setEnabled(!running);
    connect(none, &QPushButton::clicked, this, [this] {
        later([this] { kit::launch(this, select(std::nullopt), controller.errorReporter()); });
    });
    entries->addWidget(none);
    for (const DocumentFolder &folder : folderList) {
        auto *row = new QWidget(entriesBox);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        const QString detail = folder.autoCategory ? l.autoFolderCategory() + QStringLiteral(" · ")
                                                         + categoryLabel(l, *folder.autoCategory)
                                                   : QString();
        // Until the list has loaded, a current folder has no row yet, so neither a folder nor the
        // no-folder entry is marked.
        const bool selected = current == folder.id;
        auto *entry = identified(QStringLiteral("folder-") + folder.id,
                                 entryButton(kit::icon(KitIcon::folder, OvraColors::ink, 24,
                                                       layoutDirection() == Qt::RightToLeft),
                                             folder.name, detail, selected),
                                 selected);
        if (selected)
            kit::markInitialFocus(entry);
        entry->setEnabled(!running);
        // The folder is copied into both lambdas, since the list and this row can be replaced
        // before the deferred step runs.
        connect(entry, &QPushButton::clicked, this, [this, folder] {
            later([this, folder] { kit::launch(this, select(folder), controller.errorReporter()); });
        });
        rowLayout->addWidget(entry, 1);
        if (!document) {
            auto *more = identified(QStringLiteral("folder-menu-") + folder.id,
                                    kit::iconButton(documentIcon(DocumentIcon::more, OvraColors::ink),
                                                    l.moreActions()));
            more->setEnabled(!running);
            // Launched without later(), as nothing is rebuilt until the menu has been answered.
            connect(more, &QToolButton::clicked, this, [this, folder, more] {
                kit::launch(this, showFolderMenu(this, folder, more), controller.errorReporter());
            });
            rowLayout->addWidget(more);
        }
        entries->addWidget(row);
    }
    auto *create = identified(QStringLiteral("folder-create"),
                              entryButton(kit::icon(KitIcon::folderAdd, OvraColors::ink, 24,
                                                    layoutDirection() == Qt::RightToLeft),
                                          l.createFolder(), QString(), false));
    // This entry is an action and never the current folder, so a click must not leave it looking
    // selected.
    create->setCheckable(false);
    create->setEnabled(!running);
    connect(create, &QPushButton::clicked, this,
            [this] { later([this] { kit::launch(this, edit(std::nullopt), controller.errorReporter()); }); });
    entries->addWidget(create);
    // Shown now rather than after the event, so that an entry can take the focus at once.
    entriesBox->show();
    restoreEntryFocus();
}

void FolderPicker::restoreEntryFocus()
{
    // While a request runs the entries are off and the sheet holds the focus (its handle, where
    // Enter would close it); once they are back, the entry the person was on takes it again.
    if (running || !isVisible())
        return;
    OvraSheet *sheet = nullptr;
    for (QWidget *w = parentWidget(); w && !sheet; w = w->parentWidget())
        sheet = qobject_cast<OvraSheet *>(w);
    QWidget *focus = QApplication::focusWidget();
    // The focus counts as parked when nothing has it, or when it is in the sheet but outside the
    // picker. Focus on the retry button or in another window is left where it is.
    const bool parked = !focus
                        || (sheet && (focus == sheet || sheet->isAncestorOf(focus)) && !isAncestorOf(focus));
    if (!parked)
        return;
    QWidget *target = focusedEntry.isEmpty() ? nullptr : entriesBox->findChild<QWidget *>(focusedEntry);
    // Covers an empty name and an entry that is gone, such as the menu button of a folder just
    // deleted.
    if (!target || !target->isEnabled())
        target = kit::initialFocusIn(entriesBox);
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

// Runs one action with the shared progress and error handling. The first rebuild shows the
// progress and disables the entries, the last one shows the new list or the error. Failures end
// here as a code; only the loss of the picker is passed on.
QCoro::Task<void> FolderPicker::run(std::function<QCoro::Task<void>()> action)
{
    // A second action is dropped, not queued, while one is running.
    if (!active() || running)
        co_return;
    running = true;
    error.reset();
    rebuild();
    std::optional<QString> code;
    const kit::ErrorReport report = controller.errorReporter();
    try {
        auto acting = forOwner(this, action());
        co_await std::move(acting);
    } catch (const OwnerGone &) {
        // Must be caught ahead of the general handler: the picker no longer exists, so none of its
        // members may be touched below.
        throw;
    } catch (const ApiFailure &failure) {
        code = failure.code();
    } catch (...) {
        code = QStringLiteral("generic_error"); // shown in the sheet's own error row
        kit::reportUnexpected(std::current_exception(), report);
    }
    // The code stays in a local until this check, so an ended session shows no error. The running
    // flag stays set and the entries remain disabled.
    if (!active())
        co_return;
    if (code)
        error = code;
    // Cleared before the rebuild, which enables the entries by this flag and gives the focus back
    // only when it is off.
    running = false;
    rebuild();
}

QCoro::Task<void> FolderPicker::load()
{
    std::function<QCoro::Task<void>()> action = [this] { return loadNow(); };
    // This local is the task and hides the member flag of the same name.
    auto running = run(std::move(action));
    co_await std::move(running);
}

// Does the listing without the guard of run(), so that editing and removing can refresh the list
// inside their own run. Calling load() there would find the picker busy and do nothing.
QCoro::Task<void> FolderPicker::loadNow()
{
    auto listing = forOwner(this, controller.library().listFolders());
    const QList<DocumentFolder> list = co_await std::move(listing);
    // Only the data changes here; the rebuild at the end of run() shows it.
    if (active())
        folderList = list;
}

QCoro::Task<void> FolderPicker::select(std::optional<DocumentFolder> folder)
{
    std::function<QCoro::Task<void>()> action = [this, folder] { return selectNow(folder); };
    auto running = run(std::move(action));
    co_await std::move(running);
}

// Applies the choice and asks the owner to close. A failing request throws past the signal, so the
// picker stays open and shows the error.
QCoro::Task<void> FolderPicker::selectNow(std::optional<DocumentFolder> folder)
{
    if (!document) {
        auto filtering = forOwner(this, controller.library().filterByFolder(folder));
        co_await std::move(filtering);
        if (active())
            emit closeRequested(std::nullopt);
        co_return;
    }
    // The flag goes with the id because an empty id alone could not tell taking the document out
    // of its folder from leaving the folder as it is.
    const DocumentUpdate change{.changeFolder = true,
                                .folderId = folder ? std::optional<QString>(folder->id) : std::nullopt};
    auto updating = forOwner(this, controller.update(*document, change));
    const OvraDocument updated = co_await std::move(updating);
    // Sent before run() clears the running flag, so a directly connected receiver still sees
    // busy() as true.
    if (active())
        emit closeRequested(updated);
}

QCoro::Task<void> FolderPicker::edit(std::optional<DocumentFolder> folder)
{
    std::function<QCoro::Task<void>()> action = [this, folder] { return editNow(folder); };
    auto running = run(std::move(action));
    co_await std::move(running);
}

// The whole dialog is part of the action, so the entries stay disabled while the editor is open.
// An empty folder means a new one is created.
QCoro::Task<void> FolderPicker::editNow(std::optional<DocumentFolder> folder)
{
    // Guarded because the window owns the editor and may take it down during the wait. It does not
    // delete itself on close, so its result can still be read afterwards.
    QPointer<FolderEditor> editor = new FolderEditor(folder, window());
    auto asking = forOwner(this, awaitDialog(editor));
    const std::optional<int> answer = co_await std::move(asking);
    std::optional<FolderEdit> edited;
    if (editor) {
        if (answer == QDialog::Accepted)
            edited = editor->result();
        // Done before the session check below, so the editor is also disposed of when the session
        // has ended.
        editor->deleteLater();
    }
    if (!active())
        co_return;
    if (edited) {
        // The id decides what is saved: an existing folder passes its own, a new one passes none.
        auto saving = forOwner(
            this, controller.library().saveFolder(edited->name, edited->category,
                                                  folder ? std::optional<QString>(folder->id) : std::nullopt));
        co_await std::move(saving);
        if (!active())
            co_return;
    }
    // Reached after a cancelled dialog too, so the list is fetched again either way; a failed save
    // throws before this point and keeps the old list.
    auto loading = loadNow();
    co_await std::move(loading);
}

QCoro::Task<void> FolderPicker::remove(DocumentFolder folder)
{
    std::function<QCoro::Task<void>()> action = [this, folder] { return removeNow(folder); };
    auto running = run(std::move(action));
    co_await std::move(running);
}

// Confirms, deletes and lists again. The folder is held by value, so its id remains valid while
// the dialog is open even if the list is replaced.
QCoro::Task<void> FolderPicker::removeNow(DocumentFolder folder)
{
    auto asking = forOwner(this, confirmFolderDelete(this, folder.name));
    const bool yes = co_await std::move(asking);
    if (!active())
        co_return;
    if (yes) {
        auto deleting = forOwner(this, controller.library().deleteFolder(folder.id));
        co_await std::move(deleting);
        if (!active())
            co_return;
    }
    // The list is fetched anew rather than edited in place, also when the deletion was refused.
    auto loading = loadNow();
    co_await std::move(loading);
}
