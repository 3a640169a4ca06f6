/*
 * Checks the function that turns any text into a usable file name: path parts, refused and
 * invisible characters, length in UTF-8 bytes and Windows device names. Fixed rows pin down single
 * rules and the places where they meet, such as a cut to length that uncovers a device name or a
 * trailing space. A last test runs random mixtures through the function twice and holds the
 * results to the same rules, using its own pattern for device names. Each test passes "fallback"
 * as the replacement, so that word as a result means nothing usable was left.
 */
#include "services/clean_file_name.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

class TestCleanFileName : public QObject
{
    Q_OBJECT

private slots:
    void cleans_data();
    void cleans();
    void bounds_length_data();
    void bounds_length();
    void device_name_after_cut_data();
    void device_name_after_cut();
    void cleaning_again_changes_nothing();
};

void TestCleanFileName::cleans_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // Makes a string from one code point, so that invisible characters can be read as numbers in
    // the rows.
    const auto u = [](char32_t c) { return QString::fromUcs4(&c, 1); };

    QTest::newRow("plain") << "Letter.pdf"
                           << "Letter.pdf";
    // 251 letters and the four bytes of ".pdf" fill the bound exactly, so nothing may be cut.
    QTest::newRow("255 bytes kept whole")
        << (QString(251, u'a') + QStringLiteral(".pdf")) << (QString(251, u'a') + QStringLiteral(".pdf"));
    QTest::newRow("unicode kept") << QString::fromUtf8(u8"Steuerbescheid Öl 2024 – März.pdf")
                                  << QString::fromUtf8(u8"Steuerbescheid Öl 2024 – März.pdf");
    QTest::newRow("arabic kept") << QString::fromUtf8(u8"رسالة.pdf") << QString::fromUtf8(u8"رسالة.pdf");
    QTest::newRow("emoji kept") << QString::fromUtf8(u8"📄 Brief.pdf") << QString::fromUtf8(u8"📄 Brief.pdf");
    // This invisible character stays, since emoji sequences and some scripts are written with it;
    // the zero-width space further down goes.
    QTest::newRow("zero-width joiner kept") << (QStringLiteral("a") + u(0x200D) + QStringLiteral("b.txt"))
                                            << (QStringLiteral("a") + u(0x200D) + QStringLiteral("b.txt"));

    // Only what follows the last separator is kept. Slash and backslash both count, whatever
    // system the test runs on.
    QTest::newRow("unix path") << "../../etc/passwd"
                               << "passwd";
    QTest::newRow("windows path") << "C:\\Users\\x\\evil.exe"
                                  << "evil.exe";
    QTest::newRow("mixed separators") << "a/b\\c.txt"
                                      << "c.txt";
    // Nothing follows the last separator, so the fallback is used and not the folder's name.
    QTest::newRow("trailing separator") << "folder/"
                                        << "fallback";
    // A colon does not split the name as a slash does: it becomes an underscore and the drive
    // letter stays.
    QTest::newRow("drive relative") << "C:evil.txt"
                                    << "C_evil.txt";
    QTest::newRow("windows refused") << "a:b|c*d?e\"f<g>h"
                                     << "a_b_c_d_e_f_g_h";

    // Control characters vanish without an underscore in their place, tab and line feed included.
    QTest::newRow("C0 control") << (QStringLiteral("a") + u(0x01) + QStringLiteral("b\tc\nd.txt"))
                                << "abcd.txt";
    QTest::newRow("DEL") << (QStringLiteral("a") + u(0x7F) + QStringLiteral("b.txt")) << "ab.txt";
    QTest::newRow("C1 next line") << (QStringLiteral("a") + u(0x85) + QStringLiteral("b.txt")) << "ab.txt";
    QTest::newRow("C1 CSI") << (QStringLiteral("a") + u(0x9B) + QStringLiteral("b.txt")) << "ab.txt";
    // The override makes the text after it display from right to left, so this program would look
    // like "invoiceexe.pdf".
    QTest::newRow("right-to-left override")
        << (QStringLiteral("invoice") + u(0x202E) + QStringLiteral("fdp.exe")) << "invoicefdp.exe";
    QTest::newRow("isolate") << (u(0x2067) + QStringLiteral("x") + u(0x2069) + QStringLiteral(".pdf"))
                             << "x.pdf";
    QTest::newRow("zero-width space and bom")
        << (u(0xFEFF) + QStringLiteral("a") + u(0x200B) + QStringLiteral("b.pdf")) << "ab.pdf";
    QTest::newRow("line separator") << (QStringLiteral("a") + u(0x2028) + QStringLiteral("b.pdf"))
                                    << "ab.pdf";
    // Half a surrogate pair is no character and has no UTF-8 form, so it is dropped.
    QTest::newRow("lone surrogate") << (QStringLiteral("a") + QString(QChar(0xD800))
                                        + QStringLiteral("b.pdf"))
                                    << "ab.pdf";
    // Characters that only look like a slash do not split the name: both halves stay, joined by an
    // underscore.
    QTest::newRow("division slash") << (QStringLiteral("etc") + u(0x2215) + QStringLiteral("passwd"))
                                    << "etc_passwd";
    QTest::newRow("fraction slash") << (QStringLiteral("1") + u(0x2044) + QStringLiteral("2.txt"))
                                    << "1_2.txt";
    QTest::newRow("fullwidth solidus")
        << (QStringLiteral("a") + u(0xFF0F) + QStringLiteral("b") + u(0xFF3C) + QStringLiteral("c"))
        << "a_b_c";

    // Dots and spaces at the end go in any mixture, as Windows does not keep them there.
    QTest::newRow("trailing dot and space") << "name. "
                                            << "name";
    QTest::newRow("trailing dots") << "report...."
                                   << "report";
    QTest::newRow("leading spaces") << "   report.pdf"
                                    << "report.pdf";
    // Spaces are stripped at the front, but a dot there has a meaning: it hides the file on Unix.
    QTest::newRow("leading dot kept") << ".hidden"
                                      << ".hidden";
    QTest::newRow("empty") << ""
                           << "fallback";
    QTest::newRow("only spaces") << "   "
                                 << "fallback";
    // A name made of dots alone is all trailing dots, so nothing is left of it.
    QTest::newRow("dot") << "."
                         << "fallback";
    QTest::newRow("dot dot") << ".."
                             << "fallback";
    QTest::newRow("many dots") << "....."
                               << "fallback";
    QTest::newRow("only controls") << (u(0x202E) + u(0x85)) << "fallback";

    // Windows reserves these names in any letter case and with any extension. An underscore in
    // front makes the name an ordinary one and leaves its spelling alone.
    QTest::newRow("CON") << "CON"
                         << "_CON";
    QTest::newRow("con lower") << "con"
                               << "_con";
    QTest::newRow("nul with extension") << "nul.txt"
                                        << "_nul.txt";
    // The part before the first dot decides, here "Aux", not the part before the last one.
    QTest::newRow("aux double extension") << "Aux.tar.gz"
                                          << "_Aux.tar.gz";
    // A space before the dot does not make the name an ordinary one. It stays in the result
    // because it is not at the end.
    QTest::newRow("prn with space before dot") << "PRN .txt"
                                               << "_PRN .txt";
    QTest::newRow("COM1") << "COM1"
                          << "_COM1";
    QTest::newRow("com9 extension") << "com9.log"
                                    << "_com9.log";
    QTest::newRow("LPT5") << "lpt5.pdf"
                          << "_lpt5.pdf";
    // Windows takes superscript one, two and three as port digits too.
    QTest::newRow("COM superscript") << (QStringLiteral("COM") + u(0xB9))
                                     << (QStringLiteral("_COM") + u(0xB9));
    // The device check has to come after the cleaning: this is plain "CON" only once the override,
    // the dot and the space are gone.
    QTest::newRow("CON after cleaning") << ("CON" + u(0x202E) + ". ") << "_CON";
    // This row and the next three are near misses that must stay unmarked: a zero, a second digit,
    // a longer word, and a device name that stands only in the extension.
    QTest::newRow("COM0 allowed") << "COM0"
                                  << "COM0";
    QTest::newRow("COM10 allowed") << "COM10"
                                   << "COM10";
    QTest::newRow("CONSOLE allowed") << "console.txt"
                                     << "console.txt";
    QTest::newRow("NUL inside allowed") << "a.nul"
                                        << "a.nul";
}

