/*
 * Gathers what the deadline screens need into one DeadlineEnv and holds the steps they share:
 * marking done, reloading, picking a day or time and exporting a calendar event. DeadlineEnv::of
 * fills the struct with pointers it doesn't own. The coroutines that use an env take it by value,
 * so their copy lasts across the waits, but the objects it points to must live as long. The two
 * system pickers at the end are the ones that of puts into the env; the pick functions call them
 * through it and check their answer.
 */
#include "ui/deadlines/deadline_env.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "services/client_error_reporter.h"
#include "services/clock.h"
#include "services/backend/api_failure.h"
#include "services/deadlines/deadline_calendar.h"
#include "services/deadlines/deadline_controller.h"
#include "services/deadlines/deadline_reminders.h"
#include "ui/deadlines/deadline_labels.h"
#include "ui/deadlines/deadline_view_models.h"
#include "ui/kit/await_dialog.h"
#include "ui/kit/launch.h"
#include "ui/kit/localization_scope.h"
#include "ui/platform/system_file_dialogs.h"
#include "ui/domain/text_helpers.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// The one calendar export of the process, as the save dialog and the system clock make it.
CalendarFile &deviceCalendar()
{
    // Both are built on the first call and destroyed in reverse order, so the clock must stand
    // before the calendar that is given it.
    static SystemClock clock;
    static CalendarFile calendar(systemSaveFileDialog(), clock);
    return calendar;
}

