/*
 * Checks the calendar export at three levels: the exact bytes of a finished file, the text
 * escaping and line folding beneath it, and the export through a save dialog up to the file on
 * disk. A fixed time stamp and fixed identifier bytes make the output repeatable, so whole files
 * can be compared byte for byte. The dialog tests pass the task from CalendarFile to follow() and
 * read the result from a TaskRun without turning an event loop. The last test hands a generated
 * file to an independent parser, so that agreement does not rest on the expected strings alone.
 */
#include "deadline_test_run.h"
#include "services/clock.h"
#include "services/deadlines/deadline_calendar.h"
#include "services/file_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest/QTest>

// Makes the enum a metatype, which Qt Test requires of a column type used with addColumn and
// QFETCH.
Q_DECLARE_METATYPE(CalendarOutcome)

namespace {

// Berlin is one hour ahead of UTC in December, so an alarm at 9:00 there has to appear as 080000Z
// in the file.
const QTimeZone berlin("Europe/Berlin");
// Given in UTC because DTSTAMP is written with a Z suffix: this value becomes 20261201T101530Z
// without any shift.
const QDateTime stamp(QDate(2026, 12, 1), QTime(10, 15, 30), QTimeZone::utc());

// Returns the bytes 0 to 15, whose hex form is the 000102…0e0f in the expected UID lines.
QByteArray fixedUid()
{
    QByteArray bytes;
    for (char i = 0; i < 16; ++i)
        bytes.append(i);
    return bytes;
}

// Answers the path it was given, or none like a dialog closed without choosing.
class ScriptedDialog final : public SaveFileDialog
{
public:
    // Left empty, it plays the user who closes the dialog; a test sets it to a path to play a
    // choice.
    std::optional<QString> answer;
    QString suggested;
    int opened = 0;

    // Holds no co_await, so the coroutine has already finished when the call returns and the
    // exporter never has to wait for an event loop. The name and the count are recorded before the
    // answer is given, so they hold for a canceled dialog too.
    QCoro::Task<std::optional<QString>> chooseSavePath(QString suggestedName, QString) override
    {
        ++opened;
        suggested = suggestedName;
        co_return answer;
    }
};

// Ends every row with CR LF, the last one included, so an expected file also pins the line end
// after END:VCALENDAR.
QByteArray lines(std::initializer_list<const char *> rows)
{
    QByteArray joined;
    for (const char *row : rows)
        joined += QByteArray(row) + "\r\n";
    return joined;
}

} // namespace

class TestDeadlineCalendar : public QObject
{
    Q_OBJECT

private slots:
    // Each row states the complete file, so an added, lost or reordered property fails the
    // comparison. The UID and DTSTAMP lines are the same throughout because they come from
    // fixedUid() and stamp.
    void wholeFile_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QDateTime>("alarm"); // invalid: none
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QString>("fileName");

