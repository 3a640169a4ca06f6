/*
 * Runs suggestDeadlines over German letter texts and compares the complete result with expected
 * strings, so the choice, order, numbering, kind, page and quote of the suggestions are checked
 * together. One table holds texts that yield suggestions, the other texts that look similar but
 * must yield none; many rows are pairs across the two that mark where a rule ends. addRow() enters
 * each text under two locales, run() sets the locale, calls the finder and turns the suggestions
 * into strings, and s() builds the expected ones. All dates are judged against a fixed "now" of 10
 * March 2025.
 */
#include "services/deadlines/deadline_suggestions.h"

#include <QLocale>
#include <QtTest/QTest>

// The finder over whole letters as the server's text recognition delivers them: line breaks of
// the printed page, hyphenation, form feeds between pages.
class TestDeadlineFinder : public QObject
{
    Q_OBJECT

private:
    // The limits in the rows are counted from this day: 9 January 2025 is 60 days back, 8 January
    // is 61. Changing it shifts which rows are past, so the dates in both tables have to move with
    // it.
    static QDateTime now() { return QDateTime(QDate(2025, 3, 10), QTime(10, 0)); }

    // Each row once with the test's own locale and once with a Turkish default locale (dotted and
    // dotless i, other date formats), which the finder must not depend on.
    static void addRow(const char *name, const QString &text, int pages, const QStringList &expected)
    {
        // The values have to be streamed in the order of the addColumn calls: locale, text, pages,
        // expected. The locale is part of the row name, so a failure shows which of the two runs
        // broke.
        for (const char *locale : {"C", "tr_TR"})
            QTest::addRow("%s [%s]", name, locale)
                << QString::fromLatin1(locale) << text << pages << expected;
    }

    // Builds the text that DeadlineSuggestion::toString() has to give. "when" is an ISO date or a
    // period such as "2 weeks", and page 0 stands for an unknown page, printed as "-". The last
    // four values are filled in by one arg() call, so a percent sign with a digit in a quote would
    // not be taken for a placeholder.
    static QString s(int number, const char *when, const char *kind, int page, const QString &quote)
    {
        return QStringLiteral("DeadlineSuggestion(#%1 %2 %3 S.%4 \"%5\")")
            .arg(number)
            .arg(QString::fromLatin1(when), QString::fromLatin1(kind),
                 page ? QString::number(page) : QStringLiteral("-"), quote);
    }

    // Returns the list instead of comparing it here: QCOMPARE leaves the function on failure, and
    // by then the default locale has already been put back.
    static QStringList run(const QString &locale, const QString &text, int pages)
    {
        QLocale::setDefault(QLocale(locale));
        QStringList got;
        for (const DeadlineSuggestion &suggestion : suggestDeadlines(text, pages, now()))
            got << suggestion.toString();
        // The default locale is global to the process, so a Turkish one left behind would reach
        // whatever runs next.
        QLocale::setDefault(QLocale::c());
        return got;
    }

private slots:
    void yieldsSuggestions_data();
    void yieldsSuggestions();
    void yieldsNothing_data();
    void yieldsNothing();
};

