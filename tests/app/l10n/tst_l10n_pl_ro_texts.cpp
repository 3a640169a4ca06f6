/*
 * Checks the exact wording that Polish and Romanian messages give for chosen counts, and that
 * longer texts agree with the labels they quote. A row of exactTexts stores a language code, a
 * deferred message call and the expected string; the test body looks up the language and only then
 * runs the call on it. The two other checks read their texts straight from the looked-up language.
 * Nothing is shared between tests, so their order does not matter.
 */
#include "l10n/app_localizations.h"

#include <QRegularExpression>
#include <QTest>

#include <functional>

using Text = std::function<QString(const AppLocalizations &)>;
// Lets QTest keep a std::function in a data column, which addColumn and QFETCH do through Qt's
// metatype system.
Q_DECLARE_METATYPE(Text)

// Polish and Romanian texts whose wording depends on the count or quotes another text.
class TestPlRoTexts : public QObject
{
    Q_OBJECT
private slots:
    void exactTexts_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<Text>("text");
        QTest::addColumn<QString>("expected");

        // The inner lambda copies n, because it runs in exactTexts after this function has
        // returned; a reference capture would dangle.
        const auto more = [](int n) {
            return Text([=](const AppLocalizations &l) { return l.suggestionMoreInDocument(n); });
        };
        QTest::newRow("pl more 1 one")
            << "pl" << more(1) << QString::fromUtf8("1 kolejna propozycja w dokumencie");
        QTest::newRow("pl more 2 few")
            << "pl" << more(2) << QString::fromUtf8("2 kolejne propozycje w dokumencie");
        QTest::newRow("pl more 5 many")
            << "pl" << more(5) << QString::fromUtf8("5 kolejnych propozycji w dokumencie");
        QTest::newRow("pl more 12 many")
            << "pl" << more(12) << QString::fromUtf8("12 kolejnych propozycji w dokumencie");
        // 22 ends in 2 and is not a teen, so it takes the same noun form as 2, while 12 goes with
        // 5.
        QTest::newRow("pl more 22 few")
            << "pl" << more(22) << QString::fromUtf8("22 kolejne propozycje w dokumencie");
        // 1234 ends in 34, hence the form of 2 to 4, and its digits carry no thousands separator.
        QTest::newRow("pl more 1234 plain")
            << "pl" << more(1234) << QString::fromUtf8("1234 kolejne propozycje w dokumencie");

        const auto tile = [](const QString &name, int n) {
            return Text([=](const AppLocalizations &l) { return l.areaTileSemantics(name, n); });
        };
        // Only 1 takes the singular. 0, 19 and 101 (last two digits 01) take the bare plural,
        // while 20 and 1234 (last two digits 34) need "de" before the noun.
        QTest::newRow("ro tile 1 one") << "ro" << tile("Toate", 1) << "Toate, 1 document";
        QTest::newRow("ro tile 0 few") << "ro" << tile("Toate", 0) << "Toate, 0 documente";
        QTest::newRow("ro tile 19 few") << "ro" << tile("Toate", 19) << "Toate, 19 documente";
        QTest::newRow("ro tile 20 other") << "ro" << tile("Toate", 20) << "Toate, 20 de documente";
        QTest::newRow("ro tile 101 few") << "ro" << tile("Toate", 101) << "Toate, 101 documente";
        QTest::newRow("ro tile 1234 plain") << "ro" << tile("Toate", 1234) << "Toate, 1234 de documente";

        const auto due = [](int n) {
            return Text([=](const AppLocalizations &l) { return l.deadlineDueIn(n); });
        };
        // 0 and 1 give whole words with no number in them; from 2 on the number appears. "dni"
        // serves 2, 5 and 22 alike, so these rows cannot tell few from many.
        QTest::newRow("pl due 0") << "pl" << due(0) << "dzisiaj";
        QTest::newRow("pl due 1") << "pl" << due(1) << "jutro";
        QTest::newRow("pl due 2") << "pl" << due(2) << "za 2 dni";
        QTest::newRow("pl due 5") << "pl" << due(5) << "za 5 dni";
        QTest::newRow("pl due 22") << "pl" << due(22) << "za 22 dni";
        QTest::newRow("ro due 0") << "ro" << due(0) << QString::fromUtf8("astăzi");
        QTest::newRow("ro due 19") << "ro" << due(19) << "peste 19 zile";
        QTest::newRow("ro due 20") << "ro" << due(20) << "peste 20 de zile";

