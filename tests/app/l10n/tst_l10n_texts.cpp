/*
 * Checks the texts that the localisation classes produce, above all their plural forms and the way
 * numbers are written. Most test slots have a partner ending in _data that fills a table first;
 * QTest then runs the slot once per row. A row can carry a Text, a stored call that takes the
 * localisation object, so that one slot can check many different messages in many languages. The
 * object comes from lookupAppLocalizations, and the number formats expected come partly from
 * literals and partly from formatDecimal and formatPlain.
 */
#include "l10n/app_localizations.h"
#include "l10n/number_format.h"

#include <QRegularExpression>
#include <QTest>

#include <functional>

using Text = std::function<QString(const AppLocalizations &)>;
// QTest keeps the values of a data column by meta type, so a Text has to be known to that system
// before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(Text)

// Texts of the real catalogue, through the generated classes.
class TestTexts : public QObject
{
    Q_OBJECT
private slots:
    // Each row names a language, a call and the whole text expected, so wording, plural form and
    // digits are checked together. The counts sit where the plural rule of the language changes.
    void exactTexts_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<Text>("text");
        QTest::addColumn<QString>("expected");
        // The returned Text holds its own copies of name and n. Capturing by reference would leave
        // it dangling, since it is called after this function has returned.
        const auto tile = [](const QString &name, int n) {
            return Text([=](const AppLocalizations &l) { return l.areaTileSemantics(name, n); });
        };
        QTest::newRow("en tile 0") << "en" << tile("All", 0) << "All, 0 documents";
        QTest::newRow("en tile 1") << "en" << tile("All", 1) << "All, 1 document";
        QTest::newRow("en tile 1234 plain") << "en" << tile("All", 1234) << "All, 1234 documents";
        QTest::newRow("de tile 0") << "de" << tile("Alle", 0) << "Alle, 0 Dokumente";
        QTest::newRow("de tile 1") << "de" << tile("Alle", 1) << "Alle, 1 Dokument";
        QTest::newRow("de tile 1234 grouped") << "de" << tile("Alle", 1234) << "Alle, 1.234 Dokumente";

        // The Arabic area name and comma are the same in each row; what follows them depends on
        // the count.
        const QString ar = QString::fromUtf8("الكل، ");
        // Arabic has six plural forms. Those for 0, 1 and 2 are words without a digit here, while
        // the other forms show the count.
        QTest::newRow("ar tile 0 zero")
            << "ar" << tile("الكل", 0) << ar + QString::fromUtf8("لا توجد مستندات");
        QTest::newRow("ar tile 1 one") << "ar" << tile("الكل", 1) << ar + QString::fromUtf8("مستند واحد");
        QTest::newRow("ar tile 2 two") << "ar" << tile("الكل", 2) << ar + QString::fromUtf8("مستندان");
        QTest::newRow("ar tile 3 few") << "ar" << tile("الكل", 3) << ar + QString::fromUtf8("3 مستندات");
        // The few form goes by the last two digits: 103 % 100 is 3, which lies in 3 to 10, so the
        // noun is the same as for 3.
        QTest::newRow("ar tile 103 few")
            << "ar" << tile("الكل", 103) << ar + QString::fromUtf8("103 مستندات");
        QTest::newRow("ar tile 11 many") << "ar" << tile("الكل", 11) << ar + QString::fromUtf8("11 مستندًا");
        // Upper end of the many form, which covers remainders 11 to 99 of a division by 100.
        QTest::newRow("ar tile 99 many") << "ar" << tile("الكل", 99) << ar + QString::fromUtf8("99 مستندًا");
        // 100 % 100 is 0, which is outside both few and many, and the zero form is for 0 itself,
        // so the other form is left.
        QTest::newRow("ar tile 100 other")
            << "ar" << tile("الكل", 100) << ar + QString::fromUtf8("100 مستند");
        // The remainder is 2, yet the two form belongs to the number 2 alone, so 102 falls to
        // other.
        QTest::newRow("ar tile 102 other")
            << "ar" << tile("الكل", 102) << ar + QString::fromUtf8("102 مستند");

