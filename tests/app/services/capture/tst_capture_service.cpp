/*
 * Drives CaptureService through its file, paste, incoming-file, photo and scan entries, with fakes
 * standing in for the dialog, the host channel and the photo library. A typical test writes files
 * into a temporary directory, gives their paths to a fake, calls the service and compares the
 * files, names and refusal codes that come back. The service's calls are coroutines, so failureOf
 * waits for one to end and turns a CaptureException into its code, while files refused one by one
 * arrive in a CaptureRejections argument. The test object shares one directory between its tests,
 * and capture::inProgress is shared by separate services, so a capture left open in one test would
 * affect the next.
 */
#include "services/capture/capture_service.h"

#include "ui/workspace/add_flow.h"

#include "pdf_builder.h"
#include "services/capture/pdf_pages.h"
#include "services/clock.h"
#include "services/open_file_dialog.h"
#include "support/stand_in/await.h"
#include "support/test_data.h"

#include <QBuffer>
#include <QCoroSignal>
#include <QCoroTask>
#include <QFile>
#include <QImage>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// A missing fixture ends the whole run through qFatal. Many calls come from _data functions, where
// an empty array would otherwise pass as a row and fail later with a misleading code.
QByteArray fixture(const QString &relative)
{
    QFile file(testDataPath(relative));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(relative));
    return file.readAll();
}

// Encodes a real image, so that content checks and the scan's PDF builder both accept it. The size
// matters only to scanPdf, which asks for one wide and one tall page.
QByteArray png(int width = 4, int height = 4)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels; filling it makes the encoded bytes the same on each
    // call.
    image.fill(Qt::red);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// The literal is split after \x18 because a hex escape takes as many hex digits as follow, and the
// "f" of "ftyp" is one. The length 24 is given since the text holds zero bytes at which a plain C
// string would end. The first four bytes are the box size, 0x18 = 24, which is exactly the part
// before the 64 bytes of padding.
const QByteArray heif = QByteArray("\0\0\0\x18"
                                   "ftypheic\0\0\0\0mif1heic",
                                   24)
                        + QByteArray(64, '\0');

// A well-formed PDF of the given page count above the size that moves the tests to a worker.
QByteArray largePdf(const QByteArray &count)
{
    QList<QByteArray> objects = pageTree(count);
    // The filler alone is larger than the threshold, so the finished file passes it whatever the
    // page tree adds.
    const QByteArray filler(pdfBackgroundThreshold + 1024, 'x');
    objects.append("<< /Length " + QByteArray::number(filler.size()) + " >>\nstream\n" + filler
                   + "\nendstream");
    // The filler stream is object 4 after the three objects of the page tree; with the free object
    // 0 that makes a /Size of 5.
    return makePdf(objects, "<< /Size 5 /Root 1 0 R >>");
}

// Catches inside a coroutine so that every outcome becomes a comparable value.
template<typename T>
QCoro::Task<std::pair<QString, std::optional<T>>> settle(QCoro::Task<T> task)
{
    // The task is a by-value parameter, so it lives in this coroutine's frame until the wait ends.
    // Only CaptureException becomes a value; another exception passes on through the await and
    // fails the test, which is how a service that lets a foreign exception escape is noticed.
    try {
        T value = co_await std::move(task);
        co_return std::pair<QString, std::optional<T>>(QString(), std::move(value));
    } catch (const CaptureException &e) {
        co_return std::pair<QString, std::optional<T>>(e.code(), std::nullopt);
    }
}

// Runs a task to its end and answers the code it failed with, or empty.
template<typename T>
QString failureOf(QCoro::Task<T> task, T *result = nullptr)
{
    // An empty code means success, because settle pairs the empty string with a value and an
    // exception's code with none. The result is written only on success, so after a failure the
    // caller's variable keeps what it held before.
    auto [code, value] = stand_in::await(settle(std::move(task)));
    if (result && value)
        *result = std::move(*value);
    return code;
}

// Host channel that plays back what a test puts in its fields. Paths given to discard are recorded
// in order and the files stay on disk, so a test can compare exactly which copies the service gave
// back.
class FakeChannel : public IncomingChannel
{
public:
    IncomingFiles clipboard;
    QStringList discarded;
    bool clipboardFails = false;

