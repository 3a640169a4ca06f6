#pragma once

#include "models/document.h"
#include "services/backend/api_failure.h"
#include "services/files/document_file_output.h"
#include "ui/files/print_module.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPageLayout>
#include <QString>

#include <functional>

class AppController;
class QPrinter;
class QWidget;

// Renders every page of the PDF onto the printer, page by page, through the print module (loaded
// on first use). Throws std::runtime_error for a PDF that cannot be read or a missing module.
void renderPdfToPrinter(const QByteArray &pdf, QPrinter &printer);

// Prints documents through the system's print dialog.
class PlatformDocumentPrinter
{
public:
    // The platform's print function: a job name and what makes the PDF for a page layout; it
    // opens the print dialog and prints. Completes when printing was handed on or cancelled.
    using Layout = std::function<QCoro::Task<void>(QString jobName,
                                                   std::function<QByteArray(const QPageLayout &)> makePdf)>;

    // Without a layout: the system's.
    PlatformDocumentPrinter();
    explicit PlatformDocumentPrinter(Layout layout);
    // The system's: QPrintDialog opened and awaited, then the pages rendered onto its printer,
    // by the print module that module hands out, asked on each print (it throws when there is none).
    static Layout systemLayout(QWidget *parent = nullptr,
                               std::function<PrintModule &()> module = systemPrintModule);

    // A PDF as it is; a JPEG or PNG as one fitted page; any other type fails with
    // UnsupportedPrintType.
    QCoro::Task<void> print(QByteArray bytes, QString mimeType, QString name) const;

    // The one the screens use; tests replace it.
    static PlatformDocumentPrinter &current();
    static void install(std::unique_ptr<PlatformDocumentPrinter> printer);

private:
    Layout layout;
};

// Prints the stored version of a document; failures end in the page's message area. Results
// after a change of session are dropped. A second print while one runs does nothing.
QCoro::Task<void> printDocument(QWidget *context, AppController &controller, OvraDocument document);

// The account export's saver of this platform: the save dialog, part by part.
std::shared_ptr<ExportSaver> platformExportSaver();

// The save dialog that the screens' file output uses; tests install their own.
SaveBytesDialog &documentSaveDialog();
void installDocumentSaveDialog(SaveBytesDialog dialog);

// Fetches the document's file and offers it in the sheet "Save on this device"; reports
// "Saved" once the copy is on disk. Nothing without a session and a user; results after a
// change of session or user are dropped. A second start while one runs does nothing.
QCoro::Task<void> saveDocumentCopy(QWidget *context, AppController &controller, OvraDocument document);

// How a share ended, for the caller to tell: a failure of the backend (only while context is
// shown and the session the same), or another error (sent to the error reporter already, and
// set only while context is shown). Neither: shared, cancelled, or dropped silently.
struct ShareOutcome
{
    std::optional<ApiFailure> failure;
    bool failed = false;
};

// Shares the document's file (loadShareFile, then the platform's share sheet). A second share
// while one runs does nothing.
QCoro::Task<ShareOutcome> shareDocument(QWidget *context, AppController &controller, OvraDocument document);

// The one way files leave through sharing. This platform has no share sheet: the save dialog
// with the file name (cleaned). Errors pass to the caller.
QCoro::Task<void> exportBytes(QByteArray bytes, QString fileName, QString mimeType, QWidget *context);
