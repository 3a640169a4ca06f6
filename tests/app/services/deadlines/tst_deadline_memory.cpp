/*
 * Exercises what the app remembers about suggested deadlines: which quotes were dismissed, which
 * suggestions were saved, and what becomes of an old reminder entry. The Fixture wires the real
 * controller, reminder and suggestion classes to a fake backend, a clock moved by hand and
 * preferences held in memory. Suggestions are computed from the letter's text on each request and
 * then filtered by the dismissed quotes and the stored deadlines, so the tests change one of these
 * and ask again. The fakes can be told to fail, which shows whether an error reaches the caller
 * and whether the stored state stays as it was.
 */
#include "deadline_test_run.h"
#include "l10n/app_localizations.h"
#include "models/errors.h"
#include "services/clock.h"
#include "services/deadlines/deadline_controller.h"
#include "services/deadlines/deadline_remember.h"
#include "services/deadlines/deadline_reminders.h"
#include "services/deadlines/dismissed_suggestions.h"
#include "services/deadlines/local_notification_scheduler.h"
#include "services/deadlines/notification_plan.h"
#include "services/deadlines/reminder_service.h"
#include "services/preferences.h"
#include "support/fake_deadline_backend.h"

#include <QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The later date comes first in the text. The suggestions come back sorted by day, so index 0 is
// the request for documents on 24 March and index 1 the payment on 7 April.
const QString letter =
    QStringLiteral("Stadtwerke Neustadt\nNeustadt, den 03.03.2025\n\n"
                   "Bitte zahlen Sie den Betrag von 80,00 EUR bis zum 07.04.2025 auf unser Konto.\n"
                   "Bitte reichen Sie die Zählerstände bis zum 24.03.2025 ein.\n");

QDateTime letterNow()
{
    return QDateTime(QDate(2025, 3, 10), QTime(10, 0));
}

// The order of the members matters: the later ones are built from references to the earlier ones,
// and destruction runs backwards, so remember goes before the store it uses and the store before
// its backend and clock. The lambdas hold this pointer, so a Fixture must stay where it was built.
struct Fixture
{
    FakeDeadlineBackend backend;
    ManualClock clock{QDateTime(QDate(2025, 3, 10), QTime(9, 0), QTimeZone::utc())};
    MemoryPreferences preferences;
    LocalNotificationScheduler scheduler;
    DeadlineReminders reminders{scheduler, NotificationPlan(preferences), preferences};
    ReminderService reminderService{scheduler, clock, preferences};
    DismissedSuggestions dismissed{preferences, reminderService};
    // Texts made while saving come from this object, which is why saved labels are expected in
    // English although the letter is German.
    std::unique_ptr<AppLocalizations> english = lookupAppLocalizations(QStringLiteral("en"));
    bool active = true;
    std::unique_ptr<DeadlineController> store;
    std::unique_ptr<DeadlineRemember> remember;
    OvraDocument document;

    Fixture()
    {
        DeadlineController::Environment env;
        env.backend = &backend;
        env.reminders = &reminders;
        // The flag is read on each call rather than copied, so a change made after construction
        // would still count.
        env.isActive = [this] { return active; };
        env.sessionToken = [] { return std::optional<QString>(QStringLiteral("s-1")); };
        env.clock = &clock;
        store = std::make_unique<DeadlineController>(env);
        remember =
            std::make_unique<DeadlineRemember>(*store, reminders, scheduler, dismissed, reminderService,
                                               [this]() -> const AppLocalizations & { return *english; });
        // The id is also the end of the preference keys that the tests write by hand, such as
        // "deadline_dismissed.doc1".
        document.id = QStringLiteral("doc1");
        document.text = letter;
        document.pageCount = 1;
    }

    // Asks anew each time, so the result reflects dismissals, saves and deletes made since the
    // last call. The date is taken unchecked, which suits the letter above because both of its
    // suggestions have a day; a text that yields a bare period would need a check here.
    QList<QDate> shownDates() const
    {
        QList<QDate> dates;
        for (const DeadlineSuggestion &suggestion : remember->suggestionsFor(document, letterNow()))
            dates << *suggestion.date;
        return dates;
    }

    void load()
    {
        TaskRun<std::optional<ReconcileResult>> run;
        follow(store->load(), &run);
    }
};

} // namespace

