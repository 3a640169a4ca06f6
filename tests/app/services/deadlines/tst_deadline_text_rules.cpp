/*
 * Checks the text rules of the deadline finder one function at a time, each against a table of
 * short German phrases and the exact result expected. The order follows the way text passes
 * through the rules: a raw page becomes normalized text, that is split into sentences, and dates,
 * periods, kinds and triggers are looked up within a sentence. The later tests run the whole chain
 * through suggestDeadlines, collectCandidates and uniqueCandidates, and then filter ready
 * suggestions against saved and dismissed ones. No state is shared between tests, and a fixed
 * point in time is passed in wherever a rule asks for one, so results do not depend on the day of
 * the run.
 */
#include "services/deadlines/deadline_exclusions.h"
#include "services/deadlines/deadline_kinds.h"
#include "services/deadlines/deadline_suggestions.h"
#include "services/deadlines/deadline_text.h"
#include "services/deadlines/deadline_triggers.h"

#include <QtTest/QTest>

using Offsets = QList<qsizetype>;
using Spans = QList<TextSpan>;

// QTest keeps data columns by meta type. DeadlineKind, DurationUnit and TriggerType are used as
// column types further down, so addColumn and QFETCH must be able to look them up.
Q_DECLARE_METATYPE(TextSpan)
Q_DECLARE_METATYPE(DeadlineKind)
Q_DECLARE_METATYPE(DurationUnit)
Q_DECLARE_METATYPE(TriggerType)

namespace {

// Turns spans into one comparable string by putting each in brackets. Text that belongs to no span
// drops out, so gaps become visible: the spans of "eins", a line feed, a line feed and "zwei"
// print as "[eins][][zwei]".
QString spansText(const QString &text, const Spans &spans)
{
    QStringList parts;
    // The end of a span is exclusive, so its length is end minus start, and an empty span prints
    // as "[]" instead of vanishing.
    for (const TextSpan &s : spans)
        parts << u'[' + text.mid(s.start, s.end - s.start) + u']';
    return parts.join(QString());
}

} // namespace

// The building blocks of the deadline finder: page text, sentences, dates, periods, kinds,
// triggers, the letter date, quotes and which suggestions stay visible.
class TestDeadlineTextRules : public QObject
{
    Q_OBJECT

private slots:
    // QTest pairs slots by name: a slot ending in _data fills the table, and the slot without the
    // suffix then runs once per row. Renaming one of a pair alone separates the test from its
    // rows.
    void normalizePage_data();
    void normalizePage();
    void offsetsTraceRawText();
    void sentences_data();
    void sentences();
    void datesIn_data();
    void datesIn();
    void durationsIn_data();
    void durationsIn();
    void kindOf_data();
    void kindOf();
    void triggerBefore_data();
    void triggerBefore();
    void letterDate_data();
    void letterDate();
    void rangeRules_data();
    void rangeRules();
    void quotes_data();
    void quotes();
    void evidenceKeepsClosingMark();
    void uniqueCandidatesKeepTheFirst_data();
    void uniqueCandidatesKeepTheFirst();
    void visibleSuggestions_data();
    void visibleSuggestions();
    void surrogatesAreHarmless();
};

// The second column decides what a form feed does. With false a page end is treated like a line
// break that may fall within a sentence; with true it becomes a line feed, and even a hyphen
// before it stays.
void TestDeadlineTextRules::normalizePage_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<bool>("pageBreakIsBoundary");
    QTest::addColumn<QString>("expected");

    // A hyphen, a line break and a lower-case letter count as one divided word, so both hyphen and
    // break go. The next rows change one part each, an upper-case letter or a digit after the
    // break, and the hyphen stays with a space for the break.
    QTest::newRow("hyphenated word joined") << u"Zah-\nlung"_qs << false << u"Zahlung"_qs;
    QTest::newRow("upper case after hyphen keeps it") << u"Zah-\nLung"_qs << false << u"Zah- Lung"_qs;
    QTest::newRow("digits keep the hyphen") << u"1-\n2"_qs << false << u"1- 2"_qs;
    // The join needs the hyphen directly before the line feed. Here a carriage return stands
    // between them, so the hyphen and the carriage return both remain and just the line feed turns
    // into a space.
    QTest::newRow("carriage return prevents the join") << u"Zah-\r\nlung"_qs << false << u"Zah-\r lung"_qs;
    QTest::newRow("hyphen before a form feed joined") << u"Zah-\flung"_qs << false << u"Zahlung"_qs;
    QTest::newRow("hyphen before a form feed kept at page boundaries")
        << u"Zah-\flung"_qs << true << u"Zah-\nlung"_qs;
    QTest::newRow("lines of a paragraph")
        << u"Zeile eins\nZeile zwei"_qs << false << u"Zeile eins Zeile zwei"_qs;
    QTest::newRow("blank line") << u"Zeile eins\n\nZeile zwei"_qs << false << u"Zeile eins\nZeile zwei"_qs;
    // Lines holding nothing but blanks count as empty, and the indentation after the break goes
    // too. The whole run from the first line feed up to "zwei" shrinks to a single line feed.
    QTest::newRow("blank line with spaces") << u"eins\n  \t\n  zwei"_qs << false << u"eins\nzwei"_qs;
    QTest::newRow("dash list item") << u"Text\n- Punkt"_qs << false << u"Text\n- Punkt"_qs;
    QTest::newRow("bullet list item") << u"Text\n\u2022 Punkt"_qs << false << u"Text\n\u2022 Punkt"_qs;
    // A number with a full stop opens a list item when an upper-case word follows. The two rows
    // after this one show the exceptions, a month name and a lower-case word, where the line is
    // joined to the one before.
    QTest::newRow("numbered item") << u"Text\n2. Bitte zahlen"_qs << false << u"Text\n2. Bitte zahlen"_qs;
    QTest::newRow("date at line start is no item")
        << u"Text\n2. März 2025"_qs << false << u"Text 2. März 2025"_qs;
    QTest::newRow("numbered line in lower case is no item")
        << u"Text\n2. bitte"_qs << false << u"Text 2. bitte"_qs;
    // Punctuation decides at a page end: after a full stop the form feed separates, while in the
    // next row "bis zum" runs on to its date. Splitting there would part the date from the words
    // that make it a deadline.
    QTest::newRow("page end after a full stop") << u"bezahlt.\fWeiter"_qs << false << u"bezahlt.\nWeiter"_qs;
    QTest::newRow("page end inside a sentence")
        << u"bis zum\f15.03.2025"_qs << false << u"bis zum 15.03.2025"_qs;
    QTest::newRow("page end as boundary") << u"bis zum\f15.03.2025"_qs << true << u"bis zum\n15.03.2025"_qs;
    // Two form feeds in a row act like a blank line and separate, even though the text before them
    // has no closing mark and page ends are not boundaries here.
    QTest::newRow("two form feeds") << u"bis zum\f\f15.03.2025"_qs << false << u"bis zum\n15.03.2025"_qs;
    // Blanks before the break are left alone and the break adds one of its own, so two spaces
    // become three.
    QTest::newRow("spaces before a break are kept") << u"eins  \nzwei"_qs << false << u"eins   zwei"_qs;
    QTest::newRow("trailing break") << u"eins\n"_qs << false << u"eins "_qs;
    QTest::newRow("empty") << QString() << false << QString();
}

