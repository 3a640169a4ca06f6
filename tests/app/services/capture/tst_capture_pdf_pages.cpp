/*
 * Tests page counting on PDF bytes, with -1 standing for no count. One part compares committed
 * files with recorded qpdf answers, and a file containing the object stream or encryption word is
 * expected to give no count. The other part builds small files by hand and settles what the
 * counter tolerates, what makes it give up and where its limits lie. The common idea is that a
 * refusal is acceptable where a wrong number is not.
 */
#include "services/capture/pdf_pages.h"

#include "pdf_builder.h"
#include "support/test_data.h"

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

// -1 for no count.
qint64 pages(const QByteArray &bytes)
{
    return pdfPageCount(bytes).value_or(-1);
}

struct Answer
{
    QString file;
    bool needsPassword;
    qint64 pages;
};

// The answers qpdf gave for the committed PDFs when the corpus was made.
QList<Answer> qpdfAnswers()
{
    QFile file(testDataPath("capture/pdf/qpdf-answers.tsv"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("missing qpdf answers");
    QList<Answer> answers;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Lines must have three tab-separated fields: the file, yes or another word, and the
        // count. A shorter line would index past the list's end, and a count that is not a number
        // would be read as 0.
        const QList<QByteArray> f = line.split('\t');
        answers.append({QString::fromUtf8(f[0]), f[1] == "yes", f[2].toLongLong()});
    }
    return answers;
}

} // namespace

