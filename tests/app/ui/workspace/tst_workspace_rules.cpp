/*
 * Runs the workspace's rule functions on fixed input and compares what they return: the area
 * tiles, the deadline line, the badge text, the layout measures, the outcome of a batch and the
 * sample search. Qt Test calls a slot ending in _data first and then runs the slot of the same
 * name once for each row, which picks its values up by column name. Small builders in the unnamed
 * namespace keep the expected values short, and a fixed clock keeps the deadline cases independent
 * of the day the test runs. The slots share just that clock and the English texts, both constant,
 * so their order does not matter.
 */
#include "l10n/app_localizations.h"
#include "ui/domain/text_helpers.h"
#include "ui/workspace/workspace_rules.h"

#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

namespace {

// Looked up on the first call and kept until the process ends, so the returned reference may be
// held by a whole test. It is dereferenced unchecked: the "en" lookup has to succeed.
const AppLocalizations &english()
{
    static const std::unique_ptr<AppLocalizations> l = lookupAppLocalizations(QStringLiteral("en"));
    return *l;
}

// An absent count means "no number to show" and differs from 0, which is a known count; the
// expected lists below rely on that difference.
AreaTile all(std::optional<qint64> count, bool selected)
{
    return {AreaKind::all, std::nullopt, count, selected, std::nullopt};
}
AreaTile cat(const char *key, std::optional<qint64> count, bool selected = false)
{
    return {AreaKind::category, QString::fromLatin1(key), count, selected, std::nullopt};
}
// This tile carries a folder's name instead of a count, so its count is absent under every status.
AreaTile folders(bool selected = false, std::optional<QString> name = std::nullopt)
{
    return {AreaKind::folders, std::nullopt, std::nullopt, selected, name};
}

// Joins the tiles' own text forms so that a failing comparison prints two readable lines.
QString describe(const QList<AreaTile> &tiles)
{
    QStringList parts;
    for (const AreaTile &tile : tiles)
        parts << tile.toString();
    return parts.join(QLatin1Char(' '));
}

// A done deadline gets a fixed moment, nine days before the test's clock; otherwise doneAt keeps
// its default.
Deadline deadlineDue(const char *id, QDate due, DeadlineKind kind = DeadlineKind::payment, bool done = false)
{
    Deadline d;
    d.id = QString::fromLatin1(id);
    d.documentId = QStringLiteral("doc");
    d.dueDate = due;
    d.kind = kind;
    if (done)
        d.doneAt = Instant::fromUtc(QDate(2026, 12, 1));
    return d;
}

// The clock handed to the deadline rule. Due dates are built relative to its day, 10 December
// 2026, so addDays(-3) is 7 December and has to come out as -3 days.
const QDateTime now(QDate(2026, 12, 10), QTime(9, 0), QTimeZone::utc());

} // namespace

