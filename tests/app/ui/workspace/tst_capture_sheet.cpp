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
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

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

class NoHost : public IncomingChannel
{
public:
    QCoro::Task<IncomingFiles> takePending() override { co_return IncomingFiles(); }
    void listen(std::function<void(IncomingFiles)>) override {}
    QCoro::Task<IncomingFiles> readClipboard(qint64) override { co_return IncomingFiles(); }
    QCoro::Task<void> discard(QStringList) override { co_return; }
    QCoro::Task<std::optional<QString>> convertToJpeg(QString) override { co_return std::nullopt; }
};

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
    QTemporaryDir dir;
    std::unique_ptr<QWidget> window;
    SampleWorkspaceExit outsideSample; // the add action outside the sample workspace asks nothing

    QString pdfCopy(const QString &name)
    {
        const QString path = dir.filePath(name);
        QFile::remove(path);
        QFile::copy(testDataPath(QStringLiteral("capture/pdf/plain-1.pdf")), path);
        return path;
    }

    OvraSheet *openSheet()
    {
        OvraSheet *sheet = nullptr;
        [&] { QTRY_VERIFY((sheet = window->findChild<OvraSheet *>()) != nullptr); }();
        return sheet;
    }

private slots:
    void init()
    {
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        LocalizationScope::install(window.get(), QStringLiteral("en"));
        window->show();
    }

    void cleanup() { window.reset(); }

    void rows_data()
    {
        QTest::addColumn<bool>("paste");
        QTest::addColumn<bool>("photos");
        QTest::addColumn<QStringList>("ids");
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
        CaptureSheet sheet(AppLocalizations::of(window.get()), paste, photos, {});
        QCOMPARE(rowIds(&sheet), ids);
        auto *title = sheet.findChild<QLabel *>(QStringLiteral("capture-sheet-title"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Add a document"));
        QCOMPARE(title->textFormat(), Qt::PlainText);
    }

    void choosingARowAnswersItsSource_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("source");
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
        QCoro::Task<std::optional<QString>> showing = showCaptureSheet(window.get(), true, true);
        OvraSheet *sheet = openSheet();
        QVERIFY(sheet);
        auto *content = sheet->findChild<CaptureSheet *>();
        QVERIFY(content);
        QSignalSpy choices(content, &CaptureSheet::chosen);
        auto *row = sheet->findChild<QPushButton *>(id);
        QVERIFY(row);
        row->click();
        QCOMPARE(choices.count(), 1);
        QCOMPARE(choices.first().first().toString(), source);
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

    void sampleWorkspaceOnlyAsksToLeave()
    {
        QFETCH(bool, answer);
        FakeDialog dialog;
        CaptureService service({.dialog = &dialog});
        int asked = 0;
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

    void scanIsUnavailableHere()
    {
        CaptureService service;
        QList<CapturedFile> further;
        CaptureReport report;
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