    QCoro::Task<IncomingFiles> takePending() override { co_return IncomingFiles(); }
    void listen(std::function<void(IncomingFiles)>) override {}
    QCoro::Task<IncomingFiles> readClipboard(qint64) override
    {
        // The throw happens inside a coroutine, so it is stored in the task and comes out where
        // the service awaits it. It is deliberately no CaptureException: the service has to turn
        // it into pick_failed itself.
        if (clipboardFails)
            throw std::runtime_error("clipboard");
        co_return clipboard;
    }
    QCoro::Task<void> discard(QStringList paths) override
    {
        discarded.append(paths);
        co_return;
    }
    std::optional<QString> converted; // the JPEG the host makes of a HEIF photo
    QCoro::Task<std::optional<QString>> convertToJpeg(QString) override { co_return converted; }
};

} // namespace

// Its signal is what a suspended FakeDialog waits for, so a test decides when the dialog closes.
class Gate : public QObject
{
    Q_OBJECT
signals:
    void opened();
};

namespace {

// Answers with the given paths, at once or after the gate opens. Set fail to a function that
// throws to end the call before the dialog counts as open.
class FakeDialog : public OpenFileDialog
{
public:
    QStringList paths;
    std::function<void()> fail;
    Gate *gate = nullptr; // when set, the dialog stays open until the gate opens
    bool isOpen = false;

    QCoro::Task<QStringList> chooseOpenPaths(QStringList) override
    {
        if (fail)
            fail();
        isOpen = true;
        // Suspends here with isOpen still true and hands control back to the caller, which can
        // then try a second capture. Without a gate the coroutine runs straight through and isOpen
        // is false again on return.
        if (gate)
            co_await qCoro(gate, &Gate::opened);
        isOpen = false;
        co_return paths;
    }
};

// Returns a copy of its list, so a test can still go through photos after the service has dealt
// with the files.
class FakePhotos : public PhotoLibrary
{
public:
    QList<PickedPhoto> photos;
    bool denied = false;
    QCoro::Task<QList<PickedPhoto>> pick(int) override
    {
        // This is its own exception type, not a CaptureException; photoFailures expects the
        // service to translate it to photos_denied.
        if (denied)
            throw PhotoLibraryDenied();
        co_return photos;
    }
};

} // namespace

