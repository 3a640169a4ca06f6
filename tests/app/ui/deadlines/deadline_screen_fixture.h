/*
 * Builds the deadline services and a window for screen tests, over a fake backend, a clock that
 * stands still until moved, and pickers and a save dialog that answer by themselves.
 * DeadlineObjects connects the services, and env() hands them to a screen as plain pointers;
 * DeadlineScreenFixture adds a page with a message host. A test can call load(), build its screen
 * from env() and pass it to add(). The fixture owns what the env points to, so it has to outlive
 * the screens.
 */
#pragma once

#include "l10n/app_localizations.h"
#include "services/clock.h"
#include "services/deadlines/deadline_calendar.h"
#include "services/deadlines/deadline_controller.h"
#include "services/deadlines/deadline_remember.h"
#include "services/deadlines/deadline_reminders.h"
#include "services/deadlines/dismissed_suggestions.h"
#include "services/deadlines/local_notification_scheduler.h"
#include "services/deadlines/notification_plan.h"
#include "services/deadlines/reminder_service.h"
#include "services/file_dialogs.h"
#include "services/preferences.h"
#include "support/fake_deadline_backend.h"
#include "support/stand_in/await.h"
#include "ui/deadlines/deadline_env.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/message_host.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

// The save dialog of a calendar export: answers a path in a temporary folder, or none.
class FixtureSaveDialog final : public SaveFileDialog
{
public:
    // True answers with no path, as when the person closes the dialog.
    bool cancel = false;
    QTemporaryDir folder;
    // Just names a path, without creating the file. The folder and its contents go when this
    // object is destroyed.
    QCoro::Task<std::optional<QString>> chooseSavePath(QString suggestedName, QString) override
    {
        if (cancel)
            co_return std::nullopt;
        co_return folder.filePath(suggestedName);
    }
};

// The deadline objects over the fake deadline table, in virtual time.
struct DeadlineObjects
{
    // The order of the members matters: later ones are built from earlier ones, such as dismissed
    // from preferences and reminderService, so those must exist first and go last.
    FakeDeadlineBackend backend;
    // Fixed in UTC, while now() gives the same moment in the machine's zone, so the local hour
    // differs from place to place.
    ManualClock clock{QDateTime(QDate(2026, 12, 10), QTime(9, 0), QTimeZone::utc())};
    MemoryPreferences preferences;
    LocalNotificationScheduler scheduler;
    DeadlineReminders reminders{scheduler, NotificationPlan(preferences), preferences};
    ReminderService reminderService{scheduler, clock, preferences};
    DismissedSuggestions dismissed{preferences, reminderService};
    FixtureSaveDialog saveDialog;
    // The byte source repeats one value, so a request for 4 bytes gives 07 07 07 07 and whatever
    // is drawn from it is the same in each run.
    CalendarFile calendar{saveDialog, clock, [](int count) { return QByteArray(count, '\x07'); }};
    std::unique_ptr<AppLocalizations> texts;
    std::unique_ptr<DeadlineController> store;
    std::unique_ptr<DeadlineRemember> remember;
    QList<std::exception_ptr> reported;
    // What the date picker answers; empty means that it was cancelled.
    std::optional<QDate> pickedDate;
    int datePickerOpened = 0;

    explicit DeadlineObjects(const QString &lang = QStringLiteral("de")) : texts(lookupAppLocalizations(lang))
    {
        DeadlineController::Environment environment;
        environment.backend = &backend;
        environment.reminders = &reminders;
        environment.isActive = [] { return true; };
        environment.sessionToken = [] { return std::optional<QString>(QStringLiteral("s-1")); };
        // Looked up through this at the time of the call, which ties the services to the address
        // of this object.
        environment.localizations = [this] { return texts.get(); };
        environment.clock = &clock;
        store = std::make_unique<DeadlineController>(environment);
        // Comes after store, which it dereferences.
        remember =
            std::make_unique<DeadlineRemember>(*store, reminders, scheduler, dismissed, reminderService,
                                               [this]() -> const AppLocalizations & { return *texts; });
    }

    DeadlineEnv env()
    {
        DeadlineEnv made;
        made.controller = store.get();
        made.remember = remember.get();
        made.dismissed = &dismissed;
        // Off by default; a test of reminders changes it in the env it gets back.
        made.remindersSupported = false;
        made.clock = &clock;
        made.reminders = &reminders;
        made.calendar = &calendar;
        made.preferences = &preferences;
        // Counts the opening and passes pickedDate by value to a separate coroutine, so a
        // suspended frame never depends on the lambda's captures. pickTime is built the same way
        // and accepts the initial time.
        made.pickDate = [this](QWidget *, QDate, QDate, QDate) -> QCoro::Task<std::optional<QDate>> {
            ++datePickerOpened;
            return answerDate(pickedDate);
        };
        made.pickTime = [](QWidget *, QTime initial) -> QCoro::Task<std::optional<QTime>> {
            return answerTime(initial);
        };
        made.reportError = [this](std::exception_ptr error) { reported.append(error); };
        return made;
    }

    static QCoro::Task<std::optional<QDate>> answerDate(std::optional<QDate> day) { co_return day; }
    static QCoro::Task<std::optional<QTime>> answerTime(QTime time) { co_return time; }

    QDateTime now() const { return clock.now().toLocalTime(); }

    void load() { stand_in::await(store->load()); }
};

// The objects with a window in a language whose page holds a message host.
struct DeadlineScreenFixture : DeadlineObjects
{
    // Destroyed before the services in the base struct, so the screens in it go first.
    std::unique_ptr<QWidget> window;
    QWidget *page = nullptr;
    MessageHost *messages = nullptr;

    explicit DeadlineScreenFixture(const QString &lang = QStringLiteral("de")) : DeadlineObjects(lang)
    {
        window = std::make_unique<QWidget>();
        window->resize(420, 900);
        LocalizationScope::install(window.get(), lang);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page = new QWidget(window.get());
        layout->addWidget(page);
        // Gives the page the layout that add() puts screens into; without it page->layout() would
        // be null.
        new QVBoxLayout(page);
        page->layout()->setContentsMargins(0, 0, 0, 0);
        // Gets the manual clock, so that messages follow the same virtual time as the services.
        messages = MessageHost::install(page, &clock);
    }

    void add(QWidget *screen)
    {
        page->layout()->addWidget(screen);
        window->show();
        settle();
    }

    // Lets posted events and finished coroutines run.
    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};
