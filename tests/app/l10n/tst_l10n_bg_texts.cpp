/*
 * Pins Bulgarian wording by calling message methods on the generated texts and comparing whole
 * strings. Each table row stores a function that takes the texts object, so one test body can
 * check messages with different parameters. The body looks up the Bulgarian object, runs the
 * stored function on it and compares the result. A separate test checks the structure of the long
 * consent text, which is not compared word for word.
 */
#include "l10n/app_localizations.h"

#include <QRegularExpression>
#include <QTest>

#include <functional>

using Text = std::function<QString(const AppLocalizations &)>;
// Makes the function type known to Qt's meta-type system, so that a table column can hold it and
// QFETCH can read it back.
Q_DECLARE_METATYPE(Text)

// Bulgarian texts through the generated class: plural forms, number style, given words.
class TestBgTexts : public QObject
{
    Q_OBJECT
private slots:
    void exactTexts_data()
    {
        QTest::addColumn<Text>("text");
        QTest::addColumn<QString>("expected");
        // The no-break space looks like an ordinary space in source code. Joining it in by name
        // shows which one the exact comparison expects.
        const QString nbsp(QChar(0x00A0));

        // The count is captured by value because the returned function runs later, in the test
        // body, when this call has long ended.
        const auto tile = [](int n) {
            return Text([=](const AppLocalizations &l) { return l.areaTileSemantics(u"Всички"_qs, n); });
        };
        QTest::newRow("tile 1 one") << tile(1) << u"Всички, 1 документ"_qs;
        QTest::newRow("tile 0 other") << tile(0) << u"Всички, 0 документа"_qs;
        QTest::newRow("tile 2 other") << tile(2) << u"Всички, 2 документа"_qs;
        QTest::newRow("tile 1234 grouped") << tile(1234) << u"Всички, 1"_qs + nbsp + u"234 документа"_qs;

        const auto badge = [](int n) {
            return Text([=](const AppLocalizations &l) { return l.deadlinesBadge(n); });
        };
        QTest::newRow("badge 3") << badge(3) << u"3 за изпълнение"_qs;
        QTest::newRow("badge 1234 grouped") << badge(1234) << u"1"_qs + nbsp + u"234 за изпълнение"_qs;

        const auto dueIn = [](int n) {
            return Text([=](const AppLocalizations &l) { return l.deadlineDueIn(n); });
        };
        // 0 and 1 have words of their own without a number. 21 takes the general form: in
        // Bulgarian the singular belongs to 1 alone, unlike Russian, where 21 counts as singular
        // too.
        QTest::newRow("due in 0 zero") << dueIn(0) << u"днес"_qs;
        QTest::newRow("due in 1 one") << dueIn(1) << u"утре"_qs;
        QTest::newRow("due in 21 other") << dueIn(21) << u"след 21 дни"_qs;
        QTest::newRow("due in 1234 grouped") << dueIn(1234) << u"след 1"_qs + nbsp + u"234 дни"_qs;
        const auto dueAgo = [](int n) {
            return Text([=](const AppLocalizations &l) { return l.deadlineDueAgo(n); });
        };
        QTest::newRow("due ago 1 one") << dueAgo(1) << u"от вчера"_qs;
        QTest::newRow("due ago 3 other") << dueAgo(3) << u"от 3 дни"_qs;

        // Counts of this message stay plain, also above a thousand.
        const auto cut = [](int dropped) {
            // The page limit stays at 15 while the dropped count picks the form. With 1 the number
            // is written as a word and the verb is singular, with 1234 the digits appear and the
            // verb is plural.
            return Text([=](const AppLocalizations &l) { return l.scanPagesCut(15, dropped); });
        };
        const QString cutAfter = u" в този документ. Заснемете останалото като отделен документ."_qs;
        QTest::newRow("cut 1 one") << cut(
            1) << u"Заснети са първите 15 страници. Още една страница не се побира"_qs + cutAfter;
        QTest::newRow("cut 1234 plain")
            << cut(1234) << u"Заснети са първите 15 страници. Още 1234 страници не се побират"_qs + cutAfter;

        QTest::newRow("folder limit") << Text([](const AppLocalizations &l) { return l.folderLimit(200); })
                                      << u"Можете да създадете до 200 папки."_qs;
        // The date goes in as finished text and must come out unchanged. The name stands between a
        // low opening mark and a high closing mark.
        QTest::newRow("duplicate quotes")
            << Text([](const AppLocalizations &l) { return l.duplicateHint(u"Сметка"_qs, u"12.03.2026"_qs); })
            << u"Изглежда като „Сметка“ от 12.03.2026."_qs;

        // Given words.
        QTest::newRow("cancel") << Text([](const AppLocalizations &l) { return l.cancel(); }) << u"Отказ"_qs;
        QTest::newRow("paste") << Text([](const AppLocalizations &l) { return l.capturePasteTitle(); })
                               << u"Постави"_qs;
        QTest::newRow("delete bar") << Text([](const AppLocalizations &l) { return l.deleteBarLabel(); })
                                    << u"Изтрийте"_qs;
        QTest::newRow("until") << Text([](const AppLocalizations &l) {
            return l.deadlineLineUntil(u"Плащане"_qs, u"1.4."_qs);
        }) << u"Плащане до 1.4."_qs;
        QTest::newRow("account") << Text([](const AppLocalizations &l) { return l.account(); })
                                 << u"Профил"_qs;
    }
    void exactTexts()
    {
        QFETCH(Text, text);
        QFETCH(QString, expected);
        // The looked-up object is a temporary that lives until the comparison ends, so the
        // reference passed to the function stays valid while it runs.
        QCOMPARE(text(*lookupAppLocalizations(QStringLiteral("bg"))), expected);
    }

    // The long consent sheet lays out nine sentences under four headings; any other count
    // collapses it into one block, and the quoted button label must match the real button.
    void aiConsentBodyHasNineSentencesAndQuotesTheButton()
    {
        const auto l = lookupAppLocalizations(QStringLiteral("bg"));
        const QString body = l->aiConsentBody();
        // Splits at white space that follows a full stop, exclamation or question mark, and leaves
        // the mark with its sentence. Nine parts mean eight such gaps, so an abbreviation followed
        // by a space would raise the count.
        QCOMPARE(body.split(QRegularExpression(QStringLiteral("(?<=[.!?])\\s+"))).size(), 9);
        // The label comes from the same texts object, so changing the button without the body, or
        // the reverse, fails here.
        QVERIFY(body.contains(u"„"_qs + l->aiConsentTurnOn() + u"“"_qs));
        QVERIFY(body.contains(u"Anthropic Ireland, Limited"_qs));
        QVERIFY(body.endsWith(u"ИИ може да греши."_qs));
    }
};

QTEST_GUILESS_MAIN(TestBgTexts)
#include "tst_l10n_bg_texts.moc"
