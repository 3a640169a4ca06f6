/*
 * Checks the two number formatters against exact strings. One groups digits in the style of a
 * language, the other writes plain digits and takes no language. The rows concentrate on group
 * borders, negative numbers, languages with their own digits and the smallest 64-bit value.
 */
#include "l10n/number_format.h"

#include <QTest>

#include <limits>

class TestNumberFormat : public QObject
{
    Q_OBJECT
private slots:
    void decimal_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("expected");
        // Separates thousands in the Bulgarian, Hungarian, Polish, Russian and Ukrainian rows; a
        // normal space in the result would fail them.
        const QString nbsp(QChar(0x00a0));
        QTest::newRow("de 0") << "de" << qint64(0) << "0";
        // Largest number without a separator. 100000 tests the other border: its digits fill two
        // whole groups, and no separator may appear in front.
        QTest::newRow("de 999") << "de" << qint64(999) << "999";
        QTest::newRow("de 1234") << "de" << qint64(1234) << "1.234";
        QTest::newRow("de 1234567") << "de" << qint64(1234567) << "1.234.567";
        QTest::newRow("de 100000") << "de" << qint64(100000) << "100.000";
        QTest::newRow("en 1234") << "en" << qint64(1234) << "1,234";
        QTest::newRow("ar 1234567") << "ar" << qint64(1234567) << "1,234,567";
        QTest::newRow("bg 1234") << "bg" << qint64(1234) << QString("1" + nbsp + "234");
        QTest::newRow("hu 12345") << "hu" << qint64(12345) << QString("12" + nbsp + "345");
        QTest::newRow("pl 1234567") << "pl" << qint64(1234567) << QString("1" + nbsp + "234" + nbsp + "567");
        QTest::newRow("ru 1234") << "ru" << qint64(1234) << QString("1" + nbsp + "234");
        QTest::newRow("uk 1234") << "uk" << qint64(1234) << QString("1" + nbsp + "234");
        QTest::newRow("ro 1234") << "ro" << qint64(1234) << "1.234";
        QTest::newRow("tr 1234") << "tr" << qint64(1234) << "1.234";
        // Persian has its own digits even where nothing is grouped, and its own separator from
        // four digits on.
        QTest::newRow("fa 15") << "fa" << qint64(15) << QString::fromUtf8("۱۵");
        QTest::newRow("fa 200") << "fa" << qint64(200) << QString::fromUtf8("۲۰۰");
        QTest::newRow("fa 1234567890") << "fa" << qint64(1234567890) << QString::fromUtf8("۱٬۲۳۴٬۵۶۷٬۸۹۰");
        // The minus sign stays in front and does not count as a digit when groups are formed.
        QTest::newRow("de negative") << "de" << qint64(-1234) << "-1.234";
        // The smallest value has no positive counterpart in 64 bits, so a formatter that simply
        // flips the sign would overflow here.
        QTest::newRow("en smallest") << "en" << std::numeric_limits<qint64>::min()
                                     << "-9,223,372,036,854,775,808";
    }
    void decimal()
    {
        QFETCH(QString, lang);
        QFETCH(qint64, n);
        QFETCH(QString, expected);
        QCOMPARE(formatDecimal(lang, n), expected);
    }

    void plain_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("expected");
        // The same 1234 that is grouped above must stay without a separator here.
        QTest::newRow("0") << qint64(0) << "0";
        QTest::newRow("1234") << qint64(1234) << "1234";
        QTest::newRow("1234567") << qint64(1234567) << "1234567";
        QTest::newRow("negative") << qint64(-15) << "-15";
    }
    void plain()
    {
        QFETCH(qint64, n);
        QFETCH(QString, expected);
        QCOMPARE(formatPlain(n), expected);
    }
};

QTEST_GUILESS_MAIN(TestNumberFormat)
#include "tst_l10n_number_format.moc"