        const auto cut = [](int kept, int dropped) {
            return Text([=](const AppLocalizations &l) { return l.scanPagesCut(kept, dropped); });
        };
        // The kept count of 15 sits in the fixed opening, so only the middle part changes with the
        // dropped count.
        const QString plBefore = QString::fromUtf8("Zapisano pierwszych 15 stron. ");
        const QString plAfter =
            QString::fromUtf8(" w tym dokumencie. Sfotografuj resztę jako osobny dokument.");
        // The verb follows the count as well as the noun: singular for 1, plural for 3, and
        // singular again for 12. The single page is written as a word, not a digit.
        QTest::newRow("pl cut 1") << "pl" << cut(15, 1)
                                  << plBefore + QString::fromUtf8("Jeszcze jedna strona nie mieści się")
                                         + plAfter;
        QTest::newRow("pl cut 3") << "pl" << cut(15, 3)
                                  << plBefore + QString::fromUtf8("Kolejne 3 strony nie mieszczą się")
                                         + plAfter;
        QTest::newRow("pl cut 12") << "pl" << cut(15, 12)
                                   << plBefore + QString::fromUtf8("Kolejnych 12 stron nie mieści się")
                                          + plAfter;
        const QString roBefore = QString::fromUtf8("Au fost preluate primele 15 pagini. ");
        const QString roAfter =
            QString::fromUtf8(" în acest document. Fotografiază restul ca document separat.");
        QTest::newRow("ro cut 1") << "ro" << cut(15, 1)
                                  << roBefore + QString::fromUtf8("Încă o pagină nu mai încape") + roAfter;
        // 25 is past 19, so "de" comes in; the verb is plural here and singular for one page.
        QTest::newRow("ro cut 25") << "ro" << cut(15, 25)
                                   << roBefore + QString::fromUtf8("Încă 25 de pagini nu mai încap")
                                          + roAfter;
    }

    void exactTexts()
    {
        QFETCH(QString, lang);
        QFETCH(Text, text);
        QFETCH(QString, expected);
        // The language is looked up per row, so one stored call could serve several languages, as
        // due does above.
        const auto l = lookupAppLocalizations(lang);
        QCOMPARE(text(*l), expected);
    }

    void quotedLabels_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("pl") << "pl";
        QTest::newRow("ro") << "ro";
    }

    // The long AI text and the verification hint quote labels of the same language; the long
    // text must also split into its nine sentences, or the sheet loses its headings.
    void quotedLabels()
    {
        QFETCH(QString, lang);
        const auto l = lookupAppLocalizations(lang);
        // Both languages open with the low mark and close with the high one, so one pair serves
        // both rows.
        const QString open = QString::fromUtf8("„"), close = QString::fromUtf8("”");
        // The label comes from the catalogue, not from a literal here: rewording the button
        // without rewording the body makes this fail.
        QVERIFY(l->aiConsentBody().contains(open + l->aiConsentTurnOn() + close));
        QVERIFY(l->authEmailVerificationRequired().contains(open + l->authForgotPassword() + close));
        // The lookbehind leaves the end mark on its sentence and splits on the white space alone:
        // "A. B." gives "A." and "B.". White space after the last sentence would add an empty
        // tenth piece.
        const QStringList sentences =
            l->aiConsentBody().split(QRegularExpression(QStringLiteral("(?<=[.!?])\\s+")));
        QCOMPARE(sentences.size(), 9);
        QVERIFY(l->aiConsentBody().contains(QStringLiteral("Anthropic Ireland, Limited")));
    }

    // Romanian is written with the comma-below letters; the cedilla look-alikes are a common slip.
    void romanianCommaBelow()
    {
        const auto l = lookupAppLocalizations("ro");
        // A sample of five texts, not the whole catalogue; a text added elsewhere is not covered
        // unless it is listed here.
        const QStringList samples{l->deleteAction(), l->healthConsentCheckbox(), l->aiConsentBody(),
                                  l->searchIncompleteHint(), l->notificationsAsk()};
        for (const QString &s : samples) {
            // These are s and t with cedilla in both cases; the right letters are U+0219, U+021B,
            // U+0218 and U+021A. The first bad sample ends the test and is printed.
            QVERIFY2(!s.contains(QChar(0x015F)) && !s.contains(QChar(0x0163)) && !s.contains(QChar(0x015E))
                         && !s.contains(QChar(0x0162)),
                     qPrintable(s));
        }
    }
};

QTEST_GUILESS_MAIN(TestPlRoTexts)
#include "tst_l10n_pl_ro_texts.moc"
