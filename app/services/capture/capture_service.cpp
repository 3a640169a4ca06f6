/*
 * Turns files from the open dialog, the clipboard, the host or the photo library into CapturedFile
 * values. Picked and pasted files pass through readBounded, acceptPicked (HEIF conversion) and
 * accept (recognition, PDF limits, final name); photos take the shorter route of acceptPhoto. A
 * refusal travels as a CaptureException with a short code, and the loops over several files turn
 * it into an entry of the caller's rejected list. One flag, shared by all service instances,
 * admits a single pick or paste at a time. Large PDFs are examined, and scans assembled, on worker
 * threads.
 */
#include "services/capture/capture_service.h"

#include "services/capture/file_recognition.h"
#include "services/capture/pdf_file_check.h"
#include "services/capture/pdf_pages.h"
#include "services/capture/pdf_password.h"
#include "services/capture/scan_pdf.h"
#include "services/clock.h"
#include "services/open_file_dialog.h"
#include "services/logging.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// A plain bool without synchronization, so it is to be read and written on one thread only.
bool captureRunning = false;

// Holds the module-wide flag for one pick or paste; refuses a second one at once.
class InProgressGuard
{
public:
    InProgressGuard()
    {
        // When this throws, the destructor does not run, so a refused second attempt leaves the
        // flag of the first holder set.
        if (captureRunning)
            throw CaptureException(QString::fromLatin1("capture_in_progress"));
        captureRunning = true;
    }
    // The guard is a local of a coroutine, so the flag stays set across every co_await and clears
    // when the coroutine ends, by result or by exception.
    ~InProgressGuard() { captureRunning = false; }
    InProgressGuard(const InProgressGuard &) = delete;
    InProgressGuard &operator=(const InProgressGuard &) = delete;
};

[[noreturn]] void refuse(const char *code)
{
    throw CaptureException(QString::fromLatin1(code));
}

// A deep copy, so that a worker shares no memory with the interface thread.
QByteArray detached(const QByteArray &bytes)
{
    return QByteArray(bytes.constData(), bytes.size());
}

// keep holds a channel of the service's own making alive until the host has answered, should the
// service go first.
QCoro::Task<void> discardQuietly(std::shared_ptr<IncomingChannel> keep, IncomingChannel *channel,
                                 QStringList paths)
{
    try {
        co_await channel->discard(std::move(paths));
    } catch (...) {
        // The host deletes its whole inbox when the window closes.
    }
}

} // namespace

// what() carries the wrapped text and code() the bare one: for "empty_file" they give
// "CaptureException(empty_file)" and "empty_file".
CaptureException::CaptureException(const QString &code)
    : std::runtime_error(("CaptureException(" + code + ")").toStdString()), failureCode(code)
{
}

QString CaptureException::toString() const
{
    return QString::fromLatin1("CaptureException(") + failureCode + u')';
}

namespace capture {

bool inProgress()
{
    return captureRunning;
}

QString cleanFileName(const QString &name)
{
    QString last = name;
    // Both separators count, whichever stands later. lastIndexOf answers -1 for none, so a name
    // without separators stays whole.
    const qsizetype slash = std::max(last.lastIndexOf(u'/'), last.lastIndexOf(u'\\'));
    if (slash >= 0)
        last = last.mid(slash + 1);
    QString out;
    out.reserve(last.size());
    for (const QChar c : last) {
        // Other_Format covers invisible characters such as the bidirectional overrides, which can
        // make a name display in another order than it is stored.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Format
            || QStringView(u"<>:\"|?*").contains(c))
            continue;
        out.append(c);
    }
    out = out.trimmed();
    while (out.endsWith(u'.'))
        out.chop(1);
    out = out.trimmed();
    if (out == u"." || out == u"..")
        out.clear();
    return out;
}

QString stem(const QString &name)
{
    const QString s = FileFormats::stemOf(name);
    return s.isEmpty() ? QString::fromLatin1("Vorlind") : s;
}

QByteArray readBounded(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse("pick_failed");
    constexpr qint64 chunkSize = 64 * 1024;
    QByteArray out;
    for (;;) {
        const QByteArray chunk = file.read(chunkSize);
        // An empty chunk means either the end of the file or a read error; only error() tells them
        // apart.
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                refuse("pick_failed");
            break;
        }
        // Checked before the append, so out never grows beyond limit, whatever size the file
        // system reports. A file of exactly limit bytes passes.
        if (out.size() + chunk.size() > limit)
            refuse("file_too_large");
        out.append(chunk);
    }
    if (out.isEmpty())
        refuse("empty_file");
    return out;
}

} // namespace capture

