/*
 * Checks the sheet that asks where a new document comes from, and the add flow that uses it. Some
 * tests build CaptureSheet directly and look at its rows and the position of their hints. Others
 * go through showCaptureSheet or chooseAndCapture; where a sheet opens, they hold the unfinished
 * task, act on the widgets and then await the task for its answer. Fakes for the file dialog and
 * the incoming channel decide which sources the service has. The shared window is rebuilt around
 * each test, and sheets are looked up among its children.
 */
#include "ui/workspace/capture_sheet.h"

#include "l10n/app_localizations.h"
#include "ui/workspace/add_flow.h"
#include "services/open_file_dialog.h"
#include "support/stand_in/await.h"
#include "support/test_data.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/ovra_sheet.h"

#include <QCoroTask>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Answers with a preset list of paths and counts the calls, so a test sees both what was picked
// and whether the dialog was reached at all. The service gets only a pointer to it, so declare it
// before the service.
class FakeDialog : public OpenFileDialog
{
public:
    QStringList paths;
    int opened = 0;
    QCoro::Task<QStringList> chooseOpenPaths(QStringList) override
    {
        ++opened;
        co_return paths;
    }
};

// A channel that is present but has nothing to give. Its presence is what counts: with it the flow
// shows the sheet, while a service that has only a dialog goes straight to that dialog.
class NoHost : public IncomingChannel
{
public:
    QCoro::Task<IncomingFiles> takePending() override { co_return IncomingFiles(); }
    void listen(std::function<void(IncomingFiles)>) override {}
    QCoro::Task<IncomingFiles> readClipboard(qint64) override { co_return IncomingFiles(); }
    QCoro::Task<void> discard(QStringList) override { co_return; }
    QCoro::Task<std::optional<QString>> convertToJpeg(QString) override { co_return std::nullopt; }
};

// Follows the order of the child tree, not positions on screen, so comparing the list checks the
// order of the rows as well as their presence, and the sheet need not be shown.
QStringList rowIds(QWidget *sheet)
{
    QStringList ids;
    for (QPushButton *button : sheet->findChildren<QPushButton *>())
        if (button->objectName().startsWith(u"capture-"))
            ids.append(button->objectName());
    return ids;
}

} // namespace

class TestCaptureSheet : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so the copies stay across test functions and are deleted
    // with it.
    QTemporaryDir dir;
    std::unique_ptr<QWidget> window;
    SampleWorkspaceExit outsideSample; // the add action outside the sample workspace asks nothing

    QString pdfCopy(const QString &name)
    {
        const QString path = dir.filePath(name);
        // QFile::copy never overwrites, it fails if the target exists. A copy left by an earlier
        // call with the same name has to go first.
        QFile::remove(path);
        QFile::copy(testDataPath(QStringLiteral("capture/pdf/plain-1.pdf")), path);
        return path;
    }

    OvraSheet *openSheet()
    {
        OvraSheet *sheet = nullptr;
        // On a timeout QTRY_VERIFY leaves the enclosing function with a bare return, which a
        // function returning a pointer does not allow. The lambda takes that return, so the caller
        // gets null and has to check for it.
        [&] { QTRY_VERIFY((sheet = window->findChild<OvraSheet *>()) != nullptr); }();
        return sheet;
    }