// These types are columns of the data tables below, and Qt Test stores column values by their meta
// type. The macro specialises a global template, so the declarations have to stand outside the
// unnamed namespace.
Q_DECLARE_METATYPE(QList<AreaTile>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(CountStatus)
Q_DECLARE_METATYPE(BatchTally)
Q_DECLARE_METATYPE(BatchOutcome::Kind)

class TestWorkspaceRules : public QObject
{
    Q_OBJECT
private slots:
    void tiles_data()
    {
        QTest::addColumn<std::optional<QString>>("category");
        QTest::addColumn<std::optional<QString>>("folder");
        QTest::addColumn<bool>("showFolders");
        QTest::addColumn<CountStatus>("status");
        QTest::addColumn<std::optional<qint64>>("total");
        QTest::addColumn<QList<AreaTile>>("expected");
        using O = std::optional<QString>;
        using N = std::optional<qint64>;
        // Finance leads with 5. Housing and health tie at 2 and fall back to the fixed order,
        // housing first. Work is in the counts with 0 and gets no tile.
        QTest::newRow("known counts, by count then fixed order")
            << O() << O() << true << CountStatus::known << N(9)
            << QList<AreaTile>{all(9, true), cat("finance", 5), cat("housing", 2), cat("health", 2),
                               folders()};
        // The same zero count as above, but an active filter keeps its tile, so the selection
        // stays visible; with 0 it sorts last among the categories.
        QTest::newRow("filter on a category without documents")
            << O("work") << O() << true << CountStatus::known << N(9)
            << QList<AreaTile>{all(9, false),    cat("finance", 5),    cat("housing", 2),
                               cat("health", 2), cat("work", 0, true), folders()};
        QTest::newRow("empty library, no filter: no tiles")
            << O() << O() << true << CountStatus::known << N(0) << QList<AreaTile>{};
        // A filter keeps the tiles even at a total of 0: "all" shows 0 unselected, and the folders
        // tile is selected and bears the folder's name.
        QTest::newRow("empty library with a folder filter")
            << O() << O("Taxes") << true << CountStatus::known << N(0)
            << QList<AreaTile>{all(0, false), folders(true, QStringLiteral("Taxes"))};
        // While loading, the total of 9 and the counts are passed in but must not be shown. The
        // only category tile is the filtered one, without a number.
        QTest::newRow("loading with a category filter")
            << O("other") << O() << true << CountStatus::loading << N(9)
            << QList<AreaTile>{all(std::nullopt, false), cat("other", std::nullopt, true), folders()};
        QTest::newRow("loading without a filter") << O() << O() << true << CountStatus::loading << N()
                                                  << QList<AreaTile>{all(std::nullopt, true), folders()};
        // With no usable counts there is nothing to sort or leave out by, so the list shows the
        // fixed order itself, the one that settles ties between known counts.
        QTest::newRow("unknown: seven categories without numbers")
            << O() << O() << true << CountStatus::unknown << N(9)
            << QList<AreaTile>{all(std::nullopt, true), cat("housing", {}), cat("finance", {}),
                               cat("insurance", {}),    cat("health", {}),  cat("work", {}),
                               cat("authorities", {}),  cat("other", {}),   folders()};
        QTest::newRow("sample workspace has no folders tile")
            << O() << O() << false << CountStatus::known << N(9)
            << QList<AreaTile>{all(9, true), cat("finance", 5), cat("housing", 2), cat("health", 2)};
        // With both filters given, the folder wins: finance keeps its tile for its 5 documents but
        // is not selected, and neither is "all".
        QTest::newRow("folder filter deselects the category")
            << O("finance") << O("Taxes") << true << CountStatus::known << N(9)
            << QList<AreaTile>{all(9, false), cat("finance", 5), cat("housing", 2), cat("health", 2),
                               folders(true, QStringLiteral("Taxes"))};
    }
    void tiles()
    {
        QFETCH(std::optional<QString>, category);
        QFETCH(std::optional<QString>, folder);
        QFETCH(bool, showFolders);
        QFETCH(CountStatus, status);
        QFETCH(std::optional<qint64>, total);
        QFETCH(QList<AreaTile>, expected);
        // A library of 9 documents; an empty one has no counts at all.
        const QMap<QString, qint64> nine{{QStringLiteral("housing"), 2},
                                         {QStringLiteral("finance"), 5},
                                         {QStringLiteral("health"), 2},
                                         {QStringLiteral("work"), 0}};
        // An absent total does not equal 0, so the row that loads without a total still gets the
        // nine documents' counts and proves that they are held back.
        const QMap<QString, qint64> counts = total == 0 ? QMap<QString, qint64>() : nine;
        const QList<AreaTile> tiles = areaTiles(category, counts, folder, showFolders, status, total);
        // The text comparison goes first because a failing QCOMPARE leaves the function: its
        // message names the tiles, which the list comparison after it may not. That second one
        // still catches differences the text would not show.
        QCOMPARE(describe(tiles), describe(expected));
        QCOMPARE(tiles, expected);
    }

    // Absent values print as "null" and an unselected tile as "-". The tile comparison above
    // prints this form when it fails.
    void tileText()
    {
        QCOMPARE(cat("finance", 5, true).toString(),
                 QStringLiteral("AreaTile(category, finance, 5, gewählt, null)"));
        QCOMPARE(folders(false, QStringLiteral("A")).toString(),
                 QStringLiteral("AreaTile(folders, null, null, -, A)"));
    }

    void nextDeadline()
    {
        const QDate today = now.date();
        // The overdue deadline stands second on purpose: the earlier due date has to win, not the
        // place in the list.
        const QList<Deadline> mixed{deadlineDue("tomorrow", today.addDays(1)),
                                    deadlineDue("late", today.addDays(-3))};
        DeadlineLine line = deadlineLine(mixed, true, DeadlineLoad::loaded, true, now);
        // Checked before the deadline is dereferenced: if the state is wrong, the test ends here.
        QCOMPARE(line.state, DeadlineLineState::overdue);
        QCOMPARE(line.deadline->id, QStringLiteral("late"));
        QCOMPARE(line.days, qint64(-3));

        // An appointment gets a state of its own; a payment still to come, below, is plain "next".
        line = deadlineLine({deadlineDue("meet", today.addDays(10), DeadlineKind::appointment)}, true,
                            DeadlineLoad::loaded, true, now);
        QCOMPARE(line.state, DeadlineLineState::nextAppointment);
        QCOMPARE(line.days, qint64(10));

        line = deadlineLine({deadlineDue("pay", today.addDays(2))}, true, DeadlineLoad::loaded, true, now);
        QCOMPARE(line.state, DeadlineLineState::next);

        // A done deadline does not count, so a list holding nothing else gives the empty line.
        const QList<Deadline> done{deadlineDue("a", today.addDays(1), DeadlineKind::payment, true)};
        QCOMPARE(deadlineLine(done, true, DeadlineLoad::loaded, true, now), DeadlineLine{});
        // From here each call changes one argument of the overdue case at the top: the first flag,
        // the load state twice, then the last flag. Any one of them is enough to empty the line,
        // although an overdue deadline is in the list.
        QCOMPARE(deadlineLine(mixed, false, DeadlineLoad::loaded, true, now), DeadlineLine{});
        QCOMPARE(deadlineLine(mixed, true, DeadlineLoad::loading, true, now), DeadlineLine{});
        QCOMPARE(deadlineLine(mixed, true, DeadlineLoad::failed, true, now), DeadlineLine{});
        QCOMPARE(deadlineLine(mixed, true, DeadlineLoad::loaded, false, now), DeadlineLine{});
    }

    void badge_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("text");
        // Zero and negative counts give an empty text, 1 to 99 the number itself, and from 100 on
        // the text stays "99+".
        QTest::newRow("none") << qint64(0) << QStringLiteral("en") << QString();
        QTest::newRow("negative") << qint64(-2) << QStringLiteral("en") << QString();
        QTest::newRow("one") << qint64(1) << QStringLiteral("en") << QStringLiteral("1");
        QTest::newRow("99") << qint64(99) << QStringLiteral("en") << QStringLiteral("99");
        QTest::newRow("100") << qint64(100) << QStringLiteral("en") << QStringLiteral("99+");
        QTest::newRow("large") << qint64(12345) << QStringLiteral("en") << QStringLiteral("99+");
        // Persian writes its own digits, as the dates and sizes beside the badge do.
        QTest::newRow("Persian") << qint64(27) << QStringLiteral("fa") << QStringLiteral("۲۷");
        // The cap is written in the language's digits too, not just the plain numbers.
        QTest::newRow("Persian, 100") << qint64(100) << QStringLiteral("fa") << QStringLiteral("۹۹+");
        // Arabic keeps the Latin digits here, so the choice hangs on the language and not on the
        // writing direction.
        QTest::newRow("Arabic") << qint64(27) << QStringLiteral("ar") << QStringLiteral("27");
    }
    void badge()
    {
        QFETCH(qint64, count);
        QFETCH(QString, lang);
        QFETCH(QString, text);
        QCOMPARE(badgeText(count, lang), text);
    }

    void breakpoint()
    {
        // The limit is inclusive: 1000 already has the rail, 999 does not.
        QVERIFY(usesSideRail(1000));
        QVERIFY(usesSideRail(1280));
        QVERIFY(!usesSideRail(999));
        QVERIFY(!usesSideRail(360));
    }

    // 64 plus the growth of one label line (12 px at 1.33), the scale held to at most 1.5.
    void tabBarHeight_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("height");
        // Below 1.0 the bar does not shrink. At 1.1 the line of 12 × 1.33 = 15.96 px grows by
        // about 1.6, and 65.6 has to become 66; cutting the fraction off would give 65. At 1.5 it
        // grows by 7.98, which gives 72, and 2.0 gives the same.
        QTest::newRow("smaller") << 0.8 << 64;
        QTest::newRow("normal") << 1.0 << 64;
        QTest::newRow("a little larger") << 1.1 << 66;
        QTest::newRow("1.25") << 1.25 << 68;
        QTest::newRow("1.5") << 1.5 << 72;
        QTest::newRow("2.0 as 1.5") << 2.0 << 72;
    }
    void tabBarHeight()
    {
        QFETCH(double, scale);
        QFETCH(int, height);
        QCOMPARE(notchedTabBarHeight(scale), height);
    }

    // Read from the rows, a tally holds the files taken on, the files refused, the uploaded, the
    // queued, the failures with their reasons, and the scan pages cut. In a report, "imported" is
    // uploaded plus queued, and the total is taken on plus refused. Filters are cleared in the
    // rows where at least one file was uploaded; queueing alone leaves them.
    void outcome_data()
    {
        const AppLocalizations &l = english();
        QTest::addColumn<BatchTally>("tally");
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<bool>("deadlines");
        QTest::addColumn<BatchOutcome::Kind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("imported");
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("clears");
        const CaptureRejection refused{QStringLiteral("a.exe"), QStringLiteral("unsupported_file")};
        QTest::newRow("one refusal and nothing else gives its sentence")
            << BatchTally{0, 1, 0, 0, {refused}, 0} << false << true << BatchOutcome::Kind::failure
            << l.unsupportedFile() << 0 << 0 << false;
        QTest::newRow("one refused, one uploaded: report 1 of 2")
            << BatchTally{1, 1, 1, 0, {refused}, 0} << false << true << BatchOutcome::Kind::report
            << QString() << 1 << 2 << true;
        // 1 uploaded and 1 queued make 2 imported, out of 3 taken on and 0 refused. A queued file
        // counts as imported, not as failed.
        QTest::newRow("one failing upload of three: report 2 of 3")
            << BatchTally{3, 0, 1, 1, {{QStringLiteral("b.pdf"), QStringLiteral("rate_limited")}}, 0} << true
            << false << BatchOutcome::Kind::report << QString() << 2 << 3 << true;
        // This tally and the next are equal; the waiting flag alone decides which sentence is
        // given.
        QTest::newRow("queued offline")
            << BatchTally{1, 0, 0, 1, {}, 0} << false << true << BatchOutcome::Kind::message
            << l.localDraftSaved() << 0 << 0 << false;
        QTest::newRow("queued while slots are full")
            << BatchTally{1, 0, 0, 1, {}, 0} << true << true << BatchOutcome::Kind::message
            << l.uploadWaitingForSlots() << 0 << 0 << false;
        // Silent, since another message would repeat the card's; with deadlines off, in the next
        // row, the same tally has to speak for itself.
        QTest::newRow("one uploaded, deadlines active: the filed card reports")
            << BatchTally{1, 0, 1, 0, {}, 0} << false << true << BatchOutcome::Kind::silent << QString() << 0
            << 0 << true;
        QTest::newRow("one uploaded, deadlines off")
            << BatchTally{1, 0, 1, 0, {}, 0} << false << false << BatchOutcome::Kind::message
            << l.cloudSaved() << 0 << 0 << true;
        QTest::newRow("three uploaded")
            << BatchTally{3, 0, 3, 0, {}, 0} << false << true << BatchOutcome::Kind::message
            << l.importManyDone() << 0 << 0 << true;
    }
    void outcome()
    {
        QFETCH(BatchTally, tally);
        QFETCH(bool, waiting);
        QFETCH(bool, deadlines);
        QFETCH(BatchOutcome::Kind, kind);
        QFETCH(QString, text);
        QFETCH(int, imported);
        QFETCH(int, total);
        QFETCH(bool, clears);
        const BatchOutcome outcome = batchOutcome(english(), tally, waiting, deadlines);
        QCOMPARE(outcome.kind, kind);
        // The table fills columns that do not apply with an empty text or zeros, so a report is
        // checked by its numbers and failures, and the other kinds by their text.
        if (kind != BatchOutcome::Kind::report)
            QCOMPARE(outcome.text, text);
        else {
            QCOMPARE(outcome.imported, imported);
            QCOMPARE(outcome.total, total);
            QCOMPARE(outcome.failed, tally.failures);
        }
        QCOMPARE(outcome.clearsFilters, clears);
        // Holds for every row because each tally ends in 0 cut pages; scanPagesNotice covers the
        // other case.
        QVERIFY(!outcome.pagesNote);
    }

    // One file queued and one failed: the report has no room for the waiting sentence in its
    // numbers, so it travels in the note.
    void reportCarriesTheQueuedNote()
    {
        const BatchOutcome outcome =
            batchOutcome(english(),
                         BatchTally{2,
                                    0,
                                    0,
                                    1,
                                    {{QStringLiteral("x.pdf"), QStringLiteral("file_too_large")}},
                                    0},
                         true, true);
        QCOMPARE(outcome.kind, BatchOutcome::Kind::report);
        QCOMPARE(outcome.note, std::optional<QString>(english().uploadWaitingForSlots()));
    }

    // The note on cut pages comes beside the usual sentence and does not replace it. Its 2 is the
    // tally's last number, and with 0 there the note is absent.
    void scanPagesNotice()
    {
        const BatchOutcome outcome = batchOutcome(english(), BatchTally{1, 0, 1, 0, {}, 2}, false, false);
        QCOMPARE(outcome.text, english().cloudSaved());
        QCOMPARE(outcome.pagesNote, std::optional<QString>(english().scanPagesCut(15, 2)));
        QVERIFY(!batchOutcome(english(), BatchTally{1, 0, 1, 0, {}, 0}, false, false).pagesNote);
    }

    void sampleFilter()
    {
        const AppLocalizations &l = english();
        QList<OvraDocument> docs = sampleDocuments();
        QVERIFY(docs.size() >= 2);
        // With no category and an empty query nothing is filtered out, so the searches below must
        // use text that is not empty to prove anything.
        QCOMPARE(filterSampleDocuments(l, docs, std::nullopt, QString()).size(), docs.size());
        const OvraDocument first = docs.first();
        // By the category's name, in another letter case.
        const QString label = categoryLabel(l, first.category).toUpper();
        const QList<OvraDocument> byCategory = filterSampleDocuments(l, docs, std::nullopt, label);
        QVERIFY(byCategory.contains(first));
        // By a word of the shown text only.
        const QStringList words =
            shownDocumentText(first).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // Empty parts are skipped in the split above, so trailing white space cannot turn the last
        // word into an empty query, which would match everything.
        QVERIFY(!words.isEmpty());
        QVERIFY(filterSampleDocuments(l, docs, std::nullopt, words.last()).contains(first));
        // The category filter keeps only its own.
        for (const OvraDocument &doc : filterSampleDocuments(l, docs, first.category, QString()))
            QCOMPARE(doc.category, first.category);
        QVERIFY(filterSampleDocuments(l, docs, std::nullopt, QStringLiteral("zzqqxx-none")).isEmpty());
    }
};

// Starts a QCoreApplication without a GUI, which is enough for these functions; a test that
// creates a widget would abort here.
QTEST_GUILESS_MAIN(TestWorkspaceRules)
#include "tst_workspace_rules.moc"