// Runs a row and then checks the map back to the raw page. Comparing the text alone would not
// notice a wrong map, on which the printed quotes depend.
void TestDeadlineTextRules::normalizePage()
{
    QFETCH(QString, raw);
    QFETCH(bool, pageBreakIsBoundary);
    QFETCH(QString, expected);
    // The leading colons are needed here and in the other tests: the test slot has the same name
    // as the free function and would hide it.
    const NormalizedPage page = ::normalizePage(raw, pageBreakIsBoundary);
    QCOMPARE(page.text, expected);
    // Raw positions must rise strictly. Two characters of the result that shared one raw position,
    // or ran backwards, would make a slice of the raw text too short or reversed. Starting at 1
    // keeps the empty page out of the loop.
    for (qsizetype i = 1; i < page.text.size(); ++i)
        QVERIFY(page.offsetAt(i - 1) < page.offsetAt(i));
}

void TestDeadlineTextRules::offsetsTraceRawText()
{
    // In the raw text the hyphen is at 3, the line feed at 4 and "l" at 5. The blank line begins
    // at 9 and "bis" at 13, since 10 to 12 are the second line feed and two spaces.
    const QString raw = u"Zah-\nlung\n\n  bis"_qs;
    const NormalizedPage page = ::normalizePage(raw);
    QCOMPARE(page.text, u"Zahlung\nbis"_qs);
    Offsets offsets;
    for (qsizetype i = 0; i < page.text.size(); ++i)
        offsets << page.offsetAt(i);
    // The jump from 2 to 5 is the removed hyphen and break. The separator takes 9, the first
    // character of its raw run, and the jump to 13 skips the rest of that run.
    QCOMPARE(offsets, (Offsets{0, 1, 2, 5, 6, 7, 8, 9, 13, 14, 15}));
    // A range that ends at a separator ends at the first character of the raw break run.
    QCOMPARE(page.originalSlice(raw, 0, 8), u"Zah-\nlung\n"_qs);
    // The slice covers "h" and "l" of the joined word. In the raw page these are 2 and 5, and what
    // was removed between them comes back, so a quote shows the text as printed.
    QCOMPARE(page.originalSlice(raw, 2, 4), u"h-\nl"_qs);
    // An empty range gives an empty slice rather than the one character at its start.
    QCOMPARE(page.originalSlice(raw, 4, 4), QString());
}

// Expected values are written in the bracket form of spansText. A closing mark belongs to the
// sentence it ends, the blank after it to the next one, and a line feed to neither.
void TestDeadlineTextRules::sentences_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // "z. B." has a stop followed by a blank and an upper-case letter, which elsewhere ends a
    // sentence. It has to be known as an abbreviation, or the date after it would lose the verb
    // before it.
    QTest::newRow("abbreviation inside") << u"Bitte zahlen Sie z. B. bis Montag. Danke"_qs
                                         << u"[Bitte zahlen Sie z. B. bis Montag.][ Danke]"_qs;
    QTest::newRow("abbreviation without space and other case")
        << u"Etwa z.B. Anna oder Z. b. Bert. Ende"_qs << u"[Etwa z.B. Anna oder Z. b. Bert.][ Ende]"_qs;
    // The stop after a day number stays inside the sentence although an upper-case month name
    // follows. A split here would tear the date apart.
    QTest::newRow("day before month name") << u"am 3. März zahlen"_qs << u"[am 3. März zahlen]"_qs;
    QTest::newRow("decimal") << u"Preis 3.50 EUR"_qs << u"[Preis 3.50 EUR]"_qs;
    QTest::newRow("no space after the stop") << u"Ende.der"_qs << u"[Ende.der]"_qs;
    // A stop, a blank and a lower-case letter do not split. The quotes test further down relies on
    // this in its "Vorab. bis zum" row.
    QTest::newRow("lower case after the stop") << u"Ende. der"_qs << u"[Ende. der]"_qs;
    QTest::newRow("opening quote after the stop") << u"Ende. \u201EZitat"_qs << u"[Ende.][ \u201EZitat]"_qs;
    QTest::newRow("bracket and question") << u"Warum? (Weil)"_qs << u"[Warum?][ (Weil)]"_qs;
    QTest::newRow("mark at the end") << u"Ende!"_qs << u"[Ende!]"_qs;
    // Each line feed ends a span by itself, so two in a row leave an empty span between them.
    // Callers have to cope with empty sentences.
    QTest::newRow("line feeds") << u"eins\n\nzwei"_qs << u"[eins][][zwei]"_qs;
    QTest::newRow("mark before a line feed") << u"eins.\nZwei"_qs << u"[eins.][Zwei]"_qs;
    // Three stops of different kinds: "Nr." before a number and "1." before a month do not split,
    // while the stop after "Mai" does, because "Danach" is neither a month nor a number.
    QTest::newRow("numbered date in words keeps the stop")
        << u"Nr. 4 vom 1. Mai. Danach"_qs << u"[Nr. 4 vom 1. Mai.][ Danach]"_qs;
    QTest::newRow("no mark") << u"kein Satzende"_qs << u"[kein Satzende]"_qs;
    QTest::newRow("empty") << QString() << QString();
}