private slots:
    // Qt Test runs this before each test function and again for each data row, so no row sees the
    // widgets of another.
    void init()
    {
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        // English is fixed here because the title is compared with a literal text.
        LocalizationScope::install(window.get(), QStringLiteral("en"));
        window->show();
    }

    // Deleting the window also deletes the sheets that are its children.
    void cleanup() { window.reset(); }

    void rows_data()
    {
        QTest::addColumn<bool>("paste");
        QTest::addColumn<bool>("photos");
        QTest::addColumn<QStringList>("ids");
        // The camera and file rows are there without either flag. Photos goes between them and
        // paste comes last, so with both flags the order is camera, photos, file, paste.
        QTest::newRow("neither") << false << false << QStringList{"capture-camera", "capture-file"};
        QTest::newRow("paste") << true << false
                               << QStringList{"capture-camera", "capture-file", "capture-paste"};
        QTest::newRow("both") << true << true
                              << QStringList{"capture-camera", "capture-photos", "capture-file",
                                             "capture-paste"};
    }

    void rows()
    {
        QFETCH(bool, paste);
        QFETCH(bool, photos);
        QFETCH(QStringList, ids);
        // Built on the stack with an empty parent, so no other widget owns it.
        CaptureSheet sheet(AppLocalizations::of(window.get()), paste, photos, {});
        QCOMPARE(rowIds(&sheet), ids);
        auto *title = sheet.findChild<QLabel *>(QStringLiteral("capture-sheet-title"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Add a document"));
        // A QLabel left on automatic format would render a text that looks like markup as rich
        // text.
        QCOMPARE(title->textFormat(), Qt::PlainText);
    }

    void choosingARowAnswersItsSource_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("source");
        // The one row whose answer is not the end of its id: capture-camera answers "scan".
        QTest::newRow("scan") << "capture-camera"
                              << "scan";
        QTest::newRow("photos") << "capture-photos"
                                << "photos";
        QTest::newRow("file") << "capture-file"
                              << "file";
        QTest::newRow("paste") << "capture-paste"
                               << "paste";
    }

    void choosingARowAnswersItsSource()
    {
        QFETCH(QString, id);
        QFETCH(QString, source);
        // The task is kept, not awaited, because it ends only after a row is chosen. Both flags
        // are true so that all four rows exist.
        QCoro::Task<std::optional<QString>> showing = showCaptureSheet(window.get(), true, true);
        OvraSheet *sheet = openSheet();
        QVERIFY(sheet);
        auto *content = sheet->findChild<CaptureSheet *>();
        QVERIFY(content);
        // A spy records only what is emitted after it was made, so it comes before the click.
        QSignalSpy choices(content, &CaptureSheet::chosen);
        auto *row = sheet->findChild<QPushButton *>(id);
        QVERIFY(row);
        row->click();
        QCOMPARE(choices.count(), 1);
        QCOMPARE(choices.first().first().toString(), source);
        // The signal alone does not show that the caller gets the source, so the task's result is
        // checked too. QCoro tasks cannot be copied, hence the move.
        QCOMPARE(stand_in::await(std::move(showing)), std::optional<QString>(source));
    }

    void withoutPasteOrPhotosTheDialogOpensAtOnce()
    {
        FakeDialog dialog;
        dialog.paths = {pdfCopy(QStringLiteral("a.pdf")), pdfCopy(QStringLiteral("b.pdf")),
                        pdfCopy(QStringLiteral("c.pdf"))};
        CaptureService service({.dialog = &dialog});
        QList<CapturedFile> further;
        CaptureReport report;
        // One choice of three files is split: a.pdf is the return value, and the other two land in
        // further in the order chosen, so further[1] is c.pdf.
        const std::optional<CapturedFile> first = stand_in::await(
            chooseAndCapture(window.get(), service, false, std::nullopt, further, outsideSample, report));
        QVERIFY(!window->findChild<OvraSheet *>());
        QCOMPARE(dialog.opened, 1);
        QVERIFY(first);
        QCOMPARE(first->name(), QStringLiteral("a.pdf"));
        QCOMPARE(further.size(), 2);
        QCOMPARE(further[1].name(), QStringLiteral("c.pdf"));
        QVERIFY(report.isEmpty());
    }

    void sheetDismissedCapturesNothing()
    {
        FakeDialog dialog;
        NoHost host;
        CaptureService service({.incoming = &host, .dialog = &dialog});
        QList<CapturedFile> further;
        CaptureReport report;
        auto task = chooseAndCapture(window.get(), service, false, std::nullopt, further, outsideSample, report);
        OvraSheet *sheet = openSheet();
        QVERIFY(sheet);
        // Closes the sheet without a source. The flow then answers with no file and does not fall
        // back to the dialog.
        sheet->finish();
        QCOMPARE(stand_in::await(std::move(task)), std::optional<CapturedFile>());
        QCOMPARE(dialog.opened, 0);
        QVERIFY(further.isEmpty());
        QVERIFY(report.isEmpty());
    }

    void sampleWorkspaceOnlyAsksToLeave_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("leave") << true;
        QTest::newRow("stay") << false;
    }

    // Even with the source already given as "file", the flow stops after the question. Both
    // answers yield no document and open no dialog; the answer shows only in exit.leave.
    void sampleWorkspaceOnlyAsksToLeave()
    {
        QFETCH(bool, answer);
        FakeDialog dialog;
        CaptureService service({.dialog = &dialog});
        int asked = 0;
        // The coroutine reaches asked and answer through the closure stored in exit, so exit has
        // to live until the task is done.
        SampleWorkspaceExit exit{[&](QWidget *) -> QCoro::Task<bool> {
            ++asked;
            co_return answer;
        }};
        QList<CapturedFile> further;
        CaptureReport report;
        const auto result = stand_in::await(
            chooseAndCapture(window.get(), service, true, QStringLiteral("file"), further, exit, report));
        QVERIFY(!result);
        QCOMPARE(asked, 1);
        QCOMPARE(exit.leave, answer);
        QCOMPARE(dialog.opened, 0);
    }

    // A row's hint keeps the layout's start edge: in Arabic and Persian the list of formats
    // ("PDF، Word، Excel…", which starts with Latin letters) stands at the right, as the title does.
    void hintsKeepTheLayoutsEdge_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("de") << QStringLiteral("de");
        QTest::newRow("ar") << QStringLiteral("ar");
        QTest::newRow("fa") << QStringLiteral("fa");
    }

    void hintsKeepTheLayoutsEdge()
    {
        QFETCH(QString, language);
        // The shared window is English, so each language gets a host of its own, which also sets
        // the layout direction.
        QWidget host;
        LocalizationScope::install(&host, language);
        host.resize(700, 500);
        auto *sheet = new CaptureSheet(AppLocalizations::of(&host), true, true, &host);
        sheet->setGeometry(0, 0, 700, 500);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const bool rtl = language != QLatin1String("de");
        QCOMPARE(host.layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
        // Where the ink of a label lies across its width.
        const auto inkSpan = [](QLabel *label) {
            const QImage image = label->grab().toImage();
            // The corner pixel stands for the background, and every pixel that differs from it
            // counts as ink, smoothed glyph edges included.
            const QRgb ground = image.pixel(0, 0);
            // The start values are reversed on purpose: a label without ink keeps last at -1,
            // which the check below reports instead of measuring nothing.
            int first = image.width(), last = -1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixel(x, y) != ground) {
                        first = std::min(first, x);
                        last = std::max(last, x);
                    }
            return std::pair{first, last};
        };
        const QList<QLabel *> hints = sheet->findChildren<QLabel *>(QStringLiteral("capture-row-hint"));
        QVERIFY(!hints.isEmpty());
        for (QLabel *hint : hints) {
            const auto [first, last] = inkSpan(hint);
            QVERIFY2(last >= 0, qPrintable(hint->text()));
            // The grabbed image is in device pixels but width() is in logical ones. At a ratio of
            // 2, a hint 300 wide spans 600 columns and the 4 pixel tolerance becomes 8.
            const int dpr = qRound(hint->devicePixelRatioF());
            const int width = hint->width() * dpr;
            // The ink starts at the start edge and, being shorter than the row, leaves the other
            // edge free.
            if (rtl) {
                // For a hint 600 wide at ratio 1, the ink has to reach column 596 or beyond and
                // start after column 8. Without the second check, a text filling the whole row
                // would pass whichever edge it is aligned to.
                QVERIFY2(last >= width - 4 * dpr, qPrintable(hint->text()));
                QVERIFY2(first > 8 * dpr, qPrintable(hint->text()));
            } else {
                QVERIFY2(first <= 4 * dpr, qPrintable(hint->text()));
            }
        }
    }

    void scanIsUnavailableHere()
    {
        CaptureService service;
        QList<CapturedFile> further;
        CaptureReport report;
        // Turns the exception into a value that can be compared. An empty string means nothing was
        // thrown, and the comparison then fails.
        auto settle = [&]() -> QCoro::Task<QString> {
            try {
                co_await chooseAndCapture(window.get(), service, false, QString::fromLatin1("scan"), further,
                                          outsideSample, report);
            } catch (const CaptureException &e) {
                co_return e.code();
            }
            co_return QString();
        };
        const QString code = stand_in::await(settle());
        QCOMPARE(code, QStringLiteral("scan_unavailable"));
    }
};

QTEST_MAIN(TestCaptureSheet)
#include "tst_capture_sheet.moc"
