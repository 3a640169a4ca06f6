// Document file output: what is fetched, what prints, and how copies and export parts are saved.
#include "app/app_controller_fixture.h"
#include "services/file_dialogs.h"
#include "services/files/document_file_output.h"
#include "ui/files/document_output.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/message_host.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// A PDF of the given pages, each with a black square in its top left quarter.
QByteArray makePdf(int pages)
{
    // The writer works through a buffer into this array, so the document exists only in memory and
    // callers get plain bytes, as a download would give them.
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // At 72 dots per inch one painter unit is one point, so the 200-unit square covers 200 points
    // of a page about 595 points wide.
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        // The painter already starts on page one. A new page before the first square would leave a
        // blank sheet in front and turn 3 pages into 4.
        if (page > 0)
            writer.newPage();
        painter.fillRect(QRect(40, 40, 200, 200), Qt::black);
    }
    // Ending the painter finishes the PDF, so its closing parts are in the array before it is
    // returned.
    painter.end();
    return pdf;
}

// The whole image is black, so any white found in a print of it comes from the page around it. The
// format is Qt's short name such as "png", not a MIME type.
QByteArray makeImage(const QSize &size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Loads the PDF and renders page one at half its point size, so one pixel stands for two points:
// A4 at about 595 by 842 points gives about 298 by 421 pixels. The page size and page count are
// written only where a pointer is passed.
QImage renderFirstPage(const QString &path, QSizeF *points = nullptr, int *pages = nullptr)
{
    QPdfDocument document;
    document.load(path);
    if (points)
        *points = document.pagePointSize(0);
    if (pages)
        *pages = document.pageCount();
    // Pages render on a transparent ground: lay them on white paper.
    const QImage rendered = document.render(0, (document.pagePointSize(0) / 2).toSize());
    // qGray ignores alpha, so an unpainted transparent pixel would read as black. On an opaque
    // white ground, empty areas read as bright.
    QImage paper(rendered.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    painter.drawImage(0, 0, rendered);
    painter.end();
    return paper;
}

// The save dialog of a test: answers the suggested name inside its folder, or cancels.
class FolderSaveDialog final : public SaveFileDialog
{
public:
    explicit FolderSaveDialog(QString folder) : folder(std::move(folder)) {}
    // Forwards to the other method without a starting folder, so both ways of asking are recorded
    // and counted for cancelAt alike.
    QCoro::Task<std::optional<QString>> chooseSavePath(QString suggestedName, QString filter) override
    {
        co_return co_await chooseSavePathIn(suggestedName, filter, std::nullopt);
    }
    QCoro::Task<std::optional<QString>> chooseSavePathIn(QString suggestedName, QString,
                                                         std::optional<QString> initialFolder) override
    {
        // The call is recorded before the cancel check, so a cancelled call counts too. With
        // cancelAt 3 the third call finds three names and cancels; 0 never matches because the
        // list holds at least one name here.
        suggested << suggestedName;
        folders << initialFolder.value_or(QString());
        if (cancelAt == int(suggested.size()))
            co_return std::nullopt;
        // Each part goes to a folder of its own the first time, to see the next dialog follow it.
        const QString into = initialFolder.value_or(folder);
        // The name is joined as it came, with no cleaning. A name with "../" would therefore lead
        // out of the folder, which lets the tests see whether the caller cleaned it first.
        co_return QDir(into).filePath(suggestedName);
    }
    // The answer's folder when the caller names no starting folder.
    QString folder;
    QStringList suggested;
    // One entry per call, in step with suggested; an empty string means that no starting folder
    // was given.
    QStringList folders;
    int cancelAt = 0; // the call (from 1) that cancels; 0: none
};

// The list is taken by value, so the suspended generator keeps its own copy and does not depend on
// the caller's list staying alive.
QCoro::AsyncGenerator<ExportPart> parts(QList<ExportPart> list)
{
    for (ExportPart part : list)
        co_yield part;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row and reads its values with QFETCH.
class TestDocumentFileOutput : public QObject
{
    Q_OBJECT
private slots:
    void aPdfPrintsThroughQPrinterAndReadsBack()
    {
        QTemporaryDir folder;
        const QString out = folder.filePath("printed.pdf");
        const QByteArray pdf = makePdf(3);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        // The page size has to be set before pageLayout() is read below, since the printable PDF
        // is made for that layout.
        printer.setPageSize(QPageSize(QPageSize::A4));
        renderPdfToPrinter(printablePdf(pdf, "application/pdf", printer.pageLayout()), printer);
        int pages = 0;
        QSizeF points;
        // The printer object is still alive here, so the output file must be complete once
        // renderPdfToPrinter returns.
        const QImage first = renderFirstPage(out, &points, &pages);
        QCOMPARE(pages, 3);
        QVERIFY(std::abs(points.width() - 595) < 2);
        // The black square came through near the top left, the rest stayed white.
        QVERIFY(qGray(first.pixel(first.width() / 4, first.height() / 10)) < 100);
        // On a page of 298 by 421 pixels the dark sample is pixel (74, 42), about point (148, 84),
        // inside the square. This one is pixel (223, 315), about point (446, 630), well beyond it.
        QVERIFY(qGray(first.pixel(first.width() * 3 / 4, first.height() * 3 / 4)) > 200);
    }

    void aPngPrintsAsOnePageWithMargins()
    {
        QTemporaryDir folder;
        // The layout itself has no margins, so the white border checked below has to come from
        // printablePdf.
        const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
        // A wide image: it fills the width inside the 24-point margins and is centred.
        const QByteArray pdf = printablePdf(makeImage(QSize(400, 100), "png"), "image/png", a4);
        const QString path = folder.filePath("image.pdf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pdf);
        // Closing flushes the bytes to disk before the page is read back through its path.
        file.close();
        int pages = 0;
        QSizeF points;
        const QImage page = renderFirstPage(path, &points, &pages);
        QCOMPARE(pages, 1);
        QVERIFY(std::abs(points.width() - 595) < 2);
        // Pixels per point, about 0.5, so the samples can be given in points: 30 points is pixel
        // 15, inside the picture, and 10 points is pixel 5, in the margin.
        const double scale = page.width() / points.width();
        const int middle = page.height() / 2;
        // Inside the margin it is black, within the margin white; above and below white.
        QVERIFY(qGray(page.pixel(int(30 * scale), middle)) < 100);
        QVERIFY(qGray(page.pixel(int(10 * scale), middle)) > 200);
        QVERIFY(qGray(page.pixel(page.width() - int(10 * scale), middle)) > 200);
        // The 400 by 100 image scaled to 547 points wide is about 137 high. Centred on 842 points
        // it spans roughly 353 to 489, so 100 points down is still white paper.
        QVERIFY(qGray(page.pixel(page.width() / 2, int(100 * scale))) > 200);
        QVERIFY(qGray(page.pixel(page.width() / 2, middle)) < 100);
        // A JPEG prints the same way; other types do not print.
        QVERIFY(!printablePdf(makeImage(QSize(10, 10), "jpeg"), "image/jpeg", a4).isEmpty());
        // Caught by hand because the message is checked as well as the type. If nothing is thrown,
        // QFAIL ends the test as failed.
        try {
            printablePdf("PK", "application/zip", a4);
            QFAIL("printed a zip file");
        } catch (const UnsupportedPrintType &error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                     QStringLiteral("Nicht druckbarer Typ: application/zip"));
        }
    }

    void hostileServerNamesAreSavedCleanInsideTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("climbing") << "../../x";
        QTest::newRow("device name") << "CON";
        // The name is put together from pieces because a plain C string would end at the NUL and
        // lose the rest.
        QTest::newRow("nul inside") << QStringLiteral("a") + QChar(0) + QStringLiteral("b.pdf");
        // Each ä takes two bytes in UTF-8, so this name is 604 bytes long although it has 304
        // characters.
        QTest::newRow("300 characters") << QString(300, u'ä') + ".pdf";
        QTest::newRow("reserved characters") << "a<b>c:d\"e|f?g*.pdf";
        // Dots and spaces alternate at the end, so removing only one kind, or only one character,
        // still leaves a bad ending.
        QTest::newRow("trailing dots") << "brief.pdf. . ";
    }
    void hostileServerNamesAreSavedCleanInsideTheFolder()
    {
        QFETCH(QString, name);
        QTemporaryDir folder;
        FolderSaveDialog dialog(folder.path());
        const SaveBytesDialog save = saveBytesThrough(dialog, "dokument");
        const std::optional<QString> path = stand_in::await(save("bytes", name, std::nullopt));
        QVERIFY(path);
        const QFileInfo saved(*path);
        // Both sides go through QFileInfo so that they are compared as absolute paths. A name that
        // climbed out of the folder would fail here.
        QCOMPARE(saved.absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
        QVERIFY(saved.exists());
        const QString file = saved.fileName();
        QVERIFY(!file.contains(QChar(0)));
        for (const QChar c : QStringLiteral("/\\<>:\"|?*"))
            QVERIFY2(!file.contains(c), qPrintable(file));
        QVERIFY(!file.endsWith(u'.') && !file.endsWith(u' '));
        // The limit is counted in UTF-8 bytes, not characters, as many file systems do for a
        // single name.
        QVERIFY(file.toUtf8().size() <= 255);
        QVERIFY(file.compare("CON", Qt::CaseInsensitive) != 0);
        // Exactly one file may remain, so a leftover temporary file would fail the test too.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 1);
        QFile read(*path);
        QVERIFY(read.open(QIODevice::ReadOnly));
        QCOMPARE(read.readAll(), QByteArray("bytes"));
    }

    void aFailedWriteIsNoSave()
    {
        // The dialog still answers with a path, but its folder does not exist, so the write fails.
        // That has to surface as an exception, not as an empty result.
        FolderSaveDialog dialog("/nonexistent-folder-for-the-test");
        const SaveBytesDialog save = saveBytesThrough(dialog, "dokument");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, stand_in::await(save("bytes", "x.pdf", std::nullopt)));
    }

    void exportPartsAreSavedOneAfterTheOther_data()
    {
        QTest::addColumn<int>("cancelAt");
        QTest::addColumn<int>("saved");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("all") << 0 << 3 << false;
        QTest::newRow("first cancelled") << 1 << 0 << true;
        // Cancelling the third dialog keeps the two parts already saved.
        QTest::newRow("third cancelled") << 3 << 2 << true;
    }
    void exportPartsAreSavedOneAfterTheOther()
    {
        QFETCH(int, cancelAt);
        QFETCH(int, saved);
        QFETCH(bool, cancelled);
        QTemporaryDir folder;
        FolderSaveDialog dialog(folder.path());
        dialog.cancelAt = cancelAt;
        DialogExportSaver saver(saveBytesThrough(dialog, "export.zip"));
        // Each part carries the number 3, and the outcome's total must be 3 even when the first
        // dialog is cancelled and nothing is saved.
        const QList<ExportPart> list{{"one", 3, "vorlind-1.zip"},
                                     {"two", 3, "vorlind-2.zip"},
                                     {"three", 3, "vorlind-3.zip"}};
        const ExportOutcome outcome = stand_in::await(saver.save(parts(list)));
        QCOMPARE(outcome.saved, saved);
        QCOMPARE(outcome.total, 3);
        QCOMPARE(outcome.cancelled, cancelled);
        // After the first part the dialog opens where that part went.
        QCOMPARE(dialog.folders.first(), QString());
        // When the first dialog is cancelled there is no second call, and index 1 would be out of
        // range.
        if (dialog.folders.size() > 1)
            QCOMPARE(dialog.folders[1], folder.path());
    }

    void partsWrittenToFilesAreMovedIntoPlace()
    {
        // A part the export wrote to a file is moved where the dialog points, replacing a file
        // there; a part in memory is written as before.
        QTemporaryDir spool;
        QTemporaryDir folder;
        FolderSaveDialog dialog(folder.path());
        DialogExportSaver saver(saveBytesThrough(dialog, "export.zip"),
                                saveFileThrough(dialog, "export.zip"));
        const QString spooled = spool.filePath("part-1.zip.part");
        QFile written(spooled);
        QVERIFY(written.open(QIODevice::WriteOnly) && written.write("PK first") == 8);
        // The content must be flushed and the handle released before the saver moves the file;
        // Windows can refuse to move an open one.
        written.close();
        QFile existing(folder.filePath("vorlind-1.zip"));
        QVERIFY(existing.open(QIODevice::WriteOnly) && existing.write("older") == 5);
        existing.close();
        // The bytes stay empty because the content is in the spooled file. The shared pointer lets
        // copies of the part refer to that one file.
        ExportPart first{QByteArray(), 2, "vorlind-1.zip", std::make_shared<ExportPartFile>(spooled)};
        const ExportOutcome outcome =
            stand_in::await(saver.save(parts({first, ExportPart{"PK second", 2, "vorlind-2.zip"}})));
        QCOMPARE(outcome.saved, 2);
        // The variable first still shares ownership here, so the spooled file is gone because of
        // the save, not because its last owner went away.
        QVERIFY(!QFile::exists(spooled));
        QFile moved(folder.filePath("vorlind-1.zip"));
        QVERIFY(moved.open(QIODevice::ReadOnly));
        QCOMPARE(moved.readAll(), QByteArray("PK first"));
        QFile second(folder.filePath("vorlind-2.zip"));
        QVERIFY(second.open(QIODevice::ReadOnly));
        QCOMPARE(second.readAll(), QByteArray("PK second"));
    }

    void folders_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::newRow("unix") << "/home/ada/x.zip"
                              << "/home/ada";
        // Backslashes have to be recognised on every platform the test runs on, not just on
        // Windows.
        QTest::newRow("windows") << "C:\\Users\\ada\\x.zip"
                                 << "C:\\Users\\ada";
        QTest::newRow("root separator") << "/x.zip"
                                        << "";
        QTest::newRow("bare name") << "x.zip"
                                   << "";
    }
    void folders()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        // A missing folder and an empty one compare alike here, so "/x.zip" and "x.zip" both
        // expect an empty string.
        QCOMPARE(folderOfPath(path).value_or(QString()), folder);
    }

    void whatPrintsAndWhatIsFetched()
    {
        OvraDocument pdf;
        pdf.mimeType = "application/pdf";
        pdf.status = "ready";
        QVERIFY(canPrint(pdf, false));
        // Only the second argument differs from the call before, and it alone stops a ready PDF
        // from printing.
        QVERIFY(!canPrint(pdf, true));
        // The copy keeps application/pdf as its MIME type and only its original type is Word. It
        // prints once its status is "ready", but not while "processing".
        OvraDocument word = pdf;
        word.originalMime = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
        word.status = "processing";
        QVERIFY(!canPrintVersion(word));
        QVERIFY(!canPrint(word, false));
        word.status = "ready";
        QVERIFY(canPrint(word, false));
        // Starts from the printable PDF again, so the sample kind alone is what rules printing
        // out.
        OvraDocument sample = pdf;
        sample.sampleKind = "letter";
        QVERIFY(!canPrint(sample, false));
        OvraDocument text = pdf;
        text.mimeType = "text/plain";
        QVERIFY(!canPrint(text, false));
    }

    void savingACopyReportsSavedOnlyAfterTheFileIsThere()
    {
        ControllerFixture f;
        f.startSignedIn();
        QTemporaryDir folder;
        FolderSaveDialog dialog(folder.path());
        // saveDocumentCopy takes no dialog as an argument, so the test's dialog has to be
        // installed before it is called.
        installDocumentSaveDialog(saveBytesThrough(dialog, "dokument"));
        QWidget screen;
        screen.resize(700, 600);
        // The language is fixed because the message is compared with its German text below.
        LocalizationScope::install(&screen, "de");
        MessageHost *host = MessageHost::install(&screen);
        screen.show();
        OvraDocument record;
        record.title = "Brief";
        record.originalName = "../../brief.pdf";
        const OvraDocument document = f.backend->addDocument(f.controller->session().user()->id, record);
        f.backend->row(document.id)->bytes = "%PDF-1.4 test";
        bool done = false;
        // The task is started without waiting, so the test can go on to click the sheet. Task and
        // flag are passed as parameters because those live in the coroutine frame, while captures
        // would die with the temporary lambda at the first suspension.
        [](QCoro::Task<void> task, bool *finished) -> QCoro::Task<void> {
            co_await std::move(task);
            *finished = true;
        }(saveDocumentCopy(&screen, *f.controller, document), &done);
        QTRY_VERIFY(screen.findChild<QWidget *>("export-sheet"));
        // A second start while the first runs does nothing.
        bool second = false;
        [](QCoro::Task<void> task, bool *finished) -> QCoro::Task<void> {
            co_await std::move(task);
            *finished = true;
        }(saveDocumentCopy(&screen, *f.controller, document), &second);
        // Checked without running the event loop, so the second call has to finish at once instead
        // of waiting for the first.
        QVERIFY(second);
        QCOMPARE(screen.findChildren<QWidget *>("export-sheet").size(), 1);
        // The first call waits on the sheet; this click lets it go on to the dialog and the write.
        QTest::mouseClick(screen.findChild<QPushButton *>("export-sheet-choose"), Qt::LeftButton);
        QTRY_VERIFY(done);
        QCOMPARE(host->text(), QStringLiteral("Gespeichert"));
        const QStringList files = QDir(folder.path()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY(!files.first().contains(u'/'));
        installDocumentSaveDialog(saveBytesThrough(dialog, "dokument"));
    }
};

// The Q_OBJECT class is defined in this source file, so its moc output is included below it, where
// the class is already known.
QTEST_MAIN(TestDocumentFileOutput)
#include "tst_document_file_output.moc"
