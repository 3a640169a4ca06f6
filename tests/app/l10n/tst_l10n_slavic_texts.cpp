/*
 * Checks the Russian and Ukrainian texts as a user would read them. The exactTexts rows store a
 * language, a deferred message call and the full expected sentence, and the test body runs the
 * call on the looked-up language. The rows cover noun and verb endings by count, the places where
 * a number is grouped or plain, and where parameters land. The other tests compare catalogue texts
 * with each other instead of with literals, so they still hold after a rewording as long as both
 * sides change together.
 */
#include "l10n/app_localizations.h"

#include <QRegularExpression>
#include <QTest>

#include <functional>

using Text = std::function<QString(const AppLocalizations &)>;
// QTest stores row values through Qt's metatype system, so the std::function type has to be
// declared to it.
Q_DECLARE_METATYPE(Text)

namespace {

// Decodes a UTF-8 literal. The parentheses matter at each use: u8("x") calls this function, while
// u8"x" would be a prefixed literal and not a QString.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// The Russian and Ukrainian texts: plural forms by the East Slavic rule, numbers plain or
// grouped as each message has it, and the texts that must agree with one another.
class TestSlavicTexts : public QObject
{
    Q_OBJECT
private slots:
    void exactTexts_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<Text>("text");
        QTest::addColumn<QString>("expected");

        // The kept count stays at 15, which is why the opening sentence below can be a fixed
        // string.
        const auto cut = [](int dropped) {
            return Text([=](const AppLocalizations &l) { return l.scanPagesCut(15, dropped); });
        };
        const QString ruBefore = u8("Записаны первые 15 страниц. ");
        const QString ruAfter = u8(" в этот документ. Остальное сохраните как отдельный документ.");
        // Capturing by reference is fine in this helper because it runs at once, while the rows
        // are being built. The message lambdas run after this function returns and therefore copy
        // what they need.
        const auto ruCut = [&](const char *middle) { return ruBefore + u8(middle) + ruAfter; };
        // 1, 21 and 101 share one form with a singular verb, so the text has to print the number:
        // a form that spelled out "one page" would be wrong for 21.
        QTest::newRow("ru cut 1 one") << "ru" << cut(1) << ruCut("Ещё 1 страница не помещается");
        QTest::newRow("ru cut 21 one") << "ru" << cut(21) << ruCut("Ещё 21 страница не помещается");
        QTest::newRow("ru cut 101 one") << "ru" << cut(101) << ruCut("Ещё 101 страница не помещается");
        QTest::newRow("ru cut 2 few") << "ru" << cut(2) << ruCut("Ещё 2 страницы не помещаются");
        QTest::newRow("ru cut 22 few") << "ru" << cut(22) << ruCut("Ещё 22 страницы не помещаются");
        QTest::newRow("ru cut 104 few") << "ru" << cut(104) << ruCut("Ещё 104 страницы не помещаются");
        // 11, 12 and 111 go with 5 although they end in 1 or 2; the teens override the last digit.
        QTest::newRow("ru cut 5 many") << "ru" << cut(5) << ruCut("Ещё 5 страниц не помещаются");
        QTest::newRow("ru cut 11 many") << "ru" << cut(11) << ruCut("Ещё 11 страниц не помещаются");
        QTest::newRow("ru cut 12 many") << "ru" << cut(12) << ruCut("Ещё 12 страниц не помещаются");
        QTest::newRow("ru cut 111 many") << "ru" << cut(111) << ruCut("Ещё 111 страниц не помещаются");

        const QString ukBefore = u8("Записано перші 15 сторінок. ");
        const QString ukAfter = u8(" в цей документ. Решту збережіть як окремий документ.");
        const auto ukCut = [&](const char *middle) { return ukBefore + u8(middle) + ukAfter; };
        // Ukrainian follows the same rule, so one row per form is enough here: 21 as one, 3 as
        // few, and the teen 14 as many.
        QTest::newRow("uk cut 21 one") << "uk" << cut(21) << ukCut("Ще 21 сторінка не вміщується");
        QTest::newRow("uk cut 3 few") << "uk" << cut(3) << ukCut("Ще 3 сторінки не вміщуються");
        QTest::newRow("uk cut 14 many") << "uk" << cut(14) << ukCut("Ще 14 сторінок не вміщуються");