// The number in s() is the position in the result, which is sorted by date and not by place in the
// letter. Quotes are exact pieces of the input, with its line breaks, form feeds and special
// spaces, but without the final full stop.
void TestDeadlineFinder::yieldsSuggestions_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("expected");

    // "spätes-" and "tens" have to be joined to be recognized as a trigger, yet the quote keeps
    // the hyphen and the break as printed. The letter date yields nothing of its own.
    addRow("tax office: payment, hyphenated trigger, letter date",
           QStringLiteral(
               "Finanzamt Neustadt\nSteuernummer 12/345/67890\nNeustadt, den 03.03.2025\n\n"
               "Bescheid für 2023 über Einkommensteuer\n\n"
               "Bitte zahlen Sie den Betrag von 1.234,56 EUR bis spätes-\ntens 07.04.2025 auf das\n"
               "unten genannte Konto. Vielen Dank."),
           1,
           {s(1, "2025-04-07", "payment", 1,
              QStringLiteral(
                  "Bitte zahlen Sie den Betrag von 1.234,56 EUR bis spätes-\ntens 07.04.2025 auf das\n"
                  "unten genannte Konto"))});
    // The date of birth comes with a clock time, which could make it look like an appointment; the
    // word "geboren" has to win.
    addRow("job centre: documents to submit; validity and birth dates dropped",
           QStringLiteral(
               "Jobcenter Neustadt\nNeustadt, 05.03.2025\n\nIhr Antrag auf Bürgergeld\n\n"
               "Sehr geehrte Frau Muster,\nfür die Bearbeitung fehlen noch Unterlagen. Bitte reichen Sie die\n"
               "Kontoauszüge der letzten drei Monate bis zum 24.03.2025 ein.\n\n"
               "Ihr Bewilligungszeitraum ist befristet bis 30.06.2025.\n"
               "Kind: Lena Muster, geboren am 14.03.2025 um 8:15 Uhr."),
           1,
           {s(1, "2025-03-24", "submit_documents", 1,
              QStringLiteral(
                  "Bitte reichen Sie die\nKontoauszüge der letzten drei Monate bis zum 24.03.2025 ein"))});
    // The appointment stands last in the letter but is earlier, so it becomes number 1.
    addRow("landlord: payment due on a day, meter reading appointment with clock time",
           QStringLiteral(
               "Hausverwaltung Sonnig GmbH\nBerlin, den 28.02.2025\n\nNebenkostenabrechnung 2024\n\n"
               "Der Betrag von 312,40 EUR ist am 15.04.2025 fällig.\n"
               "Der Ablesetermin ist am Dienstag, 18.03.2025, 8 bis 12 Uhr."),
           1,
           {s(1, "2025-03-18", "appointment", 1,
              QStringLiteral("Der Ablesetermin ist am Dienstag, 18.03.2025, 8 bis 12 Uhr")),
            s(2, "2025-04-15", "payment", 1,
              QStringLiteral("Der Betrag von 312,40 EUR ist am 15.04.2025 fällig"))});
    // "bis zum" alone does not make a deadline: the same words before the contract end and "bis"
    // before the cover end give nothing.
    addRow("insurer: reply; contract end and cover end dropped",
           QStringLiteral(
               "Musterversicherung AG\nKöln, 04.03.2025\n\n"
               "Bitte teilen Sie uns bis zum 31.03.2025 mit, ob\nsich Ihre Anschrift geändert hat.\n"
               "Ihr Vertrag läuft bis zum 31.12.2025 ab. Der Versicherungsschutz gilt bis 31.12.2025."),
           1,
           {s(1, "2025-03-31", "reply", 1,
              QStringLiteral(
                  "Bitte teilen Sie uns bis zum 31.03.2025 mit, ob\nsich Ihre Anschrift geändert hat"))});
    // A period has no calendar date, so it is given as "2 weeks" and listed after the dated
    // suggestion.
    addRow("court: hearing across a page break, objection period after it",
           QStringLiteral(
               "Amtsgericht Neustadt\nNeustadt, den 06.03.2025\n\nIn der Sache Muster ./. Beispiel\n"
               "wird Termin zur mündlichen Verhandlung bestimmt auf\n\fTermin: Montag, 14.04.2025, 10:30 Uhr, Saal 12.\n\n"
               "Gegen diesen Beschluss kann innerhalb von zwei Wochen Einspruch eingelegt werden."),
           2,
           // ‹./. Beispiel› ends a sentence: the quote starts there and keeps the printed line breaks.
           {s(1, "2025-04-14", "appointment", 2,
              QStringLiteral(
                  "Beispiel\nwird Termin zur mündlichen Verhandlung bestimmt auf\n\fTermin: Montag, 14.04.2025, "
                  "10:30 Uhr, Saal 12")),
            s(2, "2 weeks", "objection", 2,
              QStringLiteral(
                  "Gegen diesen Beschluss kann innerhalb von zwei Wochen Einspruch eingelegt werden"))});
    // The trigger is on page 1 and the date on page 2. The page reported is that of the date,
    // although the quote starts on the page before.
    addRow("sentence continued on the next page keeps one quote",
           QStringLiteral("Bitte zahlen Sie bis zum\f15.04.2025 den offenen Betrag."), 2,
           {s(1, "2025-04-15", "payment", 2,
              QStringLiteral("Bitte zahlen Sie bis zum\f15.04.2025 den offenen Betrag"))});
    // Two form feeds make three parts of text, but the letter is said to have two pages. The parts
    // cannot be matched to pages then, so the page is left unknown instead of being guessed; the
    // suggestion itself stays.
    addRow("page numbers are unknown when the page count disagrees",
           QStringLiteral("Seite eins.\fSeite zwei.\fBitte zahlen Sie bis zum 15.04.2025."), 2,
           {s(1, "2025-04-15", "payment", 0, QStringLiteral("Bitte zahlen Sie bis zum 15.04.2025"))});
    addRow("page numbers are unknown with one page more than text parts",
           QStringLiteral("Seite eins.\fSeite zwei.\fBitte zahlen Sie bis zum 15.04.2025."), 4,
           {s(1, "2025-04-15", "payment", 0, QStringLiteral("Bitte zahlen Sie bis zum 15.04.2025"))});
    // Same text as in the two rows above, now with a matching count, so the third part is page 3.
    addRow("third page is page 3",
           QStringLiteral("Seite eins.\fSeite zwei.\fBitte zahlen Sie bis zum 15.04.2025."), 3,
           {s(1, "2025-04-15", "payment", 3, QStringLiteral("Bitte zahlen Sie bis zum 15.04.2025"))});
    // The word that decides the kind stands after the date and is hyphenated, so the search has to
    // cover both sides of the date in the joined text.
    addRow("objection date with hyphenated kind word",
           QStringLiteral("Sie können bis zum 10.04.2025 Wider-\nspruch einlegen."), 1,
           {s(1, "2025-04-10", "objection", 1,
              QStringLiteral("Sie können bis zum 10.04.2025 Wider-\nspruch einlegen"))});
    // "läuft bis zum" marks an expiry in "Ihr Vertrag läuft bis zum … ab", which yields nothing.
    // With a named "Frist" as its subject the same phrase is a deadline.
    addRow("a named Frist is no expiry", QStringLiteral("Die Widerspruchsfrist läuft bis zum 31.03.2025."), 1,
           {s(1, "2025-03-31", "objection", 1,
              QStringLiteral("Die Widerspruchsfrist läuft bis zum 31.03.2025"))});
    // "entfällt" concerns the discount here. After an appointment date the same word does drop the
    // date, as the cancelled appointment in the other table shows.
    addRow("negation after the date does not drop it",
           QStringLiteral("Zahlen Sie bis zum 15.03.2025, danach entfällt der Rabatt."), 1,
           {s(1, "2025-03-15", "payment", 1,
              QStringLiteral("Zahlen Sie bis zum 15.03.2025, danach entfällt der Rabatt"))});
    // The missing space must not hide the date, and the clock time must not turn a due payment
    // into an appointment.
    addRow("due at a time glued to the date", QStringLiteral("Der Betrag ist am 20.03.2025um 15 Uhr fällig."),
           1,
           {s(1, "2025-03-20", "payment", 1,
              QStringLiteral("Der Betrag ist am 20.03.2025um 15 Uhr fällig"))});
    // The kind matters here: 28 February is ten days past, which a payment may be, while an
    // appointment is dropped as soon as it is one day past.
    addRow("passed payment due at a time glued to the date",
           QStringLiteral("Der Betrag ist am 28.02.2025um 15 Uhr fällig."), 1,
           {s(1, "2025-02-28", "payment", 1,
              QStringLiteral("Der Betrag ist am 28.02.2025um 15 Uhr fällig"))});
    // The oldest deadline still offered; one day earlier is the "61 days past" row of the other
    // table.
    addRow("deadline 60 days past is still offered", QStringLiteral("Bitte zahlen Sie bis zum 09.01.2025."),
           1, {s(1, "2025-01-09", "payment", 1, QStringLiteral("Bitte zahlen Sie bis zum 09.01.2025"))});
    // Only dates before the letter date are dropped, so the same day counts. The 2 March row in
    // the other table is the counterpart.
    addRow("deadline on the letter date is offered",
           QStringLiteral("Datum: 03.03.2025\n\nBitte antworten Sie bis 03.03.2025."), 1,
           {s(1, "2025-03-03", "reply", 1, QStringLiteral("Bitte antworten Sie bis 03.03.2025"))});
    // The day itself still counts for an appointment, while 9 March is dropped as yesterday.
    addRow("appointment today is offered", QStringLiteral("Ihr Termin: Montag, 10.03.2025 im Zimmer 4."), 1,
           {s(1, "2025-03-10", "appointment", 1,
              QStringLiteral("Ihr Termin: Montag, 10.03.2025 im Zimmer 4"))});
    // The verb is split around the date, "findet … statt". The month is written as a word and has
    // to be read in German under either locale.
    addRow("event that takes place",
           QStringLiteral("Die Versammlung findet am 3. April 2025 im Rathaus statt."), 1,
           {s(1, "2025-04-03", "appointment", 1,
              QStringLiteral("Die Versammlung findet am 3. April 2025 im Rathaus statt"))});
    // "Erscheinen" starts 29 characters before the date, within reach of it. The counterpart with
    // a longer distance is in the other table.
    addRow("summons to appear", QStringLiteral("Erscheinen Sie persönlich am 20.03.2025 im Jobcenter."), 1,
           {s(1, "2025-03-20", "appointment", 1,
              QStringLiteral("Erscheinen Sie persönlich am 20.03.2025 im Jobcenter"))});
    // "auf den" introduces the new date, so it is kept. "Der Termin am 20.03.2025 wird verschoben"
    // names the old one and yields nothing.
    addRow("postponed appointment keeps its new date",
           QStringLiteral("Der Termin wird auf den 24.03.2025 um 9 Uhr verschoben."), 1,
           {s(1, "2025-03-24", "appointment", 1,
              QStringLiteral("Der Termin wird auf den 24.03.2025 um 9 Uhr verschoben"))});
    // The no-break spaces U+00A0 and U+202F count as spaces in the search but stay in the quote.
    // "Fällig" without any word about money gives the kind "other", and the second date shows that
    // ISO notation is read too.
    addRow("month name, no-break and narrow spaces",
           QStringLiteral("Zahlungsziel:\u00A015.\u00A0April 2025. Fällig\u202Fam 2025-04-20."), 1,
           {s(1, "2025-04-15", "payment", 1, QStringLiteral("Zahlungsziel:\u00A015.\u00A0April 2025")),
            s(2, "2025-04-20", "other", 1, QStringLiteral("Fällig\u202Fam 2025-04-20"))});
    // Text recognition may lose the dots, so "fallig" and "spatestens" have to work like the
    // umlaut forms. Two dates in one sentence give two suggestions with the same quote.
    addRow("umlaut misread as base letter",
           QStringLiteral(
               "Der Betrag ist fallig zum 02.05.2025 und bis spatestens 09.05.2025 zu uberweisen."),
           1,
           {s(1, "2025-05-02", "payment", 1,
              QStringLiteral(
                  "Der Betrag ist fallig zum 02.05.2025 und bis spatestens 09.05.2025 zu uberweisen")),
            s(2, "2025-05-09", "payment", 1,
              QStringLiteral(
                  "Der Betrag ist fallig zum 02.05.2025 und bis spatestens 09.05.2025 zu uberweisen"))});
    // The period comes first in the letter but is numbered after the dated payment. The unit is
    // not inflected, hence "1 months".
    addRow("period: one month objection after the dated ones",
           QStringLiteral(
               "Sie können innerhalb eines Monats Widerspruch einlegen.\nBitte zahlen Sie bis zum 31.03.2025."),
           1,
           {s(1, "2025-03-31", "payment", 1, QStringLiteral("Bitte zahlen Sie bis zum 31.03.2025")),
            s(2, "1 months", "objection", 1,
              QStringLiteral("Sie können innerhalb eines Monats Widerspruch einlegen"))});
    // Duplicates are recognized by date and kind, not by their wording; the first mention supplies
    // the quote.
    addRow("same date and kind twice: one suggestion quoted from the first",
           QStringLiteral(
               "Bitte zahlen Sie bis zum 31.03.2025.\nWir erinnern: Zahlung bis zum 31.03.2025 erbeten."),
           1, {s(1, "2025-03-31", "payment", 1, QStringLiteral("Bitte zahlen Sie bis zum 31.03.2025"))});
    // The counterpart to the row above: as the kind differs, both stay, in the order of the text.
    addRow("same date with two kinds: two suggestions",
           QStringLiteral(
               "Bitte zahlen Sie bis zum 31.03.2025.\nReichen Sie Nachweise bis zum 31.03.2025 ein."),
           1,
           {s(1, "2025-03-31", "payment", 1, QStringLiteral("Bitte zahlen Sie bis zum 31.03.2025")),
            s(2, "2025-03-31", "submit_documents", 1,
              QStringLiteral("Reichen Sie Nachweise bis zum 31.03.2025 ein"))});
    // Seven candidates are cut to five. The appointment on 12 May and the payment on 30 May drop
    // out, and the remaining ones are numbered by date, the reverse of their order in the letter.
    addRow("three payments and three appointments: two earliest appointments, three earliest others",
           QStringLiteral(
               "Termin am 12.05.2025 um 9 Uhr.\nTermin am 11.05.2025 um 9 Uhr.\nTermin am 10.05.2025 um 9 Uhr.\n"
               "Zahlen Sie bis zum 03.05.2025.\nZahlen Sie bis zum 02.05.2025.\nZahlen Sie bis zum 01.05.2025.\n"
               "Zahlen Sie bis zum 30.05.2025."),
           1,
           {s(1, "2025-05-01", "payment", 1, QStringLiteral("Zahlen Sie bis zum 01.05.2025")),
            s(2, "2025-05-02", "payment", 1, QStringLiteral("Zahlen Sie bis zum 02.05.2025")),
            s(3, "2025-05-03", "payment", 1, QStringLiteral("Zahlen Sie bis zum 03.05.2025")),
            s(4, "2025-05-10", "appointment", 1, QStringLiteral("Termin am 10.05.2025 um 9 Uhr")),
            s(5, "2025-05-11", "appointment", 1, QStringLiteral("Termin am 11.05.2025 um 9 Uhr"))});
    // More than 200 characters stand before the trigger, too many for a useful quote, so it starts
    // at "bis zum" instead of at the beginning of the sentence. The date must still be found.
    addRow("long sentence quoted from its trigger",
           QStringLiteral("Wir bitten Sie, ") + QString(u"sehr "_qs).repeated(40)
               + QStringLiteral("freundlich den Betrag bis zum 15.04.2025 zu zahlen."),
           1, {s(1, "2025-04-15", "payment", 1, QStringLiteral("bis zum 15.04.2025 zu zahlen"))});
    // ‹1.↵↵12.03› would read as 1.12.2003 across the paragraph break; each paragraph counts alone.
    addRow("number before a paragraph that starts with a date",
           QStringLiteral("Vorgang 1.\n\n12.03.2025 um 9 Uhr ist Ihr Termin."), 1,
           {s(1, "2025-03-12", "appointment", 1, QStringLiteral("12.03.2025 um 9 Uhr ist Ihr Termin"))});
    // If the dots in "z. B.", "ggf." or "Nr." ended the sentence, the quote would begin later and
    // lose "Zahlen Sie", the words that make this a payment.
    addRow("abbreviations do not end the sentence",
           QStringLiteral(
               "Zahlen Sie z. B. per Überweisung ggf. mit Angabe der Nr. 4711 bis zum 15.04.2025. Danke."),
           1,
           {s(1, "2025-04-15", "payment", 1,
              QStringLiteral(
                  "Zahlen Sie z. B. per Überweisung ggf. mit Angabe der Nr. 4711 bis zum 15.04.2025"))});
}

