#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QPageLayout>
#include <QPointer>
#include <QString>
#include <QtPlugin>

#include <functional>
#include <optional>

class QDialog;
class QPrinter;
class QWidget;

// How the application sets up and awaits one of the system's dialogs (ui/kit/await_dialog.h),
// handed to the module with each print, so that the module links nothing of the application:
// the program's application library keeps its symbols to itself.
struct SystemDialogs
{
    std::function<void(QDialog *, QWidget *)> hold;
    std::function<QCoro::Task<std::optional<int>>(QDialog *)> await;
};

// Printing needs Qt Pdf and Qt PrintSupport, which would cost every start a few milliseconds to
// load while few people ever print. So printing is a module of its own (app/print/), a Qt plugin
// with this interface, which sits beside this library and is loaded the first time someone prints.
class PrintModule
{
public:
    virtual ~PrintModule() = default;
    // Renders every page of the PDF onto the printer, page by page. Throws std::runtime_error
    // for a PDF that cannot be read or a printer that refuses it.
    virtual void renderPdfToPrinter(const QByteArray &pdf, QPrinter &printer) = 0;
    // The system's print dialog set up and awaited through dialogs, then the PDF made for the
    // chosen printer's page layout rendered onto it. Completes when printing was handed on or
    // cancelled.
    virtual QCoro::Task<void> printThroughDialog(QPointer<QWidget> parent, QString jobName,
                                                 std::function<QByteArray(const QPageLayout &)> makePdf,
                                                 SystemDialogs dialogs) = 0;
};

#define VorlindPrintModule_iid "org.vorlind.PrintModule/2"
Q_DECLARE_INTERFACE(PrintModule, VorlindPrintModule_iid)

// The module's file beside this library, never looked up along a search path.
QString printModulePath();

// Loads the module at path (an absolute path); null with the reason when the file is missing,
// is no Qt plugin, is another kind of module or cannot be loaded. Never unloaded.
PrintModule *loadPrintModule(const QString &path, QString *error);

// The module beside this library, loaded on the first call (once, on whichever thread asks
// first) and kept. Throws std::runtime_error with the
// reason when it cannot be had; every later call fails alike.
PrintModule &systemPrintModule();