void TestCleanFileName::cleans()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(cleanFileName(name, QStringLiteral("fallback")), expected);
}

void TestCleanFileName::bounds_length_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expectedStart");
    QTest::addColumn<QString>("expectedEnd");

    QTest::newRow("ascii with extension") << (QString(300, u'a') + QStringLiteral(".pdf")) << "aaaa"
                                          << "a.pdf";
    // Each umlaut takes two bytes. Beside ".pdf" there is room for 251 bytes, so 125 whole letters
    // fit and the name ends up at 254 bytes.
    QTest::newRow("umlauts do not split") << (QString(200, QChar(0xE4)) + QStringLiteral(".pdf"))
                                          << QString::fromUtf8(u8"ää") << QString::fromUtf8(u8"ä.pdf");
    const QString emoji = QString::fromUtf8(u8"😀"); // four bytes, two UTF-16 units
    // Beside ".jpeg" there is room for 250 bytes, which holds 62 emoji of four bytes: 253 bytes in
    // all. A cut by UTF-16 units could leave half an emoji.
    QTest::newRow("emoji do not split")
        << (emoji.repeated(100) + QStringLiteral(".jpeg")) << emoji << (emoji + QStringLiteral(".jpeg"));
    QTest::newRow("no extension") << QString(400, u'b') << "bbb"
                                  << "bbb";
    // An extension this long is not worth saving at the cost of the stem, so the text is cut at
    // its end like a name without one.
    QTest::newRow("huge extension dropped") << (QStringLiteral("x.") + QString(300, u'e')) << "x.e"
                                            << "eee";
    // The cut at 255 bytes leaves 254 letters and one space. That space is now at the end and has
    // to go, so trimming is needed after the cut as well.
    QTest::newRow("cut before trailing space") << (QString(254, u'c') + QStringLiteral("  d")) << "ccc"
                                               << "ccc";
    // The last 256-byte name is cut to 255 bytes, keeping its extension.
    QTest::newRow("256 bytes") << (QString(252, u'a') + QStringLiteral(".pdf")) << "aaaa"
                               << (QString(247, u'a') + QStringLiteral(".pdf"));
    // An extension of a quarter of the bound (63 bytes) is kept; one byte more and it is not.
    QTest::newRow("extension of 63 bytes kept") << (QString(300, u'x') + u'.' + QString(62, u'e')) << "xxx"
                                                << (QStringLiteral("x.") + QString(62, u'e'));
    QTest::newRow("extension of 64 bytes dropped") << (QString(300, u'x') + u'.' + QString(63, u'e')) << "xxx"
                                                   << "xxx";
}