// Compares the whole list, so a suggestion too many fails just like one that is lacking.
void TestDeadlineFinder::yieldsSuggestions()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(int, pages);
    QFETCH(QStringList, expected);
    QCOMPARE(run(locale, text, pages), expected);
}

// Many rows contain a trigger, such as "bis zum" or a clock time, and are dropped because of other
// words around the date. The "expected" column is always empty but has to exist, because addRow()
// streams four values.
void TestDeadlineFinder::yieldsNothing_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("expected");

    addRow("validity date", QStringLiteral("Der Ausweis ist gültig bis 31.12.2026."), 1, {});
    // "längstens" stands between the validity word and "bis", so the two need not be adjacent.
    addRow("validity, longest until", QStringLiteral("Der Ausweis ist gültig, längstens bis zum 03.02.2026."),
           1, {});
    addRow("offer valid until", QStringLiteral("Das Angebot gilt bis zum 31.03.2025."), 1, {});
    addRow("contract runs out", QStringLiteral("Ihr Vertrag läuft bis zum 31.03.2025 ab."), 1, {});
    addRow("fixed term", QStringLiteral("Ihr Bewilligungszeitraum ist befristet bis 30.06.2025."), 1, {});
    addRow("interest until", QStringLiteral("Wir berechnen Zinsen bis 30.04.2025."), 1, {});
    addRow("expected date", QStringLiteral("Die Reparatur erfolgt voraussichtlich am 03.04.2025 um 10 Uhr."),
           1, {});
    // The word "geb." rules out the later appointment in the same sentence as well, although
    // "Termin" and a clock time speak for it.
    addRow("date of birth",
           QStringLiteral("Versicherte Person: Max Muster, geb. 01.04.1980, Termin am 01.04.2025 um 9 Uhr."),
           1, {});
    addRow("born with clock time", QStringLiteral("Kind: Lena Muster, geboren am 14.03.2025 um 8:15 Uhr."), 1,
           {});
    addRow("law in a version", QStringLiteral("Es gilt § 48 SGB X in der Fassung vom 01.04.2025 um 0 Uhr."),
           1, {});
    // A reference to a law gazette drops the date even though "bis zum" stands right before it.
    addRow("law gazette",
           QStringLiteral("Nach BGBl I 2024 Nr. 12 ist der Antrag bis zum 15.04.2025 zu stellen."), 1, {});
    addRow("law valid until", QStringLiteral("Es gilt § 48 SGB X in der bis 31.12.2025 geltenden Fassung."),
           1, {});
    // The "bis zum" closes a range that began with "vom", so it tells how long something lasts and
    // not what has to be done by then.
    addRow("range with two full dates",
           QStringLiteral("Die Praxis ist vom 01.04.2025 bis zum 04.04.2025 zu."), 1, {});
    // The first date has no year, but it still has to be recognized as the start of the range.
    addRow("range with a short first date", QStringLiteral("Die Praxis ist vom 1.4. bis zum 4.4.2025 zu."), 1,
           {});
    addRow("cancelled appointment", QStringLiteral("Der Termin am 20.03.2025 um 9 Uhr entfällt."), 1, {});
    addRow("called-off appointment", QStringLiteral("Ihr Termin am 20.03.2025 wurde abgesagt."), 1, {});
    // "fällt aus" is the split form of the verb and has to be found as two words.
    addRow("appointment falls out", QStringLiteral("Die Sprechstunde am 20.03.2025 um 9 Uhr fällt aus."), 1,
           {});
    addRow("postponed appointment", QStringLiteral("Der Termin am 20.03.2025 wird verschoben."), 1, {});
    // A date with hours would otherwise resemble the meter reading appointment of the first table;
    // "geöffnet" marks it as opening hours.
    addRow("opening hours", QStringLiteral("Am 24.12.2025 von 9 bis 12 Uhr geöffnet."), 1, {});
    addRow("deadline 61 days past", QStringLiteral("Bitte zahlen Sie bis zum 08.01.2025."), 1, {});
    // The date is only eight days before "now", well within the 60 days, so it is the letter date
    // alone that rules it out.
    addRow("deadline before the letter date",
           QStringLiteral("Neustadt, den 03.03.2025\n\nBitte zahlen Sie bis zum 02.03.2025."), 1, {});
    addRow("appointment yesterday", QStringLiteral("Termin am 09.03.2025 um 9 Uhr."), 1, {});
    // The negation reaches across the semicolon, which therefore does not shield the second half
    // of the sentence.
    addRow("negation before the date",
           QStringLiteral("Der Betrag ist nicht fällig; zahlen Sie bis zum 15.03.2025."), 1, {});
    // The word has to be recognized although no space separates it from the digits; the birth row
    // below checks the same.
    addRow("negation glued to the date", QStringLiteral("Die Sprechstunde entfällt20.03.2025 um 9 Uhr."), 1,
           {});
    addRow("birth glued to the date", QStringLiteral("Kind: Lena Muster, geboren14.03.2025 um 8:15 Uhr."), 1,
           {});
    // The negation follows the period here and still drops it, so periods are checked on both
    // sides.
    addRow("negated period", QStringLiteral("Die Pflicht, innerhalb von 14 Tagen zu zahlen, entfällt."), 1,
           {});
    // Neither "vom" nor "am" is a trigger by itself; without a clock time or a telling word
    // nothing is offered.
    addRow("date without trigger",
           QStringLiteral("Ihr Schreiben vom 01.03.2025 haben wir am 10.03.2025 erhalten."), 1, {});
    // "bis zum" belongs to "Ende der Frist" and not to the date, so a trigger counts only when it
    // stands close to the date.
    addRow("trigger too far before the date",
           QStringLiteral("Bitte zahlen Sie bis zum Ende der Frist, also dem Tag nach dem 15.04.2025."), 1,
           {});
    addRow("reinstatement sentence skipped",
           QStringLiteral("Wiedereinsetzung ist bis zum 15.04.2025 zu beantragen."), 1, {});
    // There is no 31 February. The date has to be rejected and not moved into March.
    addRow("invalid date", QStringLiteral("Bitte zahlen Sie bis zum 31.02.2025."), 1, {});
    // "finden" and "statt" would signal an event, but "statt" is only the end of "Werkstatt", so
    // the word has to stand alone.
    addRow("workshop is no statt", QStringLiteral("Sie finden am 03.04.2025 unsere Werkstatt."), 1, {});
    // "erscheinen" starts 45 characters before the date, beyond the limit of 40, and no clock time
    // or "Termin" helps out.
    addRow("summons more than 40 characters before the date is no trigger",
           QStringLiteral("Bitte erscheinen Sie persönlich am Donnerstag, den 20.03.2025 im Jobcenter."), 1,
           {});
    // No text and zero pages must give an empty list without failing on the page count.
    addRow("empty text", QString(), 0, {});
}

void TestDeadlineFinder::yieldsNothing()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(int, pages);
    QCOMPARE(run(locale, text, pages), QStringList());
}

// Starts a QCoreApplication only, so the test runs without a display. The generated moc file has
// to be included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestDeadlineFinder)
#include "tst_deadline_finder.moc"