CaptureService::CaptureService() : CaptureService(Sources{}) {}

CaptureService::CaptureService(Sources sources) : sources(std::move(sources)) {}

CaptureService::~CaptureService() = default;

// A given channel wins and leaves defaultChannel null. Otherwise the channel is made on the first
// call and kept, so code that copies defaultChannel has to call this first.
IncomingChannel &CaptureService::channel()
{
    if (sources.incoming)
        return *sources.incoming;
    if (!defaultChannel)
        defaultChannel = sources.defaultChannel ? sources.defaultChannel()
                                                : std::make_unique<MethodIncomingChannel>();
    return *defaultChannel;
}

const Clock &CaptureService::clock() const
{
    if (sources.clock)
        return *sources.clock;
    // Filling the cache from a const method needs the cast; only this cached member changes.
    if (!defaultClock)
        const_cast<CaptureService *>(this)->defaultClock = std::make_unique<SystemClock>();
    return *defaultClock;
}

void CaptureService::discardLater(const QString &path)
{
    // Not awaited; the task catches its own failures.
    IncomingChannel &host = channel();
    // channel() has run by now, so defaultChannel is set when the service made the channel itself.
    // For a given channel it is null, and the owner of that channel must keep it alive until the
    // discard is done.
    discardQuietly(defaultChannel, &host, QStringList{path});
}

QCoro::Task<QList<CapturedFile>> CaptureService::pickMany(CaptureRejections &rejected)
{
    // Taken before the dialog opens and held until the last chosen file is processed, so a paste
    // in between is refused too.
    InProgressGuard guard;
    OpenFileDialog *dialog = sources.dialog;
    if (!dialog)
        refuse("pick_failed");
    QStringList paths;
    try {
        paths = co_await dialog->chooseOpenPaths(FileFormats::pickerExtensions());
    } catch (const CaptureException &) {
        // CaptureException is itself a std::exception; without this earlier handler its code would
        // be replaced by "pick_failed".
        throw;
    } catch (const std::exception &) {
        refuse("pick_failed");
    }
    std::function<QString(int)> nameOf = [paths](int i) { return QFileInfo(paths[i]).fileName(); };
    // A plain lambda, not a coroutine: acceptChosen takes the path by value, so its frame owns the
    // string after the lambda has returned.
    std::function<QCoro::Task<CapturedFile>(int)> acceptOne = [this, paths](int i) {
        return acceptChosen(paths[i]);
    };
    // An empty path list makes a batch of zero files and an empty result, not a failure.
    QList<CapturedFile> accepted = co_await acceptBatch(int(paths.size()), nameOf, acceptOne, rejected);
    co_return accepted;
}

QCoro::Task<CapturedFile> CaptureService::acceptChosen(QString path)
{
    const QString name = QFileInfo(path).fileName();
    const QString extension = FileFormats::extensionOf(name);
    // Decided by the name alone, before anything is read.
    if (FileFormats::macroExtensions().contains(extension))
        refuse("macro_file");
    if (!FileFormats::byExtension(extension))
        refuse("unsupported_file_type");
    QByteArray bytes = capture::readBounded(path);
    // The path goes along because the host converts HEIF images from a file, not from bytes.
    co_return co_await acceptPicked(std::move(bytes), name, path);
}

QCoro::Task<CapturedFile> CaptureService::acceptPicked(QByteArray bytes, QString name,
                                                       std::optional<QString> path)
{
    name = capture::cleanFileName(name);
    if (FileRecognition::isHeif(bytes)) {
        // The conversion below replaces the extension with ".jpg", so a macro extension has to be
        // caught here; files arriving through acceptFromPath have not been tested for one before.
        if (FileFormats::macroExtensions().contains(FileFormats::extensionOf(name)))
            refuse("macro_file");
        // supportsPaste() is true exactly when a host channel was given, and the conversion relies
        // on that channel as well.
        if (!supportsPaste())
            refuse("heif_unsupported_here");
        if (!path)
            refuse("heif_conversion_failed");
        const std::optional<QString> converted = co_await channel().convertToJpeg(*path);
        if (!converted)
            refuse("heif_conversion_failed");
        // Kept instead of thrown at once: the converted copy must be discarded first, and C++ does
        // not allow co_await inside a catch handler.
        std::optional<CaptureException> failure;
        try {
            bytes = capture::readBounded(*converted);
        } catch (const CaptureException &e) {
            failure = e;
        }
        const QStringList copies(1, *converted);
        IncomingChannel &host = channel();
        QCoro::Task<void> discarding = discardQuietly(defaultChannel, &host, copies);
        co_await std::move(discarding);
        if (failure)
            throw *failure;
        // "holiday.heic" becomes "holiday.jpg", and a name that cleaning left empty becomes
        // "Vorlind.jpg".
        name = capture::stem(name) + QString::fromLatin1(".jpg");
    }
    co_return co_await accept(std::move(bytes), std::move(name));
}

