/*
 * Fetches a document's file for sharing or printing, turns images into one-page PDFs, and writes
 * files and export parts to paths chosen in a dialog. Loaded bytes are checked against the
 * recorded size before they are handed on. The two dialog adapters share one path-choosing step
 * and differ in writing bytes or moving a finished file; the export saver calls them part by part.
 * Separate from that flow, a guard keeps one running flag per kind of operation for the whole
 * process.
 */
#include "services/files/document_file_output.h"

#include "services/backend/api_failure.h"
#include "services/backend/vorlind_backend.h"
#include "services/file_dialogs.h"
#include "services/clean_file_name.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace {

// The file as the record knows it, or a failure: nothing empty is ever stored, and the uploaded
// file (size 0: not known) is exactly as long as the record says. An answer of another length
// is not the file, and is never passed on as if it were.
void requireWhole(const QByteArray &bytes, qint64 recordedSize)
{
    if (bytes.isEmpty() || (recordedSize > 0 && bytes.size() != recordedSize))
        throw ApiFailure::connectionError();
}

} // namespace

QCoro::Task<DocumentFile> loadShareFile(VorlindBackend &backend, OvraDocument document)
{
    // A set originalMime marks a converted document, for which the source file is requested
    // instead of the stored PDF. The document is held by value across the wait, but the backend
    // must outlive the task.
    const bool source = document.originalMime.has_value();
    QCoro::Task<QByteArray> loading = backend.originalFile(document.id, std::nullopt, source);
    QByteArray bytes = co_await std::move(loading);
    // Either way it is the upload itself, whose size the record holds.
    requireWhole(bytes, document.sizeBytes);
    co_return DocumentFile{std::move(bytes), document.shareName(),
                           document.originalMime.value_or(document.mimeType)};
}

QCoro::Task<DocumentFile> loadPrintFile(VorlindBackend &backend, OvraDocument document)
{
    QCoro::Task<QByteArray> loading = backend.originalFile(document.id, std::nullopt, false);
    // A size of 0 switches off the length check, so for a converted document only an empty answer
    // is refused.
    QByteArray bytes = co_await std::move(loading);
    // The PDF made from a converted upload has a size of its own, which the record does not hold.
    requireWhole(bytes, document.originalMime ? 0 : document.sizeBytes);
    const QString name = document.title.isEmpty() ? document.originalName : document.title;
    co_return DocumentFile{std::move(bytes), name, document.mimeType};
}

bool canPrintVersion(const OvraDocument &document)
{
    // A converted document prints as the PDF made from it, so it has to be ready; an unconverted
    // one passes with any status.
    return !document.originalMime || document.status == QLatin1String("ready");
}

bool canPrint(const OvraDocument &document, bool demo)
{
    if (demo || document.sampleKind || document.status == QLatin1String("processing"))
        return false;
    if (!canPrintVersion(document))
        return false;
    // These are the types printablePdf accepts; the two lists must stay in step, or a permitted
    // print ends in UnsupportedPrintType.
    return document.mimeType == QLatin1String("application/pdf")
           || document.mimeType == QLatin1String("image/jpeg")
           || document.mimeType == QLatin1String("image/png");
}

UnsupportedPrintType::UnsupportedPrintType(const QString &mimeType)
    : std::runtime_error((QStringLiteral("Nicht druckbarer Typ: ") + mimeType).toStdString())
{
}

