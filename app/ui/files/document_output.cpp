/*
 * Takes documents out of the application by printing, by saving a copy and by sharing, which here
 * also ends in a save dialog. The three document functions follow one pattern: take an
 * OutputGuard, remember the session, load the file, check that the session is still the same, then
 * open the system's dialog. Waits on the library and the dialogs are tied to the screen and the
 * controller through forScreen(), so code after such a wait may use both. The printer and the
 * document save dialog sit in replaceable static slots that are read at the time of use.
 */
#include "ui/files/document_output.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "platform/async/for_owner.h"
#include "services/backend/api_failure.h"
#include "ui/files/print_module.h"
#include "ui/kit/await_dialog.h"
#include "ui/kit/icon_set.h"
#include "ui/kit/launch.h"
#include "ui/kit/message_host.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/platform/system_file_dialogs.h"
#include "ui/domain/text_helpers.h"

#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

void renderPdfToPrinter(const QByteArray &pdf, QPrinter &printer)
{
    systemPrintModule().renderPdfToPrinter(pdf, printer);
}

// The system layout is made without a parent widget here, and no print module is loaded yet.
PlatformDocumentPrinter::PlatformDocumentPrinter() : layout(systemLayout()) {}

PlatformDocumentPrinter::PlatformDocumentPrinter(Layout layout) : layout(std::move(layout)) {}

namespace {

// The module is had only now, on the first print; without it the print fails like any other.
QCoro::Task<void> printThroughModule(std::function<PrintModule &()> module, QPointer<QWidget> parent,
                                     QString jobName, std::function<QByteArray(const QPageLayout &)> makePdf)
{
    // The call stands inside the coroutine, so an exception for a missing module is kept in the
    // task and comes out where the task is awaited.
    PrintModule &print = module();
    QCoro::Task<void> printing = print.printThroughDialog(
        parent, std::move(jobName), std::move(makePdf),
        SystemDialogs{[](QDialog *dialog, QWidget *over) { holdSystemDialog(dialog, over); },
                      [](QDialog *dialog) { return awaitDialog(dialog); }});
    co_await std::move(printing);
}

// An output belongs to the screen it was asked on and reads the application state after each
// wait: it ends (OwnerGone) when either went during the wait.
template<typename T>
QCoro::Task<T> forScreen(QWidget *screen, AppController &controller, QCoro::Task<T> task)
{
    // The inner wrap watches the controller and the outer one the screen.
    return forOwner(screen, forOwner(&controller, std::move(task)));
}

std::unique_ptr<PlatformDocumentPrinter> &installedPrinter()
{
    // Null until install() puts a printer in; current() takes null to mean the system's printer.
    static std::unique_ptr<PlatformDocumentPrinter> printer;
    return printer;
}

} // namespace

PlatformDocumentPrinter::Layout PlatformDocumentPrinter::systemLayout(QWidget *parent,
                                                                      std::function<PrintModule &()> module)
{
    // The returned function can outlive the widget, hence the guarded pointer. The module function
    // is merely stored, so making a layout loads nothing.
    QPointer<QWidget> guarded(parent);
    return [guarded, module](QString jobName, std::function<QByteArray(const QPageLayout &)> makePdf) {
        return printThroughModule(module, guarded, std::move(jobName), std::move(makePdf));
    };
}

QCoro::Task<void> PlatformDocumentPrinter::print(QByteArray bytes, QString mimeType, QString name) const
{
    // Checked before the layout is called, so an unsupported type fails without a dialog opening.
    if (mimeType != QLatin1String("application/pdf") && mimeType != QLatin1String("image/jpeg")
        && mimeType != QLatin1String("image/png"))
        throw UnsupportedPrintType(mimeType);
    // Captures copies, because the layout calls this later, once the page layout is known. An
    // image is therefore fitted to the page that was chosen, not to a default one.
    std::function<QByteArray(const QPageLayout &)> makePdf = [bytes, mimeType](const QPageLayout &page) {
        return printablePdf(bytes, mimeType, page);
    };
    // The last use of a member: while the print runs, this coroutine no longer touches the printer
    // object.
    QCoro::Task<void> printing = layout(std::move(name), std::move(makePdf));
    co_await std::move(printing);
}

