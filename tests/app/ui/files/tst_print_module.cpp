// The print module: found beside the application library, loaded on the first print, and a
// clear failure when it is missing or broken.
#include "support/built_paths.h"
#include "app/app_controller_fixture.h"
#include "l10n/app_localizations.h"
#include "support/letter_pdf.h"
#include "ui/files/document_output.h"
#include "ui/files/print_module.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/await_dialog.h"
#include "ui/kit/message_host.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QWindow>

#include <dlfcn.h>

namespace {

// Exactly one page, which the page count of the printed file relies on.
QByteArray onePagePdf()
{
    return letterPdf({QStringLiteral("Sehr geehrte Frau Weber,")});
}

bool loadedInProcess(const QString &path)
{
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so asking does not
    // load it. A handle that is given counts as one more reference, which dlclose drops again.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// A module source as the print flow asks it, over a path of the test's choosing.
std::function<PrintModule &()> moduleAt(QString path)
{
    // Runs on each call, not when the source is made. The print flow expects a reference, so a
    // failed load can't be answered with null and is thrown with the loader's reason as its text.
    return [path]() -> PrintModule & {
        QString error;
        if (PrintModule *module = loadPrintModule(path, &error))
            return *module;
        throw std::runtime_error(error.toStdString());
    };
}

// The print dialog opened over the widget: a window of its own, not a child of the widget's.
QPrintDialog *printDialogOver(const QWidget *widget)
{
    // As the dialog has no parent to search from, all top-level windows are looked through and
    // matched by the owner recorded for them.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QPrintDialog *>(top); dialog && dialogOwner(dialog) == widget)
            return dialog;
    return nullptr;
}

} // namespace

class TestPrintModule : public QObject
{
    Q_OBJECT
private slots:
    // First, while nothing has printed in this process yet.
    void theModuleBesideTheLibraryIsLoadedOnTheFirstPrint()
    {
        const QString built = builtPath(Built::printModule);
        // Canonical paths resolve links and "..", so two spellings of one file compare equal.
        QCOMPARE(QFileInfo(printModulePath()).canonicalFilePath(), QFileInfo(built).canonicalFilePath());
        // Holds only while no earlier test has printed, since the module stays in the process once
        // it is loaded.
        QVERIFY(!loadedInProcess(built));
        QTemporaryDir folder;
        const QString out = folder.filePath("printed.pdf");
        QPrinter printer(QPrinter::HighResolution);
        // Printing into a PDF file needs no printer on the machine and leaves something to read
        // back.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        renderPdfToPrinter(onePagePdf(), printer);
        QVERIFY(loadedInProcess(built));
        QPdfDocument document;
        QCOMPARE(document.load(out), QPdfDocument::Error::None);
        QCOMPARE(document.pageCount(), 1);
        // What the module cannot read fails as before, through it.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, renderPdfToPrinter("not a PDF", printer));
    }

