/*
 * Checks the wording and dates shown for deadlines: dates against ICU's own answers, everything
 * else against fixed English, German or other texts. The functions under test take the texts, the
 * day and the current time as arguments, so no window or running clock is needed, and the tables
 * count from the fixed today and now below. Columns hold plain values, so -1, 0, an empty string
 * or an invalid date stands for "none" and is turned into an empty optional before the call. The
 * thread test has to stay the first slot, because it needs formatters that nobody has built yet.
 */
#include "l10n/app_localizations.h"
#include "l10n/date_format.h"
#include "support/fake_deadline_backend.h"
#include "ui/deadlines/deadline_labels.h"

#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The loops below cover exactly these languages, so a further one is tested there once it is added
// here.
const QStringList allLanguages{"ar", "bg", "de", "en", "fa", "hu", "pl", "ro", "ru", "tr", "uk"};

// Gives a new object to the caller. In a call such as f(*texts("en")) it lives until the end of
// that full expression, which is long enough for results that are strings of their own.
std::unique_ptr<AppLocalizations> texts(const QString &lang)
{
    return lookupAppLocalizations(lang);
}

// Uses the machine's own zone. The expected times are built the same way, so they match as
// wall-clock times wherever the test runs.
QDateTime localAt(QDate day, int hour, int minute = 0)
{
    return QDateTime(day, QTime(hour, minute));
}

// The expected texts in the tables are worked out from this day: "in 5 days" belongs to 15
// December. Moving it means working out those rows again.
const QDate today(2026, 12, 10);
// Stands after today, which it reads: within one file such constants are initialised from top to
// bottom.
const QDateTime now = localAt(today, 10);

// Both strings are UTF-16, so the buffer can be copied as it is. The length is passed because
// ICU's buffer need not end with a zero.
QString fromIcu(const icu::UnicodeString &s)
{
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

// ICU's own answer for the skeleton in the language, with the Gregorian calendar.
QString icuPattern(const QString &lang, const QString &skeleton)
{
    // ICU functions do nothing when the status already holds an error, so one variable can run
    // through the calls. A failure becomes an empty string.
    UErrorCode status = U_ZERO_ERROR;
    // The calendar is named in the locale because a language may bring its own default, such as
    // the Persian calendar for fa.
    const icu::Locale locale((lang + "@calendar=gregorian").toLatin1().constData());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status))
        return {};
    // A skeleton just names the fields; the generator adds order and punctuation for the language.
    // yMd ends up as 16.12.2026 in German and 12/16/2026 in English.
    const icu::UnicodeString pattern =
        generator->getBestPattern(icu::UnicodeString(reinterpret_cast<const UChar *>(skeleton.utf16()),
                                                     int32_t(skeleton.size())),
                                  status);
    return U_FAILURE(status) ? QString() : fromIcu(pattern);
}

// ICU formatting the day with the skeleton's best pattern, the language's digits, in UTC.
QString icuFormat(const QString &lang, const QString &skeleton, QDate day)
{
    // Persian gets its own digits and the other languages, Arabic included, get ASCII ones. Naming
    // them keeps ICU from choosing by its defaults.
    const QString numbers = lang == "fa" ? "arabext" : "latn";
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale((lang + "@calendar=gregorian;numbers=" + numbers).toLatin1().constData());
    const QString pattern = icuPattern(lang, skeleton);
    icu::SimpleDateFormat format(icu::UnicodeString(reinterpret_cast<const UChar *>(pattern.utf16()),
                                                    int32_t(pattern.size())),
                                 locale, status);
    // The formatter takes ownership of the zone it is given, while getGMT() returns a shared
    // object, hence the clone.
    format.adoptTimeZone(icu::TimeZone::getGMT()->clone());
    icu::UnicodeString out;
    // The day is passed as midnight UTC and written in GMT, so the machine's zone cannot move it
    // to the day before or after.
    format.format(UDate(QDateTime(day, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch()), out);
    return U_FAILURE(status) ? QString() : fromIcu(out);
}

// The document is "doc1" throughout, as the tests here look at the day, the label and the reminder
// flag.
Deadline deadline(const QString &id, QDate due, const QString &label, bool remind = true)
{
    Deadline d = makeDeadline(id, "doc1", due);
    d.label = label;
    d.remind = remind;
    return d;
}

// The quote and the number are filler that the tests do not check; the tables vary the date, the
// kind and, set afterwards, the period.
DeadlineSuggestion suggestion(std::optional<QDate> date, DeadlineKind kind = DeadlineKind::payment)
{
    DeadlineSuggestion s;
    s.date = date;
    s.kind = kind;
    s.quote = "Bitte zahlen Sie bis zum Termin.";
    s.number = 1;
    return s;
}

} // namespace

// Test data is kept in QVariants, so the type must be known to Qt's meta-type system before
// suggestionCardRules_data can make a column of it. The macro has to stand outside the namespace.
Q_DECLARE_METATYPE(DeadlineSuggestion)

