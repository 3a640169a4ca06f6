/*
 * Compares Hungarian and Turkish messages with exact strings, picked by a language column in one
 * shared table. A row names the language and stores a function that calls one message; the test
 * body looks up the texts for that language and applies the function. The same function can
 * therefore serve both languages and show where they differ. The long consent text is checked for
 * its sentence count and a few required pieces instead.
 */
#include "l10n/app_localizations.h"

#include <QRegularExpression>
#include <QTest>

#include <functional>

using Text = std::function<QString(const AppLocalizations &)>;
// Needed for the column of functions, which Qt stores as variants between filling the table and
// running a row.
Q_DECLARE_METATYPE(Text)

// Hungarian and Turkish texts where word order, plural forms or number style differ from English.
class TestHuTrTexts : public QObject
{
    Q_OBJECT
private slots:
    void texts_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<Text>("text");
        QTest::addColumn<QString>("expected");
        // Hungarian groups thousands with this character. It is added by name because it cannot be
        // told from a normal space in a literal.
        const QString nbsp(QChar(0x00A0));

        // Turkish puts the category in front of the verb.
        QTest::newRow("tr filedUnder") << "tr" << Text([](const AppLocalizations &l) {
            return l.filedUnder(QString::fromUtf8("Sağlık"));
        }) << QString::fromUtf8("Sağlık altında arşivlendi");

        const auto badge = [](int n) {
            return Text([=](const AppLocalizations &l) { return l.deadlinesBadge(n); });
        };
        // The same call with 1234 is grouped in Hungarian and plain in Turkish. The plain form is
        // a choice made for the message, as the number formatter itself would give "1.234" for
        // Turkish.
        QTest::newRow("hu badge 1234 grouped")
            << "hu" << badge(1234) << "1" + nbsp + QString::fromUtf8("234 teendő");
        QTest::newRow("tr badge 1234 plain") << "tr" << badge(1234) << QString::fromUtf8("1234 yapılacak iş");

        // Contains the Turkish area name, so the Hungarian tile row further down builds its own
        // function instead of using this one.
        const auto tile = [](int n) {
            return Text(
                [=](const AppLocalizations &l) { return l.areaTileSemantics(QString::fromUtf8("Tümü"), n); });
        };
        // Turkish has the other form alone, so 1 is written with the number too.
        QTest::newRow("tr tile 1") << "tr" << tile(1) << QString::fromUtf8("Tümü, 1 belge");
        QTest::newRow("tr tile 1234") << "tr" << tile(1234) << QString::fromUtf8("Tümü, 1234 belge");
        QTest::newRow("hu tile 1234") << "hu" << Text([](const AppLocalizations &l) {
            return l.areaTileSemantics(QString::fromUtf8("Összes"), 1234);
        }) << QString::fromUtf8("Összes, 1") + nbsp + QString::fromUtf8("234 dokumentum");

        const auto dueIn = [](int n) {
            return Text([=](const AppLocalizations &l) { return l.deadlineDueIn(n); });
        };
        const auto dueAgo = [](int n) {
            return Text([=](const AppLocalizations &l) { return l.deadlineDueAgo(n); });
        };
        // Both languages have a word for today in place of a 0. From the general form on, the
        // number returns, grouped in Hungarian and plain in Turkish.
        QTest::newRow("tr dueIn 0") << "tr" << dueIn(0) << QString::fromUtf8("bugün");
        QTest::newRow("tr dueIn 1") << "tr" << dueIn(1) << QString::fromUtf8("yarın");
        QTest::newRow("tr dueIn 1234") << "tr" << dueIn(1234) << QString::fromUtf8("1234 gün sonra");
        QTest::newRow("tr dueAgo 3") << "tr" << dueAgo(3) << QString::fromUtf8("3 gündür");
        QTest::newRow("hu dueIn 0") << "hu" << dueIn(0) << QString::fromUtf8("ma");
        QTest::newRow("hu dueIn 1234")
            << "hu" << dueIn(1234) << "1" + nbsp + QString::fromUtf8("234 nap múlva");
        QTest::newRow("hu dueAgo 1") << "hu" << dueAgo(1) << QString::fromUtf8("tegnap óta");
        QTest::newRow("hu dueAgo 3") << "hu" << dueAgo(3) << QString::fromUtf8("3 napja");

        // Page counts of the original: Turkish names the number of pages first.
        QTest::newRow("tr originalPageLabel")
            << "tr" << Text([](const AppLocalizations &l) { return l.originalPageLabel(3, 12); })
            << QString::fromUtf8("12 sayfadan 3. sayfa");
        QTest::newRow("tr deadlineLineUntil") << "tr" << Text([](const AppLocalizations &l) {
            return l.deadlineLineUntil(QString::fromUtf8("Ödeme"), "1 Mart");
        }) << QString::fromUtf8("Ödeme, son gün 1 Mart");
    }

    void texts()
    {
        QFETCH(QString, lang);
        QFETCH(Text, text);
        QFETCH(QString, expected);
        // Keeps the texts object alive in a local variable for as long as the stored function uses
        // it.
        const auto l = lookupAppLocalizations(lang);
        QCOMPARE(text(*l), expected);
    }

    // The long AI text is laid out as nine sentences under four headings; any other count
    // collapses it into one paragraph.
    void aiConsentBodyHasNineSentences_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("hu") << "hu";
        QTest::newRow("tr") << "tr";
    }

    void aiConsentBodyHasNineSentences()
    {
        QFETCH(QString, lang);
        const auto l = lookupAppLocalizations(lang);
        const QString body = l->aiConsentBody();
        // The mark before the gap is matched by look-behind, so it is not cut off. White space
        // after the last sentence would add an empty tenth part and fail the count.
        const auto sentences = body.split(QRegularExpression(QStringLiteral("(?<=[.!?])\\s+")));
        QCOMPARE(sentences.size(), 9);
        // Requires the button label anywhere in the text, without fixing the quotation marks
        // around it, because one body serves both languages.
        QVERIFY(body.contains(l->aiConsentTurnOn()));
        QVERIFY(body.contains(QStringLiteral("Anthropic Ireland, Limited")));
    }
};

QTEST_GUILESS_MAIN(TestHuTrTexts)
#include "tst_l10n_hu_tr_texts.moc"
