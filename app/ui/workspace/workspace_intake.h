#pragma once

#include "ui/workspace/add_flow.h"
#include "services/capture/capture_service.h"
#include "services/intake/incoming_inbox.h"
#include "ui/workspace/workspace_rules.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AppController;
class AppLocalizations;

// The main screen's way of taking files: the add action, the host's inbox and the batch that
// hands them to the upload queue, with the report of each batch. Widget-free: the screen gives
// it the context for dialogs and hooks for what the user sees.
class WorkspaceIntake : public QObject
{
    Q_OBJECT

public:
    using CaptureFactory = std::function<std::unique_ptr<CaptureService>()>;

    struct Hooks
    {
        std::function<const AppLocalizations &()> texts;
        // The screen is shown (not gone, not hidden behind another page).
        std::function<bool()> shown;
        std::function<QCoro::Task<void>(int imported, CaptureRejections failed, std::optional<QString> note,
                                        int total)>
            report;
        std::function<QCoro::Task<void>(QString)> notice;
        std::function<QCoro::Task<void>()> resetSearch;
        // Asks whether to leave the sample workspace (the add action offers it there).
        std::function<QCoro::Task<bool>(QWidget *)> askLeaveDemo;
    };

    // One file of a batch: its name for reports and how to read it.
    struct Source
    {
        QString name;
        std::function<QCoro::Task<CapturedFile>()> read;
        std::optional<IncomingFile> incoming; // read from the host's inbox
    };

    WorkspaceIntake(AppController &controller, IncomingInbox *inbox, CaptureFactory captureFactory,
                    Hooks hooks, QWidget *context, QObject *parent = nullptr);
    // Incoming files of a running drain that were not read yet go back into the inbox.
    ~WorkspaceIntake() override;

    bool importing() const { return importRunning; }
    bool adding() const { return addRunning; }

    // Takes files from the user; direct: none (chooser), "paste", "file" or "scan".
    QCoro::Task<void> add(std::optional<QString> direct = std::nullopt);
    // Takes the inbox's files when the screen is idle and shown with a signed-in user.
    void drainIncoming();
    QCoro::Task<void> importAll(QList<Source> sources, CaptureRejections rejected = {}, int scanDropped = 0);
    // Returns the unread files of a drain to the inbox (the screen goes away).
    void returnUnread();

signals:
    // importing or adding changed.
    void busyChanged();
    // A short text for the snack bar.
    void message(const QString &text);
    // The person chose to leave the sample workspace.
    void leaveDemoRequested();

private:
    QCoro::Task<void> drain();
    void setImporting(bool on);
    void setAdding(bool on);
    bool shown() const { return screenHooks.shown && screenHooks.shown(); }
    void fail(const QString &code);

    AppController &appController;
    QPointer<IncomingInbox> hostInbox;
    CaptureFactory makeCapture;
    Hooks screenHooks;
    QPointer<QWidget> dialogContext;
    bool importRunning = false;
    bool addRunning = false;
    // Files of the inbox taken by a drain and not read yet.
    IncomingFiles unread;
};
