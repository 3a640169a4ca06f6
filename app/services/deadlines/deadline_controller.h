#pragma once

#include "models/deadline.h"
#include "models/new_deadline.h"
#include "services/deadlines/deadline_reminders.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class AppLocalizations;
class Clock;
class DeadlineBackend;
struct DeadlineUpdate;

// A deadline being confirmed or entered before it is saved.
struct DeadlineDraft
{
    QString documentId;
    DeadlineKind kind = DeadlineKind::other;
    QString label;
    DeadlineSource source = DeadlineSource::manual;
    std::optional<QDate> dueDate; // a calendar day
    std::optional<qint64> page;
    QString quote;

    bool operator==(const DeadlineDraft &) const = default;
};

struct CreatedDeadline
{
    Deadline deadline;
    RememberOutcome outcome = RememberOutcome::web;
};

// The signed-in user's saved deadlines of all documents, sorted by due day and identifier.
// Changes show at once; deletions wait four seconds for an undo. Every step after a wait checks
// that the session it started in is still current, so nothing of a signed-out or switched
// account reaches the list. UI thread only.
class DeadlineController : public QObject
{
    Q_OBJECT

public:
    struct Environment
    {
        DeadlineBackend *backend = nullptr; // none when the backend keeps no deadlines
        DeadlineReminders *reminders = nullptr;
        std::function<const AppLocalizations *()> localizations;
        std::function<bool()> isActive; // deadlines are on and a session is active
        std::function<std::optional<QString>()> sessionToken; // of the active session
        std::function<QCoro::Task<void>()> ensureDateFormats; // may be empty
        Clock *clock = nullptr;
    };

    static constexpr int undoMilliseconds = 4000;

    explicit DeadlineController(Environment environment, QObject *parent = nullptr);
    ~DeadlineController() override;

    const QList<Deadline> &allDeadlines() const { return all; } // also those waiting for deletion
    QList<Deadline> deadlines() const; // without pendingDeletes
    QSet<QString> pendingDeletes() const;
    bool hasWaitingDeletes() const { return !undoTimers.isEmpty(); }
    bool active() const;
    bool loading() const { return isLoading; }
    std::optional<QString> errorCode() const { return loadError; }
    bool loaded() const { return hasLoaded; }
    std::optional<ReconcileResult> lastReconcile() const { return reconciled; }
    std::optional<QString> deleteError() const { return lastDeleteError; }
    std::optional<NotificationPermission> permission() const;

    QList<Deadline> deadlinesFor(const QString &documentId) const;
    qsizetype badgeCount(const QDateTime &now) const;

    // None when nothing was loaded for the current session (inactive, overtaken, failed).
    QCoro::Task<std::optional<ReconcileResult>> load();
    // Shows the change at once and puts the old row back when the server does not take it.
    QCoro::Task<void> setDone(QString id, bool done);
    QCoro::Task<Deadline> update(QString id, std::optional<QDate> dueDate = std::nullopt,
                                 std::optional<QString> label = std::nullopt,
                                 std::optional<bool> remind = std::nullopt);
    QCoro::Task<CreatedDeadline> createWithOutcome(NewDeadline deadline,
                                                   std::function<QCoro::Task<void>()> afterCreate);

    void scheduleDelete(const QString &id);
    void undoDelete(const QString &id);
    // Sends every delete still in its undo window now.
    QCoro::Task<void> flushDeletes();
    std::optional<QString> takeDeleteError();

    void forgetDocument(const QString &documentId);
    void reset();
    void dispose();

    QCoro::Task<std::optional<NotificationPermission>> refreshPermission();
    QCoro::Task<NotificationPermission> enableNotifications();
    QCoro::Task<bool> openNotificationSettings();

signals:
    void changed();
    // The undo offer for this deletion is over: it is sent, flushed, or its deadline is gone.
    void undoWindowClosed(const QString &deadlineId);

private:
    struct Stamp
    {
        int generation = 0;
        std::optional<QString> token;
    };
    // A change shown before its answer: its number in unsavedDone and the row it replaced.
    struct ShownEarly
    {
        quint64 change = 0;
        std::optional<Deadline> before;
    };

    std::optional<Stamp> begin() const;
    Stamp require() const;
    bool isCurrent(const Stamp &stamp) const;
    void requireCurrent(const Stamp &stamp) const;
    void notify();
    std::optional<Deadline> find(const QString &id) const;
    void replace(const Deadline &deadline);
    void setAll(QList<Deadline> deadlines);
    void cancelTimers(const QList<QString> &ids);
    QCoro::Task<void> refresh();
    // Sends one change of a row. Its answer is shown and the list reloaded; on a failure a row
    // the server no longer has reloads the list, and the failure goes on to the caller. A change
    // shown early puts its row back on a failure, and a later one not answered yet stays shown.
    QCoro::Task<Deadline> send(Stamp stamp, QString id, DeadlineUpdate change,
                               std::optional<ShownEarly> early);
    QCoro::Task<void> commitDeletes(Stamp stamp, QList<QString> ids);
    QCoro::Task<std::optional<QString>> commitOne(Stamp stamp, QString id);

    Environment env;
    QList<Deadline> all;
    bool isLoading = false;
    std::optional<QString> loadError;
    bool hasLoaded = false;
    std::optional<ReconcileResult> reconciled;
    std::optional<QString> lastDeleteError;
    QHash<QString, quint64> undoTimers; // deadline id → timer
    QSet<QString> deleting; // sent, not answered yet
    // Rows marked done or open here whose change the server has not answered yet, with the
    // number of the change: a list the server sent before it took the change must not undo it.
    QHash<QString, std::pair<quint64, Deadline>> unsavedDone;
    quint64 doneChanges = 0;
    int generation = 0;
    quint64 loadSequence = 0;
    bool disposed = false;
};
