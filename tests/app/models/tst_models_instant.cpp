/*
 * Checks how Instant reads ISO 8601 text, writes it back and converts to and from Qt dates. The
 * parse rows pair an input with the UTC text it should come back as, and an empty second column
 * marks input that must be refused. For an accepted row the written text is parsed again and has
 * to give the same instant. The other two tests build instants from date parts or a QDateTime, so
 * they check the arithmetic without the parser.
 */
#include "models/instant.h"

#include <QTest>

class TestInstant : public QObject
{
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("iso"); // empty: not an instant

        QTest::newRow("utc millis") << "2026-11-18T10:05:03.120Z"
                                    << "2026-11-18T10:05:03.120Z";
        QTest::newRow("server micros with offset") << "2026-11-18T10:05:03.123456+00:00"
                                                   << "2026-11-18T10:05:03.123456Z";
        QTest::newRow("offset moves to utc, over midnight") << "2026-11-18T00:30:00+01:00"
                                                            << "2026-11-17T23:30:00.000Z";
        QTest::newRow("negative offset") << "2026-11-18T22:00:00-0330"
                                         << "2026-11-19T01:30:00.000Z";
        QTest::newRow("blank separator, hour offset") << "2026-11-18 10:05:03+02"
                                                      << "2026-11-18T08:05:03.000Z";
        QTest::newRow("date only is utc midnight") << "2026-11-18"
                                                   << "2026-11-18T00:00:00.000Z";
        QTest::newRow("no zone is utc") << "2026-11-18T10:05"
                                        << "2026-11-18T10:05:00.000Z";
        QTest::newRow("basic form") << "20261118T100503Z"
                                    << "2026-11-18T10:05:03.000Z";
        QTest::newRow("nine fraction digits drop the last three") << "2026-11-18T10:05:03.123456789Z"
                                                                  << "2026-11-18T10:05:03.123456Z";
        // The output has three fraction digits for whole milliseconds and six otherwise, so .5
        // comes back as .500 and .123456 keeps its six.
        QTest::newRow("one fraction digit") << "2026-11-18T10:05:03.5Z"
                                            << "2026-11-18T10:05:03.500Z";
        QTest::newRow("leap day") << "2028-02-29T12:00:00Z"
                                  << "2028-02-29T12:00:00.000Z";
        QTest::newRow("before the epoch") << "1969-12-31T23:59:59.999999Z"
                                          << "1969-12-31T23:59:59.999999Z";

        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("words") << "gestern"
                               << "";
        QTest::newRow("no such day") << "2027-02-29T00:00:00Z"
                                     << "";
        QTest::newRow("hour 24") << "2026-11-18T24:00:00Z"
                                 << "";
        QTest::newRow("minute 60") << "2026-11-18T10:60:00Z"
                                   << "";
        QTest::newRow("trailing text") << "2026-11-18T10:05:03Z and more"
                                       << "";
        // A regular expression closed with $ also matches before a final newline, so this needs
        // its own row beside the trailing text.
        QTest::newRow("trailing newline") << "2026-11-18T10:05:03Z\n"
                                          << "";
        QTest::newRow("one-digit month") << "2026-1-18"
                                         << "";
        // Arabic-Indic digits count as digits for Unicode-aware checks such as QChar::isDigit, yet
        // this date must be refused.
        QTest::newRow("other digits") << "٢٠٢٦-١١-١٨"
                                      << "";
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, iso);
        const std::optional<Instant> instant = Instant::parseIso8601(text);
        if (iso.isEmpty()) {
            QVERIFY2(!instant, qPrintable(instant ? instant->toIso8601() : QString()));
            return;
        }
        QVERIFY(instant);
        QCOMPARE(instant->toIso8601(), iso);
        // The written form reads back as the same instant.
        QCOMPARE(Instant::parseIso8601(iso), instant);
    }

    void conversions()
    {
        // One microsecond before the epoch tells rounding down from C++ division, which cuts
        // toward zero: -1 / 1000 would give 0 milliseconds, and the date would slip to 1970-01-01.
        const Instant instant = Instant::fromUtc(QDate(1969, 12, 31), 23, 59, 59, 999999);
        QCOMPARE(instant.microsecondsSinceEpoch(), -1);
        QCOMPARE(instant.millisecondsSinceEpoch(), -1);
        QCOMPARE(instant.utcDate(), QDate(1969, 12, 31));

        const QDateTime zoned(QDate(2026, 11, 18), QTime(1, 0), Qt::OffsetFromUTC, 3600 * 2);
        QCOMPARE(Instant::fromDateTime(zoned).toIso8601(), QStringLiteral("2026-11-17T23:00:00.000Z"));
        // QDateTime compares moments, not zones, so this holds whichever offset toDateTime
        // chooses.
        QCOMPARE(Instant::fromDateTime(zoned).toDateTime(), zoned);
    }

    void yearsOutsideFourDigits()
    {
        // Years below 1000 are padded to four digits, and years above 9999 take a sign and six
        // digits, so 12026 becomes +012026.
        QCOMPARE(Instant::fromUtc(QDate(987, 3, 5)).toIso8601(), QStringLiteral("0987-03-05T00:00:00.000Z"));
        QCOMPARE(Instant::fromUtc(QDate(12026, 1, 1)).toIso8601(),
                 QStringLiteral("+012026-01-01T00:00:00.000Z"));
    }
};

QTEST_GUILESS_MAIN(TestInstant)
#include "tst_models_instant.moc"