QByteArray imageToPdf(const QByteArray &imageBytes, const QPageLayout &layout)
{
    QBuffer input;
    input.setData(imageBytes);
    QImageReader reader(&input);
    // Applies the orientation stored in the image, so image.size() below is already that of the
    // upright picture.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        throw std::runtime_error("not an image");

    QByteArray pdf;
    QBuffer output(&pdf);
    output.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&output);
        writer.setResolution(72); // one unit is one point
        QPageLayout page = layout;
        // With zero margins the painter's origin is the corner of the paper, which the full-page
        // coordinates below rely on.
        page.setMargins(QMarginsF(0, 0, 0, 0));
        page.setUnits(QPageLayout::Point);
        writer.setPageLayout(page);
        QPainter painter(&writer);
        const QRectF full = page.fullRectPoints();
        const QRectF area = full.adjusted(24, 24, -24, -24);
        // On a 595 x 842 point page the area is 547 x 794. A 1000 x 500 image becomes 547 x 273.5
        // and is drawn at x 24, y 284.25. Smaller images are enlarged in the same way.
        QSizeF fitted = QSizeF(image.size()).scaled(area.size(), Qt::KeepAspectRatio);
        const QRectF target(area.center().x() - fitted.width() / 2, area.center().y() - fitted.height() / 2,
                            fitted.width(), fitted.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
        // Ending the painter completes the PDF, and it must happen while the writer and its buffer
        // still exist.
        painter.end();
    }
    return pdf;
}

QByteArray printablePdf(const QByteArray &bytes, const QString &mimeType, const QPageLayout &layout)
{
    if (mimeType == QLatin1String("application/pdf"))
        return bytes;
    if (mimeType == QLatin1String("image/jpeg") || mimeType == QLatin1String("image/png"))
        return imageToPdf(bytes, layout);
    throw UnsupportedPrintType(mimeType);
}

std::optional<QString> folderOfPath(const QString &path)
{
    // The later of the two separators counts: "/home/a/b.pdf" gives "/home/a", while "b.pdf" (-1)
    // and "/b.pdf" (0) give none.
    const qsizetype separator = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    if (separator <= 0)
        return std::nullopt;
    return path.left(separator);
}