        const auto more = [](int n) {
            return Text([=](const AppLocalizations &l) { return l.readingMore(n); });
        };
        // 21 and 31 keep the singular noun just as 1 does, while 11 takes the form of 5.
        QTest::newRow("ru more 1") << "ru" << more(1) << u8("и ещё 1 документ");
        QTest::newRow("ru more 21") << "ru" << more(21) << u8("и ещё 21 документ");
        QTest::newRow("ru more 31") << "ru" << more(31) << u8("и ещё 31 документ");
        QTest::newRow("ru more 3") << "ru" << more(3) << u8("и ещё 3 документа");
        QTest::newRow("ru more 5") << "ru" << more(5) << u8("и ещё 5 документов");
        QTest::newRow("ru more 11") << "ru" << more(11) << u8("и ещё 11 документов");
        QTest::newRow("uk more 1") << "uk" << more(1) << u8("і ще 1 документ");
        QTest::newRow("uk more 22") << "uk" << more(22) << u8("і ще 22 документи");
        QTest::newRow("uk more 12") << "uk" << more(12) << u8("і ще 12 документів");

        const auto unread = [](int n) {
            return Text([=](const AppLocalizations &l) { return l.pagesUnreadShort(n); });
        };
        // The participle changes with the noun, in three ways: feminine singular for 1, plural for
        // 23, neuter singular for 7.
        QTest::newRow("ru unread 1") << "ru" << unread(1) << u8("1 страница не прочитана");
        QTest::newRow("ru unread 23") << "ru" << unread(23) << u8("23 страницы не прочитаны");
        QTest::newRow("ru unread 7") << "ru" << unread(7) << u8("7 страниц не прочитано");

        const auto dueIn = [](int n) {
            return Text([=](const AppLocalizations &l) { return l.deadlineDueIn(n); });
        };
        // The past has its own message and takes a positive number of days; the leading word
        // carries the direction.
        const auto dueAgo = [](int n) {
            return Text([=](const AppLocalizations &l) { return l.deadlineDueAgo(n); });
        };
        // Only 0 is replaced by a word. 1 keeps its digit, because its form also serves 21: "через
        // 1 день" and "через 21 день".
        QTest::newRow("ru due 0 zero") << "ru" << dueIn(0) << u8("сегодня");
        QTest::newRow("ru due 1") << "ru" << dueIn(1) << u8("через 1 день");
        QTest::newRow("ru due 21") << "ru" << dueIn(21) << u8("через 21 день");
        QTest::newRow("ru due 3") << "ru" << dueIn(3) << u8("через 3 дня");
        QTest::newRow("ru due 5") << "ru" << dueIn(5) << u8("через 5 дней");
        QTest::newRow("ru due 11") << "ru" << dueIn(11) << u8("через 11 дней");
        QTest::newRow("ru ago 1") << "ru" << dueAgo(1) << u8("уже 1 день");
        QTest::newRow("ru ago 12") << "ru" << dueAgo(12) << u8("уже 12 дней");
        // The same numbers as in Russian plus 2 and 22, which share the few form "дні"; 5 and 11
        // share "днів".
        QTest::newRow("uk due 0 zero") << "uk" << dueIn(0) << u8("сьогодні");
        QTest::newRow("uk due 1") << "uk" << dueIn(1) << u8("через 1 день");
        QTest::newRow("uk due 21") << "uk" << dueIn(21) << u8("через 21 день");
        QTest::newRow("uk due 2") << "uk" << dueIn(2) << u8("через 2 дні");
        QTest::newRow("uk due 22") << "uk" << dueIn(22) << u8("через 22 дні");
        QTest::newRow("uk due 5") << "uk" << dueIn(5) << u8("через 5 днів");
        QTest::newRow("uk due 11") << "uk" << dueIn(11) << u8("через 11 днів");
        QTest::newRow("uk ago 1") << "uk" << dueAgo(1) << u8("вже 1 день");
        QTest::newRow("uk ago 4") << "uk" << dueAgo(4) << u8("вже 4 дні");
        QTest::newRow("uk ago 13") << "uk" << dueAgo(13) << u8("вже 13 днів");

