/*
 * Checks when reminders fall due and how plans and older reminder entries are kept in the
 * preferences. The first part tests the time rules alone: each table gives a day, a moment or a
 * wall time and a zone, and compares the results as instants. The second part feeds hand-written
 * JSON to the readers, which must turn down malformed entries as a whole. The last part runs
 * DeadlineReminders and ReminderService over one set of preferences, and checks that each clean-up
 * removes just its own keys and that a failed write is reported or passed over as the case
 * demands. The scheduler used here reports notifications as unsupported, so no test waits for one
 * to appear.
 */
#include "deadline_test_run.h"
#include "services/clock.h"
#include "services/deadlines/deadline_calendar.h"
#include "services/deadlines/deadline_reminders.h"
#include "services/deadlines/local_notification_scheduler.h"
#include "services/deadlines/notification_plan.h"
#include "services/deadlines/reminder_service.h"
#include "services/preferences.h"

#include <QtTest/QTest>

namespace {

// Zone-dependent expectations name their zone, so they hold on a machine set to any other.
const QTimeZone berlin("Europe/Berlin");

QDateTime local(int year, int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), berlin);
}

using Times = QList<std::pair<int, QDateTime>>;

} // namespace

class TestDeadlineReminders : public QObject
{
    Q_OBJECT

private slots:
    // A system without zone data yields an invalid zone. When this check fails, Qt Test leaves out
    // the remaining tests, which would otherwise fail with misleading times.
    void initTestCase() { QVERIFY(berlin.isValid()); }

    // 3 and 1 days before at 09:00 local time while ahead; the due day's own 09:00 as a last
    // chance; local wall time also across a daylight-saving change.
    void reminderRule_data()
    {
        QTest::addColumn<QDate>("due");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<Times>("expected");

        // Three days before 20 November is the 17th and one day before is the 19th. Both are ahead
        // of the 10th, so the due day gets no reminder of its own.
        QTest::newRow("due in 10 days") << QDate(2026, 11, 20) << local(2026, 11, 10, 8)
                                        << Times{{3, local(2026, 11, 17, 9)}, {1, local(2026, 11, 19, 9)}};
        // The reminder for one day before was due today at 09:00 and has passed. The due day's
        // 09:00 is still ahead but is not offered, because that last chance counts only when asked
        // on the due day itself.
        QTest::newRow("due tomorrow, asked at 10:00")
            << QDate(2026, 11, 11) << local(2026, 11, 10, 10) << Times{};
        QTest::newRow("due tomorrow, asked at 08:00")
            << QDate(2026, 11, 11) << local(2026, 11, 10, 8) << Times{{1, local(2026, 11, 10, 9)}};
        QTest::newRow("due today, asked at 08:00")
            << QDate(2026, 11, 10) << local(2026, 11, 10, 8) << Times{{0, local(2026, 11, 10, 9)}};
        // A time equal to now no longer counts as ahead.
        QTest::newRow("due today, asked at 09:00 sharp")
            << QDate(2026, 11, 10) << local(2026, 11, 10, 9) << Times{};
        QTest::newRow("due today, asked at 10:00")
            << QDate(2026, 11, 10) << local(2026, 11, 10, 10) << Times{};
        QTest::newRow("due yesterday") << QDate(2026, 11, 9) << local(2026, 11, 10, 8) << Times{};
        // Three days before was 9 November, already gone, so only the reminder on the 11th
        // remains.
        QTest::newRow("due in 2 days, 3-day time passed")
            << QDate(2026, 11, 12) << local(2026, 11, 10, 8) << Times{{1, local(2026, 11, 11, 9)}};
        // Clocks go forward on 29 March 2026: 09:00 is UTC+1 before and UTC+2 after.
        QTest::newRow("spring forward between the reminders")
            << QDate(2026, 3, 30) << local(2026, 3, 20, 12)
            << Times{{3, QDateTime(QDate(2026, 3, 27), QTime(8, 0), QTimeZone::utc())},
                     {1, QDateTime(QDate(2026, 3, 29), QTime(7, 0), QTimeZone::utc())}};
        // The night of 25 October has an extra hour, so the two reminders lie 49 hours apart,
        // against 47 in the spring row. Counting back in steps of 24 hours from the due day would
        // miss 09:00 in both.
        QTest::newRow("fall back between the reminders")
            << QDate(2026, 10, 26) << local(2026, 10, 20, 12)
            << Times{{3, QDateTime(QDate(2026, 10, 23), QTime(7, 0), QTimeZone::utc())},
                     {1, QDateTime(QDate(2026, 10, 25), QTime(8, 0), QTimeZone::utc())}};
        QTest::newRow("across the year end") << QDate(2027, 1, 2) << local(2026, 12, 20, 8)
                                             << Times{{3, local(2026, 12, 30, 9)}, {1, local(2027, 1, 1, 9)}};
        // Seen from another zone, "now" is still compared as the same instant.
        QTest::newRow("now given in UTC")
            << QDate(2026, 11, 11) << QDateTime(QDate(2026, 11, 10), QTime(7, 59), QTimeZone::utc())
            << Times{{1, local(2026, 11, 10, 9)}};
    }

