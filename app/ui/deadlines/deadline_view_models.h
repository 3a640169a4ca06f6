#pragma once

#include "models/deadline.h"
#include "services/deadlines/deadline_controller.h"
#include "services/deadlines/deadline_suggestions.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

class AppLocalizations;

// What the deadline sheet works on: a saved deadline, or a draft when there is none.
struct DeadlineSheetSubject
{
    std::optional<Deadline> existing;
    DeadlineDraft draft;

    DeadlineKind kind() const;
    DeadlineSource source() const;
    QString quote() const;
    std::optional<qint64> page() const; // a saved deadline's, even when it has none
    bool isAppointment() const { return kind() == DeadlineKind::appointment; }

    QString initialNote() const;
    std::optional<QDate> initialDate() const;
    bool initialRemind() const;
};

QString deadlineSheetTitle(const AppLocalizations &l, const DeadlineSheetSubject &subject);
// The date row: its title, and the chosen day or the invitation to choose one.
QString deadlineSheetDateTitle(const AppLocalizations &l, const DeadlineSheetSubject &subject);
QString deadlineSheetDateSubtitle(const AppLocalizations &l, const DeadlineSheetSubject &subject,
                                  std::optional<QDate> date);

// The inline checks before a save: both may fail at once.
struct DeadlineSheetCheck
{
    QString note; // trimmed
    std::optional<QString> dateError;
    std::optional<QString> noteError;

    bool ok() const { return !dateError && !noteError; }
};

DeadlineSheetCheck checkDeadlineSheet(const AppLocalizations &l, std::optional<QDate> date,
                                      const QString &note);

// The fields of a saved deadline that the entry changes; unchanged ones stay none.
struct DeadlineSheetChanges
{
    std::optional<QDate> dueDate;
    std::optional<QString> label;
    std::optional<bool> remind;

    bool isEmpty() const { return !dueDate && !label && !remind; }
    bool operator==(const DeadlineSheetChanges &) const = default;
};

DeadlineSheetChanges deadlineSheetChanges(const Deadline &existing, QDate date, const QString &note,
                                          bool remind);

// The draft a new deadline is saved from: the given draft with the entered note and day.
DeadlineDraft enteredDraft(const DeadlineDraft &draft, const QString &note, QDate date);

// The text under the buttons after a failed save. apiCode: the code of an ApiFailure, none for
// any other failure.
QString deadlineSaveErrorText(const AppLocalizations &l, DeadlineKind kind,
                              const std::optional<QString> &apiCode);

// The text of a failed toggle: the gone text for a deadline deleted meanwhile, else the code's.
QString deadlineToggleErrorText(const AppLocalizations &l, DeadlineKind kind, const QString &code);

// The drafts the document section opens the sheet with.
DeadlineDraft suggestionDraft(const AppLocalizations &l, const QString &documentId,
                              const DeadlineSuggestion &suggestion);
DeadlineDraft manualDraft(const AppLocalizations &l, const QString &documentId);
DeadlineDraft explanationDraft(const AppLocalizations &l, const QString &documentId, const QString &quote);

// "next_7_days|<id>"
QString deadlineRowKey(DeadlineSection section, const QString &id);

// What the overview shows at one moment.
struct DeadlineOverviewState
{
    enum class Body { loading, list, empty };

    Body body = Body::loading;
    std::optional<QString> errorCode; // the load error, only while not loading
    bool offline = false;
    QList<std::pair<DeadlineSection, QList<Deadline>>> openSections; // non-empty ones, in order
    QList<Deadline> done;
    bool allDone = false;
    bool showDoneHint = false;
    qsizetype badgeCount = 0;
    QSet<QString> rowKeys; // of all four sections
    bool settles = false; // rowKeys become the shown row keys after this frame
};

struct DeadlineStoreView
{
    QList<Deadline> deadlines; // without those waiting for deletion
    bool allEmpty = true; // also none waiting for deletion
    bool loading = false;
    std::optional<QString> errorCode;
    bool reconciled = false;

    static DeadlineStoreView of(const DeadlineController &controller);
};

// hintSeen: none while the preference has not been read.
DeadlineOverviewState deadlineOverviewState(const DeadlineStoreView &store, const QDateTime &now,
                                            std::optional<bool> hintSeen);

// Whether a row slides open: only once the shown keys are known and do not hold it.
bool rowReveals(const std::optional<QSet<QString>> &shownRowKeys, const QString &rowKey);

// The shown row keys after a frame of the overview.
class RevealKeys
{
public:
    bool reveals(const QString &rowKey) const { return rowReveals(shown, rowKey); }
    void settle(const DeadlineOverviewState &state);
    const std::optional<QSet<QString>> &shownKeys() const { return shown; }

private:
    std::optional<QSet<QString>> shown;
};

// Only the newest reload's result counts.
class ReloadGeneration
{
public:
    int begin() { return ++value; }
    bool isCurrent(int generation) const { return generation == value; }
    int current() const { return value; }

private:
    int value = 0;
};

// The document's deadlines as the section lists them: open ones first, then done ones.
QList<Deadline> documentSectionDeadlines(const QList<Deadline> &deadlinesOfDocument);

// The key of the section's content block: when it changes the block cross-fades.
QString documentSectionContentKey(const QList<Deadline> &shown, const QList<DeadlineSuggestion> &suggestions);

// Whether the notifications prompt has a reason to show in the document section.
bool documentSectionWantsPrompt(const QList<Deadline> &shown, const QList<DeadlineSuggestion> &suggestions);