        // The lambda copies only the name's pointer and decodes it when the row runs, so callers
        // must pass string literals, which live as long as the program.
        const auto tile = [](const char *name, int n) {
            return Text([=](const AppLocalizations &l) { return l.areaTileSemantics(u8(name), n); });
        };
        // This message shows 0 as a number with the many form, unlike the due text above, which
        // has a word for it.
        QTest::newRow("uk tile 0 many") << "uk" << tile("Усі", 0) << u8("Усі, 0 документів");
        QTest::newRow("uk tile 1") << "uk" << tile("Усі", 1) << u8("Усі, 1 документ");
        QTest::newRow("uk tile 34 few") << "uk" << tile("Усі", 34) << u8("Усі, 34 документи");

        // Counts that these languages write plain, without grouping.
        const auto badge = [](int n) {
            return Text([=](const AppLocalizations &l) { return l.deadlinesBadge(n); });
        };
        // The number stands after a colon, so no word in the badge has to agree with it.
        QTest::newRow("ru badge 1234 plain") << "ru" << badge(1234) << u8("Нужно сделать: 1234");
        QTest::newRow("uk badge 1234 plain") << "uk" << badge(1234) << u8("Потрібно зробити: 1234");
        // Two things at once: no separator in the number, and the few form, because 1234 ends in 4
        // and 34 is not a teen.
        QTest::newRow("ru due 1234 plain") << "ru" << dueIn(1234) << u8("через 1234 дня");
        QTest::newRow("ru tile 1234 plain") << "ru" << tile("Все", 1234) << u8("Все, 1234 документа");
        QTest::newRow("ru cut 1234 plain") << "ru" << cut(1234) << ruCut("Ещё 1234 страницы не помещаются");

        // Counts in the language's format: thousands grouped with a no-break space.
        const auto folders = [](int n) {
            return Text([=](const AppLocalizations &l) { return l.folderLimit(n); });
        };
        // 200 has no thousands to group, so it looks the same in either style; the 1234 rows are
        // the ones that show the grouping.
        QTest::newRow("ru folders 200") << "ru" << folders(200) << u8("Можно создать до 200 папок.");
        // The separator is U+00A0. An ordinary space looks the same on screen but fails the
        // comparison.
        QTest::newRow("ru folders 1234") << "ru" << folders(1234) << u8("Можно создать до 1\u00a0234 папок.");
        QTest::newRow("uk folders 1234")
            << "uk" << folders(1234) << u8("Можна створити до 1\u00a0234 папок.");
        const auto pageOf = [](int page, int count) {
            return Text([=](const AppLocalizations &l) { return l.originalPageLabel(page, count); });
        };
        QTest::newRow("ru page label grouped") << "ru" << pageOf(3, 1234) << u8("Страница 3 из 1\u00a0234");
        // Both numbers are above 999 here, so grouping is checked on the page as well as on the
        // total.
        QTest::newRow("uk page label grouped")
            << "uk" << pageOf(1001, 1234) << u8("Сторінка 1\u00a0001 з 1\u00a0234");
        const auto tooMany = [](int n) {
            return Text([=](const AppLocalizations &l) { return l.tooManyPages(n); });
        };
        QTest::newRow("ru too many pages 15")
            << "ru" << tooMany(15)
            << u8("Слишком много страниц. В документе может быть не больше 15 страниц. "
                  "Разделите его на несколько документов.");

