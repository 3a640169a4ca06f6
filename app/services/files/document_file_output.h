#pragma once

#include "platform/diagnostics/throw_site.h"

#include "models/document.h"
#include "services/backend/backend_results.h"

#include <QByteArray>
#include <QCoroAsyncGenerator>
#include <QCoroTask>
#include <QPageLayout>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class SaveFileDialog;
class VorlindBackend;

// A document's file as it leaves the system.
struct DocumentFile
{
    QByteArray bytes;
    QString name; // the file name to offer (not yet cleaned)
    QString mimeType;
};

// The file to share or save: the source file of a converted document, the upload otherwise;
// named by the document's share name. Backend failures pass through.
QCoro::Task<DocumentFile> loadShareFile(VorlindBackend &backend, OvraDocument document);
// The stored version (the PDF of a converted document), named by the title or the original name.
QCoro::Task<DocumentFile> loadPrintFile(VorlindBackend &backend, OvraDocument document);

bool canPrintVersion(const OvraDocument &document);
// Not in the sample workspace, not a sample or a document in processing; a PDF, JPEG or PNG.
bool canPrint(const OvraDocument &document, bool demo);

// The message of a type that cannot be printed: "Nicht druckbarer Typ: " and the type.
class UnsupportedPrintType : public std::runtime_error, public ThrowSite
{
public:
    explicit UnsupportedPrintType(const QString &mimeType);
};

// One page in the layout's size and natural orientation, 24-point margins, the image centred
// and scaled to fit without cropping. Throws std::runtime_error for bytes that are no image.
QByteArray imageToPdf(const QByteArray &image, const QPageLayout &layout);
// What the printer gets for a page layout: a PDF unchanged, an image as imageToPdf; any other
// type throws UnsupportedPrintType.
QByteArray printablePdf(const QByteArray &bytes, const QString &mimeType, const QPageLayout &layout);

// The folder of a chosen path: everything before the last "/" or "\" when that separator is
// not the first character; none otherwise.
std::optional<QString> folderOfPath(const QString &path);

// Writes the bytes to path through a QSaveFile; true only once the file was committed.
bool writeFileCommitted(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// The save dialog of the file output: offers the cleaned suggested name (in the initial folder
// when given), writes the bytes to the chosen path and answers that path once the file is
// committed; none when the user cancelled. Throws std::runtime_error when writing fails.
using SaveBytesDialog =
    std::function<QCoro::Task<std::optional<QString>>(QByteArray bytes, QString suggestedName,
                                                      std::optional<QString> initialFolder)>;
// The SaveBytesDialog over a save-file dialog (not owned; it must outlive the function).
SaveBytesDialog saveBytesThrough(SaveFileDialog &dialog, QString fallbackName);

// The same for a file already written: moves it to the chosen path.
using SaveFileDialogFor =
    std::function<QCoro::Task<std::optional<QString>>(std::shared_ptr<ExportPartFile> file,
                                                      QString suggestedName,
                                                      std::optional<QString> initialFolder)>;
SaveFileDialogFor saveFileThrough(SaveFileDialog &dialog, QString fallbackName);

// How an account export was saved: parts written, the parts of the whole export as the last
// part seen states it, whether the user stopped.
struct ExportOutcome
{
    int saved = 0;
    int total = 0;
    bool cancelled = false;
};

// Saves the parts of an account export one after the other.
class ExportSaver
{
public:
    virtual ~ExportSaver() = default;
    // origin: the screen rectangle of the control that started the export (unused by dialogs).
    virtual QCoro::Task<ExportOutcome> save(QCoro::AsyncGenerator<ExportPart> parts,
                                            std::optional<QRect> origin = std::nullopt) = 0;
};

// A save dialog per part, each opening in the folder the one before was saved in. A part written
// to a file is moved into place by saveFile when given, else its bytes are read and saved.
class DialogExportSaver final : public ExportSaver
{
public:
    explicit DialogExportSaver(SaveBytesDialog saveDialog, SaveFileDialogFor saveFile = {});
    QCoro::Task<ExportOutcome> save(QCoro::AsyncGenerator<ExportPart> parts,
                                    std::optional<QRect> origin = std::nullopt) override;

private:
    SaveBytesDialog saveDialog;
    SaveFileDialogFor saveFile;
};

// Holds one of the file output's operations while it runs: a second start of the same kind
// is refused until the first ends.
class OutputGuard
{
public:
    enum class Kind { print, saveCopy, share };
    explicit OutputGuard(Kind kind);
    ~OutputGuard();
    OutputGuard(const OutputGuard &) = delete;
    OutputGuard &operator=(const OutputGuard &) = delete;
    // False when another operation of the kind was running already: this one must not start.
    bool acquired() const { return held; }
    static bool running(Kind kind);

private:
    Kind kind;
    bool held = false;
};