        // Persian has the other form alone, with the count in Persian digits, also for 0 and 1.
        QTest::newRow("fa tile 1") << "fa" << tile("X", 1) << QString::fromUtf8("X، ۱ سند");
        QTest::newRow("fa tile 0") << "fa" << tile("X", 0) << QString::fromUtf8("X، ۰ سند");
        // The separator is the Persian one, not an ASCII comma, so grouping and digits both have
        // to follow the language.
        QTest::newRow("fa tile 1234") << "fa" << tile("X", 1234) << QString::fromUtf8("X، ۱٬۲۳۴ سند");

        // In Romanian the one form is for 1 alone; few takes 0 and the numbers whose last two
        // digits are 1 to 19.
        QTest::newRow("ro tile 1 one") << "ro" << tile("Toate", 1) << "Toate, 1 document";
        QTest::newRow("ro tile 0 few") << "ro" << tile("Toate", 0) << "Toate, 0 documente";
        QTest::newRow("ro tile 19 few") << "ro" << tile("Toate", 19) << "Toate, 19 documente";
        // First count past the few range. The other form puts "de" between number and noun, so a
        // wrong choice shows in the text.
        QTest::newRow("ro tile 20 other") << "ro" << tile("Toate", 20) << "Toate, 20 de documente";
        // 101 % 100 is 1, so this is few again, without "de", and not the one form.
        QTest::newRow("ro tile 101 few") << "ro" << tile("Toate", 101) << "Toate, 101 documente";

        // The message takes two numbers, but the plural form hangs on the second one, the pages
        // dropped.
        const auto cut = [](int kept, int dropped) {
            return Text([=](const AppLocalizations &l) { return l.scanPagesCut(kept, dropped); });
        };
        // The English one form spells the count as "One", so no digit for the dropped page is
        // expected.
        QTest::newRow("en cut 1") << "en" << cut(15, 1)
                                  << "The first 15 pages were captured. One more page doesn't fit "
                                     "in this document. Capture the rest as a separate document.";
        QTest::newRow("en cut 2") << "en" << cut(15, 2)
                                  << "The first 15 pages were captured. 2 more pages don't fit in "
                                     "this document. Capture the rest as a separate document.";
        // The rows below differ just in the middle part, where noun and verb change with the
        // count.
        const QString ruBefore = QString::fromUtf8("Записаны первые 15 страниц. ");
        const QString ruAfter =
            QString::fromUtf8(" в этот документ. Остальное сохраните как отдельный документ.");
        // 21 ends in 1 and is not 11, so Russian uses the singular noun and verb, with the number
        // still shown.
        QTest::newRow("ru cut 21 one")
            << "ru" << cut(15, 21) << ruBefore + QString::fromUtf8("Ещё 21 страница не помещается") + ruAfter;
        QTest::newRow("ru cut 2 few")
            << "ru" << cut(15, 2) << ruBefore + QString::fromUtf8("Ещё 2 страницы не помещаются") + ruAfter;
        // 11 also ends in 1, but the numbers 11 to 14 are taken out of the one and few rules and
        // go to many.
        QTest::newRow("ru cut 11 many")
            << "ru" << cut(15, 11) << ruBefore + QString::fromUtf8("Ещё 11 страниц не помещаются") + ruAfter;
        // 1234 % 10 is 4 and 1234 % 100 is 34, so the form is few. The number stays without a
        // separator.
        QTest::newRow("ru cut 1234 plain")
            << "ru" << cut(15, 1234)
            << ruBefore + QString::fromUtf8("Ещё 1234 страницы не помещаются") + ruAfter;

        const auto more = [](int n) {
            return Text([=](const AppLocalizations &l) { return l.suggestionMoreInDocument(n); });
        };
        // Unlike Russian, Polish keeps the one form for 1 alone.
        QTest::newRow("pl more 1") << "pl" << more(1) << "1 kolejna propozycja w dokumencie";
        // 22 ends in 2 and is few, while 12 in the next row is many, because 12 to 14 are
        // excepted.
        QTest::newRow("pl more 22") << "pl" << more(22) << "22 kolejne propozycje w dokumencie";
        QTest::newRow("pl more 12") << "pl" << more(12) << "12 kolejnych propozycji w dokumencie";
        QTest::newRow("pl more 5") << "pl" << more(5) << "5 kolejnych propozycji w dokumencie";

