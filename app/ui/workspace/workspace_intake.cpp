#include "ui/workspace/workspace_intake.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "services/backend/api_failure.h"
#include "services/drafts/draft_store_exception.h"
#include "platform/async/background_task.h"
#include "services/uploads/upload_queue.h"
#include "ui/platform/system_file_dialogs.h"
#include "ui/kit/text_helpers.h"

WorkspaceIntake::WorkspaceIntake(AppController &controller, IncomingInbox *inbox,
                                 CaptureFactory captureFactory, Hooks hooks, QWidget *context,
                                 QObject *parent)
    : QObject(parent), m_controller(controller), m_inbox(inbox),
      m_captureFactory(std::move(captureFactory)), m_hooks(std::move(hooks)), m_context(context)
{
    if (!m_captureFactory)
        m_captureFactory = [] {
            CaptureService::Sources sources;
            sources.dialog = &systemOpenFileDialog();
            return std::make_unique<CaptureService>(std::move(sources));
        };
}

WorkspaceIntake::~WorkspaceIntake()
{
    returnUnread();
}

void WorkspaceIntake::returnUnread()
{
    if (m_unread.isEmpty())
        return;
    const IncomingFiles back = std::exchange(m_unread, {});
    if (m_inbox)
        m_inbox->add(back);
}

void WorkspaceIntake::setImporting(bool on)
{
    if (m_importing == on)
        return;
    m_importing = on;
    emit busyChanged();
}

void WorkspaceIntake::setAdding(bool on)
{
    if (m_adding == on)
        return;
    m_adding = on;
    emit busyChanged();
}

void WorkspaceIntake::fail(const QString &code)
{
    if (m_hooks.message)
        m_hooks.message(errorMessage(m_hooks.texts(), code));
}

QCoro::Task<void> WorkspaceIntake::add(std::optional<QString> direct)
{
    if (m_importing || m_adding)
        co_return;
    QPointer<WorkspaceIntake> self(this);
    setAdding(true);
    std::unique_ptr<CaptureService> service = m_captureFactory();
    QList<CapturedFile> further;
    CaptureReport report;
    std::optional<QString> code;
    try {
        SampleWorkspaceExit exit;
        exit.ask = m_hooks.askLeaveDemo;
        exit.leave = m_hooks.leaveDemo;
        std::optional<CapturedFile> first = co_await chooseAndCapture(
            m_context, *service, m_controller.isDemo(), direct, further, exit, report);
        if (!self)
            co_return;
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
            source.read = [file]() -> QCoro::Task<CapturedFile> { co_return file; };
            sources << source;
        }
        co_await importAll(sources, report.rejected, report.scanDropped);
        if (!self)
            co_return;
    } catch (const ApiFailure &failure) {
        code = failure.code();
    } catch (const CaptureException &failure) {
        code = failure.code();
    } catch (const DraftStoreException &failure) {
        code = failure.code();
    } catch (...) {
        if (self)
            setAdding(false);
        throw;
    }
    if (!self)
        co_return;
    if (code && shown())
        fail(*code);
    setAdding(false);
}

QCoro::Task<void> WorkspaceIntake::importAll(QList<Source> sources, CaptureRejections rejected,
                                             int scanDropped)
{
    QPointer<WorkspaceIntake> self(this);
    const bool hasSource = !sources.isEmpty();
    if (hasSource)
        setImporting(true);
    BatchTally tally;
    tally.sources = int(sources.size());
    tally.rejectedGiven = int(rejected.size());
    tally.failures = rejected;
    tally.scanDropped = scanDropped;
    for (int i = 0; i < sources.size(); ++i) {
        const Source &source = sources[i];
        std::optional<QString> code;
        try {
            if (source.incoming)
                m_unread.removeOne(*source.incoming);
            CapturedFile file = co_await source.read();
            if (!self)
                co_return;
            std::optional<OvraDocument> document = co_await m_controller.import(file);
            if (!self)
                co_return;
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
        } catch (const ApiFailure &failure) {
            code = failure.code();
        } catch (const CaptureException &failure) {
            code = failure.code();
        } catch (const DraftStoreException &failure) {
            code = failure.code();
        } catch (...) {
            if (self) {
                returnUnread();
                if (hasSource && shown())
                    setImporting(false);
            }
            throw;
        }
        if (!self)
            co_return;
        if (code)
            tally.failures << CaptureRejection{source.name, *code};
    }
    if (!shown()) {
        setImporting(false);
        co_return;
    }
    if (hasSource)
        setImporting(false);
    if (tally.uploaded > 0 && m_hooks.resetSearch) {
        co_await m_hooks.resetSearch();
        if (!self || !shown())
            co_return;
    }
    const BatchOutcome outcome = batchOutcome(m_hooks.texts(), tally,
                                              m_controller.uploadQueue().waitingForSlots(),
                                              m_controller.deadlinesActive());
    switch (outcome.kind) {
    case BatchOutcome::Kind::report:
        if (m_hooks.report) {
            co_await m_hooks.report(outcome.imported, outcome.failed, outcome.note, outcome.total);
            if (!self || !shown())
                co_return;
        }
        break;
    case BatchOutcome::Kind::failure:
    case BatchOutcome::Kind::message:
        if (m_hooks.message)
            m_hooks.message(outcome.text);
        break;
    case BatchOutcome::Kind::silent:
        break;
    }
    if (outcome.pagesNote && m_hooks.notice)
        co_await m_hooks.notice(*outcome.pagesNote);
}

void WorkspaceIntake::drainIncoming()
{
    if (!m_inbox || !m_inbox->hasHeld() || !shown() || !m_controller.user() || m_controller.isDemo()
        || m_importing || m_adding)
        return;
    startInBackground(drain(), m_hooks.reportError);
}

QCoro::Task<void> WorkspaceIntake::drain()
{
    QPointer<WorkspaceIntake> self(this);
    const IncomingFiles files = m_inbox->take();
    std::shared_ptr<CaptureService> service(m_captureFactory());
    setAdding(true);
    m_unread += files;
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
        co_await importAll(sources);
    } catch (...) {
        if (self)
            setAdding(false);
        throw;
    }
    if (!self)
        co_return;
    setAdding(false);
    drainIncoming();
}