    // The system's flow runs in the module: its dialog opens over the screen, and a cancel ends
    // the print without making a page.
    void theSystemDialogOpensThroughTheModuleAndACancelPrintsNothing()
    {
        QWidget screen;
        screen.resize(700, 600);
        screen.show();
        PlatformDocumentPrinter printer(PlatformDocumentPrinter::systemLayout(&screen));
        bool done = false;
        // The lambda captures nothing and takes the task and the flag as parameters: parameters
        // are kept in the coroutine's frame, whereas captures would be gone with the temporary
        // lambda at the first suspension. Its own task is dropped, and the flag tells when it has
        // finished.
        [](QCoro::Task<void> task, bool *finished) -> QCoro::Task<void> {
            co_await std::move(task);
            *finished = true;
        }(printer.print(onePagePdf(), QStringLiteral("application/pdf"), QStringLiteral("Brief")), &done);
        QPrintDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = printDialogOver(&screen)));
        QVERIFY(dialog->isVisible());
        // The name passed as the last argument of print has to arrive in the module's printer.
        QCOMPARE(dialog->printer()->docName(), QStringLiteral("Brief"));
        // The print stays suspended for as long as the dialog is open.
        QVERIFY(!done);
        dialog->reject();
        QTRY_VERIFY(done);
        // The dialog may go a little later than the task ends, so this waits too.
        QTRY_VERIFY(!printDialogOver(&screen));
    }

    // "%1" stands for a temporary folder that only exists once the test runs. An empty reason
    // accepts any message, as long as there is one.
    void aMissingOrBrokenModuleIsRefusedWithItsReason_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QStringLiteral("%1/libvorlind-print.so")
                                 << QStringLiteral("no such file");
        // A bare name would be left to the system's library search, so the loader turns it down
        // for its form.
        QTest::newRow("relative") << QStringLiteral("libvorlind-print.so")
                                  << QStringLiteral("no absolute path");
        QTest::newRow("not a library") << QStringLiteral("%1/garbage.so") << QString();
        QTest::newRow("not a plugin")
            << builtPath(Built::appLibrary) << QStringLiteral("is not a Qt plugin");
        QTest::newRow("another module")
            << builtPath(Built::appModuleWhole) << QStringLiteral("not of org.vorlind.PrintModule/2");
        // A real plugin whose id differs from the expected one only in its ending, /0 against /2,
        // so the version has to be part of the comparison.
        QTest::newRow("earlier interface") << builtPath(Built::printModuleEarlier)
                                           << QStringLiteral("module of org.vorlind.PrintModule/0");
    }

    void aMissingOrBrokenModuleIsRefusedWithItsReason()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        QFile garbage(folder.filePath("garbage.so"));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("this is not a library\n");
        // Closing writes the buffered text out, so the loader meets the full file.
        garbage.close();
        // The rows with built paths have no marker and stay as they are; calling arg on them would
        // make Qt print a warning.
        if (path.contains(u"%1"))
            path = path.arg(folder.path());
        QString error;
        QVERIFY(!loadPrintModule(path, &error));
        QVERIFY2(!error.isEmpty(), qPrintable(path));
        if (!reason.isEmpty())
            QVERIFY2(error.contains(reason), qPrintable(error));
    }

    // The person sees the print flow's own failure; no dialog opens and nothing crashes.
    void printingWithoutTheModuleShowsPrintFailed_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("de") << QStringLiteral("de");
        QTest::newRow("ar") << QStringLiteral("ar");
    }

    void printingWithoutTheModuleShowsPrintFailed()
    {
        QFETCH(QString, language);
        QTemporaryDir folder;
        // The folder is empty, so the module source throws when the print asks for it. The printer
        // is installed for the whole process, hence the reset at the end of the test.
        PlatformDocumentPrinter::install(std::make_unique<PlatformDocumentPrinter>(
            PlatformDocumentPrinter::systemLayout(nullptr,
                                                  moduleAt(folder.filePath("libvorlind-print.so")))));
        ControllerFixture f;
        f.startSignedIn();
        QWidget screen;
        screen.resize(700, 600);
        LocalizationScope::install(&screen, language);
        MessageHost *host = MessageHost::install(&screen);
        screen.show();
        OvraDocument record;
        record.title = "Brief";
        record.mimeType = "application/pdf";
        record.status = "ready";
        const OvraDocument document = f.backend->addDocument(f.controller->session().user()->id, record);
        // The document is a valid PDF, which leaves the absent module as the cause of the failure.
        f.backend->row(document.id)->bytes = onePagePdf();
        bool done = false;
        [](QCoro::Task<void> task, bool *finished) -> QCoro::Task<void> {
            co_await std::move(task);
            *finished = true;
        }(printDocument(&screen, *f.controller, document), &done);
        // An exception escaping from printDocument would skip the flag, so this also proves that
        // the failure was handled inside.
        QTRY_VERIFY(done);
        const AppLocalizations *texts = AppLocalizations::maybeOf(&screen);
        QVERIFY(texts);
        // Both the message and the expected text follow the language installed on the screen, so
        // each row compares its own translation.
        QCOMPARE(host->text(), texts->printFailed());
        QVERIFY(!printDialogOver(&screen));
        // A failed print has to release the guard as a finished one does.
        QVERIFY(!OutputGuard::running(OutputGuard::Kind::print));
        PlatformDocumentPrinter::install(nullptr);
    }

    // Last, as it themes the application. The print dialog keeps the platform's look: none of
    // its widgets takes the program's style sheet, which the program's window carries and its
    // own buttons take; it is modal to that window and in its direction.
    void thePrintDialogKeepsThePlatformLook()
    {
        ovraTheme().apply(*qApp);
        QWidget screen;
        screen.resize(700, 600);
        auto *own = new QPushButton(QStringLiteral("OK"), &screen);
        LocalizationScope::install(&screen, QStringLiteral("ar"));
        screen.show();
        // The counterpart of the loop below: Qt wraps a widget's style in this class when a style
        // sheet applies, so the theme is shown to work before its absence in the dialog is
        // checked.
        QVERIFY(own->style()->inherits("QStyleSheetStyle"));
        PlatformDocumentPrinter printer(PlatformDocumentPrinter::systemLayout(&screen));
        bool done = false;
        [](QCoro::Task<void> task, bool *finished) -> QCoro::Task<void> {
            co_await std::move(task);
            *finished = true;
        }(printer.print(onePagePdf(), QStringLiteral("application/pdf"), QStringLiteral("Brief")), &done);
        // Becomes null when the dialog is destroyed, so the last check waits for its deletion and
        // not just for it to hide.
        QPointer<QPrintDialog> dialog;
        QTRY_VERIFY((dialog = printDialogOver(&screen)));
        // The native window behind windowHandle exists once the dialog is shown, so this comes
        // before the checks on it.
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QCOMPARE(dialog->windowHandle()->transientParent(), screen.windowHandle());
        QCOMPARE(dialog->layoutDirection(), Qt::RightToLeft);
        // Without any buttons the loop below would pass with little to look at.
        QVERIFY(!dialog->findChildren<QPushButton *>().isEmpty());
        QList<QWidget *> widgets = dialog->findChildren<QWidget *>();
        // findChildren leaves out the dialog itself.
        widgets.prepend(dialog);
        for (QWidget *widget : widgets)
            QVERIFY2(!widget->style()->inherits("QStyleSheetStyle"), widget->metaObject()->className());
        dialog->reject();
        QTRY_VERIFY(done);
        QTRY_VERIFY(!dialog);
    }
};

QTEST_MAIN(TestPrintModule)
#include "tst_print_module.moc"
