/*
 * Checks the plain logic behind the deadline screens without building a widget: what the edit
 * sheet accepts and reports as changed, how the overview sorts rows into sections, which rows
 * slide open, and what a document's own section shows. Nearly everything hangs on one fixed
 * moment, 10 December 2026 at 10:00, which is passed in as an argument, so no result depends on
 * the real clock. Expected texts are the English ones. The table-driven tests take their rows from
 * the matching _data function, while the others walk one object through several states in order.
 */
#include "l10n/app_localizations.h"
#include "support/fake_deadline_backend.h"
#include "ui/deadlines/deadline_view_models.h"

#include <QtTest/QTest>

#include <memory>

namespace {

// Expected sections are counted from this day: today plus 7 is 17 December and still in the next
// seven days, today plus 8 is already later.
const QDate today(2026, 12, 10);
const QDateTime now(today, QTime(10, 0));

// The label is fixed because sheetChanges compares the entered note with it: "Pay rent" there
// means unchanged. The same test relies on makeDeadline switching the reminder on.
Deadline saved(const QString &id, QDate due, bool done = false)
{
    Deadline d = makeDeadline(id, "doc1", due);
    d.label = "Pay rent";
    // Setting doneAt is what makes a deadline done; its due date plays no part in that.
    if (done)
        d.doneAt = Instant::fromUtc(today, 8);
    return d;
}

// Keeps the order of the list, so comparing the result checks sorting as well as membership.
QStringList ids(const QList<Deadline> &list)
{
    QStringList out;
    for (const Deadline &d : list)
        out << d.id;
    return out;
}

} // namespace

// Test columns carry their values through Qt's meta-type system, which has to know these types.
// The macro must stand outside any namespace.
Q_DECLARE_METATYPE(DeadlineSheetChanges)
Q_DECLARE_METATYPE(Deadline)

class TestDeadlineViewModels : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppLocalizations> en = lookupAppLocalizations("en");