        // The alarm is written as an absolute UTC time, not as an offset from the event: 9:00 in
        // Berlin on 9 December becomes 20261209T080000Z. Its DESCRIPTION repeats the title, while
        // that of the event carries the description.
        QTest::newRow("with an alarm")
            << QDate(2026, 12, 12) << QStringLiteral("Miete zahlen")
            << QStringLiteral("Added from Vorlind. You can find the document in the app.")
            << QDateTime(QDate(2026, 12, 9), QTime(9, 0), berlin)
            << lines({"BEGIN:VCALENDAR",
                      "VERSION:2.0",
                      "PRODID:-//QUENDT SOLUTIONS//Vorlind Calendar Export//EN",
                      "CALSCALE:GREGORIAN",
                      "BEGIN:VEVENT",
                      "UID:000102030405060708090a0b0c0d0e0f@ovra",
                      "DTSTAMP:20261201T101530Z",
                      "DTSTART;VALUE=DATE:20261212",
                      "DTEND;VALUE=DATE:20261213",
                      "SUMMARY:Miete zahlen",
                      "DESCRIPTION:Added from Vorlind. You can find the document in the app.",
                      "CLASS:PRIVATE",
                      "TRANSP:TRANSPARENT",
                      "BEGIN:VALARM",
                      "TRIGGER;VALUE=DATE-TIME:20261209T080000Z",
                      "ACTION:DISPLAY",
                      "DESCRIPTION:Miete zahlen",
                      "END:VALARM",
                      "END:VEVENT",
                      "END:VCALENDAR"})
            << QStringLiteral("Vorlind-20261212.ics");
        // DTEND is exclusive, so a deadline on 31 December ends on 1 January of the next year. An
        // empty description leaves out its whole line, and without an alarm the entire VALARM
        // block goes.
        QTest::newRow("no alarm, no description, last day of the year")
            << QDate(2026, 12, 31) << QStringLiteral("Widerspruch") << QString() << QDateTime()
            << lines({"BEGIN:VCALENDAR", "VERSION:2.0",
                      "PRODID:-//QUENDT SOLUTIONS//Vorlind Calendar Export//EN", "CALSCALE:GREGORIAN",
                      "BEGIN:VEVENT", "UID:000102030405060708090a0b0c0d0e0f@ovra", "DTSTAMP:20261201T101530Z",
                      "DTSTART;VALUE=DATE:20261231", "DTEND;VALUE=DATE:20270101", "SUMMARY:Widerspruch",
                      "CLASS:PRIVATE", "TRANSP:TRANSPARENT", "END:VEVENT", "END:VCALENDAR"})
            << QStringLiteral("Vorlind-20261231.ics");
        // The year is padded to four digits, 987 becoming 0987, in the dates and in the file name
        // alike. As 987 is no leap year, the day after 28 February is 1 March.
        QTest::newRow("early year, leap day")
            << QDate(987, 2, 28) << QStringLiteral("x") << QString() << QDateTime()
            << lines({"BEGIN:VCALENDAR", "VERSION:2.0",
                      "PRODID:-//QUENDT SOLUTIONS//Vorlind Calendar Export//EN", "CALSCALE:GREGORIAN",
                      "BEGIN:VEVENT", "UID:000102030405060708090a0b0c0d0e0f@ovra", "DTSTAMP:20261201T101530Z",
                      "DTSTART;VALUE=DATE:09870228", "DTEND;VALUE=DATE:09870301", "SUMMARY:x",
                      "CLASS:PRIVATE", "TRANSP:TRANSPARENT", "END:VEVENT", "END:VCALENDAR"})
            << QStringLiteral("Vorlind-09870228.ics");
    }

    void wholeFile()
    {
        QFETCH(QDate, date);
        QFETCH(QString, title);
        QFETCH(QString, description);
        QFETCH(QDateTime, alarm);
        QFETCH(QByteArray, expected);
        QFETCH(QString, fileName);
        // A default-constructed QDateTime is invalid and stands for "no alarm" in the table; it is
        // turned into nullopt here so that the function does not receive an invalid time.
        const CalendarFileContent file =
            deadlineCalendarFile(date, description, alarm.isValid() ? std::optional(alarm) : std::nullopt,
                                 title, stamp, fixedUid());
        QCOMPARE(file.bytes, expected);
        QCOMPARE(file.fileName, fileName);
    }

    void escaping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("semicolon and comma")
            << QStringLiteral("Zahlung; Miete, Mai") << QStringLiteral("Zahlung\\; Miete\\, Mai");
        // The backslash has to be escaped before the semicolon. In that order one backslash and a
        // semicolon give three backslashes and a semicolon; in the other order the backslash just
        // added would be doubled as well, giving four.
        QTest::newRow("backslash first") << QStringLiteral("a\\;b") << QStringLiteral("a\\\\\\;b");
        QTest::newRow("LF") << QStringLiteral("a\nb") << QStringLiteral("a\\nb");
        QTest::newRow("CR LF is one break") << QStringLiteral("a\r\nb") << QStringLiteral("a\\nb");
        // Each CR without an LF counts as a break of its own, so the two in a row give two escaped
        // breaks.
        QTest::newRow("lone CR") << QStringLiteral("a\rb\r\rc") << QStringLiteral("a\\nb\\n\\nc");
        // The literal is cut after each hex escape because the following c and d are hex digits
        // themselves: written in one piece, \x01c would be read as a single character.
        QTest::newRow("tab and other controls") << QStringLiteral("a\tb\x01"
                                                                  "c\x7f"
                                                                  "d")
                                                << QStringLiteral("a b c d");
        QTest::newRow("colon and quote stay")
            << QStringLiteral("Termin: \"B\"") << QStringLiteral("Termin: \"B\"");
    }

    // The text goes in as description and as title. It therefore appears once as SUMMARY but twice
    // as DESCRIPTION, in the event and in the alarm. The rows are short enough that these lines
    // are not folded, which would break the search; the alarm time only has to be valid.
    void escaping()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(calendarText(text), escaped);
        // The title is escaped in the summary and in the alarm alike, always on one line.
        const QByteArray bytes = deadlineCalendarFile(QDate(2026, 5, 1), text, QDateTime::currentDateTime(),
                                                      text, stamp, fixedUid())
                                     .bytes;
        QCOMPARE(bytes.count(("SUMMARY:" + escaped).toUtf8() + "\r\n"), 1);
        QCOMPARE(bytes.count(("DESCRIPTION:" + escaped).toUtf8() + "\r\n"), 2);
    }

    // Long titles are folded into physical lines of at most 75 bytes; a character is never cut.
    void folding_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("German with umlauts, 200 characters")
            << QStringLiteral("Überweisung für Gebühren ").repeated(8);
        // "SUMMARY:" and 66 letters fill 74 bytes. The first ä needs bytes 75 and 76, so it has to
        // move to the next line whole.
        QTest::newRow("umlaut across the boundary")
            << (QString(66, QLatin1Char('a')) + QStringLiteral("ääää"));
        // Characters of three and four bytes in UTF-8; the emoji is also two QChars, so a cut
        // between UTF-16 units would damage it.
        QTest::newRow("emoji and CJK") << QStringLiteral("期限🙂").repeated(30);
        QTest::newRow("exactly 75 bytes") << QString(67, QLatin1Char('b')); // with "SUMMARY:"
        // Each comma or semicolon becomes two bytes. After the 8 bytes of "SUMMARY:" a cut at byte
        // 75 falls between a backslash and its character, which is allowed because unfolding comes
        // before unescaping.
        QTest::newRow("escapes split") << QStringLiteral(",;").repeated(60);
    }

    void folding()
    {
        QFETCH(QString, title);
        const QByteArray folded = foldCalendarLine(QStringLiteral("SUMMARY:") + calendarText(title));
        // Splitting at LF leaves a CR on every piece but the last. The last piece has none, since
        // the folded line is returned without a closing line end.
        const QList<QByteArray> physical = folded.split('\n');
        for (qsizetype i = 0; i < physical.size(); ++i) {
            QByteArray line = physical[i];
            if (i + 1 < physical.size()) {
                QVERIFY(line.endsWith('\r'));
                // The limit of 75 does not count the line end, so the CR goes before measuring.
                // The leading space of a continuation line does count.
                line.chop(1);
            }
            QVERIFY2(line.size() <= 75, line.constData());
            if (i > 0)
                QVERIFY(line.startsWith(' '));
            // Every physical line is whole UTF-8 on its own.
            QVERIFY(QString::fromUtf8(line).toUtf8() == line);
            // Decoding half a character yields U+FFFD, which would reveal a cut inside it.
            QVERIFY(!QString::fromUtf8(line).contains(QChar::ReplacementCharacter));
        }
        // Unfolding gives the content line back.
        QByteArray unfolded = folded;
        // Removes exactly one space after each break. Spaces belonging to the title, as in the
        // German row, have to survive.
        unfolded.replace("\r\n ", "");
        QCOMPARE(QString::fromUtf8(unfolded), QStringLiteral("SUMMARY:") + calendarText(title));
        // Reached only by the 75-byte row: a line that just fits must not be folded.
        if ((QStringLiteral("SUMMARY:") + calendarText(title)).toUtf8().size() <= 75)
            QCOMPARE(physical.size(), 1);
    }

    void saveDialogOutcomes_data()
    {
        QTest::addColumn<QString>("where"); // "none", "folder", "missing folder"
        QTest::addColumn<CalendarOutcome>("outcome");
        QTest::newRow("closed without a choice") << QStringLiteral("none") << CalendarOutcome::canceled;
        QTest::newRow("saved") << QStringLiteral("folder") << CalendarOutcome::fileSaved;
        QTest::newRow("folder does not exist") << QStringLiteral("missing folder") << CalendarOutcome::failed;
    }

    void saveDialogOutcomes()
    {
        QFETCH(QString, where);
        QFETCH(CalendarOutcome, outcome);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ScriptedDialog dialog;
        ManualClock clock(stamp);
        // The random source is passed in, so the UID is known beforehand: 16 bytes of 0x11 give 32
        // digits 1.
        CalendarFile exporter(dialog, clock, [](int count) { return QByteArray(count, '\x11'); });
        const QString path = dir.filePath(QStringLiteral("chosen.ics"));
        if (where == QLatin1String("folder"))
            dialog.answer = path;
        else if (where == QLatin1String("missing folder"))
            dialog.answer = dir.filePath(QStringLiteral("gone/chosen.ics"));

        TaskRun<CalendarOutcome> run;
        // The returned task is dropped on purpose. A QCoro task starts at once and runs on without
        // its handle, and as the scripted dialog does not suspend, the run is expected to be done
        // on the next line.
        follow(exporter.add(
                   CalendarEvent{QDate(2026, 12, 12), QStringLiteral("Miete"), QString(), std::nullopt}),
               &run);
        QVERIFY(run.done);
        QCOMPARE(*run.value, outcome);
        QCOMPARE(dialog.suggested, QStringLiteral("Vorlind-20261212.ics"));
        // Lists the whole folder, so a leftover temporary file or a newly created "gone" folder
        // would fail the test as well.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 outcome == CalendarOutcome::fileSaved ? QStringList{"chosen.ics"} : QStringList{});
        if (outcome == CalendarOutcome::fileSaved) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll().contains("UID:11111111111111111111111111111111@ovra\r\n"));
        }
    }

    // An exception from the random source has to come back as the outcome "failed", not escape
    // from the task, in which case run.value would stay empty. That the dialog was not opened
    // shows that the bytes are drawn first, so nobody picks a path for a file that cannot be made.
    void failingRandomSourceFailsWithoutOpeningTheDialog()
    {
        ScriptedDialog dialog;
        ManualClock clock(stamp);
        CalendarFile exporter(dialog, clock,
                              [](int) -> QByteArray { throw std::runtime_error("no entropy"); });
        TaskRun<CalendarOutcome> run;
        follow(exporter.add(
                   CalendarEvent{QDate(2026, 12, 12), QStringLiteral("Miete"), QString(), std::nullopt}),
               &run);
        QCOMPARE(*run.value, CalendarOutcome::failed);
        QCOMPARE(dialog.opened, 0);
    }

    // Uses the real random source. Two equal draws of 16 bytes are too unlikely to matter, so
    // equality would mean a constant or repeated source.
    void everyExportGetsAFreshUid()
    {
        const QByteArray a = calendarRandomBytes(16);
        const QByteArray b = calendarRandomBytes(16);
        QCOMPARE(a.size(), 16);
        QVERIFY(a != b);
        const QByteArray file =
            deadlineCalendarFile(QDate(2026, 1, 1), {}, {}, QStringLiteral("t"), stamp, a).bytes;
        QVERIFY(file.contains("UID:" + a.toHex() + "@ovra\r\n"));
    }

    // A real calendar reader takes the file: Python's icalendar package parses it back.
    void calendarReaderAcceptsTheFile()
    {
        // The first Python that has the package: the one on the path, else the system's own.
        QString python;
        for (const QString &candidate : {QStandardPaths::findExecutable(QStringLiteral("python3")),
                                         QStringLiteral("/usr/bin/python3")}) {
            // findExecutable returns an empty string when it finds nothing.
            if (candidate.isEmpty() || !QFileInfo(candidate).isExecutable())
                continue;
            QProcess probe;
            probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import icalendar")});
            // All three conditions are needed: the probe has to end in time, must not crash, and
            // has to exit with 0, which Python does not do when the import fails.
            if (probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit
                && probe.exitCode() == 0) {
                python = candidate;
                break;
            }
        }
        if (python.isEmpty())
            QSKIP("python3 with the icalendar package (Debian python3-icalendar) is not installed");

        // Combines every escaped character with a line break and 80 two-byte letters, so the
        // parser has to unfold and unescape to get the title back.
        const QString title =
            QStringLiteral("Zahlung; Miete, Mai \\ Überweisung\nZeile zwei ") + QString(80, QChar(0x00e4));
        const QString description =
            QStringLiteral("Added from Vorlind. You can find the document in the app.");
        const QByteArray bytes = deadlineCalendarFile(QDate(2026, 12, 31), description,
                                                      QDateTime(QDate(2026, 12, 28), QTime(9, 0), berlin),
                                                      title, stamp, calendarRandomBytes(16))
                                     .bytes;
        // The fields are joined by the control character 0x1e because the title contains a line
        // break. In the raw string the escape reaches Python unchanged and is resolved there.
        const QString script = QStringLiteral(R"(
import sys, icalendar
cal = icalendar.Calendar.from_ical(sys.stdin.buffer.read())
ev = [c for c in cal.walk() if c.name == 'VEVENT'][0]
al = [c for c in cal.walk() if c.name == 'VALARM'][0]
out = [str(ev['SUMMARY']), str(ev['DESCRIPTION']), ev.decoded('DTSTART').isoformat(),
       ev.decoded('DTEND').isoformat(), al.decoded('TRIGGER').isoformat(), str(al['DESCRIPTION'])]
sys.stdout.buffer.write('\x1e'.join(out).encode('utf-8'))
)");
        QProcess reader;
        reader.start(python, {QStringLiteral("-c"), script});
        QVERIFY(reader.waitForStarted());
        reader.write(bytes);
        // The script reads its input to the end, so it would wait forever if the channel stayed
        // open.
        reader.closeWriteChannel();
        QVERIFY(reader.waitForFinished(20000));
        QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
        const QStringList fields = QString::fromUtf8(reader.readAllStandardOutput()).split(QChar(0x1e));
        // The title is expected twice, from the summary and from the alarm. Start and end come
        // back as plain dates without a time, and the 9:00 Berlin alarm as 8:00 UTC.
        QCOMPARE(fields,
                 (QStringList{title, description, QStringLiteral("2026-12-31"), QStringLiteral("2027-01-01"),
                              QStringLiteral("2026-12-28T08:00:00+00:00"), title}));
    }
};

QTEST_GUILESS_MAIN(TestDeadlineCalendar)
#include "tst_deadline_calendar.moc"