void TestDeadlineTextRules::sentences()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(spansText(text, ::sentences(text)), expected);
}

// firstStart is the index of the first match in the sentence. Rows without a date carry -1, which
// is not compared because datesIn looks at the start only when something was found.
void TestDeadlineTextRules::datesIn_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QList<QDate>>("dates");
    QTest::addColumn<qsizetype>("firstStart");

    QTest::newRow("numeric") << u"am 12.03.2025"_qs << QList<QDate>{QDate(2025, 3, 12)} << qsizetype(3);
    QTest::newRow("short with spaces") << u"12. 3. 25"_qs << QList<QDate>{QDate(2025, 3, 12)} << qsizetype(0);
    // Two-digit years are placed in this century without a sliding window, so 99 means 2099 and
    // not 1999.
    QTest::newRow("two-digit year") << u"01.02.99"_qs << QList<QDate>{QDate(2099, 2, 1)} << qsizetype(0);
    QTest::newRow("month name") << u"den 12. März 2025"_qs << QList<QDate>{QDate(2025, 3, 12)}
                                << qsizetype(4);
    // Month names match in either case, and "AE" stands for the umlaut, as letters printed in
    // capitals often spell it.
    QTest::newRow("month name upper case, ae")
        << u"12. MAERZ 2025"_qs << QList<QDate>{QDate(2025, 3, 12)} << qsizetype(0);
    QTest::newRow("iso") << u"2025-03-12"_qs << QList<QDate>{QDate(2025, 3, 12)} << qsizetype(0);
    QTest::newRow("leap day") << u"29.02.2024"_qs << QList<QDate>{QDate(2024, 2, 29)} << qsizetype(0);
    // The pattern fits, but 2025 has no 29 February. An impossible day gives no match, rather than
    // being moved to 1 March. Day zero and month 13 further down are refused in the same way.
    QTest::newRow("no leap day") << u"29.02.2025"_qs << QList<QDate>{} << qsizetype(-1);
    // Years far outside a letter's time are refused although the calendar knows them. This row and
    // the next pin 1899 on one side and 9999 on the other.
    QTest::newRow("1899 refused") << u"1.2.1899"_qs << QList<QDate>{} << qsizetype(-1);
    QTest::newRow("9999 refused") << u"1.2.9999"_qs << QList<QDate>{} << qsizetype(-1);
    QTest::newRow("day zero") << u"00.05.2025"_qs << QList<QDate>{} << qsizetype(-1);
    QTest::newRow("month 13") << u"01.13.2025"_qs << QList<QDate>{} << qsizetype(-1);
    QTest::newRow("month and year only") << u"2.2025"_qs << QList<QDate>{} << qsizetype(-1);
    QTest::newRow("day and month only") << u"1.2."_qs << QList<QDate>{} << qsizetype(-1);
    QTest::newRow("full stop after the year")
        << u"1.12.2025."_qs << QList<QDate>{QDate(2025, 12, 1)} << qsizetype(0);
    // A letter glued to the front does not hide a date: the match starts at 1, after the "x".
    // Scanned letters often lose the blank there.
    QTest::newRow("after a letter") << u"x1.12.2025"_qs << QList<QDate>{QDate(2025, 12, 1)} << qsizetype(1);
    QTest::newRow("after a digit") << u"11.12.2025"_qs << QList<QDate>{QDate(2025, 12, 11)} << qsizetype(0);
    // A fifth digit after the year spoils the match as a whole. It must not fall back to a shorter
    // reading such as year 2025 or 20.
    QTest::newRow("digit after it") << u"1.12.20255"_qs << QList<QDate>{} << qsizetype(-1);
    QTest::newRow("no-break space") << u"1.\u00A012.\u00A02025"_qs << QList<QDate>{QDate(2025, 12, 1)}
                                    << qsizetype(0);
    // Unicode counts these characters as digits, so a pattern with a Unicode-wide digit class
    // would accept them. Only the ASCII digits may form a date.
    QTest::newRow("Arabic-Indic digits are no date")
        << u"\u0661.\u0661\u0662.\u0662\u0660\u0662\u0665"_qs << QList<QDate>{} << qsizetype(-1);
    QTest::newRow("two dates") << u"vom 1.2.2025 bis 3.2.2025"_qs
                               << QList<QDate>{QDate(2025, 2, 1), QDate(2025, 2, 3)} << qsizetype(4);
}