QDialogButtonBox *dialogButtons(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    // The words come from the widget the dialog was opened over. Without localizations there the
    // buttons keep Qt's standard texts.
    if (const AppLocalizations *l = AppLocalizations::maybeOf(dialog->parentWidget())) {
        buttons->button(QDialogButtonBox::Ok)->setText(l->pickerConfirm());
        buttons->button(QDialogButtonBox::Cancel)->setText(l->cancel());
    }
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

DeadlineEnv DeadlineEnv::of(AppController &app)
{
    DeadlineEnv env;
    env.controller = &app.deadlines();
    env.remember = &app.deadlineRemember();
    env.dismissed = &app.dismissedSuggestions();
    env.remindersSupported = false;
    // The controller's clock, so that what counts as passed or due follows the injected time.
    env.clock = &app.clock();
    env.reminders = &app.deadlineReminders();
    env.calendar = &deviceCalendar();
    env.preferences = &app.preferences();
    env.pickDate = systemPickDate;
    env.pickTime = systemPickTime;
    env.reportError = app.errorReporter();
    return env;
}

DeadlineEnv DeadlineEnv::withMessenger(std::function<MessageHost *()> host) const
{
    // Works on a copy, so the env it is called on keeps its own messenger.
    DeadlineEnv copy = *this;
    copy.messenger = std::move(host);
    return copy;
}

QDateTime DeadlineEnv::now() const
{
    // Both branches give local time, which decides what day it is: 23:30 UTC is already 01:30 of
    // the next day at UTC+2.
    return clock ? clock->now().toLocalTime() : QDateTime::currentDateTime();
}

void DeadlineEnv::report(std::exception_ptr error) const
{
    if (reportError)
        reportError(std::move(error));
    else
        ErrorHooks::uncaughtError(ErrorDetails{std::move(error), QString(), QString()});
}

std::optional<QString> reminderHintFor(const AppLocalizations &l, const DeadlineEnv &env,
                                       std::optional<QDate> date)
{
    // Without a reminder service both answers are passed as nullopt, which means unknown and not
    // no.
    return reminderHint(l, date, env.reminders ? env.reminders->canSchedule() : std::nullopt, env.now(),
                        env.reminders ? env.reminders->permission() : std::nullopt, env.remindersSupported);
}

QCoro::Task<DoneChange> changeDone(DeadlineEnv env, QString deadlineId, bool done)
{
    if (!env.controller)
        co_return DoneChange{};
    QPointer<DeadlineController> store(env.controller);
    // A QCoro task starts running at once, so the lambda calls setDone before the first wait,
    // right after the controller was checked for null.
    auto pending = attemptDeadlineWork<void>(env, [store, deadlineId, done] {
        return store->setDone(deadlineId, done);
    });
    co_return co_await std::move(pending);
}

QString doneChangeErrorText(const AppLocalizations &l, DeadlineKind kind, const DoneChange &change)
{
    // A server code gets a text that fits the kind of deadline; a failure without a code gets the
    // general one.
    return change.code ? deadlineToggleErrorText(l, kind, *change.code) : errorMessage(l, QString());
}

namespace {

QCoro::Task<void> reloadStore(QPointer<DeadlineController> store, DeadlineEnv env, bool reportFailures)
{
    if (!store)
        co_return;
    try {
        auto pending = store->load();
        co_await std::move(pending);
    } catch (const OwnerGone &) {
        // A vanished owner is no failure of the load, so it is passed on and never reported.
        throw;
    } catch (...) {
        if (reportFailures)
            env.report(std::current_exception());
    }
}

} // namespace

void reloadDeadlines(QPointer<DeadlineController> store, DeadlineEnv env, bool reportFailures)
{
    // No widget is given as the owner, since the reload belongs to the store and not to the screen
    // that asked for it.
    kit::launch(nullptr, reloadStore(store, env, reportFailures), env.reportError);
}

QCoro::Task<void> reopenQuietly(QPointer<DeadlineController> store, QString deadlineId)
{
    if (!store)
        co_return;
    // Unlike in reloadStore, OwnerGone is swallowed here as well, because no caller has a use for
    // it.
    try {
        auto pending = store->setDone(deadlineId, false);
        co_await std::move(pending);
    } catch (...) {
        // Nothing to say: the screen that offered the undo is gone, and the store has put the
        // row back as it was.
    }
}

namespace {

// What the picker opened by open gives, when it is a valid day or time.
template<typename T>
QCoro::Task<std::optional<T>> validPick(DeadlineEnv env, std::function<QCoro::Task<std::optional<T>>()> open)
{
    std::optional<T> picked;
    try {
        auto pending = open();
        picked = co_await std::move(pending);
    } catch (...) {
        // After a failure picked is still empty, so the caller gets none, the same as when the
        // picker was closed without a choice.
        env.report(std::current_exception());
    }
    // A picker can also answer with an invalid value such as a default QDate(). It becomes none
    // here, so callers need not test the day or time themselves.
    if (!picked || !picked->isValid())
        co_return std::nullopt;
    co_return picked;
}

} // namespace

QCoro::Task<std::optional<QDate>> pickDeadlineDay(DeadlineEnv env, QWidget *context, QDate initial)
{
    if (!env.pickDate)
        co_return std::nullopt;
    DeadlineDatePicker picker = env.pickDate;
    // The range is wide on purpose of use: any day from 1 January 1900 to 31 December 9998 can be
    // chosen, passed days included.
    auto picking = validPick<QDate>(env, [picker, context, initial] {
        return picker(context, initial, QDate(1900, 1, 1), QDate(9998, 12, 31));
    });
    co_return co_await std::move(picking);
}

QCoro::Task<std::optional<QTime>> pickDeadlineTime(DeadlineEnv env, QWidget *context, QTime initial)
{
    if (!env.pickTime)
        co_return std::nullopt;
    DeadlineTimePicker picker = env.pickTime;
    auto picking = validPick<QTime>(env, [picker, context, initial] { return picker(context, initial); });
    co_return co_await std::move(picking);
}

QCoro::Task<CalendarOutcome> exportDeadlineEvent(DeadlineEnv env, QDate date, QString title, QString note,
                                                 std::optional<QDateTime> alarm)
{
    CalendarFile *calendar = env.calendar;
    if (!calendar)
        co_return CalendarOutcome::unavailable;
    CalendarEvent event;
    event.date = date;
    event.title = std::move(title);
    event.description = std::move(note);
    event.alarm = std::move(alarm);
    // An exception from add isn't caught or reported here; it reaches whoever awaits the export.
    auto adding = calendar->add(std::move(event));
    co_return co_await std::move(adding);
}

QCoro::Task<std::optional<QDate>> systemPickDate(QWidget *context, QDate initial, QDate first, QDate last)
{
    // The dialog is a child of context and can be deleted with it during the wait. The QPointer
    // then becomes null, which is tested before each later use.
    QPointer<QDialog> dialog = new QDialog(context);
    dialog->setObjectName(QStringLiteral("deadline-date-picker"));
    auto *calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("deadline-date-picker-calendar"));
    // Month and day names in the screen's language, not the system's. The locale comes before
    // the day: a later change of the week's first day moves the grid under a kept selection, so
    // the marked cell would be a day or two off the selected one.
    if (LocalizationScope *scope = LocalizationScope::nearest(context))
        calendar->setLocale(QLocale(scope->locale()));
    // The range is set before the day because the calendar moves a selected day outside its range
    // to the nearest end: with a range from 1 January 1900, an initial day in 1890 starts on 1
    // January 1900.
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(initial);
    calendar->setGridVisible(false);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(calendar);
    layout->addWidget(dialogButtons(dialog));
    // A double click or Enter on a day accepts it directly; a single click only selects it.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    auto pending1 = awaitDialog(dialog);
    const std::optional<int> result = co_await std::move(pending1);
    std::optional<QDate> picked;
    // The calendar is a child of the dialog and may be read only while the dialog exists. An empty
    // result never equals Accepted, so it leaves picked empty.
    if (dialog && result == QDialog::Accepted)
        picked = calendar->selectedDate();
    // Deleted here and not by WA_DeleteOnClose, since the choice is read from the calendar after
    // the dialog has closed.
    if (dialog)
        dialog->deleteLater();
    co_return picked;
}

QCoro::Task<std::optional<QTime>> systemPickTime(QWidget *context, QTime initial)
{
    QPointer<QDialog> dialog = new QDialog(context);
    dialog->setObjectName(QStringLiteral("deadline-time-picker"));
    auto *edit = new QTimeEdit(initial, dialog);
    // HH counts from 00 to 23, so a quarter past two in the afternoon reads 14:15 and needs no AM
    // or PM in any language.
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(edit);
    layout->addWidget(dialogButtons(dialog));
    auto pending2 = awaitDialog(dialog);
    const std::optional<int> result = co_await std::move(pending2);
    std::optional<QTime> picked;
    // The same order as in systemPickDate: the time is read first, then the dialog goes and takes
    // the edit with it.
    if (dialog && result == QDialog::Accepted)
        picked = edit->time();
    if (dialog)
        dialog->deleteLater();
    co_return picked;
}
