#include "services/capture/pdf_password.h"

#include "pdf_builder.h"
#include "support/test_data.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtTest>

namespace {

QByteArray fileBytes(const QString &relative)
{
    QFile file(testDataPath(relative));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(relative));
    return file.readAll();
}

// "yes", "no" or "unknown".
QString answer(const QByteArray &bytes)
{
    const auto a = pdfNeedsPassword(bytes);
    return !a ? QStringLiteral("unknown") : *a ? QStringLiteral("yes") : QStringLiteral("no");
}

QByteArray hex(const QByteArray &bytes)
{
    return "<" + bytes.toHex() + ">";
}

// A file whose trailer names the given encryption dictionary directly.
QByteArray encrypted(const QByteArray &dict,
                     const QByteArray &id = "[<00112233445566778899aabbccddeeff> <00>]")
{
    return makePdf(pageTree(),
                   "<< /Size 4 /Root 1 0 R /Encrypt " + dict + (id.isEmpty() ? "" : " /ID " + id) + " >>");
}

// A revision-5 dictionary whose U matches the empty password when `matching`.
QByteArray revision5(bool matching, int uLength = 48)
{
    const QByteArray salt = "saltsalt";
    QByteArray u = QCryptographicHash::hash(salt, QCryptographicHash::Sha256);
    if (!matching)
        u[0] = char(u[0] ^ 1);
    u += salt + "keysaltk";
    u = u.left(uLength);
    return "<< /Filter /Standard /V 5 /R 5 /O " + hex(QByteArray(48, 'o')) + " /U " + hex(u) + " /P -4 >>";
}

} // namespace