class TestDeadlineMemory : public QObject
{
    Q_OBJECT

private slots:
    void storedQuotes_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("quotes");
        QTest::newRow("strings in order")
            << QVariant(QStringLiteral(R"(["b","a"])")) << QStringList{"b", "a"};
        // Elements that are not strings are dropped one by one and the rest of the list still
        // counts, whereas a value that is no list at all reads as empty.
        QTest::newRow("other elements ignored")
            << QVariant(QStringLiteral(R"(["a", 3, null])")) << QStringList{"a"};
        QTest::newRow("twice the same") << QVariant(QStringLiteral(R"(["a","a"])")) << QStringList{"a"};
        QTest::newRow("object") << QVariant(QStringLiteral("{}")) << QStringList{};
        QTest::newRow("not json") << QVariant(QStringLiteral("not json")) << QStringList{};
        QTest::newRow("not a string") << QVariant(true) << QStringList{};
        QTest::newRow("nothing stored") << QVariant() << QStringList{};
    }

    void storedQuotes()
    {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, quotes);
        Fixture f;
        // The invalid variant of the last row stands for a key that does not exist, so nothing is
        // inserted for it.
        if (stored.isValid())
            f.preferences.values.insert(QStringLiteral("deadline_dismissed.doc1"), stored);
        QCOMPARE(f.dismissed.quotesFor(QStringLiteral("doc1")), quotes);
    }

    void dismissAndUndoLeaveNoEntryBehind()
    {
        Fixture f;
        QVERIFY(f.dismissed.dismiss(QStringLiteral("doc1"), QStringLiteral("q1")));
        // The quotation mark inside the quote has to be escaped in the stored JSON list and must
        // come back unchanged, or the later undo would not find it.
        QVERIFY(f.dismissed.dismiss(QStringLiteral("doc1"), QStringLiteral("q\"2")));
        QCOMPARE(f.dismissed.quotesFor(QStringLiteral("doc1")), (QStringList{"q1", "q\"2"}));
        QVERIFY(f.dismissed.undo(QStringLiteral("doc1"), QStringLiteral("q1")));
        QVERIFY(f.dismissed.undo(QStringLiteral("doc1"), QStringLiteral("q\"2")));
        // Undoing the last quote removes the key itself; a leftover "[]" would fail here.
        QVERIFY(f.preferences.values.isEmpty());
    }

    // "Hidden." may only be said when the quote is really stored.
    void failedWritesAreReported_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("write refused") << QStringLiteral("write");
        QTest::newRow("store unreadable") << QStringLiteral("read");
    }

    void failedWritesAreReported()
    {
        QFETCH(QString, fault);
        Fixture f;
        // Stored before the fault is switched on, so that the undo below has something to take
        // out.
        QVERIFY(f.dismissed.dismiss(QStringLiteral("doc1"), QStringLiteral("q1")));
        (fault == QLatin1String("write") ? f.preferences.failWrites : f.preferences.failReads) = true;
        // Undoing the only quote removes the entry instead of writing a shorter list, so refused
        // writes alone would not make the undo fail.
        f.preferences.failRemoves = true;
        QVERIFY(!f.dismissed.dismiss(QStringLiteral("doc1"), QStringLiteral("q2")));
        QVERIFY(!f.dismissed.undo(QStringLiteral("doc1"), QStringLiteral("q1")));
        // The faults are lifted before reading back, so the comparison sees what is really stored:
        // q1 survived the failed undo and q2 was never added.
        f.preferences.failReads = f.preferences.failWrites = f.preferences.failRemoves = false;
        QCOMPARE(f.dismissed.quotesFor(QStringLiteral("doc1")), QStringList{"q1"});
    }

    void settingsStoreReportsAWriteItCannotKeep()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        SettingsPreferences writable(dir.filePath(QStringLiteral("prefs.ini")));
        QVERIFY(writable.setValue(QStringLiteral("deadline_dismissed.doc1"), QStringLiteral("[\"a\"]")));
        QCOMPARE(writable.string(QStringLiteral("deadline_dismissed.doc1")),
                 std::optional<QString>(QStringLiteral("[\"a\"]")));
        // A file where the store's folder would have to be: nothing can be written there.
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        // The file only has to exist. Its path then cannot serve as a folder, which stops the
        // write even for a user whom file permissions would not hold back.
        blocker.close();
        SettingsPreferences unwritable(dir.filePath(QStringLiteral("blocker/prefs.ini")));
        QVERIFY(!unwritable.setValue(QStringLiteral("deadline_dismissed.doc1"), QStringLiteral("[\"a\"]")));
        QVERIFY(!unwritable.remove(QStringLiteral("deadline_dismissed.doc1")));
    }

    void clearAllRemovesOnlyDismissedEntries()
    {
        Fixture f;
        f.preferences.values.insert(QStringLiteral("deadline_dismissed.a"), QStringLiteral("[]"));
        f.preferences.values.insert(QStringLiteral("deadline_dismissed.b"), QStringLiteral("[]"));
        // This key lacks the dot after "dismissed", so it shows that the match covers the whole
        // prefix including the dot.
        f.preferences.values.insert(QStringLiteral("deadline_dismissedx"), QStringLiteral("[]"));
        f.preferences.values.insert(QStringLiteral("locale"), QStringLiteral("de"));
        f.dismissed.clearAll();
        QCOMPARE(f.preferences.values.keys(), (QStringList{"deadline_dismissedx", "locale"}));
    }

    void suggestionsWithoutDismissedAndSaved()
    {
        Fixture f;
        QCOMPARE(f.shownDates(), (QList<QDate>{QDate(2025, 3, 24), QDate(2025, 4, 7)}));
        const QList<DeadlineSuggestion> all = f.remember->suggestionsFor(f.document, letterNow());
        // A dismissal is stored under the document's id together with the quote, here that of the
        // 24 March suggestion.
        QVERIFY(f.dismissed.dismiss(f.document.id, all[0].quote));
        QCOMPARE(f.shownDates(), QList<QDate>{QDate(2025, 4, 7)});
        // Another document keeps its own memory.
        OvraDocument other = f.document;
        // The copy has the same text and so the same quotes. Both suggestions still show, because
        // only the id decides whose dismissals apply.
        other.id = QStringLiteral("doc2");
        QCOMPARE(f.remember->suggestionsFor(other, letterNow()).size(), 2);
    }

    void noDatesNeedsNoPreferences()
    {
        Fixture f;
        f.document.text = QStringLiteral("Vielen Dank für Ihr Schreiben.");
        // Without a date in the text there is nothing to filter, so an unreadable store must make
        // no difference.
        f.preferences.failReads = true;
        QVERIFY(f.remember->suggestionsFor(f.document, letterNow()).isEmpty());
    }

    // A saved deadline hides its suggestion, also while its delete can still be undone; once the
    // delete went through the suggestion shows again.
    void savedSuggestionStaysHiddenUntilItsDeleteSucceeds()
    {
        Fixture f;
        const QList<DeadlineSuggestion> all = f.remember->suggestionsFor(f.document, letterNow());
        TaskRun<RememberOutcome> saved;
        // The fakes answer at once, so the run already holds its result when follow returns and no
        // event loop has to turn.
        follow(f.remember->remember(f.document, all[1]), &saved);
        QVERIFY2(saved.done && !saved.failure, saved.failure ? qPrintable(saved.failure->code()) : "");
        // The scheduler used here reports local notifications as unsupported, and the outcome for
        // that case is web.
        QCOMPARE(*saved.value, RememberOutcome::web);
        QCOMPARE(f.shownDates(), QList<QDate>{QDate(2025, 3, 24)});

        const Deadline row = f.store->allDeadlines().first();
        QCOMPARE(row.label, QStringLiteral("Pay"));
        QCOMPARE(row.source, DeadlineSource::suggestion);
        QCOMPARE(row.quote, all[1].quote);
        // This only starts the time in which the delete can be undone. The suggestion stays hidden
        // meanwhile, or the same deadline could be saved a second time.
        f.store->scheduleDelete(row.id);
        QCOMPARE(f.shownDates(), QList<QDate>{QDate(2025, 3, 24)});
        // Time passes only through this call. Four seconds are enough to end the undo period and
        // let the delete go to the backend, after which 7 April shows again.
        f.clock.advance(4s);
        QCOMPARE(f.shownDates(), (QList<QDate>{QDate(2025, 3, 24), QDate(2025, 4, 7)}));
    }

    void rememberOfflineSavesNothing()
    {
        Fixture f;
        // The hook answers each backend call with a connection error, which must reach the caller
        // under its own code and leave no row in the store.
        f.backend.failure = [](const FakeDeadlineBackend::Call &) {
            return std::optional(ApiFailure::connectionError());
        };
        const DeadlineSuggestion first = f.remember->suggestionsFor(f.document, letterNow()).first();
        TaskRun<RememberOutcome> run;
        follow(f.remember->remember(f.document, first), &run);
        QCOMPARE(run.failure->code(), QStringLiteral("connection_error"));
        QVERIFY(f.store->allDeadlines().isEmpty());
    }

    void undatedRequestsAreRefused()
    {
        Fixture f;
        // A period of one month has no calendar day that could be saved. It is refused as a wrong
        // argument, named in refusedArgument, and not as a failed request.
        DeadlineSuggestion period;
        period.amount = 1;
        period.unit = DurationUnit::months;
        TaskRun<RememberOutcome> undated;
        follow(f.remember->remember(f.document, period), &undated);
        QCOMPARE(undated.refusedArgument, std::optional<QString>(QStringLiteral("suggestion")));
        TaskRun<RememberOutcome> noDay;
        DeadlineDraft dayless;
        dayless.documentId = QStringLiteral("doc1");
        follow(f.remember->rememberDraft(dayless, true), &noDay);
        QCOMPARE(noDay.refusedArgument, std::optional<QString>(QStringLiteral("draft")));
        // Both refusals come before anything is sent.
        QVERIFY(f.backend.calls.isEmpty());
    }

    void draftIsSavedAsEntered()
    {
        Fixture f;
        // Both structs are filled by position, and their orders differ: the draft has the date
        // fifth and the number 2 before the quote, while NewDeadline has the date second and the
        // quote before the number. A new or moved field has to be followed up in both lists.
        DeadlineDraft draft{QStringLiteral("doc1"), DeadlineKind::reply, QStringLiteral("Antworten"),
                            DeadlineSource::manual, QDate(2025, 5, 2),   2,
                            QStringLiteral("Zitat")};
        TaskRun<RememberOutcome> run;
        follow(f.remember->rememberDraft(draft, false), &run);
        QCOMPARE(*run.value, RememberOutcome::web);
        const NewDeadline sent = f.backend.calls.first().created;
        QCOMPARE(sent, (NewDeadline{QStringLiteral("doc1"), QDate(2025, 5, 2), DeadlineKind::reply,
                                    QStringLiteral("Antworten"), DeadlineSource::manual,
                                    QStringLiteral("Zitat"), 2, false}));
    }

    void legacyReminderBecomesADeadline()
    {
        Fixture f;
        TaskRun<std::optional<RememberOutcome>> none;
        follow(f.remember->legacySave(f.document), &none);
        // With no old entry the run finishes normally and its value is an empty optional, so
        // "nothing to do" differs from a failure.
        QVERIFY(none.done && !none.value->has_value());
        QVERIFY(f.backend.calls.isEmpty());

        // The times are milliseconds since 1970 in UTC: day is 12 December 2026 at midnight and at
        // is 9 December at 09:00.
        f.preferences.values
            .insert(QStringLiteral("deadline_reminder.doc1"),
                    QStringLiteral(R"({"title":"Miete","day":1797033600000,"at":1796806800000,"id":3})"));
        TaskRun<std::optional<RememberOutcome>> run;
        follow(f.remember->legacySave(f.document), &run);
        QCOMPARE(*run.value, std::optional(RememberOutcome::web));
        const NewDeadline sent = f.backend.calls.first().created;
        QCOMPARE(sent.dueDate, QDate(2026, 12, 12));
        QCOMPARE(sent.kind, DeadlineKind::other);
        // The old entry has no kind, so it is saved as other and takes that kind's label. The
        // stored title "Miete" is not carried over.
        QCOMPARE(sent.label, QStringLiteral("Deadline"));
        QCOMPARE(sent.source, DeadlineSource::manual);
        // The old entry goes once the deadline is saved, so a second call would not save it twice.
        QVERIFY(!f.preferences.values.contains(QStringLiteral("deadline_reminder.doc1")));
    }
};

QTEST_GUILESS_MAIN(TestDeadlineMemory)
#include "tst_deadline_memory.moc"