        const auto dueIn = [](int n) {
            return Text([=](const AppLocalizations &l) { return l.deadlineDueIn(n); });
        };
        // English plural rules would put 0 under other and give "in 0 days"; the message has a
        // form of its own for 0.
        QTest::newRow("en due 0 zero form") << "en" << dueIn(0) << "today";
        QTest::newRow("en due 1") << "en" << dueIn(1) << "tomorrow";
        QTest::newRow("en due 2 other") << "en" << dueIn(2) << "in 2 days";
        QTest::newRow("de due 0") << "de" << dueIn(0) << "heute";
        QTest::newRow("de due 1234") << "de" << dueIn(1234) << "in 1.234 Tagen";

        const auto badge = [](int n) {
            return Text([=](const AppLocalizations &l) { return l.deadlinesBadge(n); });
        };
        QTest::newRow("de badge 1234") << "de" << badge(1234) << "1.234 zu erledigen";
        QTest::newRow("en badge 1234") << "en" << badge(1234) << "1234 to do";
        QTest::newRow("en due in 1234 plain") << "en" << dueIn(1234) << "in 1234 days";
    }
    void exactTexts()
    {
        QFETCH(QString, lang);
        QFETCH(Text, text);
        QFETCH(QString, expected);
        QCOMPARE(text(*lookupAppLocalizations(lang)), expected);
    }

    // Numbers appear in the language's format or plain, as each message has it, in every
    // language, also where a language still takes the English text.
    void numbersInEveryLanguage_data()
    {
        QTest::addColumn<QString>("lang");
        // The rows come from the list of supported languages, so a language added there is tested
        // without a change here.
        for (const QString &lang : AppLocalizations::supportedLocales())
            QTest::newRow(qPrintable(lang)) << lang;
    }
    void numbersInEveryLanguage()
    {
        QFETCH(QString, lang);
        const auto l = lookupAppLocalizations(lang);
        // The expected digits come from the formatter itself. This test thus shows that a message
        // uses the right formatter, not that the formatter is correct.
        const QString ownFifteen = formatDecimal(lang, 15);
        QVERIFY2(l->tooManyPages(15).contains(ownFifteen), qPrintable(l->tooManyPages(15)));
        QVERIFY2(l->folderLimit(200).contains(formatDecimal(lang, 200)), qPrintable(l->folderLimit(200)));
        // The plain ones are in the language's digits too: Persian never mixes in ASCII ones.
        QVERIFY2(l->documentReadFailedPages(15).contains(formatPlain(lang, 15)),
                 qPrintable(l->documentReadFailedPages(15)));
        QVERIFY2(l->scanPagesCut(15, 3).contains(formatPlain(lang, 15)), qPrintable(l->scanPagesCut(15, 3)));
        QVERIFY2(l->authStepCounter(2, 3).contains(formatPlain(lang, 3)),
                 qPrintable(l->authStepCounter(2, 3)));
        // The class [0-9] matches ASCII digits alone, so Persian digits pass and a single number
        // inserted without formatting fails.
        if (lang == u"fa") {
            for (const QString &text :
                 {l->tooManyPages(15), l->documentReadFailedPages(15), l->authStepCounter(2, 3),
                  l->importReportTitle(1, 3), l->exportPartsSaved(2, 3)})
                QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("[0-9]"))), qPrintable(text));
        }
        // Counts beyond the fixed words of a one form show the count itself.
        QVERIFY2(l->pagesUnread(21).contains(formatPlain(lang, 21)), qPrintable(l->pagesUnread(21)));
        // In Russian 101 takes the one form, as 101 % 10 is 1 and 101 % 100 is not 11. A form with
        // a fixed word for one would show no number here.
        QVERIFY2(l->readingMore(101).contains(formatPlain(lang, 101)), qPrintable(l->readingMore(101)));
    }

    // Which languages group a count: the table of the number rule, one row per message and
    // language. Grouped messages write 1234 in the language's decimal format (German 1.234, the
    // Persian digits with its separator); the others write it without grouping (English "in 1234
    // days", Arabic 1234), Persian in its own digits.
    void numbersFollowTheTable_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<Text>("text");
        QTest::addColumn<bool>("grouped");
        struct Row
        {
            const char *name;
            Text text;
            QStringList groupedIn; // empty: none; "*": all
        };
        const QStringList four{"bg", "de", "fa", "hu"};
        // The star is compared as a whole list in the loop below, so it works just as the sole
        // entry.
        const QStringList all{"*"};
        // The number under test is 1234 in each call, the smallest size at which grouping can
        // show. The second arguments and page numbers beside it do not contain it.
        const Row rows[] = {
            {"deadlinesBadge", [](const AppLocalizations &l) { return l.deadlinesBadge(1234); }, four},
            {"areaTileSemantics",
             [](const AppLocalizations &l) { return l.areaTileSemantics(QStringLiteral("X"), 1234); }, four},
            {"suggestionMoreInDocument",
             [](const AppLocalizations &l) { return l.suggestionMoreInDocument(1234); }, four},
            {"deadlineDueIn", [](const AppLocalizations &l) { return l.deadlineDueIn(1234); }, four},
            {"deadlineDueAgo", [](const AppLocalizations &l) { return l.deadlineDueAgo(1234); }, four},
            {"folderLimit", [](const AppLocalizations &l) { return l.folderLimit(1234); }, all},
            {"tooManyPages", [](const AppLocalizations &l) { return l.tooManyPages(1234); }, all},
            {"readerPageIndicator", [](const AppLocalizations &l) { return l.readerPageIndicator(3, 1234); },
             all},
            {"originalPageLabel", [](const AppLocalizations &l) { return l.originalPageLabel(3, 1234); },
             all},
            {"scanPagesCut", [](const AppLocalizations &l) { return l.scanPagesCut(15, 1234); }, {}},
            {"importReportTitle",
             [](const AppLocalizations &l) { return l.importReportTitle(1234, 2000); },
             {}},
            {"pagesUnread", [](const AppLocalizations &l) { return l.pagesUnread(1234); }, {}},
            {"exportPartsSaved", [](const AppLocalizations &l) { return l.exportPartsSaved(1234, 2000); }, {}},
        };
        // Builds every pairing of message and language. An empty groupedIn equals neither the star
        // list nor contains a language, so its rows expect the plain form throughout.
        for (const Row &row : rows)
            for (const QString &lang : AppLocalizations::supportedLocales())
                QTest::addRow("%s, %s", row.name, qPrintable(lang))
                    << lang << row.text << (row.groupedIn == all || row.groupedIn.contains(lang));
    }
    void numbersFollowTheTable()
    {
        QFETCH(QString, lang);
        QFETCH(Text, text);
        QFETCH(bool, grouped);
        const QString shown = text(*lookupAppLocalizations(lang));
        const QString wanted = grouped ? formatDecimal(lang, 1234) : formatPlain(lang, 1234);
        // The opposite format must be absent too. Both checks can pass together only while the two
        // formats of 1234 differ in that language.
        const QString other = grouped ? formatPlain(lang, 1234) : formatDecimal(lang, 1234);
        QVERIFY2(shown.contains(wanted), qPrintable(shown));
        QVERIFY2(!shown.contains(other), qPrintable(shown));
    }

    // Bulgarian and Hungarian group with a no-break space in the messages that use the
    // language's format, whether translated yet or not.
    void groupingWithNoBreakSpace_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("bg") << "bg";
        QTest::newRow("hu") << "hu";
    }
    void groupingWithNoBreakSpace()
    {
        QFETCH(QString, lang);
        const auto l = lookupAppLocalizations(lang);
        // Written out instead of taken from formatDecimal, so that a change of separator in the
        // formatter is noticed; the table test above would simply follow it.
        const QString grouped = QStringLiteral("1\u00a0234");
        QVERIFY2(l->deadlinesBadge(1234).contains(grouped), qPrintable(l->deadlinesBadge(1234)));
        QVERIFY2(l->areaTileSemantics(QStringLiteral("A"), 1234).contains(grouped),
                 qPrintable(l->areaTileSemantics(QStringLiteral("A"), 1234)));
    }

    void stringParametersAreInsertedUnchanged()
    {
        // Braces and digits inside a parameter are not placeholders of their own.
        const QString name = QStringLiteral("\u2068{2} 100%\u2069");
        QCOMPARE(lookupAppLocalizations(QStringLiteral("de"))->filedUnder(name),
                 QStringLiteral("Abgelegt unter ") + name);
        QCOMPARE(lookupAppLocalizations(QStringLiteral("en"))->areaTileSemantics(name, 1),
                 name + QStringLiteral(", 1 document"));
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc file is included because the
// class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestTexts)
#include "tst_l10n_texts.moc"