QCoro::Task<CapturedFile> CaptureService::accept(QByteArray bytes, QString name)
{
    const Recognition recognition = FileRecognition::recognize(bytes, name);
    if (recognition.error)
        throw CaptureException(*recognition.error);
    if (!recognition.format || recognition.format->mimeType().isEmpty())
        refuse("unsupported_file_type");
    const FileFormat format = *recognition.format;
    // refuseUnfitPdf takes a reference; bytes lives in this frame, which stays suspended until the
    // check is done.
    if (format.mimeType() == u"application/pdf")
        co_await refuseUnfitPdf(bytes);
    // The content decides the type and the name follows it: with extension() "pdf", a "letter.txt"
    // recognized as PDF becomes "letter.pdf". An extension that the format lists is kept.
    if (name.isEmpty() || !format.extensions().contains(FileFormats::extensionOf(name)))
        name = capture::stem(name) + u'.' + format.extension();
    co_return CapturedFile(std::move(bytes), std::move(name), format.mimeType());
}

QCoro::Task<void> CaptureService::refuseUnfitPdf(const QByteArray &bytes)
{
    const PdfFileCheck check = co_await checkPdf(bytes);
    // The answer has three states. Only a definite yes refuses; an unknown answer lets the file
    // through, as does an unknown page count below. A locked PDF is reported as such even when it
    // also has too many pages.
    if (check.needsPassword == std::optional<bool>(true))
        refuse("protected_pdf");
    if (check.pages && *check.pages > capture::maxPdfPages)
        refuse("too_many_pages");
}

// A large file is examined on a worker. The worker shares the bytes, which nobody changes while
// it reads them (a change would copy them first), rather than a copy of its own: copying 15 MiB
// costs more than the scan of most files.
template<typename Result>
QCoro::Task<Result> CaptureService::examine(QByteArray bytes, Result (*test)(QByteArrayView))
{
    if (bytes.size() <= pdfBackgroundThreshold)
        co_return test(bytes);
    // The lambda owns the byte array, so the view given to test stays valid until the worker is
    // done, even if this coroutine's frame is destroyed earlier.
    QFuture<Result> work = QtConcurrent::run([bytes = std::move(bytes), test]() { return test(bytes); });
    const Result result = co_await work;
    co_return result;
}

QCoro::Task<PdfFileCheck> CaptureService::checkPdf(QByteArray bytes)
{
    try {
        const PdfFileCheck check = co_await examine(std::move(bytes), &checkPdfBytes);
        co_return check;
    } catch (...) {
        qCDebug(servicesLog) << "the PDF could not be checked";
        // A check that throws does not fail the capture; the caller gets a default-constructed
        // result.
        co_return PdfFileCheck{};
    }
}