void TestDeadlineTextRules::datesIn()
{
    QFETCH(QString, sentence);
    QFETCH(QList<QDate>, dates);
    QFETCH(qsizetype, firstStart);
    const QList<DateMatch> found = ::datesIn(sentence);
    QList<QDate> got;
    for (const DateMatch &d : found)
        got << d.date;
    QCOMPARE(got, dates);
    // The order of the dates is already covered by the comparison above. The guard keeps first()
    // from being called on an empty list.
    if (!found.isEmpty())
        QCOMPARE(found.first().start, firstStart);
}

// A start of -1 marks a row in which nothing may be found; amount and unit are then fillers that
// are not compared.
void TestDeadlineTextRules::durationsIn_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<int>("amount");
    QTest::addColumn<DurationUnit>("unit");
    QTest::addColumn<qsizetype>("start");

    QTest::newRow("digits") << u"Bitte innerhalb von 14 Tagen zahlen"_qs << 14 << DurationUnit::days
                            << qsizetype(6);
    QTest::newRow("binnen eines Monats")
        << u"binnen eines Monats"_qs << 1 << DurationUnit::months << qsizetype(0);
    QTest::newRow("without von") << u"innerhalb 3 Wochen"_qs << 3 << DurationUnit::weeks << qsizetype(0);
    QTest::newRow("number word") << u"innerhalb von zwölf Monaten"_qs << 12 << DurationUnit::months
                                 << qsizetype(0);
    // Umlauts are folded before the number word is looked up, so "funf", as a scan without the
    // dots yields it, still counts as five.
    QTest::newRow("number word folded")
        << u"innerhalb von funf Tagen"_qs << 5 << DurationUnit::days << qsizetype(0);
    QTest::newRow("upper case") << u"INNERHALB EINER WOCHE"_qs << 1 << DurationUnit::weeks << qsizetype(0);
    // A period of zero days is no period. The amount is judged by its value, so three zeros do not
    // pass as a three-digit number.
    QTest::newRow("zero") << u"innerhalb von 000 Tagen"_qs << 0 << DurationUnit::days << qsizetype(-1);
    // "fünfzehn" begins with "fünf". The number word must end where the word ends, or fifteen days
    // would be read as five.
    QTest::newRow("no whole number word")
        << u"innerhalb von fünfzehn Tagen"_qs << 0 << DurationUnit::days << qsizetype(-1);
    // Up to three digits fit an amount. With a fourth the whole phrase is refused instead of being
    // read as 100.
    QTest::newRow("four digits") << u"innerhalb von 1000 Tagen"_qs << 0 << DurationUnit::days
                                 << qsizetype(-1);
    QTest::newRow("glued word before")
        << u"xinnerhalb von 3 Tagen"_qs << 0 << DurationUnit::days << qsizetype(-1);
    // "Tagessätzen" begins like "Tage", but the unit must be a whole word, so a number of daily
    // rates does not become a number of days.
    QTest::newRow("unit continues") << u"innerhalb von 3 Tagessätzen"_qs << 0 << DurationUnit::days
                                    << qsizetype(-1);
}

void TestDeadlineTextRules::durationsIn()
{
    QFETCH(QString, sentence);
    QFETCH(int, amount);
    QFETCH(DurationUnit, unit);
    QFETCH(qsizetype, start);
    const QList<DurationMatch> found = ::durationsIn(sentence);
    if (start < 0) {
        // value(0) yields a default match on an empty list, where first() would not be allowed, so
        // the message can be built whether or not something was found.
        QVERIFY2(found.isEmpty(), qPrintable(found.value(0).toString()));
        return;
    }
    QCOMPARE(found.size(), 1);
    // Comparing the whole match covers amount, unit and start at once.
    QCOMPARE(found.first(), (DurationMatch{amount, unit, start}));
}

void TestDeadlineTextRules::kindOf_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<DeadlineKind>("kind");

    // When several kinds fit, the order of the checks decides: documents win over an amount here,
    // and payment wins over objection in the next row.
    QTest::newRow("documents before amount")
        << u"Senden Sie die Unterlagen und den Betrag"_qs << DeadlineKind::submitDocuments;
    QTest::newRow("payment before objection")
        << u"Zahlen Sie oder legen Sie Widerspruch ein"_qs << DeadlineKind::payment;
    QTest::newRow("transfer folded") << u"Bitte uberweisen Sie"_qs << DeadlineKind::payment;
    // Words that merely begin with or contain "zahl" must not count as a payment. This row and the
    // two after it hold a longer noun, a word with other letters attached, and the stem inside
    // "Anzahl".
    QTest::newRow("payer number is no payment") << u"Ihre Zahlernummer lautet"_qs << DeadlineKind::other;
    QTest::newRow("first payer is no payment") << u"Der Zahlerst wurde"_qs << DeadlineKind::other;
    QTest::newRow("zahl inside a word") << u"Die Anzahl der Personen"_qs << DeadlineKind::other;
    QTest::newRow("objection") << u"Sie können Einspruch einlegen"_qs << DeadlineKind::objection;
    QTest::newRow("lawsuit") << u"Sie können Klage erheben"_qs << DeadlineKind::objection;
    QTest::newRow("present documents")
        << u"Bitte legen Sie den Ausweis vor; vorlegen"_qs << DeadlineKind::submitDocuments;
    QTest::newRow("reply") << u"Bitte geben Sie uns Rückmeldung"_qs << DeadlineKind::reply;
    QTest::newRow("reply folded") << u"Bitte geben Sie uns Ruckmeldung"_qs << DeadlineKind::reply;
    QTest::newRow("get in touch") << u"Bitte melden Sie sich"_qs << DeadlineKind::reply;
    // The word "Termin" leaves kindOf at other. In the trigger table below the same word, placed
    // before a date, gives TriggerType::appointment.
    QTest::newRow("appointment is never a kind") << u"Ihr Termin am Montag"_qs << DeadlineKind::other;
}

