/*
 * Checks that examining a PDF through its path gives the same page count and password answer as
 * running the two in-memory functions over its bytes. Each result becomes a short text such as
 * 16/no, so the mapped, copied and in-memory answers can be compared directly. Missing files,
 * directories and pipes are covered as well. The last two tests take the keyword searches on their
 * own and try needles at successive positions, where a fault at a block edge or at the end of a
 * buffer would show.
 */
#include "services/capture/pdf_file_check.h"
#include "services/capture/pdf_pages.h"
#include "services/capture/pdf_password.h"
#include "services/capture/pdf_syntax.h"

#include "pdf_builder.h"
#include "support/test_data.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <string_view>
#include <thread>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(path));
    return file.readAll();
}

// The answers of the two checks over bytes in memory, as "pages/password".
QString inMemory(const QByteArray &bytes)
{
    const auto pages = pdfPageCount(bytes);
    const auto password = pdfNeedsPassword(bytes);
    return (pages ? QString::number(*pages) : QStringLiteral("none")) + u'/'
           + (!password   ? QStringLiteral("unknown")
              : *password ? QStringLiteral("yes")
                          : QStringLiteral("no"));
}

// Uses the same format as inMemory, or the two could not be compared. The text "unreadable" is one
// inMemory cannot give, so the comparison fails if the file was not read.
QString answer(const PdfFileCheck &check)
{
    if (!check.readable)
        return QStringLiteral("unreadable");
    return (check.pages ? QString::number(*check.pages) : QStringLiteral("none")) + u'/'
           + (!check.needsPassword   ? QStringLiteral("unknown")
              : *check.needsPassword ? QStringLiteral("yes")
                                     : QStringLiteral("no"));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestCapturePdfFileCheck : public QObject
{
    Q_OBJECT

private slots:
    // A file checked in place, mapped or copied, answers as its bytes checked in memory.
    void sameAnswersAsInMemory_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QDir corpus(testDataPath("capture/pdf"));
        const QStringList files = corpus.entryList({"*.pdf"}, QDir::Files, QDir::Name);
        // A wrong corpus path would give an empty list and leave only the hand-made rows; this
        // makes the test fail instead.
        QVERIFY(files.size() >= 15);
        for (const QString &name : files)
            QTest::newRow(qPrintable(name)) << fileBytes(corpus.filePath(name));
        // Keywords just before the end and across the 32-byte steps of the search.
        const QByteArray tree = makePdf(pageTree("7"));
        // The word is the last 8 bytes of the file, and paddings on both sides of 16 and 32 move
        // it across block edges.
        for (int pad : {0, 1, 15, 16, 17, 31, 32, 33})
            QTest::newRow(qPrintable(QStringLiteral("encrypt word after %1 bytes").arg(pad)))
                << tree + QByteArray(pad, ' ') + "% /Encrypt";
        QTest::newRow("object stream word last") << tree + "/ObjStm";
        // POSIX refuses to map zero bytes, yet the expected text is the in-memory answer, so an
        // empty file must still count as readable.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a pdf") << QByteArray("hello");
    }
    void sameAnswersAsInMemory()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("file.pdf");
        QVERIFY(writeFile(path, bytes));
        const QString expected = inMemory(bytes);
        QCOMPARE(answer(checkPdfFile(fsPath(path))), expected);
        QCOMPARE(answer(checkPdfFile(fsPath(path), PdfFileAccess::Copy)), expected);
    }

    void missingFileIsUnreadable()
    {
        QTemporaryDir dir;
        QCOMPARE(answer(checkPdfFile(fsPath(dir.filePath("missing.pdf")))), QStringLiteral("unreadable"));
        QCOMPARE(answer(checkPdfFile(fsPath(dir.path()))), QStringLiteral("unreadable"));
    }

#ifdef Q_OS_UNIX
    // A pipe cannot be mapped: its bytes are read to the end instead.
    void pipeIsReadWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("pipe.pdf");
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        const QByteArray bytes = fileBytes(testDataPath("capture/pdf/plain-16.pdf"));
        // Opening a pipe for writing blocks until a reader opens it, so writing on this thread
        // before the check would hang.
        std::thread writer([path, bytes] { writeFile(path, bytes); });
        const PdfFileCheck check = checkPdfFile(fsPath(path));
        // The join comes before the comparison: a failed QCOMPARE returns at once, and destroying
        // a thread that is still joinable ends the program.
        writer.join();
        QCOMPARE(answer(check), QStringLiteral("16/no"));
    }
#endif

    // The block-wise search finds what a plain search finds, from every start, for needles at
    // every position of a buffer longer than a few blocks.
    void searchAgreesWithPlainSearch()
    {
        QByteArray text;
        // The pattern is 13 characters long, so the 150-character text ends in "/obj En". It holds
        // ">" and "obj" many times but not the other three needles, so both hits and misses are
        // tested.
        for (int i = 0; i < 150; ++i)
            text += char("/obj Encrypt>"[i % 13]);
        const std::string_view haystack(text.constData(), size_t(text.size()));
        for (std::string_view needle : {"/Encrypt", ">", "obj", "endstream", "tE"}) {
            // Starts run to one past the end, 151, where the plain search also reports nothing.
            for (qsizetype from = 0; from <= text.size() + 1; ++from) {
                const auto plain = haystack.find(needle, size_t(from));
                const int64_t expected = plain == std::string_view::npos ? -1 : int64_t(plain);
                QCOMPARE(pdfsyntax::find(ByteView(text), needle, from), expected);
            }
        }
        for (qsizetype at = 0; at + 8 <= 100; ++at) {
            // Each filler byte equals the needle's first character, so a search that looks no
            // further than the first match fails.
            QByteArray buffer(100, '/');
            buffer.replace(at, 8, "/Encrypt");
            QCOMPARE(pdfsyntax::find(ByteView(buffer), "/Encrypt"), int64_t(at));
            QCOMPARE(pdfsyntax::find(ByteView(buffer.left(at + 7)), "/Encrypt"), int64_t(-1));
        }
    }

    // The one-pass test for either of two keywords finds each wherever it stands, and nothing in
    // a buffer of near misses ("/O", "/E" and the first bytes without the rest).
    void eitherKeywordFound()
    {
        for (std::string_view needle : {"/ObjStm", "/Encrypt"}) {
            for (qsizetype at = 0; at + qsizetype(needle.size()) <= 100; ++at) {
                QByteArray buffer = QByteArray("/O/E/Obj/Encryp").repeated(7).left(100);
                buffer.replace(at, qsizetype(needle.size()),
                               QByteArray(needle.data(), qsizetype(needle.size())));
                QVERIFY2(pdfsyntax::containsEither(ByteView(buffer), "/ObjStm", "/Encrypt"),
                         buffer.constData());
                // Without the needle's last byte only near misses remain.
                QVERIFY(!pdfsyntax::containsEither(ByteView(buffer.left(at + qsizetype(needle.size()) - 1)),
                                                   "/ObjStm", "/Encrypt"));
            }
        }
        QVERIFY(!pdfsyntax::containsEither(ByteView(QByteArray("/O/E/Obj/Encryp").repeated(20)), "/ObjStm",
                                           "/Encrypt"));
        QVERIFY(!pdfsyntax::containsEither(ByteView(QByteArray()), "/ObjStm", "/Encrypt"));
    }
};

QTEST_GUILESS_MAIN(TestCapturePdfFileCheck)
#include "tst_capture_pdf_file_check.moc"
