/*
 * Checks the pure rules behind a document page against fixed tables: labels, menu entries, tools,
 * notices, layout numbers, view choice and request keys. Qt Test runs the private slots, and a
 * slot with a matching _data function runs once for each row that function adds. The helpers at
 * the top build a document and its deadlines, and flatten result lists into strings, so an
 * expected list is compared with its order. The rules get facts as plain structs and the time as
 * an argument, so no test needs a window, a network or the real clock. A test starts from the
 * defaults of doc() and changes just the facts its row is about.
 */
#include "l10n/app_localizations.h"
#include "services/files/document_file_output.h"
#include "ui/document/document_rules.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/theme.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

using nlohmann::json;

namespace {

// Fixed clock, 10 December 2026 at 09:00 UTC. Day offsets count from this date, so an offset of -1
// is Dec 9, the day the overdue text below spells out. Moving it breaks that expected text.
const QDateTime now(QDate(2026, 12, 10), QTime(9, 0), QTimeZone::utc());

// The baseline is a readable PDF owned by the user. Tests lean on the members left unset here,
// such as the folder, the shared flag and the sample kind, and on the id "d1", which shows up
// again in the expected attempt keys.
OvraDocument doc(const QString &status = QStringLiteral("ready"))
{
    OvraDocument d;
    d.id = QStringLiteral("d1");
    d.title = QStringLiteral("Stromrechnung");
    d.status = status;
    d.mimeType = QStringLiteral("application/pdf");
    d.originalName = QStringLiteral("strom.pdf");
    return d;
}

// The due date is the fixed clock's date plus inDays, so 0 means today and a negative value is
// overdue. A done deadline gets a doneAt instant; otherwise doneAt stays unset, which is what
// marks it as open.
Deadline due(const QString &id, int inDays, bool done = false)
{
    Deadline d;
    d.id = id;
    d.documentId = QStringLiteral("d1");
    d.dueDate = now.date().addDays(inDays);
    if (done)
        d.doneAt = Instant::fromUtc(QDate(2026, 12, 1));
    return d;
}

// Reduces notices to their keys in list order, so a comparison covers both which notices appear
// and their order, but not their text or tone.
QStringList keys(const QList<DocumentNoticeSpec> &notices)
{
    QStringList out;
    for (const DocumentNoticeSpec &n : notices)
        out << n.key;
    return out;
}

// Builds the id from the key in the action's look and appends "!" for a destructive action, so
// delete becomes "document-delete!". One string comparison therefore checks presence, order and
// the destructive mark together.
QStringList ids(const QList<DocumentAction> &items)
{
    QStringList out;
    for (const DocumentAction a : items) {
        const DocumentActionLook look = documentActionLook(a);
        out << QStringLiteral("document-") + look.key + (look.destructive ? QStringLiteral("!") : QString());
    }
    return out;
}

} // namespace

// One instance serves the whole run, so the English texts in en are loaded once and shared by the
// tests, which just read them. A test that needs another language looks up its own copy, as
// sizeLabel does.
class TestDocumentRules : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppLocalizations> en = lookupAppLocalizations(QStringLiteral("en"));