void TestDeadlineTextRules::kindOf()
{
    QFETCH(QString, sentence);
    QFETCH(DeadlineKind, kind);
    QCOMPARE(::kindOf(sentence), kind);
}

// start is where the trigger phrase begins in the sentence. Rows with found set to false still
// need a type and a start to fill the columns, but those two are not compared.
void TestDeadlineTextRules::triggerBefore_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<bool>("found");
    QTest::addColumn<TriggerType>("type");
    QTest::addColumn<qsizetype>("start");

    // "Zahlen Sie " takes 11 characters, so the phrase starts at 11. The weekday and "den" between
    // "bis zum" and the date are bridged.
    QTest::newRow("bis zum Freitag, den") << u"Zahlen Sie bis zum Freitag, den 14.03.2025"_qs << true
                                          << TriggerType::deadlineWord << qsizetype(11);
    QTest::newRow("Termin: Montag") << u"Termin: Montag, 10.03.2025"_qs << true << TriggerType::appointment
                                    << qsizetype(0);
    // "am" by itself is too common to mean anything. The next row adds a clock time after the
    // date, and that makes it an appointment starting at "am".
    QTest::newRow("am alone") << u"am 10.03.2025"_qs << false << TriggerType::appointment << qsizetype(0);
    QTest::newRow("am with clock time")
        << u"Bitte am 10.03.2025 um 9 Uhr"_qs << true << TriggerType::appointment << qsizetype(6);
    // With no "am" before it, the date itself is the start of the trigger: "Sprechtag " is 10
    // characters long. The times on either side of "bis" belong to the clock range and are not a
    // deadline word.
    QTest::newRow("clock time without am starts at the date")
        << u"Sprechtag 15.03.2025, 9 bis 11 Uhr"_qs << true << TriggerType::appointment << qsizetype(10);
    QTest::newRow("en dash clock range")
        << u"am 15.03.2025 9\u201311 Uhr"_qs << true << TriggerType::appointment << qsizetype(0);
    // Here the deciding word stands after the date, yet the start goes back to the "am" before it
    // at 15, so a quote from the trigger contains the whole phrase.
    QTest::newRow("due on") << u"Der Betrag ist am 15.03.2025 fällig"_qs << true << TriggerType::postposition
                            << qsizetype(15);
    // "fällig" outranks the clock time: without it "am" with a time would be an appointment, as
    // above.
    QTest::newRow("due on at a time")
        << u"am 15.03.2025 um 10 Uhr fällig"_qs << true << TriggerType::postposition << qsizetype(0);
    // The missing blank between year and "um" hides neither the date nor the clock time. A letter
    // may follow a date directly; a digit may not.
    QTest::newRow("due on at a time glued to the date") << u"Der Betrag ist am 20.01.2026um 15 Uhr fällig"_qs
                                                        << true << TriggerType::postposition << qsizetype(15);
    QTest::newRow("stray quote before the date")
        << u"Frist: \u201E15.03.2025\u201C"_qs << true << TriggerType::deadlineWord << qsizetype(0);
    QTest::newRow("Zahlungsfrist colon")
        << u"Zahlungsfrist: 15.03.2025"_qs << true << TriggerType::deadlineWord << qsizetype(0);
    // "Frist" needs its colon to count, as the row above has it. As a bare noun it can stand
    // before a date without setting one.
    QTest::newRow("Frist without colon is none")
        << u"Frist 15.03.2025"_qs << false << TriggerType::deadlineWord << qsizetype(0);
    // "Kubis" ends in "bis". A trigger word must begin at a word boundary, or such names would
    // turn the next date into a deadline.
    QTest::newRow("bis glued to a word is none")
        << u"Kubis 15.03.2025"_qs << false << TriggerType::deadlineWord << qsizetype(0);
    QTest::newRow("invited") << u"Sie sind eingeladen für den 15.03.2025"_qs << true
                             << TriggerType::appointment << qsizetype(9);
    // "findet" counts only together with "statt" after the date. The next row has the same start
    // but ends in "Anwendung" and yields no trigger.
    QTest::newRow("takes place") << u"Sie findet am 15.03.2025 statt"_qs << true << TriggerType::appointment
                                 << qsizetype(4);
    QTest::newRow("takes place without statt")
        << u"Sie findet am 15.03.2025 Anwendung"_qs << false << TriggerType::appointment << qsizetype(0);
    // The look-back window is 40 characters: a phrase that starts exactly there counts, one that
    // starts a character further back does not.
    QTest::newRow("35-character phrase") << u"Zahlen Sie bis spätestens zum Donnerstag, den 14.03.2025"_qs
                                         << true << TriggerType::deadlineWord << qsizetype(11);
    // The summons starts at 6 and the date at 46, exactly 40 characters apart, so it lies just
    // inside the window.
    QTest::newRow("summons 40 characters before")
        << u"Bitte erscheinen Sie persönlich am Donnerstag 20.03.2025"_qs << true << TriggerType::appointment
        << qsizetype(6);
    // The comma moves the date to 47 and the summons falls out of the window by one. The remaining
    // "am" does not help, since no clock time follows.
    QTest::newRow("summons 41 characters before")
        << u"Bitte erscheinen Sie persönlich am Donnerstag, 20.03.2025"_qs << false
        << TriggerType::appointment << qsizetype(0);
}

void TestDeadlineTextRules::triggerBefore()
{
    QFETCH(QString, sentence);
    QFETCH(bool, found);
    QFETCH(TriggerType, type);
    QFETCH(qsizetype, start);
    const QList<DateMatch> dates = ::datesIn(sentence);
    // The rows are written with exactly one complete date, and this check makes first() below
    // valid.
    QCOMPARE(dates.size(), 1);
    const std::optional<Trigger> trigger = ::triggerBefore(sentence, dates.first());
    QCOMPARE(trigger.has_value(), found);
    if (found)
        QCOMPARE(*trigger, (Trigger{type, start}));
}