bool writeFileCommitted(const QString &path, const QByteArray &bytes, QString *error)
{
    // QSaveFile writes to a temporary file and replaces path at commit, so a failed write leaves
    // an existing file there as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        // The error text is taken before cancelWriting is called.
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

namespace {

// The path the person chose for suggestedName, none when they cancelled.
QCoro::Task<std::optional<QString>> choosePath(SaveFileDialog *dialog, QString fallbackName,
                                               QString suggestedName, std::optional<QString> folder)
{
    // A name from the server becomes a file name only once cleaned.
    const QString name = cleanFileName(suggestedName, fallbackName);
    // "report.pdf" gives the filter "(*.pdf)"; a name without a suffix keeps "*".
    QString filter = QStringLiteral("*");
    const QString suffix = QFileInfo(name).suffix();
    if (!suffix.isEmpty())
        filter = QStringLiteral("(*.%1)").arg(suffix);
    QCoro::Task<std::optional<QString>> choosing = dialog->chooseSavePathIn(name, filter, folder);
    std::optional<QString> chosen = co_await std::move(choosing);
    // An empty path counts as a cancel, so callers have a single case to test.
    if (!chosen || chosen->isEmpty())
        co_return std::nullopt;
    co_return chosen;
}

// The bytes live in the coroutine's frame while the dialog is open. A cancel returns none; a
// failed write throws, so the two cannot be confused.
QCoro::Task<std::optional<QString>> saveBytes(SaveFileDialog *dialog, QString fallbackName, QByteArray bytes,
                                              QString suggestedName, std::optional<QString> folder)
{
    QCoro::Task<std::optional<QString>> choosing =
        choosePath(dialog, std::move(fallbackName), std::move(suggestedName), std::move(folder));
    std::optional<QString> chosen = co_await std::move(choosing);
    if (!chosen)
        co_return std::nullopt;
    QString error;
    if (!writeFileCommitted(*chosen, bytes, &error))
        throw std::runtime_error(("could not write the file: " + error).toStdString());
    co_return chosen;
}

// Works like saveBytes, but the shared pointer keeps the part's file object alive during the wait,
// and moveTo puts it in place.
QCoro::Task<std::optional<QString>> saveFile(SaveFileDialog *dialog, QString fallbackName,
                                             std::shared_ptr<ExportPartFile> file, QString suggestedName,
                                             std::optional<QString> folder)
{
    QCoro::Task<std::optional<QString>> choosing =
        choosePath(dialog, std::move(fallbackName), std::move(suggestedName), std::move(folder));
    std::optional<QString> chosen = co_await std::move(choosing);
    if (!chosen)
        co_return std::nullopt;
    QString error;
    if (!file->moveTo(*chosen, &error))
        throw std::runtime_error(("could not write the file: " + error).toStdString());
    co_return chosen;
}

} // namespace

SaveFileDialogFor saveFileThrough(SaveFileDialog &dialog, QString fallbackName)
{
    // The lambda is no coroutine itself: it passes its captures on as arguments, so the running
    // task does not depend on the lambda still existing.
    SaveFileDialog *target = &dialog;
    return [target, fallbackName](std::shared_ptr<ExportPartFile> file, QString suggestedName,
                                  std::optional<QString> folder) {
        return saveFile(target, fallbackName, std::move(file), std::move(suggestedName), std::move(folder));
    };
}

SaveBytesDialog saveBytesThrough(SaveFileDialog &dialog, QString fallbackName)
{
    SaveFileDialog *target = &dialog;
    return [target, fallbackName](QByteArray bytes, QString suggestedName, std::optional<QString> folder) {
        return saveBytes(target, fallbackName, std::move(bytes), std::move(suggestedName), std::move(folder));
    };
}

DialogExportSaver::DialogExportSaver(SaveBytesDialog saveDialog, SaveFileDialogFor saveFile)
    : saveDialog(std::move(saveDialog)), saveFile(std::move(saveFile))
{
}

// Asks for the next part only after the current one is saved. Cancelling the second dialog of
// three gives saved 1, total 3, cancelled true; an export without parts gives zeros and not
// cancelled. A failed save throws, and no outcome is returned.
QCoro::Task<ExportOutcome> DialogExportSaver::save(QCoro::AsyncGenerator<ExportPart> parts,
                                                   std::optional<QRect> origin)
{
    Q_UNUSED(origin);
    ExportOutcome outcome;
    std::optional<QString> folder;
    // Leaving the loop early (cancel or failure) destroys the generator: the stream is cancelled.
    auto it = co_await parts.begin();
    while (it != parts.end()) {
        const ExportPart part = *it;
        outcome.total = part.partCount;
        // archive() is called only when the part has no file or no file saver was given.
        QCoro::Task<std::optional<QString>> saving = part.file && saveFile
                                                         ? saveFile(part.file, part.fileName, folder)
                                                         : saveDialog(part.archive(), part.fileName, folder);
        const std::optional<QString> path = co_await std::move(saving);
        if (!path) {
            outcome.cancelled = true;
            co_return outcome;
        }
        // A path without a usable folder keeps the previous one for the next dialog.
        if (const std::optional<QString> chosenFolder = folderOfPath(*path))
            folder = chosenFolder;
        ++outcome.saved;
        co_await ++it;
    }
    co_return outcome;
}

namespace {

bool &runningFlag(OutputGuard::Kind kind)
{
    // Indexed by the order of Kind (print 0, saveCopy 1, share 2); another kind needs another
    // element. These are plain bools, so guards belong on one thread.
    static bool flags[3] = {false, false, false};
    return flags[int(kind)];
}

} // namespace

OutputGuard::OutputGuard(Kind kind) : kind(kind)
{
    bool &flag = runningFlag(kind);
    if (!flag) {
        // Only the guard that raised the flag is marked as holding it.
        flag = true;
        held = true;
    }
}

OutputGuard::~OutputGuard()
{
    // A refused guard must leave the flag alone, or its end would admit a new start while the
    // first operation still runs.
    if (held)
        runningFlag(kind) = false;
}

bool OutputGuard::running(Kind kind)
{
    return runningFlag(kind);
}