void TestCleanFileName::bounds_length()
{
    QFETCH(QString, name);
    QFETCH(QString, expectedStart);
    QFETCH(QString, expectedEnd);
    const QString cleaned = cleanFileName(name, QStringLiteral("fallback"));
    QVERIFY2(cleaned.toUtf8().size() <= maxFileNameBytes,
             qPrintable(QString::number(cleaned.toUtf8().size())));
    // A code point takes at most four bytes, so stopping at a whole one wastes three at most. This
    // catches names cut shorter than needed; a row that loses more to trimming after the cut would
    // not fit this table.
    QVERIFY(cleaned.toUtf8().size() > maxFileNameBytes - 4);
    QVERIFY2(cleaned.startsWith(expectedStart), qPrintable(cleaned));
    QVERIFY2(cleaned.endsWith(expectedEnd), qPrintable(cleaned));
    // Whole code points only: the name survives a round trip through UTF-8 unchanged.
    QCOMPARE(QString::fromUtf8(cleaned.toUtf8()), cleaned);
    QVERIFY(cleaned.isValidUtf16());
}

void TestCleanFileName::device_name_after_cut_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // Before the cut an "x" follows the spaces, so this is no device name. Making room for ".pdf"
    // removes the "x", trimming removes the spaces, and "CON" is left in front of the extension.
    QTest::newRow("extension kept") << (QStringLiteral("CON") + QString(300, u' ') + QStringLiteral("x.pdf"))
                                    << "_CON.pdf";
    QTest::newRow("no extension") << (QStringLiteral("lpt1") + QString(300, u' ') + QStringLiteral("x"))
                                  << "_lpt1";
    // Dots left hanging before the kept extension are trimmed as well, so 300 of them shrink to
    // the single one in ".txt".
    QTest::newRow("dots before the cut")
        << (QStringLiteral("aux") + QString(300, u'.') + QStringLiteral("x.txt")) << "_aux.txt";
}