// An invalid QDate in the second column stands for "no letter date".
void TestDeadlineTextRules::letterDate_data()
{
    QTest::addColumn<QString>("firstPage");
    QTest::addColumn<QDate>("date");

    QTest::newRow("place and den") << u"Amt\nBerlin, den 12.03.2025\nText"_qs << QDate(2025, 3, 12);
    QTest::newRow("place with dots and month name")
        << u"Neustadt a. d. Weinstraße, 3. Mai 2025"_qs << QDate(2025, 5, 3);
    QTest::newRow("label") << u"Datum: 12.03.2025"_qs << QDate(2025, 3, 12);
    // The label matches in lower case, with blanks around the colon, with an ISO date and with the
    // carriage return left by a foreign line ending.
    QTest::newRow("label with carriage return") << u"  datum :  2025-03-12 \r\nText"_qs << QDate(2025, 3, 12);
    QTest::newRow("salutation") << u"Sehr geehrte Damen und Herren,\nText"_qs << QDate();
    // A line that has a comma and numbers but no date does not end the search; the place and date
    // on the next line are still found.
    QTest::newRow("address line before the date")
        << u"Musterstraße 5, 10115 Berlin\nBerlin, 01.03.2025"_qs << QDate(2025, 3, 1);
    // The date has to close its line. A remark after it, such as a receipt stamp, makes the line
    // something other than the letterhead date.
    QTest::newRow("date with more text") << u"Berlin, den 12.03.2025 (Eingang)"_qs << QDate();
    QTest::newRow("after 20 lines") << QString(u"Zeile\n"_qs).repeated(20) + u"Datum: 12.03.2025"_qs
                                    << QDate();
    QTest::newRow("on line 20") << QString(u"Zeile\n"_qs).repeated(19) + u"Datum: 12.03.2025"_qs
                                << QDate(2025, 3, 12);
    QTest::newRow("invalid date") << u"Datum: 31.02.2025"_qs << QDate();
}

void TestDeadlineTextRules::letterDate()
{
    QFETCH(QString, firstPage);
    QFETCH(QDate, date);
    // value_or turns a missing result into an invalid QDate, which equals the QDate() of the
    // table, so a single comparison serves both outcomes.
    QCOMPARE(::letterDate(firstPage).value_or(QDate()), date);
}

// The list has one entry for each date that has a trigger, in reading order. Dates without a
// trigger add nothing, so it can be shorter than the number of dates.
void TestDeadlineTextRules::rangeRules_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QList<bool>>("excluded");

    // Both dates have a "bis zum" of their own, but the second follows the first directly and is
    // taken as the far end of a range. With "und" between them, in the last row, both stay.
    QTest::newRow("second date of a range")
        << u"Bis zum 01.04.2025 bis zum 04.04.2025 zahlen"_qs << QList<bool>{false, true};
    // "1.2." has no year and is no date for datesIn, so the list has one entry. The rule still has
    // to see the short form, or the end of the range would pass as a deadline.
    QTest::newRow("short first date") << u"Zahlen vom 1.2. bis zum 3.4.2025"_qs << QList<bool>{true};
    // Two complete dates but one entry: the date without a trigger of its own is not judged. The
    // one that is judged is excluded, because the dash ties it to the other.
    QTest::newRow("dash between dates")
        << u"Sprechtage 01.04.2025 \u2013 04.04.2025, 9 bis 12 Uhr"_qs << QList<bool>{true};
    // Same shape as the short-date row, with "einschließlich" in place of "zum". The longer word
    // breaks the link between the two dates, so this one is kept.
    QTest::newRow("long word is not caught")
        << u"Zahlen vom 1.4. bis einschließlich 3.4.2025"_qs << QList<bool>{false};
    QTest::newRow("two deadlines joined by und")
        << u"Zahlen bis zum 01.04.2025 und bis zum 04.04.2025"_qs << QList<bool>{false, false};
}

void TestDeadlineTextRules::rangeRules()
{
    QFETCH(QString, sentence);
    QFETCH(QList<bool>, excluded);
    // Earlier than the dates in the table, so none of the rows is decided by a date that has
    // already passed.
    const QDateTime now(QDate(2025, 3, 10), QTime(12, 0));
    // One scan serves the whole sentence and is handed to both triggerBefore and excluded, so it
    // must be built from the same string that the dates were found in.
    SentenceScan scan(sentence);
    QList<bool> got;
    for (const DateMatch &d : ::datesIn(sentence)) {
        const std::optional<Trigger> trigger = ::triggerBefore(sentence, d, scan);
        if (trigger)
            got << ::excluded(sentence, d, *trigger, std::nullopt, scan, now);
    }
    QCOMPARE(got, excluded);
}