class TestCapturePdfPages : public QObject
{
    Q_OBJECT

private slots:
    // Files that use neither object streams nor encryption must be counted exactly as qpdf does;
    // the others must have no count rather than a wrong one.
    void agreesWithQpdf_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("expected");
        const auto answers = qpdfAnswers();
        QVERIFY(answers.size() >= 15);
        for (const auto &a : answers) {
            const QByteArray bytes = fileBytes("capture/pdf/" + a.file);
            // The words are searched for in the raw bytes, so one found anywhere turns the
            // expected value into -1, whatever number qpdf gave.
            const bool readable = !bytes.contains("/ObjStm") && !bytes.contains("/Encrypt");
            QTest::newRow(qPrintable(a.file)) << a.file << (readable ? a.pages : qint64(-1));
        }
    }
    void agreesWithQpdf()
    {
        QFETCH(QString, file);
        QFETCH(qint64, expected);
        QCOMPARE(pages(fileBytes("capture/pdf/" + file)), expected);
    }

    // Names the files and counts outright, so a fixture made anew with another number of pages
    // fails here even if the answer table was changed along with it.
    void limitsOfTheMatrix()
    {
        // The corpus must hold the cases the limit depends on.
        QCOMPARE(pages(fileBytes("capture/pdf/plain-15.pdf")), 15);
        QCOMPARE(pages(fileBytes("capture/pdf/plain-16.pdf")), 16);
        QCOMPARE(pages(fileBytes("capture/pdf/incremental-16.pdf")), 16);
        QCOMPARE(pages(fileBytes("capture/pdf/linearized-16.pdf")), 16);
        QCOMPARE(pages(fileBytes("capture/pdf/objstm-15.pdf")), -1);
    }

    void handMade_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // A row's value must have exactly the column's type, which Qt checks at run time; hence
        // the ll suffixes on the numbers below.
        QTest::addColumn<qint64>("expected");
        // Object numbers follow list order: the catalog is 1, the page tree 2 and the page 3, and
        // objects appended below begin at 4.
        auto tree = pageTree();
        QTest::newRow("smallest") << makePdf(tree) << 1ll;
        QTest::newRow("count 16") << makePdf(pageTree("16")) << 16ll;
        QTest::newRow("count -1") << makePdf(pageTree("-1")) << -1ll;
        QTest::newRow("count 3.0") << makePdf(pageTree("3.0")) << -1ll;
        QTest::newRow("count of 15 digits") << makePdf(pageTree("100000000000000")) << 100000000000000ll;
        QTest::newRow("count of 16 digits") << makePdf(pageTree("1000000000000000")) << -1ll;
        // Object 4 holds the number 3, but the reference does not yield a count: the number has to
        // be written in place.
        QTest::newRow("count as a reference") << makePdf(pageTree("4 0 R") << "3") << -1ll;
        QTest::newRow("catalog of another type") << makePdf(pageTree("1", "/Outlines")) << -1ll;
        QTest::newRow("catalog without a type") << makePdf({"<< /Pages 2 0 R >>", tree[1], tree[2]}) << 1ll;
        QTest::newRow("page tree without kids")
            << makePdf({tree[0], "<< /Type /Pages /Count 2 >>", tree[2]}) << -1ll;
        QTest::newRow("page tree with null kids")
            << makePdf({tree[0], "<< /Type /Pages /Kids null /Count 2 >>", tree[2]}) << -1ll;
        QTest::newRow("page tree of another type")
            << makePdf({tree[0], "<< /Type /Page /Kids [3 0 R] /Count 2 >>", tree[2]}) << -1ll;
        QTest::newRow("no trailer") << makePdf(tree, "").replace("trailer", "trail") << -1ll;
        QTest::newRow("root missing") << makePdf(tree, "<< /Root 7 0 R >>") << -1ll;
        QTest::newRow("not a pdf") << makePdf(tree).mid(1) << -1ll;
        QTest::newRow("shorter than 16 bytes") << QByteArray("%PDF-1.4\n1 0 ob") << -1ll;
        QTest::newRow("encrypted") << makePdf(tree, "<< /Root 1 0 R /Encrypt 5 0 R >>") << -1ll;
        QTest::newRow("object stream") << makePdf(
            QList<QByteArray>(tree) << "<< /Type /ObjStm /N 0 /First 0 /Length 0 >>\nstream\n\nendstream")
                                       << -1ll;

        // Where /Encrypt and /ObjStm can stand without a search of every byte finding them.
        const QByteArray plain = makePdf(tree);
        QTest::newRow("encrypted in the trailer of an incremental update")
            << plain
                   + "3 0 obj\n<< /Type /Page /Parent 2 0 R >>\nendobj\nxref\n0 1\n0000000000 65535 f \n"
                     "trailer\n<< /Root 1 0 R /Prev 9 /Encrypt 5 0 R >>\nstartxref\n"
                   + QByteArray::number(plain.size() + 55) + "\n%%EOF\n"
            << -1ll;
        QTest::newRow("object stream in a file with a cross-reference stream")
            << withXrefStream(QList<QByteArray>(tree)
                                  << "<</Type/ObjStm/N 0/First 0/Length 0>>\nstream\n\nendstream",
                              "/Size 6 /Root 1 0 R /W [1 2 1]")
            << -1ll;
        QTest::newRow("cross-reference stream without object streams")
            << withXrefStream(tree, "/Size 5 /Root 1 0 R /W [1 2 1]") << 1ll;
        QTest::newRow("encrypted cross-reference stream")
            << withXrefStream(tree, "/Size 5 /Root 1 0 R /Encrypt 9 0 R /W [1 2 1]") << -1ll;
        QByteArray damaged = plain;
        // The digits are put in front of the real offset, so 400 would become 9999999400, far past
        // the end. The count must not depend on that offset.
        damaged.replace("startxref\n", "startxref\n9999999");
        QTest::newRow("damaged cross-reference offset") << damaged << 1ll;
        QTest::newRow("damaged cross-reference offset, encrypted")
            << makePdf(tree, "<< /Root 1 0 R /Encrypt 5 0 R >>").replace("startxref\n", "startxref\n9999999")
            << -1ll;
        QTest::newRow("encrypted trailer hidden behind a stream's length")
            << hiddenTrailer(tree, xrefSection("<< /Root 1 0 R /Encrypt 9 0 R >>")) << -1ll;
        // Outside stream data the word costs the count even in a comment; in the next row it
        // stands inside a stream with a correct length of 12 and is ignored.
        QTest::newRow("encrypt named in a comment") << plain + "% /Encrypt\n" << -1ll;
        QTest::newRow("encrypt only in stream data")
            << makePdf(QList<QByteArray>(tree) << "<< /Length 12 >>\nstream\n/Encrypt 1 0\nendstream") << 1ll;

        // The ten bytes of data look like the start of object 1. Read as one, they would redefine
        // the catalog's number.
        const QByteArray stream = "<< /Length 10 >>\nstream\n1 0 obj <<\nendstream";
        QTest::newRow("stream skipped by its length") << makePdf(QList<QByteArray>(tree) << stream) << 1ll;
        QTest::newRow("stream whose length is a reference")
            << makePdf(QList<QByteArray>(tree) << "<< /Length 5 0 R >>\nstream\n9 0 obj\nendstream"
                                               << "10")
            << 1ll;
        // The length says 3 but the data has 8 bytes, so where the stream ends is in doubt. The
        // rename makes object 5 a second object 2, and a redefinition after such doubt gives no
        // count. Both headers are equally long, so the bytes after them do not move.
        QTest::newRow("wrong stream length, then a redefinition")
            << makePdf(QList<QByteArray>(tree) << "<< /Length 3 >>\nstream\nabcdefgh\nendstream"
                                               << "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
                   .replace("5 0 obj", "2 0 obj")
            << -1ll;
        QTest::newRow("indirect length, then a redefinition")
            << makePdf(QList<QByteArray>(tree) << "<< /Length 6 0 R >>\nstream\nabc\nendstream"
                                               << "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
                   .replace("5 0 obj", "2 0 obj")
            << -1ll;
        // Nothing was doubtful before it, so the later object 2 replaces the first and the count
        // goes from 1 to 2.
        QTest::newRow("redefinition without suspicion wins")
            << makePdf(QList<QByteArray>(tree) << "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>")
                   .replace("4 0 obj", "2 0 obj")
            << 2ll;
        QTest::newRow("object header in a comment")
            << makePdf(tree).replace("%\xE2\xE3\xCF\xD3\n", "% 2 0 obj << /Count 99 >>\n") << 1ll;
        QTest::newRow("object header in a comment, then a redefinition")
            << makePdf(QList<QByteArray>(tree) << "<< /Type /Pages /Kids [3 0 R] /Count 2 >>")
                   .replace("%\xE2\xE3\xCF\xD3\n", "% 1 0 obj\n")
                   .replace("4 0 obj", "2 0 obj")
            << -1ll;
        // Objects 4 and 5 form a second catalog and page tree, with count 7, that nothing refers
        // to until the appended trailer names object 4 as the root.
        QByteArray twoRoots = makePdf(QList<QByteArray>(tree) << "<< /Type /Catalog /Pages 5 0 R >>"
                                                              << "<< /Type /Pages /Kids [3 0 R] /Count 7 >>");
        twoRoots += "trailer\n<< /Root 4 0 R >>\n";
        QTest::newRow("later trailer replaces the root") << twoRoots << 7ll;
        QByteArray conflict = twoRoots;
        // The word trailer in a comment raises the doubt, after which a trailer naming a different
        // root ends in no count.
        conflict.replace("%\xE2\xE3\xCF\xD3\n", "% trailer\n");
        QTest::newRow("conflicting root after suspicion") << conflict << -1ll;
        QTest::newRow("damaged object does not end the count")
            << makePdf(QList<QByteArray>(tree) << "<< /A (open >>") << 1ll;
        // The enclosing dictionary is a level too: 31 arrays inside it make 32, the deepest
        // accepted, and 32 arrays make 33.
        auto nested = [&](int depth) {
            return makePdf({tree[0],
                            "<< /Type /Pages /Kids [3 0 R] /Count 1 /X " + QByteArray(depth, '[')
                                + QByteArray(depth, ']') + " >>",
                            tree[2]});
        };
        QTest::newRow("32 levels of nesting") << nested(31) << 1ll;
        QTest::newRow("33 levels of nesting") << nested(32) << -1ll;
        auto broken = [&](int count) {
            QByteArray bytes = makePdf(tree);
            QByteArray junk;
            // Numbers from 100 up keep clear of the tree's objects, and a lone closing parenthesis
            // is no object, so each line adds one parse failure.
            for (int i = 0; i < count; ++i)
                junk += QByteArray::number(100 + i) + " 0 obj )\n";
            return bytes.insert(bytes.indexOf("xref"), junk);
        };
        QTest::newRow("work budget")
            << makePdf(tree).replace("xref", QByteArray("1 0 obj<</A(").repeated(100000) + "\nxref") << -1ll;
        // Each unterminated string is parsed to the end of the file: the cost grows with the
        // square of their number, and the budget of twice the file's length plus 1,048,576 units
        // runs out between 379 and 380 of them.
        auto openStrings = [&](int count) {
            QByteArray bytes = makePdf(tree);
            QByteArray junk;
            for (int i = 0; i < count; ++i)
                junk += QByteArray::number(100 + i) + " 0 obj<</A(";
            return bytes.insert(bytes.indexOf("xref"), junk);
        };
        // Three-digit object numbers make each piece 14 bytes, so 380 pieces make the parser pass
        // over about 14 × 380 × 380 / 2 = 1,010,800 bytes, not counting the end of the file, which
        // is passed over each time as well.
        QTest::newRow("work within the budget") << openStrings(379) << 1ll;
        QTest::newRow("work one string past the budget") << openStrings(380) << -1ll;
        // Each unclosed hex string searches to the end of the file for its close; that search is
        // work like any other, or 999 tolerated failures scan the file 999 times.
        QByteArray unclosedHex = makePdf(tree);
        // 999 stays under the 1,000 tolerated failures, so the refusal has to come from the
        // budget. The file is about 1,017,000 bytes long, which gives a budget near 3.1 million,
        // used up after a few of the scans.
        for (int i = 0; i < 999; ++i)
            unclosedHex += QByteArray::number(100 + i) + " 0 obj << /A <" + QByteArray(1000, 'x') + "\n";
        QTest::newRow("unclosed hex strings are charged to the work budget") << unclosedHex << -1ll;
        // Objects in all, the page tree's three among them.
        auto objects = [&](int count) {
            QByteArray bytes = makePdf(tree);
            QByteArray filler;
            // The longest filler line, with a six-digit number, is 23 bytes, so 24 reserved for
            // each avoids regrowth.
            filler.reserve(qsizetype(count) * 24);
            for (int n = 4; n <= count; ++n)
                filler += QByteArray::number(n) + " 0 obj<<>>endobj\n";
            return bytes.insert(bytes.indexOf("xref"), filler);
        };
        QTest::newRow("200,000 objects are counted") << objects(200000) << 1ll;
        QTest::newRow("200,001 objects are not") << objects(200001) << -1ll;
        QTest::newRow("1,000 parse failures are tolerated") << broken(1000) << 1ll;
        QTest::newRow("1,001 parse failures are not") << broken(1001) << -1ll;
    }
    void handMade()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, expected);
        QCOMPARE(pages(bytes), expected);
    }
};

QTEST_GUILESS_MAIN(TestCapturePdfPages)
#include "tst_capture_pdf_pages.moc"
