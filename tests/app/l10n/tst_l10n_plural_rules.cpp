/*
 * Checks the choice of plural form in two layers. The categories rows ask pluralCategory which
 * class a number belongs to in a language, regardless of any message. The selection rows ask
 * selectPluralForm which of a message's own forms is shown, which adds the explicit zero form and
 * the fallbacks for forms the message lacks. A last test passes the forms as a braced list. When a
 * selection row fails, the categories rows show whether the language rule or the fallback is at
 * fault.
 */
#include "l10n/plural_rules.h"

#include <QTest>

using Forms = QList<PluralCategory>;
// Needed for the column of single categories; the Forms column needs no declaration of its own,
// since Qt derives the metatype of a QList from its element type.
Q_DECLARE_METATYPE(PluralCategory)

namespace {

// Short names let the rows below read as a table of number and result.
constexpr auto zero = PluralCategory::zero;
constexpr auto one = PluralCategory::one;
constexpr auto two = PluralCategory::two;
constexpr auto few = PluralCategory::few;
constexpr auto many = PluralCategory::many;
constexpr auto other = PluralCategory::other;

} // namespace

class TestPluralRules : public QObject
{
    Q_OBJECT
private slots:
    // The language's CLDR category, before any message's forms come in.
    void categories_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<qint64>("n");
        QTest::addColumn<PluralCategory>("expected");
        // Builds the row's tag from its data, such as "ar 103", so a failure names the language
        // and number. The cast makes the argument match %lld.
        const auto row = [](const char *lang, qint64 n, PluralCategory c) {
            QTest::addRow("%s %lld", lang, qlonglong(n)) << QString::fromLatin1(lang) << n << c;
        };
        // 0, 1 and 2 count only as exact numbers. Beyond them the last two digits decide: 103
        // leaves 3 and is few, 111 leaves 11 and is many, while 100, 101 and 102 leave 0, 1 and 2
        // and are other.
        row("ar", 0, zero);
        row("ar", 1, one);
        row("ar", 2, two);
        row("ar", 3, few);
        row("ar", 10, few);
        row("ar", 103, few);
        row("ar", 11, many);
        row("ar", 99, many);
        row("ar", 111, many);
        row("ar", 100, other);
        row("ar", 101, other);
        row("ar", 102, other);
        // Only 1 itself is singular in these languages; 21 is there to catch a rule that looks at
        // the last digit.
        for (const char *lang : {"bg", "de", "en", "hu", "tr"}) {
            row(lang, 0, other);
            row(lang, 1, one);
            row(lang, 2, other);
            row(lang, 21, other);
        }
        // Persian puts 0 together with 1.
        row("fa", 0, one);
        row("fa", 1, one);
        row("fa", 2, other);
        // A last digit of 2 to 4 gives few, except in the teens: 22 and 1002 are few, 12, 14 and
        // 112 are many. 21 is many, since only 1 itself is one.
        row("pl", 0, many);
        row("pl", 1, one);
        row("pl", 2, few);
        row("pl", 4, few);
        row("pl", 5, many);
        row("pl", 12, many);
        row("pl", 14, many);
        row("pl", 21, many);
        row("pl", 22, few);
        row("pl", 112, many);
        row("pl", 1002, few);
        // The last two digits decide, apart from 0 and 1 themselves: 101 leaves 1 and 119 leaves
        // 19, so both are few, while 100 and 120 leave 0 and 20 and are other.
        row("ro", 0, few);
        row("ro", 1, one);
        row("ro", 2, few);
        row("ro", 19, few);
        row("ro", 20, other);
        row("ro", 100, other);
        row("ro", 101, few);
        row("ro", 119, few);
        row("ro", 120, other);
        // Here the last digit 1 does give one, so 21 and 101 go with 1, but 11 and 111 are many.
        // The teens 12 and 114 are many too, though 2 and 104 are few.
        for (const char *lang : {"ru", "uk"}) {
            row(lang, 0, many);
            row(lang, 1, one);
            row(lang, 21, one);
            row(lang, 101, one);
            row(lang, 2, few);
            row(lang, 22, few);
            row(lang, 104, few);
            row(lang, 5, many);
            row(lang, 11, many);
            row(lang, 12, many);
            row(lang, 111, many);
            row(lang, 114, many);
        }
    }
    void categories()
    {
        QFETCH(QString, lang);
        QFETCH(qint64, n);
        QFETCH(PluralCategory, expected);
        QCOMPARE(pluralCategory(lang, n), expected);
    }

    // The form a message shows, given the forms it provides.
    void selection_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<qint64>("n");
        QTest::addColumn<Forms>("forms");
        QTest::addColumn<PluralCategory>("expected");
        // Each list stands for the forms one message provides. All of them contain other, the form
        // that is left when nothing closer fits.
        const Forms oneOther{one, other};
        const Forms zeroOneOther{zero, one, other};
        const Forms arabic{one, two, few, many, other};
        const Forms arabicZero{zero, one, two, few, many, other};
        const Forms arabicNoTwo{one, few, many, other};
        const Forms arabicNoMany{one, two, few, other};
        const Forms slavic{one, few, many, other};
        const Forms romanian{one, few, other};
        const Forms otherOnly{other};

        // Exact numbers win over the language's rule.
        QTest::newRow("en 0 zero form") << "en" << qint64(0) << zeroOneOther << zero;
        QTest::newRow("en 1") << "en" << qint64(1) << zeroOneOther << one;
        QTest::newRow("en 2 other") << "en" << qint64(2) << zeroOneOther << other;
        QTest::newRow("en 0 without zero") << "en" << qint64(0) << oneOther << other;
        // The category of 0 is many in Russian and Polish, yet a zero form, where the message has
        // one, is taken first. The Polish list also lacks many, so the result cannot come from the
        // category.
        QTest::newRow("ru 0 zero form") << "ru" << qint64(0) << Forms{zero, one, few, many, other} << zero;
        QTest::newRow("pl 0 zero form") << "pl" << qint64(0) << Forms{zero, one, other} << zero;
        QTest::newRow("ar 0 zero form") << "ar" << qint64(0) << arabicZero << zero;
        QTest::newRow("ar 1") << "ar" << qint64(1) << arabicZero << one;
        QTest::newRow("ar 2") << "ar" << qint64(2) << arabicZero << two;
        QTest::newRow("ro 0 zero form") << "ro" << qint64(0) << Forms{zero, one, few, other} << zero;
        QTest::newRow("ro 1 one form") << "ro" << qint64(1) << romanian << one;

        // Arabic: the category, and falling back when the message lacks a form.
        QTest::newRow("ar 0 no zero form") << "ar" << qint64(0) << arabic << other;
        QTest::newRow("ar 3") << "ar" << qint64(3) << arabic << few;
        QTest::newRow("ar 103") << "ar" << qint64(103) << arabic << few;
        QTest::newRow("ar 11") << "ar" << qint64(11) << arabic << many;
        QTest::newRow("ar 99") << "ar" << qint64(99) << arabic << many;
        QTest::newRow("ar 100") << "ar" << qint64(100) << arabic << other;
        QTest::newRow("ar 102") << "ar" << qint64(102) << arabic << other;
        // A missing two goes to few before other; the next row has no few either and ends at
        // other.
        QTest::newRow("ar 2 without two") << "ar" << qint64(2) << arabicNoTwo << few;
        QTest::newRow("ar 2 other only") << "ar" << qint64(2) << otherOnly << other;
        // A missing many goes straight to other, even though few is on offer. The row after it
        // shows that few still serves its own numbers in the same list.
        QTest::newRow("ar 11 without many") << "ar" << qint64(11) << arabicNoMany << other;
        QTest::newRow("ar 5 without many") << "ar" << qint64(5) << arabicNoMany << few;

        QTest::newRow("ru 1") << "ru" << qint64(1) << slavic << one;
        QTest::newRow("ru 21") << "ru" << qint64(21) << slavic << one;
        QTest::newRow("ru 101") << "ru" << qint64(101) << slavic << one;
        QTest::newRow("ru 2") << "ru" << qint64(2) << slavic << few;
        QTest::newRow("ru 22") << "ru" << qint64(22) << slavic << few;
        QTest::newRow("ru 104") << "ru" << qint64(104) << slavic << few;
        QTest::newRow("ru 5") << "ru" << qint64(5) << slavic << many;
        QTest::newRow("ru 11") << "ru" << qint64(11) << slavic << many;
        QTest::newRow("ru 12") << "ru" << qint64(12) << slavic << many;
        QTest::newRow("ru 111") << "ru" << qint64(111) << slavic << many;
        QTest::newRow("uk 21") << "uk" << qint64(21) << slavic << one;
        QTest::newRow("uk 3") << "uk" << qint64(3) << slavic << few;
        // With no zero form in the list, 0 follows the category again.
        QTest::newRow("uk 0") << "uk" << qint64(0) << slavic << many;

        QTest::newRow("pl 0") << "pl" << qint64(0) << slavic << many;
        QTest::newRow("pl 22") << "pl" << qint64(22) << slavic << few;
        QTest::newRow("pl 12") << "pl" << qint64(12) << slavic << many;
        // Differs from the Russian and Ukrainian rows for 21, which take one from the same list of
        // forms.
        QTest::newRow("pl 21") << "pl" << qint64(21) << slavic << many;
        // A Polish message with one alone: the many numbers fall back to other.
        QTest::newRow("pl 5 one and other") << "pl" << qint64(5) << oneOther << other;
        // A missing few falls back to other as well, not to one.
        QTest::newRow("pl 22 one and other") << "pl" << qint64(22) << oneOther << other;

        QTest::newRow("ro 0") << "ro" << qint64(0) << romanian << few;
        QTest::newRow("ro 19") << "ro" << qint64(19) << romanian << few;
        QTest::newRow("ro 20") << "ro" << qint64(20) << romanian << other;
        QTest::newRow("ro 101") << "ro" << qint64(101) << romanian << few;

        // Without a zero form 0 takes one; the next row adds a zero form and that wins. With other
        // alone, even 1 ends at other.
        QTest::newRow("fa 0 one") << "fa" << qint64(0) << oneOther << one;
        QTest::newRow("fa 0 zero form") << "fa" << qint64(0) << Forms{zero, one, other} << zero;
        QTest::newRow("fa 1 other only") << "fa" << qint64(1) << otherOnly << other;
        QTest::newRow("fa 2") << "fa" << qint64(2) << oneOther << other;

        // 11 joins 0 and 1 here to show that a last digit of 1 does not make a number singular.
        for (const char *lang : {"bg", "de", "hu", "tr"}) {
            QTest::addRow("%s 1", lang) << QString::fromLatin1(lang) << qint64(1) << oneOther << one;
            QTest::addRow("%s 0", lang) << QString::fromLatin1(lang) << qint64(0) << oneOther << other;
            QTest::addRow("%s 11", lang) << QString::fromLatin1(lang) << qint64(11) << oneOther << other;
        }
        QTest::newRow("tr 1 other only") << "tr" << qint64(1) << otherOnly << other;
        QTest::newRow("de 0 zero form") << "de" << qint64(0) << zeroOneOther << zero;
    }
    void selection()
    {
        QFETCH(QString, lang);
        QFETCH(qint64, n);
        QFETCH(Forms, forms);
        QFETCH(PluralCategory, expected);
        // The whole list goes in, so the result depends on which forms the message has as well as
        // on language and number.
        QCOMPARE(selectPluralForm(lang, n, forms), expected);
    }

    // Generated code passes its forms as a braced list; it must choose like the list form.
    void bracedForms()
    {
        // Same case as the "ar 2 without two" row above, so both ways of passing the forms must
        // give few.
        QCOMPARE(selectPluralForm(QStringLiteral("ar"), 2, {one, few, many, other}), few);
        QCOMPARE(selectPluralForm(QStringLiteral("en"), 0, {zero, one, other}), zero);
    }
};

QTEST_GUILESS_MAIN(TestPluralRules)
#include "tst_l10n_plural_rules.moc"