        // A parameter keeps its place where the language needs it elsewhere than English.
        const auto stepOf = [](int step, int total) {
            return Text([=](const AppLocalizations &l) { return l.authStepCounter(step, total); });
        };
        QTest::newRow("uk steps 2 of 3") << "uk" << stepOf(2, 3) << u8("Крок 2 з 3");
        // Name and date are both ready-made text; the message inserts the date as given and does
        // not format it.
        const auto duplicate = [](const char *name, const char *date) {
            return Text([=](const AppLocalizations &l) { return l.duplicateHint(u8(name), u8(date)); });
        };
        // The guillemets come from the message itself, so a caller must pass the name without
        // quotes.
        QTest::newRow("ru duplicate quotes")
            << "ru" << duplicate("Счёт", "05.03.2026") << u8("Похоже на «Счёт» от 05.03.2026.");
    }
    void exactTexts()
    {
        QFETCH(QString, lang);
        QFETCH(Text, text);
        QFETCH(QString, expected);
        QCOMPARE(text(*lookupAppLocalizations(lang)), expected);
    }

    // Texts that the screens show as one and the same in every language, and labels that a
    // longer text quotes.
    void textsThatAgree_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("ru") << "ru";
        QTest::newRow("uk") << "uk";
    }
    void textsThatAgree()
    {
        QFETCH(QString, lang);
        const auto l = lookupAppLocalizations(lang);
        // Each pair below is two separate catalogue entries, so changing one means changing its
        // partner in the same language.
        QCOMPARE(l->deadlineSheetNew(), l->suggestionRemember());
        QCOMPARE(l->appointmentRemember(), l->appointmentSheetNew());
        QCOMPARE(l->captureFileTitle(), l->emptyChooseFile());
        QCOMPARE(l->emptyTakePhoto(), l->scanDocument());
        QCOMPARE(l->deleteBarLabel(), l->deleteAction());
        // The declared return type matters if QStringBuilder is enabled: + then yields a proxy
        // that refers to the temporaries, and converting it to QString here builds the string
        // while they still exist.
        const auto quoted = [](const QString &label) -> QString {
            return QString(u'«') + label + QString(u'»');
        };
        // The quoted label is read from the catalogue, so renaming it without editing the longer
        // text fails here, and the message prints that text in full.
        QVERIFY2(l->pasteNothingFound().contains(quoted(l->capturePasteTitle())),
                 qPrintable(l->pasteNothingFound()));
        QVERIFY2(l->authEmailVerificationRequired().contains(quoted(l->authForgotPassword())),
                 qPrintable(l->authEmailVerificationRequired()));
        QVERIFY2(l->aiConsentBody().contains(quoted(l->aiConsentTurnOn())), qPrintable(l->aiConsentBody()));
        // The names stay in Latin letters.
        QVERIFY(l->aiStepBody().contains(u"Vorlind") && l->aiStepBody().contains(u"Anthropic"));
        QVERIFY(l->aiConsentBody().contains(u"Anthropic Ireland, Limited"));
    }

    // The long AI text is laid out in headed paragraphs only when it has exactly nine
    // sentences; a stray full stop inside a sentence would flatten it into one block.
    void aiConsentBodyHasNineSentences_data() { textsThatAgree_data(); }
    void aiConsentBodyHasNineSentences()
    {
        QFETCH(QString, lang);
        const QString body = lookupAppLocalizations(lang)->aiConsentBody();
        // Splits on the white space after an end mark and keeps the mark with its sentence. An
        // abbreviation such as "e. g." would count as a sentence end, as any full stop followed by
        // a space does.
        const QStringList sentences = body.split(QRegularExpression(QStringLiteral("(?<=[.!?])\\s+")));
        QCOMPARE(sentences.size(), 9);
        // section returns what precedes the first full stop, without the stop itself, so it is put
        // back: "A. B." gives "A" and then "A.". The first disclaimer sentence must therefore hold
        // no earlier full stop.
        const QString firstOfDisclaimer =
            lookupAppLocalizations(lang)->aiDisclaimer().section(u'.', 0, 0) + QStringLiteral(".");
        // The long text has to end with the disclaimer's opening sentence, character for
        // character, so the two are edited together.
        QCOMPARE(sentences.last(), firstOfDisclaimer);
    }
};

QTEST_GUILESS_MAIN(TestSlavicTexts)
#include "tst_l10n_slavic_texts.moc"