void TestDeadlineTextRules::quotes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quote");

    const QString x = u"x"_qs;
    // 201 runes with the trigger in the middle: quoted from the trigger.
    const QString middle = QString(96, u'a') + u" bis zum 15.04.2025 "_qs + QString(85, u'b');
    // The sentence has 96 + 20 + 85 = 201 characters, one more than fits. Index 97 is the "b" of
    // "bis", just after the 96 letters and a blank, so the expected quote starts at the trigger.
    // The final stop is added outside it and is not quoted.
    QTest::newRow("201 runes, trigger in the middle") << middle + u'.' << middle.mid(97);
    // The trigger 150 runes before the end: the rest is quoted whole.
    const QString tail = u"bis zum 15.04.2025 "_qs + QString(131, u'c');
    // 100 letters, a blank and a 150-character tail make 251, too long as a whole. From the
    // trigger on, 150 remain and fit, so nothing is cut at the end.
    QTest::newRow("rest fits") << QString(100, u'a') + u' ' + tail + u'.' << tail;
    // A 400-rune rest is cut at its last whitespace within the first 200 runes.
    QString words;
    // Adds five characters at a time and therefore stops at exactly 380, which is 76 words.
    while (words.size() < 380)
        words += u"wort "_qs;
    const QString rest = u"bis zum 15.04.2025 "_qs + words;
    QString cut = rest.left(200);
    // Blanks lie at 23, 28 and so on up to 198, so the expected quote is 198 characters long and
    // ends after a whole word.
    cut.truncate(cut.lastIndexOf(u' '));
    // "Vorab." does not end a sentence, because a lower-case letter follows. The sentence thus
    // starts before the trigger, and the quote has to leave that part out as well as shorten the
    // end.
    QTest::newRow("rest cut at whitespace") << u"Vorab. "_qs + rest.trimmed() + u'.' << cut.trimmed();
    // Astral characters count as one rune each.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // 150 emoji and 19 further characters are 169 runes but 319 UTF-16 units. Counting units would
    // go past 200 and cut the quote, perhaps in the middle of a surrogate pair.
    const QString astral = emoji.repeated(150) + u" bis zum 15.04.2025"_qs;
    QTest::newRow("astral runes fit") << astral + u'.' << astral;
}

void TestDeadlineTextRules::quotes()
{
    QFETCH(QString, text);
    QFETCH(QString, quote);
    const QList<DeadlineSuggestion> found =
        suggestDeadlines(text, 1, QDateTime(QDate(2025, 3, 10), QTime(9, 0)));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().quote, quote);
}

void TestDeadlineTextRules::evidenceKeepsClosingMark()
{
    // The line break between "zum" and the date is kept in both expected strings: quote and
    // evidence are taken from the raw page, not from the normalized text.
    const QString text = u"Bitte zahlen Sie bis zum\n12.12.2026. Danke."_qs;
    const QDateTime now(QDate(2025, 3, 10), QTime(9, 0));
    const QList<DeadlineCandidate> candidates = collectCandidates(text, 1, now, true, true);
    QCOMPARE(candidates.size(), 1);
    QCOMPARE(candidates.first().quote, u"Bitte zahlen Sie bis zum\n12.12.2026"_qs);
    QCOMPARE(candidates.first().evidence, u"Bitte zahlen Sie bis zum\n12.12.2026."_qs);

    // Here "bitte" stands between the date and the stop, and the last two arguments keep their
    // defaults. The evidence then equals the quote and has no mark added.
    const QList<DeadlineCandidate> inside =
        collectCandidates(u"Zahlen Sie bis zum 12.12.2026 bitte."_qs, 1, now);
    QCOMPARE(inside.size(), 1);
    QCOMPARE(inside.first().evidence, inside.first().quote);
}

void TestDeadlineTextRules::uniqueCandidatesKeepTheFirst_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("pageBreakIsBoundary");
    QTest::addColumn<QStringList>("quotes"); // of the kept candidates, in reading order

    QTest::newRow("repeat in a later sentence")
        << u"Zahlen Sie bis zum 12.04.2025. Nochmals: zahlen Sie bis zum 12.04.2025."_qs << 1 << false
        << QStringList{u"Zahlen Sie bis zum 12.04.2025"_qs};
    // All three dates share one sentence and so one quote. The third repeats the first day and
    // goes, which leaves two entries with the same text: equal quotes alone do not make a
    // duplicate.
    QTest::newRow("glued repeats in one sentence")
        << u"Zahlen Sie bis12.04.2025 und bis13.04.2025 und bis12.04.2025."_qs << 1 << false
        << QStringList{u"Zahlen Sie bis12.04.2025 und bis13.04.2025 und bis12.04.2025"_qs,
                       u"Zahlen Sie bis12.04.2025 und bis13.04.2025 und bis12.04.2025"_qs};
    // The appointment on the same day is kept beside the payment, and the later second payment
    // goes. Day and kind must both agree for a candidate to count as a repeat.
    QTest::newRow("one day as payment and appointment")
        << u"Zahlen Sie bis zum 12.04.2025. Ihr Termin am 12.04.2025 um 9 Uhr. Zahlen Sie bis 12.04.2025."_qs
        << 1 << false
        << QStringList{u"Zahlen Sie bis zum 12.04.2025"_qs, u"Ihr Termin am 12.04.2025 um 9 Uhr"_qs};
    // The form feed starts page two. Both expected quotes are the same text, so it is the
    // comparison of offset and page in the test that tells which occurrences were kept.
    QTest::newRow("period before a date of the same sentence, repeated on page two")
        << u"Widerspruch innerhalb von 14 Tagen, spätestens bis zum 12.04.2025.\fWiderspruch innerhalb von 14 Tagen, spätestens bis zum 12.04.2025."_qs
        << 2 << true
        << QStringList{u"Widerspruch innerhalb von 14 Tagen, spätestens bis zum 12.04.2025"_qs,
                       u"Widerspruch innerhalb von 14 Tagen, spätestens bis zum 12.04.2025"_qs};
}