class TestDeadlineLabels : public QObject
{
    Q_OBJECT

private slots:
    // First, while no formatter exists: the background preparation and several threads build
    // and use the same formatters at once, and each writes what ICU writes.
    void datesFromSeveralThreadsAtOnce()
    {
        const QDate day(2026, 12, 16);
        QList<std::pair<QString, DateSkeleton>> forms;
        for (const QString &lang : allLanguages) {
            // Started before the list is complete, so that the background work can still be
            // running when the threads below ask for the same formatters.
            prepareDateFormatsInBackground(lang);
            for (DateSkeleton skeleton : allDateSkeletons)
                forms.append({lang, skeleton});
        }
        // The results come back in the order of the input, whichever thread finishes first, so
        // written.at(i) belongs to forms.at(i).
        const QList<QString> written =
            QtConcurrent::blockingMapped(forms, [day](const std::pair<QString, DateSkeleton> &form) {
                return formatDay(form.first, day, form.second);
            });
        // Gives work still in the global pool up to 30 seconds to end, so that a preparation that
        // hangs fails here.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
        for (qsizetype i = 0; i < forms.size(); ++i) {
            const auto &[lang, skeleton] = forms.at(i);
            // The reference texts are made one after another on this thread, so the concurrent use
            // is confined to the code under test.
            QCOMPARE(written.at(i), icuFormat(lang, dateSkeletonName(skeleton), day));
        }
    }

    void patternsAreIcusForTheSameSkeletons()
    {
        for (const QString &lang : allLanguages) {
            for (DateSkeleton skeleton : allDateSkeletons) {
                const QString name = dateSkeletonName(skeleton);
                // Compares the patterns and not a written date, because different patterns can
                // agree on a day: d and dd both write 16 for the 16th, but differ on the 5th.
                QVERIFY2(datePattern(lang, skeleton) == icuPattern(lang, name),
                         qPrintable(lang + " " + name + ": " + datePattern(lang, skeleton) + " vs "
                                    + icuPattern(lang, name)));
            }
        }
    }

    // Every language, every skeleton, days at the ends of the year and of the picker's range.
    void datesAreWrittenAsIcuWritesThem()
    {
        // 1 January has one digit in both day and month and 31 December has two, so wrong padding
        // shows in the numeric forms.
        const QList<QDate> days{QDate(2026, 1, 1), QDate(2026, 12, 31), QDate(1900, 1, 1),
                                QDate(9998, 12, 31), QDate(2027, 2, 28)};
        for (const QString &lang : allLanguages) {
            for (DateSkeleton skeleton : allDateSkeletons) {
                for (const QDate &day : days) {
                    const QString ours = formatDay(lang, day, skeleton);
                    const QString icu = icuFormat(lang, dateSkeletonName(skeleton), day);
                    // Both sides give an empty string on failure in icuFormat's case, so the text
                    // must also be non-empty; otherwise two failures would count as a match.
                    QVERIFY2(!ours.isEmpty() && ours == icu,
                             qPrintable(lang + " " + day.toString(Qt::ISODate) + ": " + ours + " vs " + icu));
                }
            }
        }
    }

    void datesInTheLanguagesDigitsAndTheGregorianCalendar_data()
    {
        QTest::addColumn<QString>("lang");
        // The enum travels as an int, which Qt Test can store without registration, and is cast
        // back before the call.
        QTest::addColumn<int>("skeleton");
        QTest::addColumn<QString>("expected");
        const auto full = int(DateSkeleton::yMMMMd);
        const auto noYear = int(DateSkeleton::MMMMd);
        const auto brief = int(DateSkeleton::yMMMd);
        // These are fixed strings, while the tests above compare with the ICU in use. If a change
        // in ICU's data alters what people read, both sides move together there, but this table
        // fails.
        QTest::newRow("de long") << "de" << full << "16. Dezember 2026";
        QTest::newRow("de month and day") << "de" << noYear << "16. Dezember";
        QTest::newRow("de short") << "de" << brief << "16. Dez. 2026";
        QTest::newRow("en long") << "en" << full << "December 16, 2026";
        QTest::newRow("en short") << "en" << brief << "Dec 16, 2026";
        QTest::newRow("ar long, ASCII digits") << "ar" << full << "16 ديسمبر 2026";
        QTest::newRow("fa long, Persian digits, Gregorian")
            << "fa" << full << QString::fromUtf8("۱۶ دسامبر ۲۰۲۶");
        // The narrow no-break space before the abbreviation is written as an escape, because it
        // looks like a normal space in an editor.
        QTest::newRow("ru genitive month") << "ru" << full << QString::fromUtf8("16 декабря 2026\u202fг.");
        QTest::newRow("hu year first") << "hu" << full << "2026. december 16.";
        const auto digits = int(DateSkeleton::yMd);
        QTest::newRow("de digits") << "de" << digits << "16.12.2026";
        QTest::newRow("en digits, month first") << "en" << digits << "12/16/2026";
        // Right-to-left marks follow the day and the month. They cannot be seen either, yet they
        // are part of the string that is compared.
        QTest::newRow("ar digits, day first with marks")
            << "ar" << digits << QString::fromUtf8("16\u200f/12\u200f/2026");
        QTest::newRow("fa digits, year first") << "fa" << digits << QString::fromUtf8("۲۰۲۶/۱۲/۱۶");
    }