PlatformDocumentPrinter &PlatformDocumentPrinter::current()
{
    static PlatformDocumentPrinter system;
    if (installedPrinter())
        return *installedPrinter();
    return system;
}

void PlatformDocumentPrinter::install(std::unique_ptr<PlatformDocumentPrinter> printer)
{
    // Installing null brings the system's printer back. The printer installed before is destroyed
    // here, so a reference to it from current() must not be used afterwards.
    installedPrinter() = std::move(printer);
}

QCoro::Task<void> printDocument(QWidget *context, AppController &controller, OvraDocument document)
{
    // Lives in the coroutine's frame and so spans both waits, the loading and the dialog.
    OutputGuard guard(OutputGuard::Kind::print);
    if (!guard.acquired())
        co_return;
    // Taken before the first wait, as the value to compare with later. If the session was "a" at
    // the start and is "b" after loading, the file is dropped. Two empty ids count as equal, so
    // printing does not itself demand a session.
    const std::optional<QString> session = controller.session().sessionId();
    const auto current = [&]() { return controller.session().sessionId() == session; };
    try {
        QCoro::Task<DocumentFile> loading =
            forScreen(context, controller, controller.library().printFile(document));
        const DocumentFile file = co_await std::move(loading);
        // The user may have changed while the file was loading; a dialog for the former session's
        // document must not open.
        if (!current())
            co_return;
        QCoro::Task<void> sending =
            PlatformDocumentPrinter::current().print(file.bytes, file.mimeType, file.name);
        QCoro::Task<void> printing = forScreen(context, controller, std::move(sending));
        co_await std::move(printing);
    } catch (const OwnerGone &) {
        // Comes before the other handlers because they use the controller or the context, and one
        // of them is gone.
        throw;
    } catch (const ApiFailure &failure) {
        // A backend failure has a code and gets its own message; the handler below has one general
        // message for the rest, such as a print module that could not be loaded. Both stay silent
        // after a change of session.
        if (current()) {
            if (const AppLocalizations *l = AppLocalizations::maybeOf(context))
                showMessage(context, errorMessage(*l, failure.code()));
        }
    } catch (const std::exception &) {
        if (current()) {
            if (const AppLocalizations *l = AppLocalizations::maybeOf(context))
                showMessage(context, l->printFailed());
        }
    }
}

