/*
 * Files chosen by the user or handed over through the inbox become sources that are read and
 * imported one after another. add and drain each build the list of sources, and importAll runs it,
 * tallies the results and tells the outcome through the hooks or the message signal. Two busy
 * flags keep a second add or drain from starting meanwhile. Inbox files not yet read are listed in
 * unread, so they can go back to the inbox if the work ends early.
 */
#include "ui/workspace/workspace_intake.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "platform/async/for_owner.h"
#include "services/backend/api_failure.h"
#include "services/drafts/draft_store_exception.h"
#include "platform/async/background_task.h"
#include "services/uploads/upload_queue.h"
#include "ui/platform/system_file_dialogs.h"
#include "ui/kit/launch.h"
#include "ui/domain/text_helpers.h"

namespace {

// The code of a failure the intake tells in its own words; none for any other error.
std::optional<QString> expectedFailureCode(std::exception_ptr error)
{
    // Rethrowing is the way to sort a stored exception by type; the three known types carry a
    // code, and anything else gives none.
    try {
        std::rethrow_exception(error);
    } catch (const ApiFailure &failure) {
        return failure.code();
    } catch (const CaptureException &failure) {
        return failure.code();
    } catch (const DraftStoreException &failure) {
        return failure.code();
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

WorkspaceIntake::WorkspaceIntake(AppController &controller, IncomingInbox *inbox,
                                 CaptureFactory captureFactory, Hooks hooks, QWidget *context,
                                 QObject *parent)
    : QObject(parent), appController(controller), hostInbox(inbox), makeCapture(std::move(captureFactory)),
      screenHooks(std::move(hooks)), dialogContext(context)
{
    if (!makeCapture)
        makeCapture = [] {
            CaptureService::Sources sources;
            sources.dialog = &systemOpenFileDialog();
            return std::make_unique<CaptureService>(std::move(sources));
        };
}

WorkspaceIntake::~WorkspaceIntake()
{
    // Files taken from the inbox but not yet read go back when this object ends in the middle of a
    // batch.
    returnUnread();
}

void WorkspaceIntake::returnUnread()
{
    if (unread.isEmpty())
        return;
    // The list is emptied before the files are handed over, so a second call finds nothing and
    // cannot return them twice.
    const IncomingFiles back = std::exchange(unread, {});
    if (hostInbox)
        hostInbox->add(back);
}

void WorkspaceIntake::setImporting(bool on)
{
    // Only a real change is announced, so clearing a flag twice is harmless.
    if (importRunning == on)
        return;
    importRunning = on;
    emit busyChanged();
}

void WorkspaceIntake::setAdding(bool on)
{
    if (addRunning == on)
        return;
    addRunning = on;
    emit busyChanged();
}

void WorkspaceIntake::fail(const QString &code)
{
    emit message(errorMessage(screenHooks.texts(), code));
}

QCoro::Task<void> WorkspaceIntake::add(std::optional<QString> direct)
{
    if (importRunning || addRunning)
        co_return;
    // Set before the first suspension, so that another add or an inbox drain is turned away while
    // the file dialog is open.
    setAdding(true);
    std::unique_ptr<CaptureService> service = makeCapture();
    QList<CapturedFile> further;
    CaptureReport report;
    std::optional<QString> code;
    try {
        SampleWorkspaceExit exit;
        exit.ask = screenHooks.askLeaveDemo;
        QCoro::Task<std::optional<CapturedFile>> choosing =
            forOwner(this, chooseAndCapture(dialogContext, *service, appController.session().isDemo(), direct,
                                            further, exit, report));
        std::optional<CapturedFile> first = co_await std::move(choosing);
        if (exit.leave)
            emit leaveDemoRequested();
        // Stops when the screen is gone or nothing came back. A report with rejected files alone
        // still goes on, so that they are told to the user.
        if (!shown() || (!first && further.isEmpty() && report.isEmpty())) {
            setAdding(false);
            co_return;
        }
        QList<Source> sources;
        QList<CapturedFile> files;
        if (first)
            files << *first;
        files += further;
        for (const CapturedFile &file : files) {
            Source source;
            source.name = file.name();
            // The file is already captured, so the reader just returns it; importAll can then
            // treat chosen and inbox files alike.
            source.read = [file]() -> QCoro::Task<CapturedFile> { co_return file; };
            sources << source;
        }
        QCoro::Task<void> importing = forOwner(this, importAll(sources, report.rejected, report.scanDropped));
        co_await std::move(importing);
    } catch (const OwnerGone &) {
        // Passed on without touching any member, unlike the handler below, which still resets the
        // busy flag.
        throw;
    } catch (...) {
        code = expectedFailureCode(std::current_exception());
        if (!code) {
            // An unexpected error goes to the caller, but the flag must be cleared first or later
            // adds would be refused.
            setAdding(false);
            throw;
        }
    }
    if (code && shown())
        fail(*code);
    setAdding(false);
}

// One file's expected failure does not stop the batch. Of three files, one giving a document, one
// giving none and one failing with a known code, the tally is one uploaded, one queued and one
// failure. With no sources it goes straight to the outcome and never sets the importing flag.
QCoro::Task<void> WorkspaceIntake::importAll(QList<Source> sources, CaptureRejections rejected,
                                             int scanDropped)
{
    const bool hasSource = !sources.isEmpty();
    if (hasSource)
        setImporting(true);
    BatchTally tally;
    tally.sources = int(sources.size());
    tally.rejectedGiven = int(rejected.size());
    tally.failures = rejected;
    tally.scanDropped = scanDropped;
    for (int i = 0; i < sources.size(); ++i) {
        // The reference stays valid across the awaits because the list is held by value in this
        // coroutine; it also keeps each reader and what it captured alive while it runs.
        const Source &source = sources[i];
        std::optional<QString> code;
        try {
            // Taken off the list before reading starts, so that returnUnread hands back only files
            // whose turn has not come.
            if (source.incoming)
                unread.removeOne(*source.incoming);
            QCoro::Task<CapturedFile> reading = forOwner(this, source.read());
            CapturedFile file = co_await std::move(reading);
            QCoro::Task<std::optional<OvraDocument>> importing = forOwner(this, appController.uploads().import(file));
            std::optional<OvraDocument> document = co_await std::move(importing);
            if (!shown()) {
                // Gone: what this batch has not read yet goes back to the inbox, and a screen
                // shown again later is not left busy.
                returnUnread();
                setImporting(false);
                co_return;
            }
            if (document)
                ++tally.uploaded;
            else
                ++tally.queued;
        } catch (const OwnerGone &) {
            throw;
        } catch (...) {
            code = expectedFailureCode(std::current_exception());
            if (!code) {
                // An unexpected error ends the batch, so the inbox files still waiting go back for
                // a later drain.
                returnUnread();
                if (hasSource && shown())
                    setImporting(false);
                throw;
            }
        }
        // The source's name is used because there may be no captured file when reading itself
        // failed.
        if (code)
            tally.failures << CaptureRejection{source.name, *code};
    }
    if (!shown()) {
        setImporting(false);
        co_return;
    }
    // Importing ends before the search reset and the report, but add and drain keep their own flag
    // set until this coroutine returns.
    if (hasSource)
        setImporting(false);
    if (tally.uploaded > 0 && screenHooks.resetSearch) {
        QCoro::Task<void> resetting = forOwner(this, screenHooks.resetSearch());
        co_await std::move(resetting);
        // The screen may have gone during the wait, so this is checked again before its hooks are
        // used.
        if (!shown())
            co_return;
    }
    const BatchOutcome outcome = batchOutcome(screenHooks.texts(), tally,
                                              appController.uploads().queue().waitingForSlots(),
                                              appController.deadlinesActive());
    switch (outcome.kind) {
    case BatchOutcome::Kind::report:
        if (screenHooks.report) {
            QCoro::Task<void> reporting =
                forOwner(this, screenHooks.report(outcome.imported, outcome.failed, outcome.note, outcome.total));
            co_await std::move(reporting);
            if (!shown())
                co_return;
        }
        break;
    case BatchOutcome::Kind::failure:
    case BatchOutcome::Kind::message:
        emit message(outcome.text);
        break;
    case BatchOutcome::Kind::silent:
        break;
    }
    if (outcome.pagesNote && screenHooks.notice)
        co_await screenHooks.notice(*outcome.pagesNote);
}

void WorkspaceIntake::drainIncoming()
{
    // Files stay in the inbox unless the screen is shown, a user is signed in outside the demo,
    // and no other add or import runs.
    if (!hostInbox || !hostInbox->hasHeld() || !shown() || !appController.session().user()
        || appController.session().isDemo() || importRunning || addRunning)
        return;
    // Nobody awaits the drain: what escapes it is shown on the screen and reported.
    kit::launch(dialogContext, drain(), appController.errorReporter());
}

QCoro::Task<void> WorkspaceIntake::drain()
{
    const IncomingFiles files = hostInbox->take();
    // Shared by all readers of the batch, each of which keeps the service alive until its file is
    // captured.
    std::shared_ptr<CaptureService> service(makeCapture());
    setAdding(true);
    // Listed before importAll starts, which strikes off each file as its turn comes.
    unread += files;
    QList<Source> sources;
    for (const IncomingFile &file : files) {
        Source source;
        source.name = file.name;
        source.incoming = file;
        source.read = [service, file]() -> QCoro::Task<CapturedFile> {
            CapturedFile captured = co_await service->acceptIncoming(file);
            co_return captured;
        };
        sources << source;
    }
    try {
        QCoro::Task<void> importing = forOwner(this, importAll(sources));
        co_await std::move(importing);
    } catch (const OwnerGone &) {
        throw;
    } catch (...) {
        setAdding(false);
        throw;
    }
    setAdding(false);
    // Picks up files that arrived during the batch. The flag has to be cleared first, or the guard
    // in drainIncoming would return at once.
    drainIncoming();
}
