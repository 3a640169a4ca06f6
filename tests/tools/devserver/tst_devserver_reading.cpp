// How the development server names and files a document from its text.
#include "document_reading.h"

#include <QTest>

// Checks the two text-reading functions of the development server against tables of sample texts.
// Each _data slot fills rows of input and expected result, and Qt Test runs the slot of the same
// name once per row, so a new case needs only a new row. The texts go straight to the functions,
// and no server or file is involved.
class TestDevserverReading : public QObject
{
    Q_OBJECT

private slots:
    void titleFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        // The blank line and the date line are passed over, and the run of spaces inside the
        // chosen line becomes one.
        QTest::newRow("first line with words, spaces folded")
            << "  \n12.01.2027\n  Stadtwerke   Musterstadt \nRechnung"
            << "Stadtwerke Musterstadt";
        QTest::newRow("numbers and marks only") << "4711\n---\n12 / 34"
                                                << "";
        QTest::newRow("non-Latin letters count") << "\nشركة الكهرباء\n"
                                                 << "شركة الكهرباء";
        // 79 letters and the ellipsis make a title of 80 characters.
        QTest::newRow("long line cut")
            << QString(100, QLatin1Char('a')) << QString(79, QLatin1Char('a')) + QChar(0x2026);
        QTest::newRow("empty") << ""
                               << "";
    }
    void titleFromText()
    {
        QFETCH(QString, text);
        QFETCH(QString, title);
        QCOMPARE(devserver::titleFromText(text), title);
    }

    void categoryFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("category");
        QTest::newRow("compound word") << "Ihr Mietvertrag und die Nebenkostenabrechnung"
                                       << "housing";
        QTest::newRow("upper case") << "KRANKENKASSE: Befund vom Arzt"
                                    << "health";
        // Three insurance words stand against the single "Rechnung".
        QTest::newRow("most keywords win") << "Rechnung der Versicherung, Versicherungsnummer, Police"
                                           << "insurance";
        // "Parents" holds the letters of "rent", which must not count as a word of its own.
        QTest::newRow("word inside another word does not count")
            << "Der Gesamtbetrag, ausgeliehen bei Parents"
            << "other";
        QTest::newRow("authorities") << "Finanzamt Musterstadt, Bescheid für 2026"
                                     << "authorities";
        QTest::newRow("work") << "Lohnabrechnung von Ihrem Arbeitgeber"
                              << "work";
        QTest::newRow("nothing known") << "Liebe Grüße aus dem Urlaub"
                                       << "other";
    }
    void categoryFromText()
    {
        QFETCH(QString, text);
        QFETCH(QString, category);
        QCOMPARE(devserver::categoryFromText(text), category);
    }
};

QTEST_MAIN(TestDevserverReading)
#include "tst_devserver_reading.moc"