    void datesInTheLanguagesDigitsAndTheGregorianCalendar()
    {
        QFETCH(QString, lang);
        QFETCH(int, skeleton);
        QFETCH(QString, expected);
        QCOMPARE(formatDay(lang, QDate(2026, 12, 16), DateSkeleton(skeleton)), expected);
    }

    void relativeLabelFollowsEachLanguagesPlurals_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en today") << "en" << 0 << "today";
        QTest::newRow("en tomorrow") << "en" << 1 << "tomorrow";
        QTest::newRow("en in 5") << "en" << 5 << "in 5 days";
        QTest::newRow("en yesterday") << "en" << -1 << "since yesterday";
        QTest::newRow("en 5 ago") << "en" << -5 << "for 5 days";
        QTest::newRow("de today") << "de" << 0 << "heute";
        QTest::newRow("de in 2") << "de" << 2 << "in 2 Tagen";
        QTest::newRow("de 5 ago") << "de" << -5 << "seit 5 Tagen";
        // Arabic has a word form for two, which needs no number, and others for 3, 11 and 100. A
        // row for each keeps the plural choice honest.
        QTest::newRow("ar two") << "ar" << 2 << "بعد يومين";
        QTest::newRow("ar few") << "ar" << 3 << "بعد 3 أيام";
        QTest::newRow("ar many") << "ar" << 11 << "بعد 11 يومًا";
        QTest::newRow("ar other") << "ar" << 100 << "بعد 100 يوم";
        QTest::newRow("ar two ago") << "ar" << -2 << "منذ يومين";
        QTest::newRow("fa digits") << "fa" << 5 << QString::fromUtf8("۵ روز دیگر");
        // 21 ends in 1 and takes the singular in Russian, while 3 and 5 take two different
        // plurals. A rule that only knows "one" and "more" would fail here.
        QTest::newRow("ru one") << "ru" << 21 << "через 21 день";
        QTest::newRow("ru few") << "ru" << 3 << "через 3 дня";
        QTest::newRow("ru many") << "ru" << 5 << "через 5 дней";
        QTest::newRow("ru today") << "ru" << 0 << "сегодня";
        // The expected text comes from the app's own translations, so this row checks that -11
        // reaches the "ago" text as a positive 11, not the wording itself.
        QTest::newRow("uk many ago") << "uk" << -11 << texts("uk")->deadlineDueAgo(11);
    }

    void relativeLabelFollowsEachLanguagesPlurals()
    {
        QFETCH(QString, lang);
        QFETCH(int, days);
        QFETCH(QString, expected);
        // The due day is counted from today, so -5 means 5 December and reads "for 5 days" in
        // English.
        QCOMPARE(deadlineRelativeLabel(*texts(lang), today.addDays(days), now), expected);
    }

    // Calendar days count, not hours: late at night tomorrow is one day away.
    void relativeLabelCountsCalendarDays()
    {
        const auto en = texts("en");
        // At 23:59 tomorrow begins in one minute. Counting full 24-hour spans would give 0 and say
        // "today".
        QCOMPARE(deadlineRelativeLabel(*en, today.addDays(1), localAt(today, 23, 59)), "tomorrow");
        QCOMPARE(deadlineRelativeLabel(*en, today, localAt(today, 0, 1)), "today");
        // The reverse case: one minute after midnight, yesterday is already a day back.
        QCOMPARE(deadlineRelativeLabel(*en, today.addDays(-1), localAt(today, 0, 1)), "since yesterday");
        // Every language has a text of its own for today, tomorrow and a few days.
        for (const QString &lang : allLanguages) {
            const auto l = texts(lang);
            const QString zero = deadlineRelativeLabel(*l, today, now);
            const QString one = deadlineRelativeLabel(*l, today.addDays(1), now);
            const QString five = deadlineRelativeLabel(*l, today.addDays(5), now);
            // Compares the texts with each other and not with fixed wording, so a language whose
            // form for tomorrow repeats the one for today or for five days is caught.
            QVERIFY2(zero != one && one != five && !zero.isEmpty(), qPrintable(lang));
        }
    }

    void quoteHead_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("source");
        QTest::addColumn<qint64>("page"); // 0: none
        QTest::addColumn<QString>("expected");
        // The page is given but left out: for an explanation the head names just the source.
        QTest::newRow("explanation ignores the page")
            << "en" << int(DeadlineSource::explanation) << qint64(3) << "From the explanation";
        QTest::newRow("no page") << "en" << int(DeadlineSource::suggestion) << qint64(0) << "Recognised text";
        // Above a thousand the page number is grouped in the language's way, here with a dot in
        // German.
        QTest::newRow("page grouped")
            << "de" << int(DeadlineSource::manual) << qint64(1234) << "Erkannter Text · Seite 1.234";
        QTest::newRow("page in Persian digits")
            << "fa" << int(DeadlineSource::suggestion) << qint64(12)
            << QString::fromUtf8("متن شناسایی‌شده · صفحهٔ ۱۲");
    }

    void quoteHead()
    {
        QFETCH(QString, lang);
        QFETCH(int, source);
        QFETCH(qint64, page);
        QFETCH(QString, expected);
        // A page of 0 in the table becomes an empty optional; the function itself is never called
        // with 0 here.
        QCOMPARE(deadlineQuoteHead(*texts(lang), DeadlineSource(source),
                                   page ? std::optional<qint64>(page) : std::nullopt),
                 expected);
    }

    void quoteDisplay_data()
    {
        QTest::addColumn<QString>("quote");
        QTest::addColumn<QString>("expected");
        // A quotation mark with blanks on both sides belongs to no word, so it goes and the gap
        // closes to one space. Marks attached to a word stay, as the next row shows.
        QTest::newRow("lone marks between spaces")
            << QString::fromUtf8("Zahlung „ bis “ morgen") << "Zahlung bis morgen";
        QTest::newRow("attached marks stay")
            << QString::fromUtf8("„Zahlung“ bis morgen") << QString::fromUtf8("„Zahlung“ bis morgen");
        // Here a whole run of marks is dropped at each end, not just a single one.
        QTest::newRow("run at the start and the end") << "\"' Zahlung bis morgen ''"
                                                      << "Zahlung bis morgen";
        QTest::newRow("apostrophe inside a word") << "Peter's Frist"
                                                  << "Peter's Frist";
        QTest::newRow("lines of a paragraph joined") << "Zahlung bis\nmorgen"
                                                     << "Zahlung bis morgen";
        // A lone carriage return, one followed by a line feed and one followed by a blank each end
        // up as one space.
        QTest::newRow("carriage returns of a PDF's lines") << "Zahlung bis\r zum\r\n12.01.2027\rmorgen"
                                                           << "Zahlung bis zum 12.01.2027 morgen";
        // The letter's boundaries stay line breaks: a blank line, a list item, a page that ends a
        // sentence; a date at a line's start and a page that ends mid-sentence flow on.
        QTest::newRow("a blank line") << "Zeile eins\n\nZeile zwei"
                                      << "Zeile eins\nZeile zwei";
        QTest::newRow("a blank line of a PDF's lines") << "Absatz eins.\r\n\r\nAbsatz zwei"
                                                       << "Absatz eins.\nAbsatz zwei";
        QTest::newRow("a list item") << "Text\n- Punkt"
                                     << "Text\n- Punkt";
        // Number, dot and word look alike in a list item and in a date. "2. Bitte" starts an item
        // and keeps its line break, while "2. März" in the next row is a date and flows on.
        QTest::newRow("a numbered item") << "Text\n2. Bitte zahlen"
                                         << "Text\n2. Bitte zahlen";
        QTest::newRow("a date at a line's start")
            << QString::fromUtf8("Text\n2. März 2025") << QString::fromUtf8("Text 2. März 2025");
        // A form feed marks a new page. After a full stop it becomes a line break; in the middle
        // of a sentence, as in the next row, it becomes a space.
        QTest::newRow("a page after a sentence") << "Die Rechnung ist bezahlt.\fDanke"
                                                 << "Die Rechnung ist bezahlt.\nDanke";
        QTest::newRow("a page mid-sentence") << "Zahlung bis zum\f12.01.2027"
                                             << "Zahlung bis zum 12.01.2027";
        // A hyphen at a line's end followed by a small letter is a divided word, so both hyphen
        // and break go: "Zah-" and "lung" give "Zahlung". Before a capital the hyphen may belong
        // to the word and is kept, with a space for the break.
        QTest::newRow("a word hyphenated across lines") << "Zah-\nlung bis morgen"
                                                        << "Zahlung bis morgen";
        QTest::newRow("a hyphen before a capital stays") << "Zah-\nLung"
                                                         << "Zah- Lung";
        // Inside a line, blanks are one space, and no line ends or begins with one.
        QTest::newRow("runs of blanks inside a line") << "Zahlung  bis\t morgen"
                                                      << "Zahlung bis morgen";
        // The blanks before a line break and the indentation after it both go, while the breaks
        // before the list items stay.
        QTest::newRow("indented list items") << "Bitte zahlen:  \n   - Miete\r\n   - Strom"
                                             << "Bitte zahlen:\n- Miete\n- Strom";
    }

    void quoteDisplay()
    {
        QFETCH(QString, quote);
        QFETCH(QString, expected);
        QCOMPARE(deadlineQuoteDisplay(quote), expected);
    }

    void rememberedMessage_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QDate>("due");
        QTest::addColumn<QString>("expected");
        const int two = int(RememberOutcome::two);
        // Reminders fall three days and one day before the due day: 20 December gives the 17th and
        // the 19th.
        QTest::newRow("two reminders")
            << two << QDate(2026, 12, 20) << "Saved. We'll remind you on December 17 and on December 19.";
        // For 12 December the earlier reminder would be on the 9th, which has passed, so the
        // message names just the 11th although two were planned.
        QTest::newRow("two planned, one time left")
            << two << QDate(2026, 12, 12) << "Saved. We'll remind you on December 11.";
        QTest::newRow("one") << int(RememberOutcome::one) << QDate(2026, 12, 20)
                             << "Saved. We'll remind you on December 17.";
        // The due day has passed and so have both reminder times. The message must not promise a
        // reminder, so it says where the deadline can be found.
        QTest::newRow("planned but nothing ahead")
            << two << QDate(2026, 12, 1) << "Saved. You'll find it under Deadlines.";
        QTest::newRow("web") << int(RememberOutcome::web) << QDate(2026, 12, 20)
                             << "Saved. Reminders arrive on the phone where Vorlind is installed.";
        QTest::newRow("none") << int(RememberOutcome::none) << QDate(2026, 12, 20)
                              << "Saved. You'll find it under Deadlines.";
        // Reminders in the next year are written without it, unlike the due dates in
        // deadlineLine_data, which then carry the year.
        QTest::newRow("next year's reminders keep no year")
            << two << QDate(2027, 1, 5) << "Saved. We'll remind you on January 2 and on January 4.";
    }

    void rememberedMessage()
    {
        QFETCH(int, outcome);
        QFETCH(QDate, due);
        QFETCH(QString, expected);
        // The leading :: is needed: inside the class the plain name means this test slot, which
        // hides the function under test.
        QCOMPARE(::rememberedMessage(*texts("en"), RememberOutcome(outcome), due, now), expected);
    }

    void rememberedMessageInPersian()
    {
        // The sentence comes from the app's translations and the date is a fixed string, so what
        // is checked is the Persian digits and month name put into it.
        QCOMPARE(::rememberedMessage(*texts("fa"), RememberOutcome::one, QDate(2026, 12, 20), now),
                 texts("fa")->rememberedOne(QString::fromUtf8("۱۷ دسامبر")));
    }

    void deadlineLine_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QDate>("due");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::newRow("overdue") << int(DeadlineLineState::overdue) << QDate(2026, 12, 7) << "Overdue"
                                 << "Pay rent · for 3 days";
        // A deadline is something to do "by" a day, an appointment takes place "on" it; the state
        // chooses between the two sentences.
        QTest::newRow("next") << int(DeadlineLineState::next) << QDate(2026, 12, 11) << "Next deadline"
                              << "Pay rent by December 11 · tomorrow";
        QTest::newRow("appointment") << int(DeadlineLineState::nextAppointment) << QDate(2026, 12, 10)
                                     << "Next appointment"
                                     << "Pay rent on December 10 · today";
        // 21 days are left in December after the 10th, and 2 more in January make 23.
        QTest::newRow("next year writes the year")
            << int(DeadlineLineState::next) << QDate(2027, 1, 2) << "Next deadline"
            << "Pay rent by January 2, 2027 · in 23 days";
    }

    void deadlineLine()
    {
        QFETCH(int, state);
        QFETCH(QDate, due);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        DeadlineLine line{DeadlineLineState(state), deadline("d1", due, "Pay rent"), 0};
        const DeadlineLineTexts shown = deadlineLineTexts(*texts("en"), line, now);
        QCOMPARE(shown.title, title);
        QCOMPARE(shown.detail, std::optional<QString>(detail));
    }

    void deadlineLineWithoutDeadlineAndTextForms()
    {
        const DeadlineLine hidden;
        // The extra parentheses keep the comma inside the braces from being read as a separator of
        // the macro's arguments.
        QCOMPARE(deadlineLineTexts(*texts("en"), hidden, now), (DeadlineLineTexts{QString(), std::nullopt}));
        // The text form writes null for a missing deadline and just the id for a present one, so
        // these strings change if the order or names of the fields do.
        QCOMPARE(hidden.toString(), "DeadlineLine(DeadlineLineState.hidden, null, 0)");
        const DeadlineLine next{DeadlineLineState::next, deadline("d7", today, "x"), 4};
        QCOMPARE(next.toString(), "DeadlineLine(DeadlineLineState.next, d7, 4)");
        // The first argument wins: with both true the result is loaded, and failed needs the first
        // to be false.
        QCOMPARE(deadlineLoadName(deadlineLoadOf(false, true)), "DeadlineLoad.failed");
        QCOMPARE(deadlineLoadName(deadlineLoadOf(true, true)), "DeadlineLoad.loaded");
        QCOMPARE(deadlineLoadName(deadlineLoadOf(false, false)), "DeadlineLoad.loading");
    }

    void suggestionCardRules_data()
    {
        QTest::addColumn<DeadlineSuggestion>("s");
        QTest::addColumn<bool>("past");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("detail"); // empty: none

        QTest::newRow("this year") << suggestion(QDate(2026, 12, 15)) << false << "December 15"
                                   << "in 5 days · Pay";
        // 21 days left in December and 15 in January make 36. The year is written because it is
        // not the current one.
        QTest::newRow("next year") << suggestion(QDate(2027, 1, 15)) << false << "January 15, 2027"
                                   << "in 36 days · Pay";
        QTest::newRow("payment yesterday is past") << suggestion(QDate(2026, 12, 9)) << true << "December 9"
                                                   << "since yesterday · Pay";
        QTest::newRow("today is not past") << suggestion(today) << false << "December 10"
                                           << "today · Pay";
        // The date is nine days back, but an appointment is not marked as past; the same date on a
        // payment would be, as the row for yesterday shows.
        QTest::newRow("appointment in the past is never past")
            << suggestion(QDate(2026, 12, 1), DeadlineKind::appointment) << false << "December 1"
            << "for 9 days · Appointment";
        // With no date, the time limit takes the place of the date, and the detail names the kind
        // without a relative day.
        DeadlineSuggestion period = suggestion(std::nullopt, DeadlineKind::objection);
        period.amount = 14;
        period.unit = DurationUnit::days;
        QTest::newRow("period in days") << period << false << "Time limit in days: 14"
                                        << "Deadline to object";
        // The row above already stored its own copy, so the same object can be changed for the
        // next one.
        period.unit = DurationUnit::months;
        period.amount = 1;
        QTest::newRow("period in months") << period << false << "Time limit in months: 1"
                                          << "Deadline to object";
        // With neither a date nor a time limit, the kind moves up into the date's place, and no
        // detail is left to repeat it.
        QTest::newRow("neither date nor period")
            << suggestion(std::nullopt, DeadlineKind::reply) << false << "Reply" << QString();
    }

    void suggestionCardRules()
    {
        QFETCH(DeadlineSuggestion, s);
        QFETCH(bool, past);
        QFETCH(QString, date);
        QFETCH(QString, detail);
        const auto en = texts("en");
        QCOMPARE(suggestionIsPast(s, now), past);
        QCOMPARE(suggestionDateLabel(*en, s, now), date);
        // An empty string in the table means that there must be no detail at all, which is not the
        // same as an empty one.
        QCOMPARE(suggestionDetailLabel(*en, s, now),
                 detail.isEmpty() ? std::nullopt : std::optional<QString>(detail));
    }

    void reminderHint_data()
    {
        QTest::addColumn<QDate>("date"); // invalid: none
        QTest::addColumn<int>("canSchedule"); // -1 unknown, 0 false, 1 true
        QTest::addColumn<int>("permission"); // -1 unknown
        QTest::addColumn<bool>("supported");
        QTest::addColumn<QString>("expected"); // empty: none
        const QString web = "Reminders arrive on the phone where Vorlind is installed.";
        // Without a date there is nothing to announce. This comes before the support check, since
        // the row is also unsupported and still gets no web hint.
        QTest::newRow("no date") << QDate() << 1 << -1 << false << QString();
        QTest::newRow("unsupported: the web hint") << QDate(2026, 12, 20) << -1 << -1 << false << web;
        // It is not known here whether reminders can be scheduled. Unknown counts as possible; a
        // definite no can take the hint away.
        QTest::newRow("two times") << QDate(2026, 12, 20) << -1 << -1 << true
                                   << "We'll remind you on December 17 and on December 19.";
        QTest::newRow("one time") << QDate(2026, 12, 12) << 1 << -1 << true
                                  << "We'll remind you on December 11.";
        // Due yesterday: the reminder days, the 6th and the 8th, have both passed.
        QTest::newRow("none left") << QDate(2026, 12, 9) << 1 << -1 << true << QString();
        // Scheduling is impossible and the permission can be changed just in the settings, so no
        // promise is made. In the next row the app may still ask, so the hint stays.
        QTest::newRow("cannot schedule")
            << QDate(2026, 12, 20) << 0 << int(NotificationPermission::needsSettings) << true << QString();
        QTest::newRow("cannot schedule but may ask")
            << QDate(2026, 12, 20) << 0 << int(NotificationPermission::canAsk) << true
            << "We'll remind you on December 17 and on December 19.";
    }

    void reminderHint()
    {
        QFETCH(QDate, date);
        QFETCH(int, canSchedule);
        QFETCH(int, permission);
        QFETCH(bool, supported);
        QFETCH(QString, expected);
        const auto hint =
            ::reminderHint(*texts("en"), date.isValid() ? std::optional<QDate>(date) : std::nullopt,
                           canSchedule < 0 ? std::nullopt : std::optional<bool>(canSchedule == 1), now,
                           permission < 0
                               ? std::nullopt
                               : std::optional<NotificationPermission>(NotificationPermission(permission)),
                           supported);
        QCOMPARE(hint, expected.isEmpty() ? std::nullopt : std::optional<QString>(expected));
    }

    void periodLabel_data()
    {
        QTest::addColumn<QString>("quote");
        QTest::addColumn<QString>("expected"); // empty: none
        // The label is put together from three findings in the German sentence: number and unit,
        // then "nach" (after) or "ab" (from), then the event. "Zustellung" is formal delivery;
        // "Erhalt" and "Zugang" are receipt.
        QTest::newRow("14 days after formal delivery")
            << "Sie können innerhalb von 14 Tagen nach Zustellung Einspruch einlegen."
            << "Time limit in days: 14 · after formal delivery";
        QTest::newRow("from formal delivery") << "innerhalb 14 Tagen ab Zustellung"
                                              << "Time limit in days: 14 · from formal delivery";
        QTest::newRow("two weeks after receipt")
            << "Bitte antworten Sie innerhalb von 2 Wochen nach dem Erhalt dieses Schreibens."
            << "Time limit in weeks: 2 · after receipt";
        // The first "innerhalb" has no number and does not count as a time limit, so the sentence
        // still holds just one.
        QTest::newRow("a month from access") << "INNERHALB EINES... innerhalb 1 Monat ab Zugang"
                                             << "Time limit in months: 1 · from receipt";
        // With two time limits it is not clear which one applies, so no label is given.
        QTest::newRow("two periods") << "innerhalb von 14 Tagen nach Erhalt oder innerhalb von "
                                        "1 Monat nach Zustellung"
                                     << QString();
        // A time limit of zero days gives no label either.
        QTest::newRow("zero days") << "innerhalb von 0 Tagen nach Erhalt" << QString();
        // The negation stands after the time limit here, and before it in the row with "keine".
        // Either way the sentence does not set a limit, so no label is given.
        QTest::newRow("negated") << "Eine Frist innerhalb von 14 Tagen nach Erhalt gilt nicht." << QString();
        QTest::newRow("negation with umlaut")
            << "Die Frist innerhalb von 14 Tagen nach Erhalt entfällt." << QString();
        QTest::newRow("keine") << "keine Zahlung innerhalb von 14 Tagen nach Erhalt" << QString();
        // A calendar date is not a time limit counted from an event.
        QTest::newRow("no period") << "Zahlen Sie bis zum 15.01.2027." << QString();
    }

    void periodLabel()
    {
        QFETCH(QString, quote);
        QFETCH(QString, expected);
        QCOMPARE(relativeDeadlineLabel(*texts("en"), quote),
                 expected.isEmpty() ? std::nullopt : std::optional<QString>(expected));
    }

    void periodLabelWritesTheLanguagesDigits()
    {
        const auto fa = texts("fa");
        // Built from the app's own texts with the number written out, so the test is about the
        // digits and the way the parts are joined.
        QCOMPARE(relativeDeadlineLabel(*fa, "innerhalb von 14 Tagen nach Erhalt"),
                 std::optional<QString>(fa->receiptDays(QString::fromUtf8("۱۴")) + " · "
                                        + fa->afterReceipt()));
    }

    void explanationQuoteDate()
    {
        // With two dates in the sentence the first one is taken.
        QCOMPARE(::explanationQuoteDate("Zahlen Sie bis zum 15.01.2027 oder bis 20.01.2027."),
                 std::optional<QDate>(QDate(2027, 1, 15)));
        QCOMPARE(::explanationQuoteDate("Zahlen Sie bald."), std::nullopt);
    }

    void calendarReminder_data()
    {
        QTest::addColumn<QDate>("due");
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QDateTime>("expected");
        const QDate tomorrow = today.addDays(1);
        // While the first reminder time is still ahead, the calendar alarm uses it: three days
        // before the 20th, at nine.
        QTest::newRow("first reminder time") << QDate(2026, 12, 20) << now << localAt(QDate(2026, 12, 17), 9);
        QTest::newRow("due tomorrow, before nine") << tomorrow << localAt(today, 8) << localAt(today, 9);
        // An hour too late, the answer is still nine o'clock on the day before. The function
        // returns that past time and does not move the alarm.
        QTest::newRow("due tomorrow, after nine: already past")
            << tomorrow << localAt(today, 10) << localAt(today, 9);
        // Both reminder times have passed, so the day before the due day is taken, here across the
        // end of a month.
        QTest::newRow("overdue: the day before, in the past")
            << QDate(2026, 12, 1) << now << localAt(QDate(2026, 11, 30), 9);
    }

    void calendarReminder()
    {
        QFETCH(QDate, due);
        QFETCH(QDateTime, at);
        QFETCH(QDateTime, expected);
        QCOMPARE(calendarReminderFor(due, at), expected);
    }

    // The day before falls on the day Samoa skipped: the alarm is the first moment after it, not
    // an invalid time written as some other instant.
    void calendarReminderInASkippedDay()
    {
        const QTimeZone apia("Pacific/Apia");
        // Without the zone in the system's database the day has no gap to test, so the test is
        // skipped and does not fail.
        if (!apia.isValid())
            QSKIP("time zone not in this system's database");
        // Later than the due day, so both usual reminder times have passed and the day before is
        // taken: 30 December 2011, which did not exist in Apia.
        const QDateTime after(QDate(2012, 1, 5), QTime(12, 0), QTimeZone::utc());
        const QDateTime alarm = calendarReminderFor(QDate(2011, 12, 31), after, apia);
        QVERIFY(alarm.isValid());
        // The clocks there went from the end of 29 December to the start of the 31st, at UTC+14
        // from then on. Midnight on the 31st is therefore 10:00 UTC on the 30th.
        QCOMPARE(alarm.toUTC(), QDateTime(QDate(2011, 12, 30), QTime(10, 0), QTimeZone::utc()));
        QCOMPARE(alarm.toTimeZone(apia).date(), QDate(2011, 12, 31));
        QCOMPARE(alarm.toTimeZone(apia).time(), QTime(0, 0));
    }

    void calendarFeedback_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("expected"); // empty: none
        QTest::newRow("added") << int(CalendarOutcome::added) << "Added to your calendar.";
        QTest::newRow("file saved") << int(CalendarOutcome::fileSaved)
                                    << "Open the file in your calendar app.";
        QTest::newRow("unavailable") << int(CalendarOutcome::unavailable)
                                     << "No calendar app found. Set one up, then try again.";
        QTest::newRow("failed") << int(CalendarOutcome::failed) << "That did not work. Please try again.";
        // Cancelling was the person's own choice, so there is nothing to report.
        QTest::newRow("canceled") << int(CalendarOutcome::canceled) << QString();
    }

    void calendarFeedback()
    {
        QFETCH(int, outcome);
        QFETCH(QString, expected);
        QCOMPARE(::calendarFeedback(*texts("en"), CalendarOutcome(outcome)),
                 expected.isEmpty() ? std::nullopt : std::optional<QString>(expected));
    }

    void rowLines()
    {
        const auto en = texts("en");
        Deadline open = deadline("d1", QDate(2026, 12, 12), "Pay rent", false);
        QCOMPARE(deadlineRowDateLine(*en, open, now), "Dec 12, 2026 · in 2 days");
        // The label is wrapped in isolate characters, first strong isolate and its end, so that
        // its writing direction does not affect the text after it. They are invisible and
        // therefore written as escapes.
        QCOMPARE(deadlineRowLabelLine(*en, open), u"\u2068Pay rent\u2069 · No reminder"_s);
        Deadline done = open;
        // Noon UTC is still 9 December in zones from UTC-12 to just short of UTC+12, so the
        // expected day does not depend on the machine's zone there.
        done.doneAt = Instant::fromUtc(QDate(2026, 12, 9), 12);
        QCOMPARE(deadlineRowDateLine(*en, done, now), "Dec 12, 2026 · Done on Dec 9, 2026");
        // A finished deadline drops the note about the missing reminder. The label then stands
        // alone and needs no isolates.
        QCOMPARE(deadlineRowLabelLine(*en, done), "Pay rent");
        done.documentTitle = "Rent letter";
        done.documentCategory = "housing";
        QCOMPARE(deadlineRowDocumentLine(*en, done),
                 std::optional<QString>(u"\u2068Rent letter\u2069 · Home"_s));
        // Without a title the line is the category alone, with no separator or empty isolates left
        // over.
        done.documentTitle.clear();
        QCOMPARE(deadlineRowDocumentLine(*en, done), std::optional<QString>("Home"));
    }

    // A German label or title first in an Arabic line must not turn the line left to right:
    // the line reads from the right, label first, "No reminder" after it.
    void rowLinesReadInTheInterfaceDirection()
    {
        const auto ar = texts("ar");
        Deadline open = deadline("d1", QDate(2026, 12, 12), "Widerspruch einlegen", false);
        open.documentTitle = "Bescheid der Krankenkasse";
        open.documentCategory = "health";
        const QString label = deadlineRowLabelLine(*ar, open);
        // The line starts with the German words, yet the next check wants it right to left:
        // isolated text does not count when the direction of a line is found, so the Arabic after
        // it decides.
        QVERIFY(label.startsWith(u"\u2068Widerspruch einlegen\u2069"_s));
        QVERIFY(label.isRightToLeft());
        QVERIFY(deadlineRowDocumentLine(*ar, open)->isRightToLeft());
        // The German words keep their own direction inside.
        QVERIFY(!deadlineRowLabelLine(*texts("de"), open).isRightToLeft());
    }
};

// Runs with a QCoreApplication and no GUI, which is enough because the labels are plain strings;
// no display is needed.
QTEST_GUILESS_MAIN(TestDeadlineLabels)
#include "tst_deadline_labels.moc"