QCoro::Task<std::optional<qint64>> CaptureService::countPages(QByteArray bytes)
{
    try {
        // Held in the test's own result type and converted on return, since int64_t and qint64 can
        // be distinct types of the same width.
        const std::optional<int64_t> pages = co_await examine(std::move(bytes), &pdfPageCount);
        co_return pages;
    } catch (...) {
        qCDebug(servicesLog) << "the PDF's pages could not be counted";
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<bool>> CaptureService::needsPassword(QByteArray bytes)
{
    try {
        using Test = std::optional<bool> (*)(QByteArrayView);
        // The cast fixes the exact signature; examine could not deduce Result from an overloaded
        // name.
        const std::optional<bool> answer = co_await examine(std::move(bytes), Test(&pdfNeedsPassword));
        co_return answer;
    } catch (...) {
        qCDebug(servicesLog) << "the PDF's password test failed";
        // None means that the answer is unknown, not that the PDF opens without a password.
        co_return std::nullopt;
    }
}

// Files are processed strictly one after another, so both lists keep the source's order and total
// is exact when the next file is weighed. rejected is a reference and must outlive the task.
QCoro::Task<QList<CapturedFile>>
CaptureService::acceptBatch(int count, std::function<QString(int)> nameOf,
                            std::function<QCoro::Task<CapturedFile>(int)> acceptOne,
                            CaptureRejections &rejected)
{
    QList<CapturedFile> accepted;
    qint64 total = 0;
    for (int i = 0; i < count; ++i) {
        // Surplus files are refused without being read. The loop goes on so that each of them gets
        // its own entry.
        if (i >= capture::maxBatchFiles) {
            rejected.append({nameOf(i), QString::fromLatin1("batch_too_large")});
            continue;
        }
        std::optional<QString> code;
        try {
            CapturedFile file = co_await acceptOne(i);
            // A refused file adds nothing to total, so a smaller one after it may still fit. With
            // a limit of 100 MiB and 95 MiB accepted, a 10 MiB file is refused and a following 5
            // MiB file fills the batch exactly.
            if (total + file.bytes().size() <= capture::maxBatchBytes) {
                total += file.bytes().size();
                accepted.append(std::move(file));
            } else {
                code = QString::fromLatin1("batch_too_large");
            }
        } catch (const CaptureException &e) {
            code = e.code();
        } catch (const std::exception &) {
            // An unexpected error costs only this one file; the rest of the batch continues.
            code = QString::fromLatin1("pick_failed");
        }
        if (code)
            rejected.append({nameOf(i), *code});
    }
    co_return accepted;
}

QCoro::Task<CapturedFile> CaptureService::acceptFromPath(QString path, QString name)
{
    const QFileInfo info(path);
    // The host hands over copies in its own inbox; anything else is not one of them.
    if (!info.isAbsolute() || !info.isFile())
        refuse("pick_failed");
    // Refuses by the reported size without reading anything; readBounded counts the real bytes
    // again, as the file may change in between.
    if (info.size() > capture::maxFileBytes)
        refuse("file_too_large");
    QByteArray bytes = capture::readBounded(path);
    co_return co_await acceptPicked(std::move(bytes), std::move(name), path);
}

QCoro::Task<CapturedFile> CaptureService::acceptIncoming(IncomingFile file)
{
    if (file.error)
        throw CaptureException(*file.error);
    if (!file.path)
        refuse("pick_failed");
    const QString path = *file.path;
    // Failures are collected so that the discard and the throw follow in one place, after the try
    // block.
    std::optional<CaptureException> failure;
    CapturedFile result;
    try {
        result = co_await acceptFromPath(path, file.name);
    } catch (const CaptureException &e) {
        failure = e;
    } catch (const std::exception &) {
        failure = CaptureException(QString::fromLatin1("pick_failed"));
    } catch (...) {
        // Exceptions outside std::exception pass on unchanged, but the host's copy is still
        // discarded first.
        discardLater(path);
        throw;
    }
    // The bytes are in memory by now, so the copy can go. The caller gets its answer without
    // waiting for the host.
    discardLater(path);
    if (failure)
        throw *failure;
    co_return result;
}

QCoro::Task<QList<CapturedFile>> CaptureService::paste(CaptureRejections &rejected)
{
    IncomingChannel &host = channel();
    InProgressGuard guard;
    IncomingFiles files;
    try {
        files = co_await host.readClipboard(capture::maxFileBytes);
    } catch (const std::exception &) {
        refuse("pick_failed");
    }
    if (files.isEmpty())
        refuse("clipboard_empty");
    QList<CapturedFile> accepted;
    for (const IncomingFile &file : files) {
        try {
            // acceptIncoming turns every std::exception of reading or recognition into a
            // CaptureException, so the one handler below is enough to keep the loop going.
            accepted.append(co_await acceptIncoming(file));
        } catch (const CaptureException &e) {
            rejected.append({file.name, e.code()});
        }
    }
    co_return accepted;
}

QCoro::Task<QList<CapturedFile>> CaptureService::pickPhotos(CaptureRejections &rejected)
{
    if (!sources.photos)
        refuse("pick_failed");
    InProgressGuard guard;
    QList<PickedPhoto> photos;
    try {
        photos = co_await sources.photos->pick(capture::maxPhotos);
    } catch (const PhotoLibraryDenied &) {
        // Must come before the general handler, as PhotoLibraryDenied derives from
        // std::runtime_error and would otherwise end as "pick_failed".
        refuse("photos_denied");
    } catch (const std::exception &) {
        refuse("pick_failed");
    }
    // Choosing nothing is not an error.
    if (photos.isEmpty())
        co_return QList<CapturedFile>();
    QString stamp = clock().now().toUTC().toString(Qt::ISODateWithMs);
    // "yyyy-MM-ddThh:mm:ss.zzzZ" is cut at the dot, which also drops the zone letter, and becomes
    // "yyyyMMddThhmmss", free of the colons that Windows refuses in names.
    stamp = stamp.left(stamp.indexOf(u'.')).remove(u'-').remove(u':');
    std::function<QString(int)> nameOf = [photos](int i) { return photos[i].name; };
    std::function<QCoro::Task<CapturedFile>(int)> acceptOne = [this, photos, stamp](int i) {
        // Numbered by position in the selection, so a refused second photo leaves names ending in
        // -1 and -3. Rejections show the library's own name instead.
        return acceptPhoto(photos[i], QString::fromLatin1("IMG-%1-%2").arg(stamp).arg(i + 1));
    };
    QList<CapturedFile> accepted = co_await acceptBatch(int(photos.size()), nameOf, acceptOne, rejected);
    co_return accepted;
}

QCoro::Task<CapturedFile> CaptureService::acceptPhoto(PickedPhoto photo, QString baseName)
{
    std::optional<CaptureException> failure;
    CapturedFile result;
    try {
        // QFileInfo reports size 0 for a missing file, which passes here and is then refused by
        // readBounded with "pick_failed".
        if (QFileInfo(photo.path).size() > capture::maxFileBytes)
            refuse("file_too_large");
        QByteArray bytes = capture::readBounded(photo.path);
        if (FileRecognition::isHeif(bytes)) {
            const std::optional<QString> converted = co_await channel().convertToJpeg(photo.path);
            if (!converted)
                refuse("heif_conversion_failed");
            // The converted file is a second temporary file; a read failure waits until that file
            // is deleted.
            std::optional<CaptureException> readFailure;
            try {
                bytes = capture::readBounded(*converted);
            } catch (const CaptureException &e) {
                readFailure = e;
            }
            co_await deleteTempFile(*converted);
            if (readFailure)
                throw *readFailure;
        }
        // The leading bytes decide, for a converted file too, and the generated name gets the
        // matching extension.
        if (bytes.startsWith("\xFF\xD8\xFF"))
            result = CapturedFile(bytes, baseName + QString::fromLatin1(".jpg"),
                                  QString::fromLatin1("image/jpeg"));
        else if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
            result =
                CapturedFile(bytes, baseName + QString::fromLatin1(".png"), QString::fromLatin1("image/png"));
        else
            refuse("unsupported_file_type");
    } catch (const CaptureException &e) {
        failure = e;
    } catch (const std::exception &) {
        failure = CaptureException(QString::fromLatin1("pick_failed"));
    }
    // Reached after success and after a collected failure alike, so the library's temporary copy
    // goes in both cases.
    co_await deleteTempFile(photo.path);
    if (failure)
        throw *failure;
    co_return result;
}

QCoro::Task<std::optional<QList<QByteArray>>> CaptureService::scanPages(int)
{
    refuse("scan_unavailable");
    // Never reached, but the co_return makes this function a coroutine, so the refusal arrives
    // when the task is awaited and not at the call.
    co_return std::nullopt;
}

QCoro::Task<std::optional<CapturedFile>> CaptureService::scan()
{
    const std::optional<QList<QByteArray>> pages = co_await scanPages();
    // None ends the scan quietly, while an empty list goes on to buildScanPdf and is refused
    // there.
    if (!pages)
        co_return std::nullopt;
    co_return co_await buildScanPdf(*pages);
}

QCoro::Task<CapturedFile> CaptureService::buildScanPdf(QList<QByteArray> pageImages)
{
    if (pageImages.isEmpty())
        refuse("scan_failed");
    // Taken before the work starts, so the file name does not depend on how long the build takes.
    const QDateTime now = clock().now();
    QByteArray pdf;
    try {
        QList<QByteArray> copies;
        // Appending the QByteArray itself would only share its data, as Qt containers copy on
        // write.
        for (const QByteArray &image : pageImages)
            copies.append(detached(image));
        QFuture<QByteArray> work =
            QtConcurrent::run([copies = std::move(copies)]() { return pageImagesToPdf(copies); });
        pdf = co_await work;
    } catch (const CaptureException &) {
        // Keeps a specific code that would otherwise turn into "scan_failed".
        throw;
    } catch (...) {
        refuse("scan_failed");
    }
    if (pdf.isEmpty())
        refuse("scan_failed");
    // Images that are each small enough can still add up to a PDF over the limit, and this path
    // does not pass through readBounded.
    if (pdf.size() > capture::maxFileBytes)
        refuse("file_too_large");
    co_return CapturedFile(pdf, scanFileName(now), QString::fromLatin1("application/pdf"));
}

QCoro::Task<void> deleteTempFile(QString path)
{
    try {
        if (QFile::exists(path))
            QFile::remove(path);
    } catch (...) {
        qCDebug(servicesLog) << "a temporary file was not removed";
    }
    // Without any co_await in the body, this statement is what makes the function a coroutine.
    co_return;
}