    void reminderRule()
    {
        QFETCH(QDate, due);
        // In the row given in UTC, 07:59 is 08:59 in Berlin, one minute before the reminder, which
        // therefore still counts.
        QFETCH(QDateTime, now);
        QFETCH(Times, expected);
        Times got;
        for (const ReminderTime &time : reminderTimes(due, now, berlin))
            got.append({time.daysBefore, time.at});
        // The sizes come first: a mismatch ends the test here, before the loop could read past the
        // end of the expected list.
        QCOMPARE(got.size(), expected.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].first, expected[i].first);
            // Expected values are partly in UTC and partly in Berlin time, so the comparison uses
            // the instant. The next check makes sure that this instant is 09:00 on the wall in
            // Berlin.
            QCOMPARE(got[i].second.toMSecsSinceEpoch(), expected[i].second.toMSecsSinceEpoch());
            QCOMPARE(got[i].second.toTimeZone(berlin).time(), QTime(9, 0));
        }
    }

    void localReminderTime_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("daysBefore");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QDateTime>("expected"); // invalid: none

        // One day back from 1 March is 29 February in 2028 but 28 February in 2027, so the days
        // must be counted by the calendar.
        QTest::newRow("1 March, leap year") << QDate(2028, 3, 1) << 1 << 9 << 0 << local(2028, 2, 29, 9);
        QTest::newRow("1 March, common year") << QDate(2027, 3, 1) << 1 << 9 << 0 << local(2027, 2, 28, 9);
        // Clocks jump from 02:00 to 03:00 that night, so 02:30 does not exist. This function then
        // returns nothing, unlike localTimeOrNextValid below, which moves on to the end of the
        // gap.
        QTest::newRow("in the spring gap") << QDate(2026, 3, 29) << 0 << 2 << 30 << QDateTime();
        QTest::newRow("just after the gap") << QDate(2026, 3, 29) << 0 << 3 << 0 << local(2026, 3, 29, 3);
        // 02:30 comes twice that night. The expected value is built with Qt's default choice
        // between the two, so the function has to settle on the same one.
        QTest::newRow("repeated hour in autumn")
            << QDate(2026, 10, 25) << 0 << 2 << 30 << local(2026, 10, 25, 2, 30);
    }

    void localReminderTime()
    {
        QFETCH(QDate, day);
        QFETCH(int, daysBefore);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> got = localDeadlineReminder(day, daysBefore, hour, minute, berlin);
        // An invalid expected time stands for "no reminder", so presence is compared with validity
        // before the instants.
        QCOMPARE(got.has_value(), expected.isValid());
        if (got)
            QCOMPARE(got->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
    }

    // A local time the clock skips becomes the first local time after the gap, as an instant.
    void nextValidLocalTime_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QDateTime>("expectedUtc");

        const auto utc = [](int y, int mo, int d, int h, int mi = 0) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc());
        };
        QTest::newRow("ordinary") << QByteArray("Europe/Berlin") << QDate(2026, 3, 28) << QTime(9, 0)
                                  << utc(2026, 3, 28, 8);
        QTest::newRow("spring gap start")
            << QByteArray("Europe/Berlin") << QDate(2026, 3, 29) << QTime(2, 0) << utc(2026, 3, 29, 1);
        // A time inside the gap goes to the gap's end and not one hour on: 02:59 becomes 03:00
        // summer time, which is 01:00 UTC, and not 03:59. The rows for 02:00 and 03:00 give that
        // same instant.
        QTest::newRow("inside the spring gap")
            << QByteArray("Europe/Berlin") << QDate(2026, 3, 29) << QTime(2, 59) << utc(2026, 3, 29, 1);
        QTest::newRow("after the gap")
            << QByteArray("Europe/Berlin") << QDate(2026, 3, 29) << QTime(3, 0) << utc(2026, 3, 29, 1);
        // At 09:00 the clocks have already gone back, so Berlin is at UTC+1 and the result is
        // 08:00 UTC.
        QTest::newRow("repeated autumn hour")
            << QByteArray("Europe/Berlin") << QDate(2026, 10, 25) << QTime(9, 0) << utc(2026, 10, 25, 8);
        // Samoa went from 29 December 2011 straight to the 31st.
        QTest::newRow("skipped day") << QByteArray("Pacific/Apia") << QDate(2011, 12, 30) << QTime(9, 0)
                                     << utc(2011, 12, 30, 10);
        // After the jump Samoa was at UTC+14, so 09:00 on the 31st is 19:00 UTC on the 30th. The
        // skipped day in the row before resolves to midnight at the start of the 31st, which is
        // 10:00 UTC on the 30th.
        QTest::newRow("day after the skipped one")
            << QByteArray("Pacific/Apia") << QDate(2011, 12, 31) << QTime(9, 0) << utc(2011, 12, 30, 19);
    }

    void nextValidLocalTime()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        QFETCH(QTime, time);
        QFETCH(QDateTime, expectedUtc);
        const QTimeZone tz(zone);
        // Skips only the row whose zone is unknown to the system; the others still run.
        if (!tz.isValid())
            QSKIP("time zone not in this system's database");
        const QDateTime got = localTimeOrNextValid(day, time, tz);
        QVERIFY(got.isValid());
        QCOMPARE(got.toUTC(), expectedUtc);
    }

    void storedPlans_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("valid");

        const QString slot =
            QStringLiteral(R"({"slot":1,"at":"2026-12-09T08:00:00.000Z","id":7,"body":"Pay"})");
        QTest::newRow("valid") << (R"({"due_date":"2026-12-12","slots":[)" + slot + "]}") << true;
        // An empty list is a valid plan, one for which no notification is set.
        QTest::newRow("no slots") << QStringLiteral(R"({"due_date":"2026-12-12","slots":[]})") << true;
        // The first slot is fine, yet the second, with its number given as text and an unreadable
        // time, makes the whole entry count as unreadable. No half plan is returned.
        QTest::newRow("one malformed slot") << (R"({"due_date":"2026-12-12","slots":[)" + slot
                                                + R"(,{"slot":"2","at":"x","id":8,"body":""}]})")
                                            << false;
        QTest::newRow("bad time") << QStringLiteral(
            R"({"due_date":"2026-12-12","slots":[{"slot":1,"at":"soon","id":7,"body":""}]})")
                                  << false;
        // 2027 is not a leap year, so the text has the right form but names no real day.
        QTest::newRow("impossible day") << QStringLiteral(R"({"due_date":"2027-02-29","slots":[]})") << false;
        QTest::newRow("day with time")
            << QStringLiteral(R"({"due_date":"2026-12-12T00:00","slots":[]})") << false;
        QTest::newRow("slots not a list")
            << QStringLiteral(R"({"due_date":"2026-12-12","slots":{}})") << false;
        QTest::newRow("not json") << QStringLiteral("{nope") << false;
        QTest::newRow("array") << QStringLiteral("[]") << false;
    }

    void storedPlans()
    {
        QFETCH(QString, stored);
        QFETCH(bool, valid);
        MemoryPreferences preferences;
        preferences.values.insert(QStringLiteral("deadline_plan.d1"), stored);
        // An entry of the wrong type must be passed over without spoiling the reading of d1, so
        // the result holds one plan or none and never d2.
        preferences.values.insert(QStringLiteral("deadline_plan.d2"), true); // not a string
        const QHash<QString, PlanEntry> plans = NotificationPlan(preferences).read();
        QCOMPARE(plans.contains(QStringLiteral("d1")), valid);
        QCOMPARE(plans.size(), valid ? 1 : 0);
        if (valid) {
            const PlanEntry entry = plans.value(QStringLiteral("d1"));
            QCOMPARE(entry.dueDate, QDate(2026, 12, 12));
            // What is read writes back to the same entry.
            const nlohmann::json again = nlohmann::json::parse(entry.toJson().dump());
            QCOMPARE(PlanEntry::fromJson(again), std::optional(entry));
        }
    }

    void plannedNotificationIsTheSameAtTheSameInstant()
    {
        PlannedNotification a{1, QDateTime(QDate(2026, 12, 9), QTime(9, 0), berlin), 7,
                              QStringLiteral("Pay")};
        PlannedNotification b = a;
        // 08:00 UTC is 09:00 in Berlin in December, so only the way the time is written differs.
        b.at = QDateTime(QDate(2026, 12, 9), QTime(8, 0), QTimeZone::utc());
        QCOMPARE(a, b);
        // Equal values must have equal hashes, or a set or hash would treat the same notification
        // as two.
        QCOMPARE(qHash(a), qHash(b));
        b.body = QStringLiteral("Other");
        QVERIFY(!(a == b));
    }

    void legacyReminders_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("found");
        QTest::newRow("valid") << QStringLiteral(
            R"({"title":"Miete","day":1797033600000,"at":1796806800000,"id":3})")
                               << true;
        // The day has to be a number of milliseconds; a readable date as text is turned down too.
        QTest::newRow("day as text") << QStringLiteral(
            R"({"title":"Miete","day":"2026-12-12","at":1796806800000,"id":3})")
                                     << false;
        QTest::newRow("title missing")
            << QStringLiteral(R"({"day":1797033600000,"at":1796806800000,"id":3})") << false;
        // A number with a fraction is refused rather than cut down to 3, which could name another
        // notification.
        QTest::newRow("fractional id")
            << QStringLiteral(R"({"title":"Miete","day":1797033600000,"at":1796806800000,"id":3.5})")
            << false;
        QTest::newRow("array") << QStringLiteral("[1]") << false;
        QTest::newRow("not json") << QStringLiteral("{") << false;
    }

    void legacyReminders()
    {
        QFETCH(QString, stored);
        QFETCH(bool, found);
        MemoryPreferences preferences;
        ManualClock clock(QDateTime(QDate(2026, 12, 1), QTime(0, 0), QTimeZone::utc()));
        LocalNotificationScheduler scheduler;
        ReminderService service(scheduler, clock, preferences);
        preferences.values.insert(QStringLiteral("deadline_reminder.doc1"), stored);
        const std::optional<DocumentReminder> reminder = service.find(QStringLiteral("doc1"));
        QCOMPARE(reminder.has_value(), found);
        if (found) {
            QCOMPARE(reminder->title, QStringLiteral("Miete"));
            // The day is stored as midnight UTC. Read in a zone west of Greenwich it would be 11
            // December, so it is turned to UTC before the date is taken.
            QCOMPARE(reminder->day.toUTC().date(), QDate(2026, 12, 12));
            QCOMPARE(reminder->id, 3);
        }
        // Removal must also work in the rows where find returns nothing, so an unreadable entry
        // does not stay behind for good.
        QVERIFY(service.remove(QStringLiteral("doc1")));
        QVERIFY(!preferences.values.contains(QStringLiteral("deadline_reminder.doc1")));
    }

    void legacyReminderRemovalReportsAFailedWrite()
    {
        MemoryPreferences preferences;
        ManualClock clock(QDateTime(QDate(2026, 12, 1), QTime(0, 0), QTimeZone::utc()));
        LocalNotificationScheduler scheduler;
        ReminderService service(scheduler, clock, preferences);
        // The entry has to exist, so that the refused removal below really has a key to remove.
        preferences.values.insert(QStringLiteral("deadline_reminder.doc1"), QStringLiteral("{}"));
        preferences.failRemoves = true;
        QVERIFY(!service.remove(QStringLiteral("doc1")));
        preferences.failRemoves = false;
        preferences.failReads = true;
        // A store that cannot be read looks like "no reminder" to find. For remove this is not
        // enough: it has to return false, because the caller could otherwise take the entry for
        // gone.
        QCOMPARE(service.find(QStringLiteral("doc1")), std::nullopt);
        QVERIFY(!service.remove(QStringLiteral("doc1")));
    }

    // Sign-out removes every stored plan, the asked flag and every legacy reminder, nothing else.
    void cleanUpTouchesOnlyItsOwnKeys()
    {
        MemoryPreferences preferences;
        ManualClock clock(QDateTime(QDate(2026, 12, 1), QTime(0, 0), QTimeZone::utc()));
        LocalNotificationScheduler scheduler;
        DeadlineReminders reminders(scheduler, NotificationPlan(preferences), preferences);
        ReminderService service(scheduler, clock, preferences);
        // The value "x" is not JSON, so removal has to go by the key and not by what can be
        // parsed. "deadline_planner" and "deadlines_done_hint_seen" resemble the keys to be
        // removed and must stay.
        for (const char *key : {"deadline_plan.a", "deadline_plan.b", "deadline_permission_asked",
                                "deadline_reminder.doc1", "deadline_reminder.doc2", "locale",
                                "deadline_dismissed.doc1", "deadlines_done_hint_seen", "deadline_planner"})
            preferences.values.insert(QString::fromLatin1(key), QStringLiteral("x"));

        TaskRun<NotificationPermission> refreshed;
        // Refreshing first gives the permission a known value, so the later check for nullopt
        // shows that clearAll forgets it and not merely that it was never set.
        follow(reminders.refreshPermission(), &refreshed);
        QCOMPARE(reminders.permission(), std::optional(NotificationPermission::unsupported));
        TaskRun<void> cleared;
        follow(reminders.clearAll(), &cleared);
        QVERIFY(cleared.done);
        service.removeAll();
        QCOMPARE(reminders.permission(), std::nullopt);
        // The keys come back in alphabetical order, whatever the order of insertion.
        QCOMPARE(preferences.values.keys(), (QStringList{"deadline_dismissed.doc1", "deadline_planner",
                                                         "deadlines_done_hint_seen", "locale"}));
    }

    void clearDocumentRemovesOnlyThosePlans()
    {
        MemoryPreferences preferences;
        LocalNotificationScheduler scheduler;
        DeadlineReminders reminders(scheduler, NotificationPlan(preferences), preferences);
        for (const char *key : {"deadline_plan.a", "deadline_plan.b", "deadline_plan.c"})
            preferences.values.insert(QString::fromLatin1(key), QStringLiteral("x"));
        // Only this one key refuses removal, and it is the first in the list, so the test shows
        // that the work goes on to b afterwards.
        preferences.failingKeys.insert(QStringLiteral("deadline_plan.a"));
        TaskRun<void> run;
        // The repeated id finds its plan already removed and must do no harm. Plan c is not named
        // and stays.
        follow(reminders.clearDocument({"a", "b", "b"}), &run);
        // The failed removal of a does not surface as an error here, unlike in ReminderService,
        // where remove returns false.
        QVERIFY(run.done && !run.otherError);
        QCOMPARE(preferences.values.keys(), (QStringList{"deadline_plan.a", "deadline_plan.c"}));
    }

    void reconcileReportsUnsupported()
    {
        MemoryPreferences preferences;
        LocalNotificationScheduler scheduler;
        DeadlineReminders reminders(scheduler, NotificationPlan(preferences), preferences);
        // Before the first call the permission is unknown, which is kept apart from unsupported.
        QCOMPARE(reminders.permission(), std::nullopt);
        TaskRun<ReconcileResult> run;
        follow(reminders.reconcile({}, QDateTime::currentDateTime(), nullptr), &run);
        QVERIFY(!run.value->supported);
        // An id that was not part of the run still gets an answer, and without notification
        // support that answer is web.
        QCOMPARE(run.value->outcomeFor(QStringLiteral("any")), RememberOutcome::web);
        QCOMPARE(reminders.permission(), std::optional(NotificationPermission::unsupported));
        // Even after the run this stays empty: with notifications unsupported there is neither a
        // yes nor a no.
        QCOMPARE(reminders.canSchedule(), std::nullopt);
        // A run without support writes no plan and does not set the flag for having asked.
        QVERIFY(preferences.values.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDeadlineReminders)
#include "tst_deadline_reminders.moc"