class TestCapturePdfPassword : public QObject
{
    Q_OBJECT

private slots:
    // Every PDF of the corpus against qpdf --requires-password.
    void agreesWithQpdf_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        QFile file(testDataPath("capture/pdf/qpdf-answers.tsv"));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        int rows = 0;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            const QList<QByteArray> f = line.split('\t');
            QTest::newRow(f[0].constData()) << QString::fromUtf8(f[0]) << QString::fromUtf8(f[1]);
            ++rows;
        }
        QVERIFY(rows >= 15);
    }
    void agreesWithQpdf()
    {
        QFETCH(QString, file);
        QFETCH(QString, expected);
        QCOMPARE(answer(fileBytes("capture/pdf/" + file)), expected);
    }

    void encryptMetadataTakesPart()
    {
        // The owner-only revision-4 file opens only when the FF FF FF FF of EncryptMetadata false
        // is part of the key; without the entry the same dictionary needs a password.
        QByteArray bytes = fileBytes("capture/pdf/r4-meta-owner.pdf");
        QCOMPARE(answer(bytes), QStringLiteral("no"));
        QVERIFY(bytes.contains("/EncryptMetadata false"));
        bytes.replace("/EncryptMetadata false", "/EncryptMetadata true ");
        QCOMPARE(answer(bytes), QStringLiteral("yes"));
    }

    void laterTrailerWins()
    {
        const QByteArray bytes = fileBytes("capture/pdf/r3-owner.pdf");
        QCOMPARE(answer(bytes), QStringLiteral("no"));
        QCOMPARE(answer(bytes + "\ntrailer\n<< /Encrypt " + revision5(false) + " >>\n"),
                 QStringLiteral("yes"));
        // A later trailer without "Encrypt" does not hide the earlier one.
        QCOMPARE(answer(bytes + "\ntrailer\n<< /Size 1 >>\n"), QStringLiteral("no"));
    }

    void missingIdentifierIsEmpty()
    {
        // The identifier is part of the revision-3 key: without it the owner-only file no longer
        // opens with the empty password, which shows the test went on with an empty identifier.
        QByteArray bytes = fileBytes("capture/pdf/r3-owner.pdf");
        QVERIFY(bytes.contains("/ID ["));
        bytes.replace("/ID [", "/XX [");
        QCOMPARE(answer(bytes), QStringLiteral("yes"));
    }

    void handMade_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("not encrypted") << makePdf(pageTree()) << "no";
        QTest::newRow("not even a pdf") << QByteArray("hello") << "no";
        QTest::newRow("encrypt word but no dictionary") << makePdf(pageTree()) + "% /Encrypt\n"
                                                        << "unknown";
        QTest::newRow("revision 5, empty password opens") << encrypted(revision5(true)) << "no";
        QTest::newRow("revision 5, password needed") << encrypted(revision5(false)) << "yes";
        QTest::newRow("revision 5, U of 47 bytes") << encrypted(revision5(true, 47)) << "unknown";
        QTest::newRow("revision 6, U of 40 bytes")
            << encrypted("<< /Filter /Standard /V 5 /R 6 /O " + hex(QByteArray(48, 'o')) + " /U "
                         + hex(QByteArray(40, 'u')) + " /P -4 >>")
            << "unknown";
        QTest::newRow("revision 7") << encrypted(QByteArray(revision5(true)).replace("/R 5", "/R 7"))
                                    << "unknown";
        QTest::newRow("certificate handler")
            << encrypted(QByteArray(revision5(true)).replace("/Standard", "/Adobe.PubSec")) << "unknown";
        QTest::newRow("revision as a real")
            << encrypted(QByteArray(revision5(true)).replace("/R 5", "/R 5.0")) << "unknown";
        QTest::newRow("revision 3 without P")
            << encrypted("<< /Filter /Standard /V 2 /R 3 /Length 128 /O " + hex(QByteArray(32, 'o')) + " /U "
                         + hex(QByteArray(32, 'u')) + " >>")
            << "unknown";
        QTest::newRow("revision 3 key of 32 bits")
            << encrypted("<< /Filter /Standard /V 2 /R 3 /Length 32 /P -4 /O " + hex(QByteArray(32, 'o'))
                         + " /U " + hex(QByteArray(32, 'u')) + " >>")
            << "unknown";
        QTest::newRow("revision 2 with short O")
            << encrypted("<< /Filter /Standard /V 1 /R 2 /P -4 /O " + hex(QByteArray(31, 'o')) + " /U "
                         + hex(QByteArray(32, 'u')) + " >>")
            << "unknown";
        QTest::newRow("revision 2 that needs a password")
            << encrypted("<< /Filter /Standard /V 1 /R 2 /P -4 /O " + hex(QByteArray(32, 'o')) + " /U "
                         + hex(QByteArray(32, 'u')) + " >>")
            << "yes";
        QTest::newRow("encrypt as a reference to a missing object") << encrypted("9 0 R") << "unknown";
        QTest::newRow("encrypt not a dictionary") << encrypted("[1 2]") << "unknown";
        QTest::newRow("revision 5 given as a literal string")
            << encrypted(QByteArray(revision5(true)).replace("/O <", "/O (x) /X <")) << "no";
        QTest::newRow("trailer without ID") << encrypted(revision5(true), "") << "no";
        QByteArray nested = encrypted(revision5(true));
        nested.replace("/P -4", "/P -4 /Deep " + QByteArray(22, '[') + QByteArray(22, ']'));
        QTest::newRow("nesting within the limit") << nested << "no";
        QByteArray tooDeep = encrypted(revision5(true));
        tooDeep.replace("/P -4", "/P -4 /Deep " + QByteArray(23, '[') + QByteArray(23, ']'));
        QTest::newRow("nesting beyond the limit") << tooDeep << "unknown";
        QTest::newRow("unterminated string")
            << encrypted(QByteArray(revision5(true)).replace("/P -4", "/P -4 /S (open")) << "unknown";
        // Broken trailers after the real one: each unterminated string is parsed to the end of
        // the file, so the cost grows with the square of their number. Within the budget (four
        // times the file's length plus 1,048,576) the search reaches the real trailer; one more
        // and it gives up, where going on would have found that a password is needed.
        const QByteArray needsPassword = encrypted(revision5(false));
        QTest::newRow("broken trailers within the work budget")
            << needsPassword + QByteArray("trailer<</A(").repeated(422) << "yes";
        QTest::newRow("broken trailers one past the work budget")
            << needsPassword + QByteArray("trailer<</A(").repeated(423) << "unknown";
        // Each trailer's unterminated string runs to the end of the file: the work runs out long
        // before the quadratic search would reach the real trailer.
        QTest::newRow("many broken trailers")
            << needsPassword + QByteArray("trailer<</A(").repeated(100000) + "/Encrypt"
            << "unknown";
        // A cross-reference stream in place of the trailer.
        QByteArray xrefStream =
            "%PDF-1.5\n1 0 obj\n<< /Type /Catalog >>\nendobj\n"
            "7 0 obj\n"
            + revision5(false)
            + "\nendobj\n"
              "8 0 obj <</Type/XRef/Size 9/Root 1 0 R/Encrypt 7 0 R/ID[<aa><bb>]/Length 0>>\nstream\n\nendstream\nendobj\n";
        QTest::newRow("cross-reference stream") << xrefStream << "yes";
        QTest::newRow("cross-reference stream, object redefined later")
            << xrefStream + "7 0 obj\n" + revision5(true) + "\nendobj\n"
            << "no";
        // Where /Encrypt can stand without a search of every byte finding it.
        const QByteArray plain = makePdf(pageTree());
        QTest::newRow("encrypt in the trailer of an incremental update")
            << plain
                   + "3 0 obj\n<< /Type /Page /Parent 2 0 R >>\nendobj\nxref\n0 1\n0000000000 65535 f \n"
                     "trailer\n<< /Root 1 0 R /Encrypt "
                   + revision5(false) + " >>\nstartxref\n9\n%%EOF\n"
            << "yes";
        QTest::newRow("encrypt in a trailer hidden behind a stream's length")
            << hiddenTrailer(pageTree(), xrefSection("<< /Root 1 0 R /Encrypt " + revision5(false) + " >>"))
            << "yes";
        QTest::newRow("encrypt in a cross-reference stream hidden behind a stream's length")
            << hiddenTrailer(QList<QByteArray>(pageTree()) << revision5(false),
                             "8 0 obj <</Type/XRef/Root 1 0 R/Encrypt 4 0 R/Length 0>>")
            << "yes";
        QByteArray damaged = encrypted(revision5(false));
        damaged.replace("startxref\n", "startxref\n9999999");
        QTest::newRow("encrypted, damaged cross-reference offset") << damaged << "yes";
        QTest::newRow("encrypt only in stream data")
            << makePdf(QList<QByteArray>(pageTree()) << "<< /Length 12 >>\nstream\n/Encrypt 1 0\nendstream")
            << "no";
        QTest::newRow("reference needs a boundary before the number")
            << QByteArray(xrefStream).replace("7 0 obj\n<<", "17 0 obj\n<<") << "unknown";
    }
    void handMade()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(answer(bytes), expected);
    }
};

QTEST_GUILESS_MAIN(TestCapturePdfPassword)
#include "tst_capture_pdf_password.moc"
