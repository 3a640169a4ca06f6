#pragma once

#include "models/deadline.h"
#include "platform/async/background_task.h"
#include "services/backend/api_failure.h"
#include "services/deadlines/deadline_calendar.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QTime>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

class AppController;
class AppLocalizations;
class CalendarFile;
class Clock;
class DeadlineController;
class DeadlineReminders;
class DeadlineRemember;
class DismissedSuggestions;
class MessageHost;
class Preferences;
class QWidget;

// Picks a day between first and last, starting on initial; none when closed without a choice.
using DeadlineDatePicker =
    std::function<QCoro::Task<std::optional<QDate>>(QWidget *context, QDate initial, QDate first, QDate last)>;
// Picks a time of day, starting on initial.
using DeadlineTimePicker = std::function<QCoro::Task<std::optional<QTime>>(QWidget *context, QTime initial)>;

// The deadline objects and flags every deadline screen gets. Only refers to its objects: the
// application state owns them.
struct DeadlineEnv
{
    DeadlineController *controller = nullptr;
    DeadlineRemember *remember = nullptr;
    DismissedSuggestions *dismissed = nullptr;
    // Reminders cannot be scheduled on this platform.
    bool remindersSupported = false;
    // What counts as now (none: the system's time).
    Clock *clock = nullptr;
    // Where deletion messages go instead of the nearest host; may be empty.
    std::function<MessageHost *()> messenger;

    // What the screens would otherwise take from process-wide objects, injected here so that
    // tests replace them.
    DeadlineReminders *reminders = nullptr; // whether reminders could be scheduled
    CalendarFile *calendar = nullptr; // the calendar export
    Preferences *preferences = nullptr; // the overview's done hint
    DeadlineDatePicker pickDate;
    DeadlineTimePicker pickTime;
    // Unexpected failures of work nobody awaits; empty: rethrown to the process-wide hook.
    std::function<void(std::exception_ptr)> reportError;

    // The application's deadline objects, the system clock, the system's pickers and calendar
    // export, no messenger.
    static DeadlineEnv of(AppController &app);
    // The same with the given messenger.
    DeadlineEnv withMessenger(std::function<MessageHost *()> host) const;

    // The current local time.
    QDateTime now() const;
    void report(std::exception_ptr error) const;
};

// When reminders for a day would come, as the env's reminder service knows it now; none without
// a day.
std::optional<QString> reminderHintFor(const AppLocalizations &l, const DeadlineEnv &env,
                                       std::optional<QDate> date);

// Whether awaited work of the deadline objects failed, and how.
struct DeadlineFailure
{
    bool failed = false;
    std::optional<QString> code; // the server's code; none for an unexpected failure
};

// What the work gave, unless it failed.
template<typename T>
struct DeadlineAttempt : DeadlineFailure
{
    T result{};
};

template<>
struct DeadlineAttempt<void> : DeadlineFailure
{
};

// Awaits the work start begins. Unexpected failures also go to env's reporter.
template<typename T>
QCoro::Task<DeadlineAttempt<T>> attemptDeadlineWork(DeadlineEnv env, std::function<QCoro::Task<T>()> start)
{
    DeadlineAttempt<T> attempt;
    try {
        auto pending = start();
        if constexpr (std::is_void_v<T>)
            co_await std::move(pending);
        else
            attempt.result = co_await std::move(pending);
    } catch (const OwnerGone &) {
        throw;
    } catch (const ApiFailure &failure) {
        attempt.failed = true;
        attempt.code = failure.code();
    } catch (...) {
        attempt.failed = true;
        env.report(std::current_exception());
    }
    co_return attempt;
}

// How marking a deadline done or open ended.
using DoneChange = DeadlineFailure;

// Marks the deadline done or open in env's store. Unexpected failures also go to env's reporter.
QCoro::Task<DoneChange> changeDone(DeadlineEnv env, QString deadlineId, bool done);
// The text after a failed change of a deadline of this kind.
QString doneChangeErrorText(const AppLocalizations &l, DeadlineKind kind, const DoneChange &change);
// Loads the store again without being awaited. With reportFailures its failures go to env's
// reporter; otherwise they are left to the store's own error, which the lists show inline.
void reloadDeadlines(QPointer<DeadlineController> store, DeadlineEnv env, bool reportFailures);
// Opens the deadline again, for the undo of a screen that may be gone; a failure needs no word
// (the store has put the row back).
QCoro::Task<void> reopenQuietly(QPointer<DeadlineController> store, QString deadlineId);

// The day or time chosen in env's picker over context: none without a picker, when closed
// without a choice, or when the picker failed (the failure goes to env's reporter).
QCoro::Task<std::optional<QDate>> pickDeadlineDay(DeadlineEnv env, QWidget *context, QDate initial);
QCoro::Task<std::optional<QTime>> pickDeadlineTime(DeadlineEnv env, QWidget *context, QTime initial);

// Offers an all-day event with its note through env's calendar export; unavailable without one.
QCoro::Task<CalendarOutcome> exportDeadlineEvent(DeadlineEnv env, QDate date, QString title, QString note,
                                                 std::optional<QDateTime> alarm);

// The system's date and time pickers: small dialogs opened without a nested event loop.
QCoro::Task<std::optional<QDate>> systemPickDate(QWidget *context, QDate initial, QDate first, QDate last);
QCoro::Task<std::optional<QTime>> systemPickTime(QWidget *context, QTime initial);