// A name that is only a device name once it is cut to length is marked all the same.
void TestCleanFileName::device_name_after_cut()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(cleanFileName(name, QStringLiteral("fallback")), expected);
}

// Random names built from the pieces that cleaning acts on: whatever comes out is clean, so a
// second cleaning leaves it as it is.
void TestCleanFileName::cleaning_again_changes_nothing()
{
    // The first five entries must stay in front, because the loop below draws its openings from
    // them by index. "LPT" is no device name alone but becomes one when the superscript one
    // follows. The long runs push names over the bound, and the two surrogate halves may meet in
    // the right order and form a real character.
    const QStringList pieces = {QStringLiteral("CON"),    QStringLiteral("nul"),    QStringLiteral("Com1"),
                                QStringLiteral("LPT"),    QStringLiteral("CLOCK$"), QStringLiteral("a"),
                                QStringLiteral("Brief"),  QStringLiteral("x"),      QStringLiteral("."),
                                QStringLiteral(".."),     QStringLiteral(" "),      QString(40, u' '),
                                QString(90, u'.'),        QString(120, u'a'),       QString(250, u' '),
                                QString(250, u'.'),       QStringLiteral(".pdf"),   QStringLiteral(".tar.gz"),
                                QStringLiteral("/"),      QStringLiteral("\\"),     QStringLiteral(":"),
                                QStringLiteral("*"),      QStringLiteral("\t"),     QString(QChar(0x00A0)),
                                QString(QChar(0x3000)),   QString(QChar(0x202E)),   QString(QChar(0x200B)),
                                QString(QChar(0x2215)),   QString(QChar(0xD800)),   QString(QChar(0xDC00)),
                                QString(QChar(0x00B9)),   QString(QChar(0x00E4)),   QString(QChar(0x0644)),
                                QString::fromUtf8(u8"😀"), QString(QChar(0x0085)),   QString(QChar(0x200D)),
                                QString(QChar(0xFFFF))};
    // A device name counts when only white space stands between it and a dot or the end: "CON",
    // "nul .txt" and "com1.log" match, "COM10" does not. The Unicode option lets \s match the
    // no-break and ideographic spaces among the pieces.
    const QRegularExpression reserved(
        QStringLiteral(
            "^(CON|PRN|AUX|NUL|CONIN\\$|CONOUT\\$|CLOCK\\$|(COM|LPT)[1-9\\x{B9}\\x{B2}\\x{B3}])\\s*(\\.|$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    // The fixed seed gives the same names in each run, so a failure can be repeated.
    QRandomGenerator random(20240611);
    for (int round = 0; round < 20000; ++round) {
        // Most names start with a device name: the pieces after it decide whether it stays one.
        QString name = random.bounded(3) ? pieces.at(random.bounded(5)) : QString();
        // The upper end is excluded: one to thirteen pieces follow the opening.
        const int count = random.bounded(1, 14);
        for (int i = 0; i < count; ++i)
            name += pieces.at(random.bounded(int(pieces.size())));
        const QString once = cleanFileName(name, QStringLiteral("fallback"));
        const QString twice = cleanFileName(once, QStringLiteral("fallback"));
        // Percent encoding makes invisible characters readable in a failure message. A lone
        // surrogate does not survive toUtf8, so it cannot be recognised there.
        const QByteArray shown = name.toUtf8().toPercentEncoding(" ");
        // If one rule undoes another, say a cut that bares a trailing dot after trimming is over,
        // the second pass changes the name again.
        QVERIFY2(twice == once, qPrintable(shown + " -> " + once + " -> " + twice));
        QVERIFY2(once.toUtf8().size() <= maxFileNameBytes, shown.constData());
        // Needed beside the comparison above: a function that left "CON" alone both times would
        // pass that one.
        QVERIFY2(!reserved.match(once).hasMatch(), qPrintable(shown + " -> " + once));
        QVERIFY2(once.isValidUtf16(), shown.constData());
    }
}

QTEST_GUILESS_MAIN(TestCleanFileName)
#include "tst_clean_file_name.moc"