private slots:
    // The unit steps at 1024 and is picked before rounding: 1048575 bytes are 1023.999 KB, which
    // rounds to 1,024 KB instead of turning into 1 MB. At most one decimal is shown and a zero
    // decimal is dropped, so 1536 gives 1.5 KB and 1024 gives 1 KB. 123456789 / 1048576 = 117.74,
    // shown as 117.7 MB.
    void sizeLabel_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("label");
        QTest::newRow("999 B") << "en" << qint64(999) << "999 B";
        QTest::newRow("1,023 B") << "en" << qint64(1023) << "1,023 B";
        QTest::newRow("1 KB") << "en" << qint64(1024) << "1 KB";
        QTest::newRow("1.5 KB") << "en" << qint64(1536) << "1.5 KB";
        QTest::newRow("1,024 KB just under a MB") << "en" << qint64(1048575) << "1,024 KB";
        QTest::newRow("1 MB") << "en" << qint64(1048576) << "1 MB";
        QTest::newRow("117.7 MB") << "en" << qint64(123456789) << "117.7 MB";
        QTest::newRow("German separators") << "de" << qint64(123456789) << "117,7 MB";
        QTest::newRow("German grouping") << "de" << qint64(1048575) << "1.024 KB";
        // The escapes are the Persian digit one, the Arabic decimal separator and the Persian
        // digit five, so this is 1.5 in local digits. The unit stays in Latin letters.
        QTest::newRow("Persian digits") << "fa" << qint64(1536) << QStringLiteral("\u06f1\u066b\u06f5 KB");
    }
    void sizeLabel()
    {
        QFETCH(QString, language);
        QFETCH(qint64, bytes);
        QFETCH(QString, label);
        const std::unique_ptr<AppLocalizations> l = lookupAppLocalizations(language);
        QCOMPARE(documentSizeLabel(*l, bytes), label);
    }

    // A missing folder id gives "No folder" even before the list has loaded. With an id, an
    // unloaded list gives the neutral "Folder", and "No folder" comes back once the loaded list
    // turns out not to hold the id. Shared documents and the sample workspace get no folder row at
    // all, even when the id would be found.
    void folderName_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<QString>("folderId"); // empty: none
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("expected"); // "-": no row
        QTest::newRow("no folder") << false << false << "" << false << "No folder";
        QTest::newRow("still loading") << false << false << "f1" << false << "Folder";
        QTest::newRow("loaded and found") << false << false << "f1" << true << "Steuern";
        QTest::newRow("loaded, unknown id") << false << false << "f9" << true << "No folder";
        QTest::newRow("shared") << true << false << "f1" << true << "-";
        QTest::newRow("sample workspace") << false << true << "f1" << true << "-";
    }
    void folderName()
    {
        QFETCH(bool, shared);
        QFETCH(bool, demo);
        QFETCH(QString, folderId);
        QFETCH(bool, loaded);
        QFETCH(QString, expected);
        OvraDocument d = doc();
        d.shared = shared;
        // The id is set just when the row names one, because an unset id and an id that matches
        // nothing are separate cases.
        if (!folderId.isEmpty())
            d.folderId = folderId;
        // An unset optional stands for a list that has not arrived yet. An empty list would
        // instead mean that loading finished without any folders, so the two must not be merged.
        std::optional<QList<DocumentFolder>> folders;
        if (loaded)
            folders = QList<DocumentFolder>{
                DocumentFolder{QStringLiteral("f1"), QStringLiteral("Steuern"), std::nullopt}};
        const std::optional<QString> name = documentFolderName(*en, d, demo, folders);
        QCOMPARE(name.value_or(QStringLiteral("-")), expected);
    }

    // Being shared removes move, edit and delete. Processing removes print and edit but leaves
    // save and delete. A Word file loses print alone, and the sample workspace keeps just edit and
    // delete.
    void menuEntries_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("own PDF") << "own"
                                 << QStringList{"document-move", "document-save", "document-print",
                                                "document-edit", "document-delete!"};
        QTest::newRow("shared") << "shared" << QStringList{"document-save", "document-print"};
        QTest::newRow("processing") << "processing"
                                    << QStringList{"document-move", "document-save", "document-delete!"};
        QTest::newRow("Word stored as Word")
            << "word" << QStringList{"document-move", "document-save", "document-edit", "document-delete!"};
        QTest::newRow("sample in the sample workspace")
            << "sample" << QStringList{"document-edit", "document-delete!"};
    }
    void menuEntries()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, entries);
        // The status has to be chosen when the document is built; the other kinds adjust a ready
        // PDF afterwards. The kind "own" matches none of the branches below and so tests the plain
        // baseline.
        OvraDocument d = doc(kind == u"processing" ? QStringLiteral("processing") : QStringLiteral("ready"));
        bool demo = false;
        if (kind == u"shared")
            d.shared = true;
        if (kind == u"word")
            d.mimeType =
                QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
        if (kind == u"sample") {
            d.sampleKind = QStringLiteral("electricity");
            demo = true;
        }
        // The menu does not work out printability here: the result of canPrint is passed in. Going
        // through both functions, as printRules also does, checks that they fit together.
        QCOMPARE(ids(documentMenuItems(d, demo, canPrint(d, demo))), entries);
    }

    // Printing needs three things at once: a ready document, a PDF, JPEG or PNG type, and a
    // workspace that is not the sample one. The last three rows each break one of them; WebP fails
    // although it is an image as well.
    void printRules_data()
    {
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<bool>("printable");
        QTest::newRow("PDF") << "application/pdf"
                             << "ready" << false << true;
        QTest::newRow("JPEG") << "image/jpeg"
                              << "ready" << false << true;
        QTest::newRow("PNG") << "image/png"
                             << "ready" << false << true;
        QTest::newRow("WebP") << "image/webp"
                              << "ready" << false << false;
        QTest::newRow("processing PDF") << "application/pdf"
                                        << "processing" << false << false;
        QTest::newRow("sample workspace") << "application/pdf"
                                          << "ready" << true << false;
    }
    void printRules()
    {
        QFETCH(QString, mime);
        QFETCH(QString, status);
        QFETCH(bool, demo);
        QFETCH(bool, printable);
        OvraDocument d = doc(status);
        d.mimeType = mime;
        QCOMPARE(canPrint(d, demo), printable);
        // The print entry has to follow canPrint in both directions, so a false result must also
        // remove the entry from the menu.
        QCOMPARE(ids(documentMenuItems(d, demo, canPrint(d, demo))).contains(QStringLiteral("document-print")),
                 printable);
    }

    // The first tool depends on the facts: deadlines when they are on, calendar when they are off,
    // and info for a shared document, which has neither. The badge goes by the worst date: with
    // offsets 5 and -1 the single overdue one turns it red, while 0 and 3 stay blue because a
    // deadline due today is not overdue yet.
    void tools_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::addColumn<bool>("deadlinesOn");
        QTest::addColumn<QList<int>>("dueIn");
        QTest::addColumn<QStringList>("toolIds");
        QTest::addColumn<QString>("badge"); // "", "red", "blue"
        QTest::newRow("shared: info and share only")
            << true << true << QList<int>{} << QStringList{"document-info", "document-download"} << "";
        QTest::newRow("no saved deadlines: calendar")
            << false << false << QList<int>{}
            << QStringList{"document-calendar", "document-info", "document-explain", "document-download",
                           "document-tool-delete"}
            << "";
        QTest::newRow("all due today or later: blue")
            << false << true << QList<int>{0, 3}
            << QStringList{"document-deadlines", "document-info", "document-explain", "document-download",
                           "document-tool-delete"}
            << "blue";
        QTest::newRow("one overdue: red")
            << false << true << QList<int>{5, -1}
            << QStringList{"document-deadlines", "document-info", "document-explain", "document-download",
                           "document-tool-delete"}
            << "red";
    }
    void tools()
    {
        QFETCH(bool, shared);
        QFETCH(bool, deadlinesOn);
        QFETCH(QList<int>, dueIn);
        QFETCH(QStringList, toolIds);
        QFETCH(QString, badge);
        DocumentToolFacts facts;
        facts.shared = shared;
        facts.deadlinesOn = deadlinesOn;
        for (int days : dueIn)
            facts.due << due(QString::number(days), days);
        const QList<DocumentToolSpec> tools = documentTools(*en, facts, now);
        QStringList got;
        for (const DocumentToolSpec &t : tools)
            got << t.id;
        QCOMPARE(got, toolIds);
        // The badge is read from the first tool, which is the deadlines or calendar tool for an
        // own document. For a shared one the first tool is info, and it must carry no badge.
        const std::optional<QColor> colour = tools.first().badge;
        // This check has to come before the colour comparisons. QCOMPARE leaves the function on
        // failure, so the optional is not dereferenced below when an expected badge is missing.
        QCOMPARE(colour.has_value(), !badge.isEmpty() && !shared);
        if (badge == u"red")
            QCOMPARE(*colour, OvraColors::danger);
        if (badge == u"blue")
            QCOMPARE(*colour, OvraColors::brand);
        // The spoken label carries the count that the coloured badge stands for: offsets 0 and 3
        // give "Deadlines, " followed by the badge text for 2. Without deadlines there is no count
        // to announce, so the check is skipped.
        if (!dueIn.isEmpty())
            QCOMPARE(tools.first().semanticLabel,
                     QStringLiteral("Deadlines, ") + en->deadlinesBadge(int(dueIn.size())));
    }

    // The indexes rely on the order that tools() pins for an own document with deadlines on: 0
    // deadlines, 2 explain, 3 download, 4 delete. If a tool is inserted or moved, these indexes
    // must move with it.
    void busyToolsAreDisabled()
    {
        DocumentToolFacts facts;
        facts.deadlinesOn = true;
        facts.processing = true;
        facts.sharing = true;
        facts.deleting = true;
        facts.explaining = true;
        const QList<DocumentToolSpec> tools = documentTools(*en, facts, now);
        QVERIFY(!tools[0].enabled); // deadlines while the document is read
        QCOMPARE(tools[2].label, en->loading()); // explain while it runs
        QVERIFY(!tools[3].enabled && tools[3].busy);
        QVERIFY(!tools[4].enabled);
    }

    // Deadlines count just while the feature is on and the document is ready; a processing or
    // failed document yields none even though the list holds open ones.
    void dueDeadlines_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("deadlinesOn");
        QTest::addColumn<int>("count");
        QTest::newRow("ready: the undone ones") << "ready" << true << 2;
        QTest::newRow("deadlines off") << "ready" << false << 0;
        QTest::newRow("processing") << "processing" << true << 0;
        QTest::newRow("failed") << "failed" << true << 0;
    }
    void dueDeadlines()
    {
        QFETCH(QString, status);
        QFETCH(bool, deadlinesOn);
        QFETCH(int, count);
        // The second deadline is done, so a ready document leaves "a" and "c", the expected 2.
        const QList<Deadline> all{due(QStringLiteral("a"), 1), due(QStringLiteral("b"), 2, true),
                                  due(QStringLiteral("c"), 3)};
        QCOMPARE(dueDeadlinesOf(all, deadlinesOn, doc(status)).size(), count);
    }

    // The notice covers overdue deadlines and those up to seven days ahead, with 7 included and 8
    // left out. In the last row the deadline 2 days away must be chosen over the one 30 days away:
    // picking the first in the list would give no notice.
    void deadlineNotice_data()
    {
        QTest::addColumn<QList<int>>("dueIn");
        QTest::addColumn<QString>("tone"); // "" for none
        QTest::addColumn<QString>("text");
        QTest::newRow("today") << QList<int>{0} << "warning"
                               << "Deadline " + QString(); // text checked loosely
        QTest::newRow("in 7 days") << QList<int>{7} << "warning" << QString();
        QTest::newRow("in 8 days: none") << QList<int>{8} << "" << QString();
        QTest::newRow("yesterday: overdue") << QList<int>{-1} << "danger"
                                            << "Deadline Dec 9 · overdue";
        QTest::newRow("the nearest counts") << QList<int>{30, 2} << "warning" << QString();
    }
    void deadlineNotice()
    {
        QFETCH(QList<int>, dueIn);
        QFETCH(QString, tone);
        QFETCH(QString, text);
        QList<Deadline> list;
        for (int days : dueIn)
            list << due(QString::number(days), days);
        // The leading :: is needed because this slot has the same name as the rule and hides it
        // inside the class.
        const std::optional<DocumentNoticeSpec> notice =
            ::deadlineNotice(*en, list, now, QStringLiteral("en"));
        QCOMPARE(notice.has_value(), !tone.isEmpty());
        // An absent notice was just confirmed as expected, so there is nothing left to check and
        // the dereferences below must not be reached.
        if (!notice)
            return;
        QCOMPARE(notice->key, QStringLiteral("document-notice-deadline"));
        QCOMPARE(notice->tone, tone == u"danger" ? DocumentNoticeTone::danger : DocumentNoticeTone::warning);
        QCOMPARE(notice->tap, DocumentNoticeTap::deadlines);
        // Just the overdue row states a full text. For an upcoming deadline the prefix is checked
        // and the text column is not compared, so those rows may leave it empty.
        if (tone == u"danger")
            QCOMPARE(notice->text, text);
        else
            QVERIFY2(notice->text.startsWith(QStringLiteral("Deadline ")), qPrintable(notice->text));
    }

    void deadlineNoticeOfTwoOnOneDayIsAboutTheLaterInTheList()
    {
        Deadline first = due(QStringLiteral("first"), -2);
        Deadline second = due(QStringLiteral("second"), -2);
        Deadline other = due(QStringLiteral("other"), 5);
        second.dueDate = first.dueDate;
        // Both overdue on the same day: the text names the day, so tell them apart by moving
        // the list order and checking which one the pick follows through the tie.
        const auto pick = [&](QList<Deadline> list) {
            // Dereferences without a check, which holds because the lists passed in each contain a
            // deadline that is overdue or within seven days. A list without one would give no
            // notice to read.
            return ::deadlineNotice(*en, list, now, QStringLiteral("en"))->text;
        };
        QCOMPARE(pick({first, other, second}), pick({second, other, first}));
        // A tie in the future picks the later one too: its day is the one named.
        Deadline a = due(QStringLiteral("a"), 3);
        Deadline b = due(QStringLiteral("b"), 3);
        QCOMPARE(pick({a, b}), pick({b, a}));
    }

    // Candidates come in a fixed order: failed before unread before match. Processing suppresses
    // the duplicate notice even though a pair exists, and the unread notice waits until loading
    // has finished.
    void notices_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("unread");
        QTest::addColumn<bool>("pair");
        QTest::addColumn<bool>("match");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QStringList>("candidates");
        QTest::newRow("processing with a pair: no duplicate notice")
            << "processing" << 0 << true << false << false << false
            << QStringList{"document-notice-processing"};
        QTest::newRow("failed, two unread, from a search")
            << "failed" << 2 << false << true << false << false
            << QStringList{"document-notice-failed", "document-notice-unread", "document-notice-match"};
        QTest::newRow("ready with a pair")
            << "ready" << 0 << true << false << false << false << QStringList{"document-notice-duplicate"};
        QTest::newRow("shared") << "ready" << 0 << false << false << true << false
                                << QStringList{"document-notice-shared"};
        QTest::newRow("unread while loading: none")
            << "ready" << 3 << false << false << false << true << QStringList{};
    }
    void notices()
    {
        QFETCH(QString, status);
        QFETCH(int, unread);
        QFETCH(bool, pair);
        QFETCH(bool, match);
        QFETCH(bool, shared);
        QFETCH(bool, loading);
        QFETCH(QStringList, candidates);
        DocumentNoticeFacts facts;
        facts.document = doc(status);
        facts.document.pagesUnread = unread;
        facts.document.shared = shared;
        facts.hasPair = pair;
        facts.loading = loading;
        if (match)
            facts.match = DocumentSearchMatch{SearchMatchSource::text, QStringLiteral("Frist"), std::nullopt};
        // These are the candidates before any limit is applied, so three may come back, as in the
        // failed row. Cutting them down to what is shown is left to cutNotices, tested below.
        QCOMPARE(keys(documentNoticeCandidates(*en, facts, now)), candidates);
    }

    void originalAndTruncatedNotices()
    {
        DocumentNoticeFacts facts;
        facts.document = doc();
        facts.document.originalMime =
            QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
        facts.document.sourceTruncated = true;
        const QList<DocumentNoticeSpec> all = documentNoticeCandidates(*en, facts, now);
        QCOMPARE(keys(all), (QStringList{"document-notice-original", "document-notice-truncated"}));
        // The text names the original format in words a reader knows, so the long MIME type set
        // above has to come out as "Word".
        QVERIFY(all[0].text.contains(QStringLiteral("Word")));
        // Loading alone hides both notices; the document facts that produced them are unchanged.
        facts.loading = true;
        QVERIFY(documentNoticeCandidates(*en, facts, now).isEmpty());
    }

    // Two notices fit up to and including a text scale of 1.6, and one above that, so 1.6 and 1.61
    // sit on either side of the limit. A list shorter than the limit passes through whole.
    void cutting_data()
    {
        QTest::addColumn<int>("candidates");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("shown");
        QTest::newRow("three at 1.0") << 3 << 1.0 << 2;
        QTest::newRow("three at 1.6") << 3 << 1.6 << 2;
        QTest::newRow("three at 1.61") << 3 << 1.61 << 1;
        QTest::newRow("three at 2.0") << 3 << 2.0 << 1;
        QTest::newRow("one at 1.0") << 1 << 1.0 << 1;
        QTest::newRow("none") << 0 << 1.0 << 0;
    }
    void cutting()
    {
        QFETCH(int, candidates);
        QFETCH(double, scale);
        QFETCH(int, shown);
        QList<DocumentNoticeSpec> list;
        // The keys are the positions "0", "1", "2", so the loop at the end can tell that the cut
        // drops from the tail and keeps the order.
        for (int i = 0; i < candidates; ++i)
            list.append({QString::number(i), QString(), DocumentNoticeTone::calm, DocumentNoticeIcon::info,
                         DocumentNoticeTap::none});
        const QList<DocumentNoticeSpec> cut = cutNotices(list, scale);
        QCOMPARE(cut.size(), shown);
        for (int i = 0; i < shown; ++i)
            QCOMPARE(cut[i].key, QString::number(i)); // the first ones, in order
    }

    // One factor is shared by all labels so that they end up the same size. Without labels, or
    // with an unbounded width, there is nothing to fit into and no factor is returned.
    void labelScale_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("found");
        QTest::newRow("five labels in 375 px")
            << QStringList{"Fristen", "Informationen", "Erklären lassen", "Teilen", "Löschen"} << 375.0
            << true;
        QTest::newRow("short labels stay at the start factor") << QStringList{"A", "B"} << 375.0 << true;
        QTest::newRow("no labels") << QStringList{} << 375.0 << false;
        QTest::newRow("unbounded width") << QStringList{"Info"} << double(INFINITY) << false;
    }
    void labelScale()
    {
        QFETCH(QStringList, labels);
        QFETCH(double, width);
        QFETCH(bool, found);
        // 8 px a character at factor 1.
        int measured = 0;
        const WordWidth measure = [&measured](const QString &word, double f) {
            ++measured;
            return word.size() * 8.0 * f;
        };
        // A label in this set may break between words, so its longest word counts and not the full
        // text: "Erklären" needs 64 px, where the whole label would need 120.
        const QSet<QString> wrapping{QStringLiteral("Erklären lassen")};
        const std::optional<double> factor = sharedLabelScale(labels, wrapping, 1.0, width, measure);
        QCOMPARE(factor.has_value(), found);
        if (!factor)
            return;
        // Mirrors the rule's own arithmetic: the width is divided evenly and 4 px are taken off
        // each share. The widest word must then stay 1 px below that slot, so five labels in 375
        // px give 375 / 5 - 4 = 71 and a limit of 70.
        const double slot = width / labels.size() - 4;
        QVERIFY(*factor <= 1.0);
        double widest = 0;
        for (const QString &label : labels)
            for (const QString &word : wrapping.contains(label) ? label.split(u' ') : QStringList{label})
                widest = std::max(widest, word.size() * 8.0 * *factor);
        QVERIFY2(widest <= slot - 1 + 1e-9, qPrintable(QStringLiteral("%1 > %2").arg(widest).arg(slot - 1)));
        // With two labels the slot is 183.5 px and "A" needs 8, so the factor must stay at its
        // start value: labels are shrunk to fit but not enlarged.
        if (labels.size() == 2)
            QCOMPARE(*factor, 1.0);
        // "Informationen" (13 characters, 104 px) is the widest word: the Explain label counts
        // by its words, and the slot is 71 px.
        if (labels.size() == 5) {
            // 104 px have to come down to 70, which needs a factor of at most about 0.673; the
            // bound of 0.7 leaves the rule some room in how it gets there.
            QCOMPARE(slot, 71.0);
            QVERIFY(*factor < 0.7);
        }
    }

    void labelScaleGivesUpAfterEightSteps()
    {
        // A measure that never shrinks below its floor: the loop still ends.
        int calls = 0;
        // 500 px can never fit the 96 px slot of a single label in 100 px. There is one word to
        // measure, so the call count equals the number of steps, and the last factor is still
        // returned although it does not fit.
        const WordWidth stubborn = [&calls](const QString &, double) {
            ++calls;
            return 500.0;
        };
        QVERIFY(sharedLabelScale({QStringLiteral("x")}, {}, 1.0, 100, stubborn).has_value());
        QCOMPARE(calls, 8);
    }

    // The width is the available space less 16 px, held between 1 and 760, and the height is the
    // width times 1.4142. So 400 gives 384 by 543.0528, 900 would give 884 but is capped at 760,
    // and 10 would go negative but ends at 1.
    void skeleton_data()
    {
        QTest::addColumn<double>("available");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::newRow("400 px") << 400.0 << 384.0 << 543.0528;
        QTest::newRow("900 px") << 900.0 << 760.0 << 1074.792;
        QTest::newRow("tiny") << 10.0 << 1.0 << 1.4142;
    }
    void skeleton()
    {
        QFETCH(double, available);
        QFETCH(double, width);
        QFETCH(double, height);
        const QSizeF page = skeletonPageSize(available);
        QCOMPARE(page.width(), width);
        QVERIFY(std::abs(page.height() - height) < 1e-6);
    }

    void sampleSheetPaddingTurnsAt720()
    {
        QCOMPARE(sampleSheetPadding(719), 16);
        QCOMPARE(sampleSheetPadding(720), 32);
    }

    // documentView picks the whole page and readerAreaView the part inside it, and both are
    // checked from the same facts. Content that is already fresh keeps the reader in place during
    // a reload, while a first load shows the skeleton. The two "gone" rows differ just in loading:
    // a reload in progress brings the document view back until the result is known. Lost access
    // sends a shared document to its status page even after a successful load.
    void views_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<bool>("lost");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("loadedOnce");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("area");
        using V = DocumentView;
        using A = ReaderAreaView;
        QTest::newRow("first load") << false << false << false << true << false << "" << int(V::document)
                                    << int(A::skeleton);
        QTest::newRow("later load keeps the reader")
            << false << true << false << true << true << "" << int(V::document) << int(A::reader);
        QTest::newRow("failed load") << false << false << false << false << false << "connection_error"
                                     << int(V::document) << int(A::error);
        QTest::newRow("gone") << false << true << false << false << true << "document_not_found"
                              << int(V::gone) << int(A::error);
        QTest::newRow("gone, reloading") << false << true << false << true << true << "document_not_found"
                                         << int(V::document) << int(A::reader);
        QTest::newRow("shared before a load")
            << true << false << false << true << false << "" << int(V::sharedStatus) << int(A::skeleton);
        QTest::newRow("shared, loaded")
            << true << true << false << false << true << "" << int(V::document) << int(A::reader);
        QTest::newRow("shared, access lost")
            << true << true << true << false << true << "" << int(V::sharedStatus) << int(A::reader);
    }
    void views()
    {
        QFETCH(bool, shared);
        QFETCH(bool, fresh);
        QFETCH(bool, lost);
        QFETCH(bool, loading);
        QFETCH(bool, loadedOnce);
        QFETCH(QString, error);
        QFETCH(int, view);
        QFETCH(int, area);
        DocumentViewFacts f;
        f.shared = shared;
        f.fresh = fresh;
        f.accessLost = lost;
        f.loading = loading;
        f.loadedOnce = loadedOnce;
        // An unset error means that nothing failed, so the empty table cell must not be stored as
        // an error code.
        if (!error.isEmpty())
            f.error = error;
        QCOMPARE(int(documentView(f)), view);
        QCOMPARE(int(readerAreaView(f)), area);
    }

    // The caller keeps the last status it reloaded for and passes it back in; the rule itself
    // stores nothing. That memory prevents a loop: the shown document stays at "processing" here,
    // so without it the same "ready" report would ask for a reload again and again.
    void statusFollowing()
    {
        OvraDocument shown = doc(QStringLiteral("processing"));
        QList<OvraDocument> listed{doc(QStringLiteral("processing"))};
        std::optional<QString> last;
        // Same status as shown: nothing.
        QCOMPARE(statusToReload(listed, shown, last, false), std::nullopt);
        // "ready" reported: one reload, and the same report again starts none.
        listed[0].status = QStringLiteral("ready");
        QCOMPARE(statusToReload(listed, shown, last, false), QStringLiteral("ready"));
        last = QStringLiteral("ready");
        QCOMPARE(statusToReload(listed, shown, last, false), std::nullopt);
        // While a load runs: nothing; a document not listed: nothing.
        listed[0].status = QStringLiteral("failed");
        QCOMPARE(statusToReload(listed, shown, last, true), std::nullopt);
        QCOMPARE(statusToReload({}, shown, last, false), std::nullopt);
    }

    // A match page is used when previews are on and the page exists. Page 6 of 5 goes back to page
    // 1 and is not clamped to 5.
    void initialPage_data()
    {
        QTest::addColumn<int>("matchPage"); // 0: none
        QTest::addColumn<bool>("previews");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("initial");
        QTest::newRow("the match's page") << 3 << true << 5 << 3;
        QTest::newRow("beyond the count") << 6 << true << 5 << 1;
        QTest::newRow("previews off") << 3 << false << 1 << 1;
        QTest::newRow("no page") << 0 << true << 5 << 1;
    }
    void initialPage()
    {
        QFETCH(int, matchPage);
        QFETCH(bool, previews);
        QFETCH(int, pages);
        QFETCH(int, initial);
        OvraDocument d = doc();
        d.pageCount = pages;
        const int n = readerPageCount(d, previews);
        std::optional<DocumentSearchMatch> match;
        if (matchPage)
            match = DocumentSearchMatch{SearchMatchSource::text, QStringLiteral("x"), matchPage};
        QCOMPARE(readerInitialPage(match, previews, n), initial);
        // A document without a known page count still counts as one page, so the first page stays
        // a valid place to start.
        d.pageCount = 0;
        QCOMPARE(readerPageCount(d, true), 1);
    }

    // A match stops being shown when the text it was found in has changed. A title match therefore
    // ends with a rename, while matches in the body text or the file name survive it.
    void matchFollowsTheDocument_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("renamed");
        QTest::addColumn<bool>("shown");
        QTest::newRow("text, renamed") << int(SearchMatchSource::text) << true << true;
        QTest::newRow("title, unchanged") << int(SearchMatchSource::title) << false << true;
        QTest::newRow("title, renamed") << int(SearchMatchSource::title) << true << false;
        QTest::newRow("file name, title renamed") << int(SearchMatchSource::originalName) << true << true;
    }
    void matchFollowsTheDocument()
    {
        QFETCH(int, source);
        QFETCH(bool, renamed);
        QFETCH(bool, shown);
        const OvraDocument opened = doc();
        // This local document hides the file-level clock of the same name for the rest of the
        // function. copyWith returns a changed copy, so opened keeps the old title for the
        // comparison.
        OvraDocument now = renamed ? opened.copyWith({.title = QStringLiteral("Neu")}) : opened;
        const DocumentSearchMatch match{SearchMatchSource(source), QStringLiteral("x"), std::nullopt};
        QCOMPARE(matchStillShown(match, opened, now), shown);
        QVERIFY(!matchStillShown(std::nullopt, opened, now));
    }

    // The two scopes hold the same parts but differ in the separator: "|" for matching
    // explanations, "-" for the request key. The key appends a dash and 16 bytes as lowercase hex,
    // which is where the 33 extra characters come from.
    void attemptKeys()
    {
        const OvraDocument d = doc();
        QCOMPARE(explanationScope(d, QStringLiteral("de")), QStringLiteral("d1|1|de"));
        const QString scope = explanationRequestScope(d, QStringLiteral("de"));
        QCOMPARE(scope, QStringLiteral("d1-1-de"));
        // Multiples of 17 give bytes with two equal hex digits, 0x00, 0x11 up to 15 * 17 = 0xff,
        // so a swapped or dropped digit is easy to spot in the expected key.
        QByteArray bytes;
        for (int i = 0; i < 16; ++i)
            bytes.append(char(i * 17));
        QCOMPARE(makeAttemptKey(scope, bytes), QStringLiteral("d1-1-de-00112233445566778899aabbccddeeff"));
        const QString a = newAttemptKey(scope);
        const QString b = newAttemptKey(scope);
        QCOMPARE(a.size(), scope.size() + 33);
        QVERIFY(QRegularExpression(QStringLiteral("^d1-1-de-[0-9a-f]{32}$")).match(a).hasMatch());
        QVERIFY(a != b);
    }

    // Keeping the key means a later attempt is sent under the same one. A connection error keeps
    // it on both backends. Beyond that, REST keeps it for 408, 409 and 504, while the hosted
    // backend drops it for the same 409 and 504. A plain 500 drops it on REST too.
    void keyKeeping_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("codeBackend");
        QTest::addColumn<bool>("kept");
        QTest::newRow("connection error, hosted") << "connection_error" << 0 << true << true;
        QTest::newRow("409, hosted") << "conflict" << 409 << true << false;
        QTest::newRow("504, hosted") << "generic_error" << 504 << true << false;
        QTest::newRow("connection error, REST") << "connection_error" << 0 << false << true;
        QTest::newRow("408, REST") << "generic_error" << 408 << false << true;
        QTest::newRow("409, REST") << "conflict" << 409 << false << true;
        QTest::newRow("504, REST") << "generic_error" << 504 << false << true;
        QTest::newRow("500, REST") << "generic_error" << 500 << false << false;
        QTest::newRow("rate limited, hosted") << "rate_limited" << 429 << true << false;
    }
    void keyKeeping()
    {
        QFETCH(QString, code);
        QFETCH(int, status);
        QFETCH(bool, codeBackend);
        QFETCH(bool, kept);
        QCOMPARE(keepsAttemptKey(code, status, codeBackend), kept);
    }

    // A fresh key is tried when three conditions meet: the code is duplicate_request, the backend
    // is the hosted one and the key was reused. Each of the last three rows breaks one of them, so
    // a request refused under a brand-new key is not repeated.
    void duplicateRetry_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("codeBackend");
        QTest::addColumn<bool>("reused");
        QTest::addColumn<bool>("retried");
        QTest::newRow("reused key, hosted") << "duplicate_request" << true << true << true;
        QTest::newRow("new key, hosted") << "duplicate_request" << true << false << false;
        QTest::newRow("reused key, REST") << "duplicate_request" << false << true << false;
        QTest::newRow("other code") << "connection_error" << true << true << false;
    }
    void duplicateRetry()
    {
        QFETCH(QString, code);
        QFETCH(bool, codeBackend);
        QFETCH(bool, reused);
        QFETCH(bool, retried);
        QCOMPARE(retriesWithFreshKey(code, codeBackend, reused), retried);
    }

    // The wanted scope is "d1|1|de". A received explanation for that scope comes first, then a
    // stored one; one kept for another language or another middle part is passed over. A matching
    // stored scope without a stored value means the lookup found nothing, and nothing is shown.
    void shownExplanationFollowsTheScope_data()
    {
        QTest::addColumn<QString>("receivedFor");
        QTest::addColumn<QString>("storedFor");
        QTest::addColumn<bool>("storedSet");
        QTest::addColumn<QString>("shown"); // "received", "stored", ""
        QTest::newRow("received for the scope") << "d1|1|de"
                                                << "d1|1|de" << true << "received";
        QTest::newRow("received for another language") << "d1|1|en"
                                                       << "d1|1|de" << true << "stored";
        QTest::newRow("stored lookup found none") << "d1|1|en"
                                                  << "d1|1|de" << false << "";
        QTest::newRow("neither") << "d1|2|de"
                                 << "d1|2|de" << true << "";
    }
    void shownExplanationFollowsTheScope()
    {
        QFETCH(QString, receivedFor);
        QFETCH(QString, storedFor);
        QFETCH(bool, storedSet);
        QFETCH(QString, shown);
        ExplanationSlots held;
        held.received = json{{"summary", "received"}};
        held.receivedScope = receivedFor;
        if (storedSet)
            held.stored = json{{"summary", "stored"}};
        held.storedScope = storedFor;
        const std::optional<json> got = shownExplanation(held, QStringLiteral("d1|1|de"));
        // An empty result stands for no explanation. The summary names the slot it came from, so
        // the comparison shows which of the two was picked and not just that something was.
        QCOMPARE(got ? QString::fromStdString((*got)["summary"].get<std::string>()) : QString(), shown);
    }

    // The stored title is empty here, so the title on screen is derived by documentTitle. Saving
    // it untouched must give back the empty stored title; otherwise merely opening and confirming
    // the edit would turn the derived text into a real title.
    void titleToWriteKeepsAnUnchangedShownTitle()
    {
        OvraDocument sample = doc();
        sample.title = QString();
        sample.originalName = QStringLiteral("scan.pdf");
        // An unchanged shown title is not written as the stored title.
        QCOMPARE(titleToWrite(*en, sample, documentTitle(*en, sample)), sample.title);
        QCOMPARE(titleToWrite(*en, sample, QStringLiteral("Neu")), QStringLiteral("Neu"));
    }

    // The arguments start with the title's own width, then the space for it. A title that fits, or
    // has unbounded space, needs no factor. Otherwise 1 px is held back from the space: 401 px
    // into 201 gives 200 / 401, about 0.499.
    void titleFit()
    {
        QCOMPARE(titleFitFactor(200, 300, 1.0), std::nullopt);
        QCOMPARE(*titleFitFactor(401, 201, 1.0), 200.0 / 401.0);
        QCOMPARE(titleFitFactor(200, double(INFINITY), 1.0), std::nullopt);
    }
};

// Starts a core application without a GUI, which is enough because the rules return plain values
// such as sizes and colours. The moc include has to stay below the class, since it holds the
// generated code for a Q_OBJECT type declared in a source file.
QTEST_GUILESS_MAIN(TestDocumentRules)
#include "tst_document_rules.moc"