void TestDeadlineTextRules::uniqueCandidatesKeepTheFirst()
{
    QFETCH(QString, text);
    QFETCH(int, pages);
    QFETCH(bool, pageBreakIsBoundary);
    QFETCH(QStringList, quotes);
    const QDateTime now(QDate(2025, 3, 10), QTime(9, 0));
    // Collecting everything and then removing duplicates serves as the reference. uniqueCandidates
    // must arrive at the same list in the same order, whatever path it takes.
    const QList<DeadlineCandidate> expected =
        withoutDuplicates(collectCandidates(text, pages, now, true, pageBreakIsBoundary));
    const QList<DeadlineCandidate> got = uniqueCandidates(text, pages, now, true, pageBreakIsBoundary);
    QStringList gotQuotes;
    for (const DeadlineCandidate &c : got)
        gotQuotes << c.quote;
    QCOMPARE(gotQuotes, quotes);
    QCOMPARE(got.size(), expected.size());
    // The sizes were compared first, and a failed comparison leaves the test, so both lists can be
    // indexed here.
    for (qsizetype i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].offset, expected[i].offset);
        QCOMPARE(got[i].date, expected[i].date);
        QCOMPARE(got[i].kind, expected[i].kind);
        QCOMPARE(got[i].evidence, expected[i].evidence);
        QCOMPARE(got[i].page, expected[i].page);
    }
}

// The numbers refer to the four suggestions built in the test: 1 is a payment and 2 an appointment
// on 1 April, 3 is a payment on 2 April and 4 a period of two weeks without a date.
void TestDeadlineTextRules::visibleSuggestions_data()
{
    QTest::addColumn<QList<SavedDeadlineRef>>("saved");
    QTest::addColumn<QStringList>("dismissed");
    QTest::addColumn<QList<int>>("visible");

    const QDate day(2025, 4, 1);
    const QDateTime t0(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);
    QTest::newRow("nothing saved") << QList<SavedDeadlineRef>{} << QStringList{} << QList<int>{1, 2, 3, 4};
    QTest::newRow("dismissed quote") << QList<SavedDeadlineRef>{} << QStringList{u"Termin B"_qs}
                                     << QList<int>{1, 3, 4};
    // Each saved deadline uses up one suggestion of its day. Two saved ones of kind other
    // therefore remove 1 and 2, although neither kind agrees.
    QTest::newRow("two saved on one day remove two")
        << QList<SavedDeadlineRef>{{u"a"_qs, day, DeadlineKind::other, QString(), false, t0},
                                   {u"b"_qs, day, DeadlineKind::other, QString(), false, t0.addSecs(1)}}
        << QStringList{} << QList<int>{3, 4};
    // The single saved appointment could take either suggestion of the day. It takes 2, of its own
    // kind, even though 1 has the lower number.
    QTest::newRow("same kind is taken first")
        << QList<SavedDeadlineRef>{{u"a"_qs, day, DeadlineKind::appointment, QString(), false, t0}}
        << QStringList{} << QList<int>{1, 3, 4};
    // Both saved payments are marked done. One accounts for suggestion 1, and the other does not
    // go on to take the appointment, unlike the open ones two rows above.
    QTest::newRow("done payment leaves the appointment")
        << QList<SavedDeadlineRef>{{u"a"_qs, day, DeadlineKind::payment, QString(), true, t0},
                                   {u"b"_qs, day, DeadlineKind::payment, QString(), true, t0}}
        << QStringList{} << QList<int>{2, 3, 4};
    // Suggestion 4 has no date to compare, so the saved quote "Periode" is what links it to a
    // deadline saved for 1 May.
    QTest::newRow("other day matched by quote")
        << QList<SavedDeadlineRef>{{u"a"_qs, QDate(2025, 5, 1), DeadlineKind::other, u"Periode"_qs, false,
                                    t0}}
        << QStringList{} << QList<int>{1, 2, 3};
}

void TestDeadlineTextRules::visibleSuggestions()
{
    QFETCH(QList<SavedDeadlineRef>, saved);
    QFETCH(QStringList, dismissed);
    QFETCH(QList<int>, visible);
    const QDate day(2025, 4, 1);
    QList<DeadlineSuggestion> suggestions{
        {day, std::nullopt, std::nullopt, DeadlineKind::payment, u"Zahlung A"_qs, 1, 1},
        {day, std::nullopt, std::nullopt, DeadlineKind::appointment, u"Termin B"_qs, 1, 2},
        {QDate(2025, 4, 2), std::nullopt, std::nullopt, DeadlineKind::payment, u"Zahlung C"_qs, 1, 3},
        {std::nullopt, 2, DurationUnit::weeks, DeadlineKind::objection, u"Periode"_qs, 1, 4},
    };
    // The input is turned around on purpose: the expected numbers rise, so the function has to
    // restore the order itself.
    std::reverse(suggestions.begin(), suggestions.end());
    QList<int> got;
    for (const DeadlineSuggestion &s : ::visibleSuggestions(suggestions, saved, dismissed))
        got << s.number;
    QCOMPARE(got, visible);
}

void TestDeadlineTextRules::surrogatesAreHarmless()
{
    const QDateTime now(QDate(2025, 3, 10), QTime(9, 0));
    const QString lone = QString(QChar(0xD800));
    // A high surrogate without its partner sits within the sentence, and a low one opens the next
    // paragraph. Neither may upset the rune count, the search for the trigger or the way back to
    // the raw text.
    const QString text =
        u"Bitte zahlen Sie"_qs + lone + u" bis zum 15.04.2025.\n\n"_qs + QChar(0xDC00) + u" Danke."_qs;
    const QList<DeadlineSuggestion> found = suggestDeadlines(text, 1, now);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().date, QDate(2025, 4, 15));
    // The quote is the printed text, lone surrogate and all.
    QCOMPARE(found.first().quote, u"Bitte zahlen Sie"_qs + lone + u" bis zum 15.04.2025"_qs);
}

// These rules need no window system, so the main function made here creates only a core
// application. The class with Q_OBJECT lives in a .cpp file, which is why its generated moc code
// is included at the end.
QTEST_GUILESS_MAIN(TestDeadlineTextRules)
#include "tst_deadline_text_rules.moc"