namespace {

SaveBytesDialog &saveDialogSlot()
{
    // Made on first use and handed out by reference, so that installDocumentSaveDialog() can
    // replace it in place.
    static SaveBytesDialog dialog =
        saveBytesThrough(systemSaveFileDialog(), QStringLiteral("vorlind-dokument"));
    return dialog;
}

// The sheet "Save on this device": the share name, progress while saving, the failure, and
// the entry that opens the save dialog. Closes with true once the copy was saved.
class ExportSheetContent : public QWidget
{
public:
    ExportSheetContent(OvraSheet &sheet, QString shareName, QByteArray bytes, std::function<bool()> isActive,
                       const AppLocalizations &l)
        : sheet(&sheet), shareName(std::move(shareName)), bytes(std::move(bytes)),
          isActive(std::move(isActive))
    {
        setObjectName(QStringLiteral("export-sheet"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(OvraSpace::sheetRowPad, 0, OvraSpace::sheetRowPad, 0);
        column->setSpacing(OvraSpace::s);
        column->addWidget(kit::heading(l.saveInFolder(), OvraType::titleLarge()));
        // The parameter of the same name was moved from in the initialiser list, so the text must
        // come from the member.
        QLabel *name = kit::label(this->shareName, OvraType::bodyMedium(), OvraColors::muted);
        name->setObjectName(QStringLiteral("export-sheet-name"));
        column->addWidget(name);
        progress = new QProgressBar(this);
        progress->setObjectName(QStringLiteral("export-sheet-progress"));
        // An equal minimum and maximum make the bar a busy indicator, as the progress of the save
        // is not known.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedHeight(4);
        progress->hide();
        column->addWidget(progress);
        failure = kit::label(l.folderExportFailed(), OvraType::bodyMedium(), OvraColors::danger);
        failure->setObjectName(QStringLiteral("export-sheet-failed"));
        failure->hide();
        column->addWidget(failure);
        choose = kit::textButton(l.chooseFileDestination(), this);
        choose->setObjectName(QStringLiteral("export-sheet-choose"));
        choose->setIcon(kit::icon(KitIcon::download, OvraColors::brand, 20));
        column->addWidget(choose, 0, Qt::AlignLeading);
        connect(choose, &QPushButton::clicked, this,
                [this] { kit::launch(this, save(this->bytes, this->shareName)); });
    }

private:
    // A member coroutine taking its inputs by value.
    QCoro::Task<void> save(QByteArray data, QString name)
    {
        // Ignores a press while a save runs, and one made after the screen, session or user has
        // changed.
        if (busy || !isActive())
            co_return;
        // The button is disabled while the dialog is open, which sends the focus on.
        const bool focused = window()->focusWidget() == choose;
        setBusy(true);
        // A retry starts without the message of the attempt before it.
        failure->hide();
        bool saved = false;
        try {
            // Tied to this widget: if the sheet goes while the dialog is open, the wait ends with
            // OwnerGone and the code below does not touch dead members.
            QCoro::Task<std::optional<QString>> saving =
                forOwner(this, documentSaveDialog()(data, name, std::nullopt));
            const std::optional<QString> path = co_await std::move(saving);
            // No path means the dialog was cancelled. That is neither a success nor a failure, so
            // the sheet stays open without a message.
            saved = path.has_value();
        } catch (const OwnerGone &) {
            // Must leave at once: the widget is gone, and setBusy() below would write to it.
            throw;
        } catch (...) {
            // Does not return, so the button is enabled again below and the user can retry.
            failure->show();
        }
        // Has to come before setFocus(), since a disabled button cannot take the focus.
        setBusy(false);
        // Closing with true is what makes saveDocumentCopy() report the copy as saved. Otherwise
        // the focus goes back to the button if it was there before.
        if (saved && sheet)
            sheet->finishWith(true);
        else if (focused)
            choose->setFocus(Qt::OtherFocusReason);
    }

    void setBusy(bool value)
    {
        // The flag, the bar and the button change together here, so that they cannot disagree.
        busy = value;
        progress->setVisible(value);
        choose->setEnabled(!value);
    }

    // Not owned, and checked before use because the sheet may go first.
    QPointer<OvraSheet> sheet;
    QString shareName;
    QByteArray bytes;
    std::function<bool()> isActive;
    bool busy = false;
    QProgressBar *progress = nullptr;
    QLabel *failure = nullptr;
    QPushButton *choose = nullptr;
};

} // namespace

std::shared_ptr<ExportSaver> platformExportSaver()
{
    // Built on the first call and shared by later callers. It has its own save dialogs, so
    // installDocumentSaveDialog() does not affect it.
    static const std::shared_ptr<ExportSaver> saver =
        std::make_shared<DialogExportSaver>(saveBytesThrough(systemSaveFileDialog(),
                                                             QStringLiteral("vorlind-export.zip")),
                                            saveFileThrough(systemSaveFileDialog(),
                                                            QStringLiteral("vorlind-export.zip")));
    return saver;
}

SaveBytesDialog &documentSaveDialog()
{
    return saveDialogSlot();
}

void installDocumentSaveDialog(SaveBytesDialog dialog)
{
    // Takes effect from the next save, as the slot is read again for each one.
    saveDialogSlot() = std::move(dialog);
}

QCoro::Task<void> saveDocumentCopy(QWidget *context, AppController &controller, OvraDocument document)
{
    const std::optional<QString> session = controller.session().sessionId();
    const std::optional<QString> userId =
        controller.session().user() ? std::optional<QString>(controller.session().user()->id) : std::nullopt;
    // Tested before the guard is taken and before the ids are relied on in active() below.
    if (!session || !userId || !context)
        co_return;
    OutputGuard guard(OutputGuard::Kind::saveCopy);
    if (!guard.acquired())
        co_return;
    QPointer<QWidget> screen(context);
    QPointer<AppController> app(&controller);
    // Captures copies and a guarded controller, because the sheet keeps this function and calls it
    // at a later press. The controller is tested first, as the other conditions read through it.
    // Unlike the check in printDocument(), it also demands the same user.
    const auto active = [app, session, userId]() {
        return app && app->session().sessionId() == session && app->session().user()
               && app->session().user()->id == *userId;
    };
    DocumentFile file;
    try {
        QCoro::Task<DocumentFile> loading =
            forScreen(context, controller, controller.library().shareFile(document));
        file = co_await std::move(loading);
    } catch (const ApiFailure &failure) {
        // Only backend failures get a message here; other exceptions, OwnerGone among them, pass
        // to the caller.
        if (active()) {
            if (const AppLocalizations *l = AppLocalizations::maybeOf(context))
                showMessage(context, errorMessage(*l, failure.code()));
        }
        co_return;
    }
    if (!active())
        co_return;
    const AppLocalizations *l = AppLocalizations::maybeOf(context);
    if (!l)
        co_return;
    const QString shareName = file.name;
    const QByteArray bytes = file.bytes;
    const AppLocalizations *texts = l;
    // Adds the screen to the condition, for the sheet's button.
    std::function<bool()> isActive = [screen, active] { return screen && active(); };
    OvraSheet::Builder builder = [shareName, bytes, isActive, texts](OvraSheet &sheet) -> QWidget * {
        return new ExportSheetContent(sheet, shareName, bytes, isActive, *texts);
    };
    QCoro::Task<std::optional<bool>> showing =
        forScreen(context, controller, showOvraSheet<bool>(context, std::move(builder)));
    const std::optional<bool> saved = co_await std::move(showing);
    // A sheet closed without a result gives no value and counts as not saved. The localizations
    // are looked up anew, after the wait.
    if (active() && saved.value_or(false)) {
        if (const AppLocalizations *now = AppLocalizations::maybeOf(context))
            showMessage(context, now->saved());
    }
}

namespace {

// What the share sheet is on this platform; the caller holds the share guard.
QCoro::Task<void> offerFile(QByteArray bytes, QString fileName)
{
    QCoro::Task<std::optional<QString>> saving =
        documentSaveDialog()(std::move(bytes), std::move(fileName), std::nullopt);
    // The path is dropped, so a cancelled dialog looks the same to the callers as a saved file.
    co_await std::move(saving);
}

} // namespace

QCoro::Task<void> exportBytes(QByteArray bytes, QString fileName, QString mimeType, QWidget *context)
{
    Q_UNUSED(mimeType);
    Q_UNUSED(context);
    // The same kind as in shareDocument(), so the two exclude each other. That is why
    // shareDocument() calls offerFile() directly: going through here, it would be stopped by its
    // own guard.
    OutputGuard guard(OutputGuard::Kind::share);
    if (!guard.acquired())
        co_return;
    QCoro::Task<void> offering = offerFile(std::move(bytes), std::move(fileName));
    co_await std::move(offering);
}

QCoro::Task<ShareOutcome> shareDocument(QWidget *context, AppController &controller, OvraDocument document)
{
    ShareOutcome outcome;
    OutputGuard guard(OutputGuard::Kind::share);
    if (!guard.acquired())
        co_return outcome;
    const std::optional<QString> session = controller.session().sessionId();
    const auto current = [&]() { return controller.session().sessionId() == session; };
    // Fetched before the first wait, so the last handler can report without going back to the
    // controller.
    const kit::ErrorReport report = controller.errorReporter();
    try {
        QCoro::Task<DocumentFile> loading =
            forScreen(context, controller, controller.library().shareFile(document));
        const DocumentFile file = co_await std::move(loading);
        if (!current())
            co_return outcome;
        // The file goes out only after the session check above; the dialog is tied to the screen
        // and the controller like the loading.
        QCoro::Task<void> offering = forScreen(context, controller, offerFile(file.bytes, file.name));
        co_await std::move(offering);
    } catch (const OwnerGone &) {
        throw;
    } catch (const ApiFailure &failure) {
        // A failure that belongs to a former session is dropped, and the outcome stays empty.
        if (current())
            outcome.failure = failure;
    } catch (...) {
        kit::reportUnexpected(std::current_exception(), report);
        outcome.failed = true;
    }
    co_return outcome;
}