class TestCaptureService : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so files from one test or row are still there in the next.
    // A test that needs a file to be missing must use a name no other one writes.
    QTemporaryDir dir;

    // Opening with WriteOnly empties an existing file, so rows can reuse a name. A short write, as
    // on a full disk, stops the run instead of leaving a file of the wrong size for the limit
    // tests.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void boundedReading_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("code");
        // The limit is inclusive: a file of maxFileBytes is read whole, and the first size refused
        // is one byte more.
        QTest::newRow("exactly the limit") << capture::maxFileBytes << QString();
        QTest::newRow("one byte more") << capture::maxFileBytes + 1 << QStringLiteral("file_too_large");
        QTest::newRow("empty") << qint64(0) << QStringLiteral("empty_file");
    }

    void boundedReading()
    {
        QFETCH(qint64, size);
        QFETCH(QString, code);
        const QString path = write(QStringLiteral("bounded.txt"), QByteArray(size, 'a'));
        QString got;
        QByteArray bytes;
        // readBounded is a plain function that throws directly, so this test catches for itself
        // instead of going through failureOf.
        try {
            bytes = capture::readBounded(path);
        } catch (const CaptureException &e) {
            got = e.code();
        }
        QCOMPARE(got, code);
        if (code.isEmpty())
            QCOMPARE(bytes.size(), size);
    }

    // The capture's PDF check answers both questions from one scan, on the calling thread and,
    // above the size for background work, on a worker; the separate tests answer alike.
    void pdfChecks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("pages"); // -1: no count
        QTest::addColumn<QString>("password");
        // Past the size for background work by a comment after the end of the file.
        const auto large = [](const QByteArray &pdf) {
            // The padding is appended, so the byte offsets in the cross-reference table still fit,
            // and the leading % makes it a comment to a PDF reader.
            return pdf + "\n%" + QByteArray(pdfBackgroundThreshold + 1024, 'x') + "\n";
        };
        // Values are streamed with the exact column type: 15ll is a qint64 here, while a plain 15
        // would be an int and not match the column. Text literals are turned into QString by
        // QtTest.
        QTest::newRow("15 pages") << fixture("capture/pdf/plain-15.pdf") << 15ll << "no";
        QTest::newRow("object stream") << fixture("capture/pdf/objstm-15.pdf") << -1ll << "no";
        QTest::newRow("user password") << fixture("capture/pdf/r4-user.pdf") << -1ll << "yes";
        QTest::newRow("owner password only") << fixture("capture/pdf/r6-owner.pdf") << -1ll << "no";
        QTest::newRow("large, 16 pages") << largePdf("16") << 16ll << "no";
        QTest::newRow("large, user password") << large(fixture("capture/pdf/r3-user.pdf")) << -1ll << "yes";
        QTest::newRow("large, owner password only")
            << large(fixture("capture/pdf/r5-owner.pdf")) << -1ll << "no";
        QTest::newRow("not a pdf") << QByteArray("hello") << -1ll << "no";
    }
    void pdfChecks()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, pages);
        QFETCH(QString, password);
        const auto passwordText = [](std::optional<bool> answer) {
            return !answer   ? QStringLiteral("unknown")
                   : *answer ? QStringLiteral("yes")
                             : QStringLiteral("no");
        };
        CaptureService service;
        const PdfFileCheck check = stand_in::await(service.checkPdf(bytes));
        // Holds for the "hello" row too, so readable does not mean that the bytes are a PDF.
        QVERIFY(check.readable);
        QCOMPARE(check.pages.value_or(-1), pages);
        QCOMPARE(passwordText(check.needsPassword), password);
        // Asks the two separate questions about the same bytes, so a difference between the
        // combined check and the single ones shows up on either side of the background threshold.
        QCOMPARE(stand_in::await(service.countPages(bytes)).value_or(-1), pages);
        QCOMPARE(passwordText(stand_in::await(service.needsPassword(bytes))), password);
    }

    void chosenFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // null: the file does not exist
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("acceptedName");
        QTest::addColumn<QString>("mime");
        // With null bytes the test writes no file, so macro_file can only come from the name. A
        // service that opened the file first would report another code.
        QTest::newRow("macro before reading") << "invoice.docm" << QByteArray() << "macro_file"
                                              << ""
                                              << "";
        QTest::newRow("unknown extension before reading")
            << "photo.bmp" << QByteArray() << "unsupported_file_type"
            << ""
            << "";
        // Content wins over the extension: the bytes are a PNG, so letter.pdf is accepted as
        // letter.png with the image's type.
        QTest::newRow("pdf name holding png") << "letter.pdf" << png() << ""
                                              << "letter.png"
                                              << "image/png";
        QTest::newRow("15 pages") << "plain-15.pdf" << fixture("capture/pdf/plain-15.pdf") << ""
                                  << "plain-15.pdf"
                                  << "application/pdf";
        // The page limit lies between these rows: 15 pages pass and 16 are refused. It applies
        // only to a known count, as the object stream row below is accepted although pdfChecks
        // gets no count for the same fixture.
        QTest::newRow("16 pages") << "plain-16.pdf" << fixture("capture/pdf/plain-16.pdf") << "too_many_pages"
                                  << ""
                                  << "";
        QTest::newRow("16 pages, incremental")
            << "inc.pdf" << fixture("capture/pdf/incremental-16.pdf") << "too_many_pages"
            << ""
            << "";
        QTest::newRow("count unknown is accepted")
            << "objstm.pdf" << fixture("capture/pdf/objstm-15.pdf") << ""
            << "objstm.pdf"
            << "application/pdf";
        QTest::newRow("user password") << "r4.pdf" << fixture("capture/pdf/r4-user.pdf") << "protected_pdf"
                                       << ""
                                       << "";
        QTest::newRow("aes-256 user password")
            << "r6.pdf" << fixture("capture/pdf/r6-user.pdf") << "protected_pdf"
            << ""
            << "";
        // An owner password alone does not stop a file from being opened, so this one is accepted,
        // unlike the two user password rows above.
        QTest::newRow("owner password only") << "r6o.pdf" << fixture("capture/pdf/r6-owner.pdf") << ""
                                             << "r6o.pdf"
                                             << "application/pdf";
        QTest::newRow("large, 16 pages, on a worker") << "big.pdf" << largePdf("16") << "too_many_pages"
                                                      << ""
                                                      << "";
        QTest::newRow("large, 15 pages, on a worker") << "big.pdf" << largePdf("15") << ""
                                                      << "big.pdf"
                                                      << "application/pdf";
        QTest::newRow("heif without a host channel") << "photo.heic" << heif << "heif_unsupported_here"
                                                     << ""
                                                     << "";
        // The .pdf extension gets past the check of the name; the refusal comes from the four
        // bytes, which match no supported type.
        QTest::newRow("unreadable content")
            << "data.pdf" << QByteArray("\x01\x02\x03\x04", 4) << "unsupported_file_type"
            << ""
            << "";
        // QByteArray("") is empty but not null, so the file is written with zero bytes.
        // QByteArray() here would mean a missing file and test something else.
        QTest::newRow("empty") << "empty.pdf" << QByteArray("") << "empty_file"
                               << ""
                               << "";
    }

    void chosenFile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, code);
        QFETCH(QString, acceptedName);
        QFETCH(QString, mime);
        const QString path = bytes.isNull() ? dir.filePath(name) : write(name, bytes);
        FakeDialog dialog;
        dialog.paths = {path};
        FakeChannel host;
        // No incoming channel is given, so the service can only get one from defaultChannel. That
        // fake has no converted path set, which makes the HEIF row end in heif_unsupported_here.
        CaptureService service(
            {.dialog = &dialog, .defaultChannel = [&] { return std::make_unique<FakeChannel>(); }});
        CaptureRejections rejected;
        QList<CapturedFile> files;
        // The call as a whole succeeds even when its only file is refused. The reason for that
        // file is found in rejected, under the name it was chosen by.
        QCOMPARE(failureOf(service.pickMany(rejected), &files), QString());
        if (code.isEmpty()) {
            QCOMPARE(rejected, CaptureRejections());
            QCOMPARE(files.size(), 1);
            QCOMPARE(files[0].name(), acceptedName);
            QCOMPARE(files[0].mimeType(), mime);
            QCOMPARE(files[0].bytes(), bytes);
        } else {
            QCOMPARE(files.size(), 0);
            QCOMPARE(rejected, CaptureRejections({{name, code}}));
        }
    }

    // A HEIF photo is added as the JPEG the host makes of it, also one that is nothing but its
    // file type box (the box's size is the whole file's).
    void aChosenHeifPhotoIsAddedAsItsJpeg_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::newRow("file type box, then the image") << heif << "photo.heic";
        // The first 24 bytes are the box alone, so the box's end and the file's end coincide.
        QTest::newRow("file type box filling the file") << heif.first(24) << "photo.heic";
    }

    void aChosenHeifPhotoIsAddedAsItsJpeg()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        // Ties the first(24) of the data rows to the header: the bytes 00 00 00 18 read as
        // big-endian give 24. If the constant's box changed, the second row would no longer be a
        // file filled by its box.
        QCOMPARE(quint32(qFromBigEndian<quint32>(heif.constData())), quint32(24));
        const QByteArray jpeg("\xFF\xD8\xFF\xE0jpeg", 8);
        FakeDialog dialog;
        dialog.paths = {write(name, bytes)};
        FakeChannel host;
        host.converted = write(QStringLiteral("converted.jpg"), jpeg);
        CaptureService service({.incoming = &host, .dialog = &dialog});
        CaptureRejections rejected;
        QList<CapturedFile> files;
        QCOMPARE(failureOf(service.pickMany(rejected), &files), QString());
        QCOMPARE(rejected, CaptureRejections());
        QCOMPARE(files.size(), 1);
        QCOMPARE(files[0].mimeType(), QStringLiteral("image/jpeg"));
        QCOMPARE(files[0].bytes(), jpeg);
        // The name comes from the chosen photo and not from the host's file: photo.heic becomes
        // photo.jpg, although the bytes were read from converted.jpg.
        QCOMPARE(files[0].name(), capture::stem(name) + QStringLiteral(".jpg"));
    }

    void twentyFirstFileIsNotRead()
    {
        const QString pdf = write(QStringLiteral("one.pdf"), fixture("capture/pdf/plain-1.pdf"));
        FakeDialog dialog;
        // The same path twenty times counts as twenty files; repeated choices are not merged.
        for (int i = 0; i < 20; ++i)
            dialog.paths.append(pdf);
        // Does not exist: reading it would refuse it with another code.
        dialog.paths.append(dir.filePath(QStringLiteral("twenty-first.pdf")));
        CaptureService service({.dialog = &dialog});
        CaptureRejections rejected;
        QList<CapturedFile> files;
        QCOMPARE(failureOf(service.pickMany(rejected), &files), QString());
        QCOMPARE(files.size(), 20);
        QCOMPARE(rejected, CaptureRejections(
                               {{QStringLiteral("twenty-first.pdf"), QStringLiteral("batch_too_large")}}));
    }

    void batchByteLimitSkipsOnlyTheFileThatDoesNotFit()
    {
        // Six large files make 90,000,000 bytes. The seventh would bring 105,000,000 and is
        // refused, but the small one still fits at 100,000,000. So a refused file adds nothing to
        // the total, and the files after it are still tried.
        FakeDialog dialog;
        const QString large = write(QStringLiteral("large.txt"), QByteArray(15000000, 'a'));
        for (int i = 0; i < 7; ++i)
            dialog.paths.append(large);
        dialog.paths.append(write(QStringLiteral("small.txt"), QByteArray(10000000, 'b')));
        CaptureService service({.dialog = &dialog});
        CaptureRejections rejected;
        QList<CapturedFile> files;
        QCOMPARE(failureOf(service.pickMany(rejected), &files), QString());
        QCOMPARE(files.size(), 7);
        QCOMPARE(files.last().name(), QStringLiteral("small.txt"));
        QCOMPARE(rejected,
                 CaptureRejections({{QStringLiteral("large.txt"), QStringLiteral("batch_too_large")}}));
    }

    void batchByteLimitHoldsExactly_data()
    {
        QTest::addColumn<qint64>("lastSize");
        QTest::addColumn<bool>("lastTaken");
        // Six files of the largest size leave exactly this much of the batch.
        const qint64 rest = capture::maxBatchBytes - 6 * capture::maxFileBytes;
        QTest::newRow("the batch exactly full") << rest << true;
        QTest::newRow("one byte past") << rest + 1 << false;
    }

    void batchByteLimitHoldsExactly()
    {
        QFETCH(qint64, lastSize);
        QFETCH(bool, lastTaken);
        FakeDialog dialog;
        const QString large = write(QStringLiteral("large.txt"), QByteArray(capture::maxFileBytes, 'a'));
        for (int i = 0; i < 6; ++i)
            dialog.paths.append(large);
        dialog.paths.append(write(QStringLiteral("last.txt"), QByteArray(lastSize, 'b')));
        CaptureService service({.dialog = &dialog});
        CaptureRejections rejected;
        QList<CapturedFile> files;
        QCOMPARE(failureOf(service.pickMany(rejected), &files), QString());
        QCOMPARE(files.size(), lastTaken ? 7 : 6);
        if (lastTaken)
            QVERIFY(rejected.isEmpty());
        else
            QCOMPARE(rejected,
                     CaptureRejections({{QStringLiteral("last.txt"), QStringLiteral("batch_too_large")}}));
    }

    void dialogFailures_data()
    {
        // 0 throws a foreign exception, 1 throws a CaptureException, 2 leaves the dialog to return
        // no paths, and 3 passes no dialog at all.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("code");
        QTest::newRow("other exception") << 0 << "pick_failed";
        QTest::newRow("capture exception passes") << 1 << "scan_failed";
        // Closing the dialog without a choice is a success with an empty list, not a failure.
        QTest::newRow("nothing chosen") << 2 << "";
        QTest::newRow("no dialog given") << 3 << "pick_failed";
    }

    void dialogFailures()
    {
        QFETCH(int, kind);
        QFETCH(QString, code);
        FakeDialog dialog;
        if (kind == 0)
            dialog.fail = [] { throw std::runtime_error("dialog"); };
        else if (kind == 1)
            dialog.fail = [] { throw CaptureException(QStringLiteral("scan_failed")); };
        CaptureService service({.dialog = kind == 3 ? nullptr : &dialog});
        CaptureRejections rejected;
        QList<CapturedFile> files;
        // These failures concern the call and no single file, so the code comes from the exception
        // and rejected stays empty.
        QCOMPARE(failureOf(service.pickMany(rejected), &files), code);
        QVERIFY(files.isEmpty());
        QVERIFY(rejected.isEmpty());
        // The flag is released whatever the outcome.
        QVERIFY(!capture::inProgress());
    }

    void pasteWhileDialogOpen()
    {
        Gate gate;
        FakeDialog dialog;
        dialog.gate = &gate;
        FakeChannel host;
        // Two separate services are used on purpose: the refusal below shows that the capture flag
        // is shared between them and not kept per object.
        CaptureService picking({.dialog = &dialog});
        CaptureService pasting({.incoming = &host});
        CaptureRejections rejected;
        // A QCoro task starts running at once, so the dialog is already open when this returns,
        // without an await. The task fills rejected later, which therefore has to outlive it.
        QCoro::Task<QList<CapturedFile>> pick = picking.pickMany(rejected);
        QVERIFY(dialog.isOpen);
        QCOMPARE(failureOf(pasting.paste(rejected)), QStringLiteral("capture_in_progress"));
        emit gate.opened();
        // Awaiting the pick to its end comes before the second paste. That paste then gets as far
        // as the empty clipboard, and clipboard_empty instead of capture_in_progress shows that
        // the flag was released.
        QCOMPARE(failureOf(std::move(pick)), QString());
        QCOMPARE(failureOf(pasting.paste(rejected)), QStringLiteral("clipboard_empty"));
    }

    void incomingFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // null: no path
        QTest::addColumn<QString>("hostError");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("acceptedName");
        const QByteArray pdf = fixture("capture/pdf/plain-1.pdf");
        // The accepted name gets its extension from the content when it has none, so scan becomes
        // scan.pdf, while a bare .pdf stays as it is. An empty name falls back to a fixed one.
        QTest::newRow("no extension") << "scan" << pdf << ""
                                      << ""
                                      << "scan.pdf";
        QTest::newRow("only an extension") << ".pdf" << pdf << ""
                                           << ""
                                           << ".pdf";
        QTest::newRow("no name") << "" << pdf << ""
                                 << ""
                                 << "Vorlind.pdf";
        // Both the folders before the last backslash and the control character 0x01 are dropped,
        // which leaves evil.pdf.
        QTest::newRow("path parts in the name") << "..\\..\\evil\x01.pdf" << pdf << ""
                                                << ""
                                                << "evil.pdf";
        QTest::newRow("heif") << "photo.heic" << heif << ""
                              << "heif_unsupported_here"
                              << "";
        QTest::newRow("too large on disk") << "big.txt" << QByteArray(capture::maxFileBytes + 1, 'a') << ""
                                           << "file_too_large"
                                           << "";
        // An error set by the host is passed on as the code, although there is no path to read.
        // Without an error, the missing path gives pick_failed in the next row.
        QTest::newRow("host failed to copy") << "x.pdf" << QByteArray() << "file_too_large"
                                             << "file_too_large"
                                             << "";
        QTest::newRow("no path") << "x.pdf" << QByteArray() << ""
                                 << "pick_failed"
                                 << "";
    }

    void incomingFile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, hostError);
        QFETCH(QString, code);
        QFETCH(QString, acceptedName);
        IncomingFile file;
        file.name = name;
        // The copy has a fixed name on disk because the names under test may be empty or hold path
        // parts. The service has to take the accepted name from file.name, not from the path.
        if (!bytes.isNull())
            file.path = write(QStringLiteral("incoming-copy"), bytes);
        if (!hostError.isEmpty())
            file.error = hostError;
        // Stays null if the service never asks for a channel. Otherwise it points into the channel
        // that the service now owns, so it may be read only while service exists.
        FakeChannel *host = nullptr;
        CaptureService service({.defaultChannel = [&] {
            auto channel = std::make_unique<FakeChannel>();
            host = channel.get();
            return channel;
        }});
        CapturedFile captured;
        QCOMPARE(failureOf(service.acceptIncoming(file), &captured), code);
        if (code.isEmpty())
            QCOMPARE(captured.name(), acceptedName);
        const QStringList discarded = host ? host->discarded : QStringList();
        // A copy that has a path is given back exactly once, whether the file was accepted or
        // refused. Without a path nothing may be discarded.
        QCOMPARE(discarded, file.path ? QStringList{*file.path} : QStringList());
    }

    void pasteDiscardsEveryCopy()
    {
        FakeChannel host;
        IncomingFile good{write(QStringLiteral("a"), png()), QStringLiteral("image.png"), std::nullopt};
        IncomingFile bad{write(QStringLiteral("b"), QByteArray("\x01\x02", 2)), QStringLiteral("blob"),
                         std::nullopt};
        // The host could not copy this one, so it has an error and no path. It shows up among the
        // rejections but not in the discarded list.
        IncomingFile failed{std::nullopt, QStringLiteral("huge.pdf"), QStringLiteral("file_too_large")};
        host.clipboard = {good, bad, failed};
        CaptureService service({.incoming = &host});
        CaptureRejections rejected;
        QList<CapturedFile> files;
        QCOMPARE(failureOf(service.paste(rejected), &files), QString());
        QCOMPARE(files.size(), 1);
        QCOMPARE(files[0].name(), QStringLiteral("image.png"));
        QCOMPARE(rejected,
                 CaptureRejections({{QStringLiteral("blob"), QStringLiteral("unsupported_file_type")},
                                    {QStringLiteral("huge.pdf"), QStringLiteral("file_too_large")}}));
        // Accepted and refused copies are both given back, in clipboard order.
        QCOMPARE(host.discarded, QStringList({*good.path, *bad.path}));
    }

    void pasteFailures_data()
    {
        QTest::addColumn<bool>("requestFails");
        QTest::addColumn<QString>("code");
        QTest::newRow("empty clipboard") << false << "clipboard_empty";
        QTest::newRow("request fails") << true << "pick_failed";
    }

    void pasteFailures()
    {
        QFETCH(bool, requestFails);
        QFETCH(QString, code);
        FakeChannel host;
        host.clipboardFails = requestFails;
        CaptureService service({.incoming = &host});
        CaptureRejections rejected;
        QCOMPARE(failureOf(service.paste(rejected)), code);
        // Checked after both kinds of failure, since a flag left set would refuse each later
        // capture.
        QVERIFY(!capture::inProgress());
    }

    void scanPdf()
    {
        ManualClock clock(QDateTime(QDate(2025, 3, 14), QTime(9, 30, 15, 250), Qt::UTC));
        CaptureService service({.clock = &clock});
        CapturedFile file;
        // One page is wide and the other tall. The tall one, index 1, is measured below.
        QCOMPARE(failureOf(service.buildScanPdf({png(40, 20), png(10, 30)}), &file), QString());
        // The name holds the clock's time to the second; the 250 milliseconds are cut off.
        QCOMPARE(file.name(), QStringLiteral("Scan-2025-03-14T093015.pdf"));
        QCOMPARE(file.mimeType(), QStringLiteral("application/pdf"));
        // The pages are counted twice, by the program's own reader and then by Qt's PDF module, so
        // the builder is not judged by the program's own code alone.
        QCOMPARE(pdfPageCount(file.bytes()), std::optional<int64_t>(2));
        // Declared before the document so that it is destroyed after it; the document reads from
        // this device.
        QBuffer buffer;
        buffer.setData(file.bytes());
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument document;
        document.load(&buffer);
        QCOMPARE(document.status(), QPdfDocument::Status::Ready);
        QCOMPARE(document.pageCount(), 2);
        // A4 is 210 by 297 mm; at 72 points to 25.4 mm that is 595.28 by 841.89. The 10 by 30
        // pixel image thus gets a full upright A4 page and not one of its own size.
        const QSizeF a4 = document.pagePointSize(1);
        QVERIFY(qAbs(a4.width() - 595.28) < 0.1 && qAbs(a4.height() - 841.89) < 0.1);
    }

    void scanPdfFailures_data()
    {
        QTest::addColumn<QList<QByteArray>>("pages");
        QTest::newRow("no page") << QList<QByteArray>();
        // The first page is good, so this row shows that one bad page fails the whole scan instead
        // of giving a shorter PDF.
        QTest::newRow("not an image") << QList<QByteArray>{png(), QByteArray("nothing")};
    }

    void scanPdfFailures()
    {
        QFETCH(QList<QByteArray>, pages);
        CaptureService service;
        QCOMPARE(failureOf(service.buildScanPdf(pages)), QStringLiteral("scan_failed"));
    }

    void photosAreNamedByTimeAndOrder()
    {
        // With 999 milliseconds a rounded time would read 093016; the names below expect 093015.
        ManualClock clock(QDateTime(QDate(2025, 3, 14), QTime(9, 30, 15, 999), Qt::UTC));
        const QByteArray jpeg("\xFF\xD8\xFF\xE0jpeg", 8);
        FakePhotos library;
        for (const auto &[name, bytes] :
             QList<std::pair<QString, QByteArray>>{{"a.jpg", jpeg},
                                                   {"b.jpg", jpeg},
                                                   {"c.png", png()},
                                                   {"d.gif", QByteArray("GIF89a....")}})
            library.photos.append({write(name, bytes), name});
        CaptureService service({.photos = &library, .clock = &clock});
        CaptureRejections rejected;
        QList<CapturedFile> files;
        QCOMPARE(failureOf(service.pickPhotos(rejected), &files), QString());
        QStringList names;
        for (const CapturedFile &file : files)
            names.append(file.name());
        // The picked names are replaced by the time and a number counted from 1 in the order of
        // picking. A refused photo is still reported under its own name, d.gif.
        QCOMPARE(names, QStringList({"IMG-20250314T093015-1.jpg", "IMG-20250314T093015-2.jpg",
                                     "IMG-20250314T093015-3.png"}));
        QCOMPARE(rejected,
                 CaptureRejections({{QStringLiteral("d.gif"), QStringLiteral("unsupported_file_type")}}));
        // The library's files are temporary copies, and the service must remove them all, the
        // refused GIF included.
        for (const PickedPhoto &photo : library.photos)
            QVERIFY2(!QFile::exists(photo.path), qPrintable(photo.path));
    }

    void photoFailures()
    {
        FakePhotos library;
        library.denied = true;
        CaptureService denied({.photos = &library});
        CaptureService withoutLibrary;
        CaptureRejections rejected;
        QCOMPARE(failureOf(denied.pickPhotos(rejected)), QStringLiteral("photos_denied"));
        QCOMPARE(failureOf(withoutLibrary.pickPhotos(rejected)), QStringLiteral("pick_failed"));
    }

    void deleteTempFileNeverFails()
    {
        const QString path = write(QStringLiteral("temp.jpg"), QByteArray("x"));
        // Awaited without settle, so an exception from the deletion would leave the test function
        // and fail it.
        stand_in::await(deleteTempFile(path));
        QVERIFY(!QFile::exists(path));
        // Gone already, and a path that names nothing: no failure.
        stand_in::await(deleteTempFile(path));
        stand_in::await(deleteTempFile(QString()));
    }

    void noScannerHere()
    {
        // A service built without options has no scanner, and scan reports that as a code of its
        // own instead of the general pick_failed.
        CaptureService service;
        QCOMPARE(failureOf(service.scan()), QStringLiteral("scan_unavailable"));
    }
};

// Runs the private slots as tests and feeds each one the rows of its matching _data slot. The moc
// output has to be included below because this source file itself defines classes with Q_OBJECT.
QTEST_MAIN(TestCaptureService)
#include "tst_capture_service.moc"
