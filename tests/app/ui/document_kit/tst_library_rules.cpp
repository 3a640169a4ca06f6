/*
 * Checks the library's rules on plain values, without any widget: which entries a document's menu
 * has, what a search in the sample documents finds, and where the passage around a hit is cut. Two
 * of the tests are tables: Qt Test runs the slot once for each row that the function of the same
 * name ending in _data adds. The documents start from the ordinary one that doc() builds, and a
 * case changes just what it is about.
 */
#include "l10n/app_localizations.h"
#include "ui/document_kit/library_rules.h"
#include "ui/domain/text_helpers.h"

#include <QTest>

namespace {
// Looked up on the first call and kept until the program ends, so the reference stays valid for
// its callers.
const AppLocalizations &english()
{
    static const std::unique_ptr<AppLocalizations> l = lookupAppLocalizations(QStringLiteral("en"));
    return *l;
}

// The defaults give a ready PDF of one's own, the case with the full menu.
OvraDocument doc(const char *status = "ready", const char *mime = "application/pdf")
{
    OvraDocument d;
    d.id = QStringLiteral("d1");
    d.title = QStringLiteral("Heating bill");
    d.status = QString::fromLatin1(status);
    d.mimeType = QString::fromLatin1(mime);
    return d;
}
} // namespace

class TestLibraryRules : public QObject
{
    Q_OBJECT
private slots:
    void entries_data()
    {
        QTest::addColumn<OvraDocument>("document");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<QStringList>("entries");
        // Lists are compared with their order, so this fixes the order of the entries as well as
        // the choice.
        const QStringList full{"open", "share", "print", "rename", "move", "delete"};
        QTest::newRow("own pdf") << doc() << false << full;
        OvraDocument word =
            doc("ready", "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
        QTest::newRow("not printable")
            << word << false << QStringList{"open", "share", "rename", "move", "delete"};
        // The type is still PDF, which prints in the first row; the original type together with
        // the status takes print away.
        OvraDocument converted = doc("inbox");
        converted.originalMime = QStringLiteral("image/heic");
        QTest::newRow("converted, not ready: no print")
            << converted << false << QStringList{"open", "share", "rename", "move", "delete"};
        // Someone else's document can be read and passed on, but rename, move and delete are gone.
        OvraDocument shared = doc();
        shared.shared = true;
        QTest::newRow("shared with me") << shared << false << QStringList{"open", "share", "print"};
        QTest::newRow("processing") << doc("processing") << false << QStringList{"open"};
        QTest::newRow("uploading") << doc("uploading") << false << QStringList{"open"};
        QTest::newRow("sample workspace") << doc() << true << QStringList{"open"};
        // The demo flag is false here, so sampleKind alone must reduce the menu to open.
        OvraDocument sample = doc();
        sample.sampleKind = QStringLiteral("invoice");
        QTest::newRow("built-in sample outside it") << sample << false << QStringList{"open"};
        QTest::newRow("image") << doc("ready", "image/png") << false << full;
    }
    void entries()
    {
        // QFETCH finds a column by the variable's name, and its type must be the one given to
        // addColumn().
        QFETCH(OvraDocument, document);
        QFETCH(bool, demo);
        QFETCH(QStringList, entries);
        QStringList keys;
        for (const DocumentAction command : contextMenuEntries(document, demo))
            keys << documentActionLook(command).key;
        QCOMPARE(keys, entries);
    }

    void sampleMatch()
    {
        const AppLocalizations &l = english();
        OvraDocument d = doc();
        d.text = QStringLiteral("Dear tenant\nplease note\nthe Winter maintenance charge rises\nbye");
        // The case is ignored, and a hit in the title gives the whole title as its excerpt.
        std::optional<DocumentSearchMatch> m = demoMatch(l, d, QStringLiteral("HEATING"));
        QVERIFY(m);
        QCOMPARE(m->source, SearchMatchSource::title);
        QCOMPARE(m->excerpt, documentTitle(l, d));
        // Found only in the text: the excerpt is the one line with the hit, without the lines
        // around it, and no page is given.
        m = demoMatch(l, d, QStringLiteral("winter"));
        QVERIFY(m);
        QCOMPARE(m->source, SearchMatchSource::text);
        QCOMPARE(m->excerpt, QStringLiteral("the Winter maintenance charge rises"));
        QVERIFY(!m->page);
        QVERIFY(!demoMatch(l, d, QStringLiteral("absent")));
    }

    // A hit's passage never starts or ends inside a word, and says where the text goes on.
    void excerptAtWordBoundaries_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("excerpt");
        QTest::newRow("cut inside words both sides")
            << QStringLiteral(
                   "Sehr geehrte Damen und Herren, anbei die Jahresrechnung für das Fahrzeug mit dem "
                   "Kennzeichen NE AB 123.")
            << QStringLiteral("Jahresrechnung")
            << QStringLiteral("…und Herren, anbei die Jahresrechnung für das Fahrzeug mit…");
        // The hit starts inside the second word, yet both words are kept whole. Nothing is left
        // out, so there is no ellipsis.
        QTest::newRow("a cut near a word's start takes the word")
            << QStringLiteral("Beitragsanpassung Krankenversicherung") << QStringLiteral("Versicherung")
            << QStringLiteral("Beitragsanpassung Krankenversicherung");
        // The long word is kept whole around the hit. Only the start is dropped, so the ellipsis
        // stands in front and not at the end.
        QTest::newRow("the hit inside one long word")
            << QStringLiteral("Die Kraftfahrzeughaftpflichtversicherungsbeitragsanpassung kommt")
            << QStringLiteral("beitrag")
            << QStringLiteral("…Kraftfahrzeughaftpflichtversicherungsbeitragsanpassung kommt");
        QTest::newRow("Arabic") << QStringLiteral(
            "يرجى دفع فاتورة الكهرباء لشهر ديسمبر قبل نهاية الشهر الجاري")
                                << QStringLiteral("ديسمبر")
                                << QStringLiteral("…فاتورة الكهرباء لشهر ديسمبر قبل نهاية الشهر الجاري");
    }

    void excerptAtWordBoundaries()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(QString, excerpt);
        // The position is found without regard to case: the query "Versicherung" has to match
        // inside "Krankenversicherung", where the v is small.
        QCOMPARE(searchExcerpt(text, text.indexOf(query, 0, Qt::CaseInsensitive), query.size()), excerpt);
    }
};

// Runs with a QCoreApplication and no GUI, so a test that needs a widget cannot be added here.
QTEST_GUILESS_MAIN(TestLibraryRules)
#include "tst_library_rules.moc"