private slots:
    void sheetCheck_data()
    {
        QTest::addColumn<QDate>("date"); // invalid: none chosen
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("dateError");
        QTest::addColumn<QString>("noteError");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("both given") << today << "  Pay rent " << QString() << QString() << "Pay rent";
        // A tab counts as blank too, so the note trims to nothing and is refused like an empty
        // one.
        QTest::newRow("only spaces") << today << "   \t" << QString() << "Write briefly what to do."
                                     << QString();
        QTest::newRow("no day") << QDate() << "Pay"
                                << "Choose a date." << QString() << "Pay";
        // Both errors are expected at once; a missing date must not hide the missing note.
        QTest::newRow("neither") << QDate() << ""
                                 << "Choose a date."
                                 << "Write briefly what to do." << QString();
    }

    void sheetCheck()
    {
        QFETCH(QDate, date);
        QFETCH(QString, note);
        QFETCH(QString, dateError);
        QFETCH(QString, noteError);
        QFETCH(QString, trimmed);
        // The check takes an optional date, so the table's invalid date has to become nullopt here
        // instead of being passed on as a date.
        const DeadlineSheetCheck check =
            checkDeadlineSheet(*en, date.isValid() ? std::optional<QDate>(date) : std::nullopt, note);
        // An absent error is read as an empty string, which is how the table writes "no error".
        QCOMPARE(check.dateError.value_or(QString()), dateError);
        QCOMPARE(check.noteError.value_or(QString()), noteError);
        QCOMPARE(check.note, trimmed);
        QCOMPARE(check.ok(), dateError.isEmpty() && noteError.isEmpty());
    }

    void sheetChanges_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("remind");
        QTest::addColumn<DeadlineSheetChanges>("expected");
        // Must stay equal to the due date of the deadline that sheetChanges() builds, or the rows
        // that leave the day alone would report a change.
        const QDate due(2026, 12, 20);
        QTest::newRow("nothing changed") << due << "Pay rent" << true << DeadlineSheetChanges{};
        // The fields are date, note and reminder, in that order. An unset field means unchanged,
        // so a reminder switched off is the value false and not nullopt.
        QTest::newRow("only the reminder")
            << due << "Pay rent" << false << DeadlineSheetChanges{std::nullopt, std::nullopt, false};
        QTest::newRow("only the day")
            << today << "Pay rent" << true << DeadlineSheetChanges{today, std::nullopt, std::nullopt};
        QTest::newRow("only the note")
            << due << "Pay" << true << DeadlineSheetChanges{std::nullopt, "Pay", std::nullopt};
        QTest::newRow("all three") << today << "Pay" << false << DeadlineSheetChanges{today, "Pay", false};
    }

    void sheetChanges()
    {
        QFETCH(QDate, date);
        QFETCH(QString, note);
        QFETCH(bool, remind);
        QFETCH(DeadlineSheetChanges, expected);
        const DeadlineSheetChanges changes =
            deadlineSheetChanges(saved("d1", QDate(2026, 12, 20)), date, note, remind);
        QCOMPARE(changes, expected);
        // Ties isEmpty() to equality with a default-made value, so a newly added field that
        // isEmpty() forgets shows up once a row changes just that field.
        QCOMPARE(changes.isEmpty(), expected == DeadlineSheetChanges{});
    }

    void sheetSubjectPrefersTheSavedDeadline()
    {
        // With no saved deadline the subject answers from its draft: the title offers to save, and
        // the note starts as the draft's label.
        DeadlineSheetSubject subject;
        subject.draft = manualDraft(*en, "doc1");
        QCOMPARE(deadlineSheetTitle(*en, subject), "Save deadline");
        QCOMPARE(deadlineSheetDateSubtitle(*en, subject, std::nullopt), "Choose a date");
        QCOMPARE(subject.initialNote(), "Deadline");
        QVERIFY(subject.initialRemind());

        Deadline appointment = saved("d1", QDate(2026, 12, 20));
        appointment.kind = DeadlineKind::appointment;
        appointment.remind = false;
        // The saved deadline loses its page while the draft gets page 4. A fallback made field by
        // field would wrongly return 4; the choice has to be made once, by whether a saved
        // deadline is there.
        appointment.page = std::nullopt;
        subject.draft.page = 4;
        subject.existing = appointment;
        QCOMPARE(deadlineSheetTitle(*en, subject), "Edit appointment");
        QCOMPARE(deadlineSheetDateTitle(*en, subject), "Appointment");
        QCOMPARE(subject.page(), std::nullopt); // the saved deadline's, even without one
        QVERIFY(!subject.initialRemind());
        QCOMPARE(subject.initialDate(), std::optional<QDate>(QDate(2026, 12, 20)));
        QCOMPARE(deadlineSheetDateSubtitle(*en, subject, QDate(2026, 12, 20)), "December 20, 2026");

        // The draft is read out of a German sentence: 15.01.2027 is day, month, year, and the
        // wording makes it a payment. The date subtitle then differs from the manual draft's,
        // although no date is chosen in either case.
        DeadlineSheetSubject fromText;
        fromText.draft = explanationDraft(*en, "doc1", "Bitte zahlen Sie bis zum 15.01.2027.");
        QCOMPARE(fromText.draft.dueDate, std::optional<QDate>(QDate(2027, 1, 15)));
        QCOMPARE(fromText.draft.kind, DeadlineKind::payment);
        QCOMPARE(deadlineSheetDateSubtitle(*en, fromText, std::nullopt), "You choose the date.");
    }

    void saveErrors()
    {
        // The same code gives a different sentence for an appointment. Without a code the general
        // text is used.
        QCOMPARE(deadlineSaveErrorText(*en, DeadlineKind::appointment, QString("deadline_not_found")),
                 "This appointment no longer exists.");
        QCOMPARE(deadlineSaveErrorText(*en, DeadlineKind::payment, QString("deadline_not_found")),
                 "This deadline no longer exists.");
        QCOMPARE(deadlineSaveErrorText(*en, DeadlineKind::payment, QString("deadline_exists")),
                 "Already saved.");
        QCOMPARE(deadlineSaveErrorText(*en, DeadlineKind::payment, std::nullopt),
                 "That did not work. Please try again.");
    }

    void overviewSections_data()
    {
        QTest::addColumn<QList<Deadline>>("deadlines");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("body");
        QTest::addColumn<QStringList>("sections"); // "key:id id"
        QTest::addColumn<QStringList>("done");
        QTest::addColumn<bool>("allDone");
        QTest::addColumn<int>("badge");

        // Deliberately out of order, so that sorting shows. "fin" is due on the same day as "late"
        // but is done, and must land in the done list, not among the overdue.
        const QList<Deadline> mixed{saved("late", QDate(2026, 12, 1)), saved("soon", today.addDays(7)),
                                    saved("far", today.addDays(8)), saved("now", today),
                                    saved("fin", QDate(2026, 12, 1), true)};
        const int list = int(DeadlineOverviewState::Body::list);
        // "now" is due today and comes before "soon" on the 17th, while "far" on the 18th falls
        // into later. The badge is 3 although four are open: one overdue plus two in the next
        // seven days.
        QTest::newRow("all four") << mixed << false << QString() << list
                                  << QStringList{"overdue:late", "next_7_days:now soon", "later:far"}
                                  << QStringList{"fin"} << false << 3;
        QTest::newRow("only done") << QList<Deadline>{saved("fin", today, true)} << false << QString() << list
                                   << QStringList{} << QStringList{"fin"} << true << 0;
        QTest::newRow("empty") << QList<Deadline>{} << false << QString()
                               << int(DeadlineOverviewState::Body::empty) << QStringList{} << QStringList{}
                               << false << 0;
        QTest::newRow("loading with nothing known")
            << QList<Deadline>{} << true << QString() << int(DeadlineOverviewState::Body::loading)
            << QStringList{} << QStringList{} << false << 0;
        // A failed load with no rows must not claim that there are no deadlines, so the body is
        // the list and not the empty page.
        QTest::newRow("load error without rows") << QList<Deadline>{} << false << "connection_error" << list
                                                 << QStringList{} << QStringList{} << false << 0;
    }

    void overviewSections()
    {
        QFETCH(QList<Deadline>, deadlines);
        QFETCH(bool, loading);
        QFETCH(QString, error);
        QFETCH(int, body);
        QFETCH(QStringList, sections);
        QFETCH(QStringList, done);
        QFETCH(bool, allDone);
        QFETCH(int, badge);
        DeadlineStoreView store;
        store.deadlines = deadlines;
        // The view is filled by hand, so this flag has to be kept in step with the rows here.
        store.allEmpty = deadlines.isEmpty();
        store.loading = loading;
        if (!error.isEmpty())
            store.errorCode = error;
        const DeadlineOverviewState state = deadlineOverviewState(store, now, false);
        QCOMPARE(int(state.body), body);
        // Flattens the sections into the "key:id id" form of the table, which checks the order of
        // sections and of the rows inside them in one comparison.
        QStringList shown;
        for (const auto &[section, rows] : state.openSections)
            shown << deadlineSectionKey(section) + ":" + ids(rows).join(' ');
        QCOMPARE(shown, sections);
        QCOMPARE(ids(state.done), done);
        QCOMPARE(state.allDone, allDone);
        QCOMPARE(state.badgeCount, badge);
        // The preference is passed as false, so the hint depends on open rows alone: the row with
        // nothing but a done deadline expects none.
        QCOMPARE(state.showDoneHint, !sections.isEmpty());
        QCOMPARE(state.offline, error == "connection_error");
    }

    void doneHintWaitsForThePreference()
    {
        DeadlineStoreView store;
        store.deadlines = {saved("a", today)};
        store.allEmpty = false;
        // nullopt stands for a preference not yet known. The hint stays away then, so it cannot
        // flash up for someone who has already dismissed it.
        QVERIFY(!deadlineOverviewState(store, now, std::nullopt).showDoneHint);
        QVERIFY(deadlineOverviewState(store, now, false).showDoneHint);
        QVERIFY(!deadlineOverviewState(store, now, true).showDoneHint);
    }

    // Rows of the first settled frame appear at once; a row entering a section later slides open.
    void revealKeys()
    {
        RevealKeys keys;
        DeadlineStoreView store;
        store.loading = true;
        // A frame that is still loading settles nothing: no keys are recorded, and nothing slides
        // open.
        keys.settle(deadlineOverviewState(store, now, false));
        QVERIFY(!keys.shownKeys());
        QVERIFY(!keys.reveals("later|a"));

        store.loading = false;
        // Due on 19 December, nine days ahead, hence in the later section.
        store.deadlines = {saved("a", today.addDays(9))};
        store.allEmpty = false;
        keys.settle(deadlineOverviewState(store, now, false));
        QVERIFY(!keys.reveals("later|a"));

        // At midnight a moves from later into the next seven days.
        const DeadlineOverviewState moved = deadlineOverviewState(store, now.addDays(2), false);
        // Two days on it is 12 December and the 19th is seven days away. The key contains the
        // section, so the same row now has a key that was not there before.
        QVERIFY(moved.rowKeys.contains("next_7_days|a"));
        // Asked before settle(), which records the new key; afterwards the row counts as shown and
        // no longer slides.
        QVERIFY(keys.reveals("next_7_days|a"));
        keys.settle(moved);
        QVERIFY(!keys.reveals("next_7_days|a"));

        // An empty list settles only once a reconcile has run.
        RevealKeys fresh;
        DeadlineStoreView empty;
        fresh.settle(deadlineOverviewState(empty, now, false));
        QVERIFY(!fresh.shownKeys());
        empty.reconciled = true;
        fresh.settle(deadlineOverviewState(empty, now, false));
        QVERIFY(fresh.shownKeys());
        // The empty frame has settled with no keys, so the first row added afterwards slides open.
        QVERIFY(fresh.reveals("next_7_days|new"));
    }

    void documentSection()
    {
        // Open deadlines come first, then the done ones, both groups in the order given: b and d,
        // then a and c.
        const QList<Deadline> shown = documentSectionDeadlines(
            {saved("a", today, true), saved("b", today), saved("c", today, true), saved("d", today)});
        QCOMPARE(ids(shown), (QStringList{"b", "d", "a", "c"}));

        DeadlineSuggestion s;
        s.number = 3;
        s.quote = "bis 1.1.";
        // The key joins the ids by commas, then adds the suggestion's number and quote after a
        // bar. With neither rows nor suggestions the bar remains.
        QCOMPARE(documentSectionContentKey(shown, {s}), "b,d,a,c|3|bis 1.1.");
        QCOMPARE(documentSectionContentKey({}, {}), "|");

        // An open deadline without a reminder and a done one with a reminder give no reason to
        // prompt. A suggestion does, and so does an open deadline with its reminder on.
        Deadline quiet = saved("q", today);
        quiet.remind = false;
        QVERIFY(!documentSectionWantsPrompt({quiet, saved("x", today, true)}, {}));
        QVERIFY(documentSectionWantsPrompt({quiet}, {s}));
        QVERIFY(documentSectionWantsPrompt({saved("r", today)}, {}));

        // Starting a second reload makes the first one's number stale, so a late answer to the
        // first can be told apart and dropped.
        ReloadGeneration generation;
        const int first = generation.begin();
        const int second = generation.begin();
        QVERIFY(!generation.isCurrent(first));
        QVERIFY(generation.isCurrent(second));
    }

    void drafts()
    {
        DeadlineSuggestion s;
        s.kind = DeadlineKind::objection;
        s.quote = "Widerspruch bis 1.2.2027";
        s.page = 2;
        s.date = QDate(2027, 2, 1);
        // The label comes from the kind, not from the quote, while page and date are carried over
        // from the suggestion.
        const DeadlineDraft draft = suggestionDraft(*en, "doc9", s);
        QCOMPARE(draft.source, DeadlineSource::suggestion);
        QCOMPARE(draft.label, "Deadline to object");
        QCOMPARE(draft.page, std::optional<qint64>(2));
        QCOMPARE(draft.dueDate, s.date);
        const DeadlineDraft manual = manualDraft(*en, "doc9");
        QCOMPARE(manual.label, "Deadline");
        QCOMPARE(manual.kind, DeadlineKind::other);
        QVERIFY(!manual.dueDate && !manual.page && manual.quote.isEmpty());
        // What was entered replaces label and date (1 February becomes 30 January), but the quote
        // of the original draft stays.
        const DeadlineDraft entered = enteredDraft(draft, "Object", QDate(2027, 1, 30));
        QCOMPARE(entered.label, "Object");
        QCOMPARE(entered.dueDate, std::optional<QDate>(QDate(2027, 1, 30)));
        QCOMPARE(entered.quote, draft.quote);
    }
};

// Runs with a core application only, so nothing tested here may need widgets or a screen.
QTEST_GUILESS_MAIN(TestDeadlineViewModels)
#include "tst_deadline_view_models.moc"
