#pragma once

#include "platform/async/background_task.h"
#include "platform/diagnostics/throw_site.h"

#include "services/capture/captured_file.h"
#include "services/capture/pdf_file_check.h"
#include "services/intake/incoming_inbox.h"
#include "models/upload_limits.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class Clock;
class OpenFileDialog;

// The failure of one capture, with a code that errorMessage turns into a sentence.
class CaptureException : public std::runtime_error, public ThrowSite, public ExpectedFailure
{
public:
    explicit CaptureException(const QString &code);
    const QString &code() const { return failureCode; }
    // "CaptureException(" + code + ")"
    QString toString() const;

private:
    QString failureCode;
};

// One refused file of an add action, by the name its source gave it.
struct CaptureRejection
{
    QString name;
    QString code;

    friend bool operator==(const CaptureRejection &, const CaptureRejection &) = default;
};

using CaptureRejections = QList<CaptureRejection>;

// What an add action produced besides its accepted files. Owned by the caller.
struct CaptureReport
{
    CaptureRejections rejected;
    int scanDropped = 0; // no flow of this platform raises it

    bool isEmpty() const { return rejected.isEmpty() && scanDropped == 0; }
};

// A photo that the photo library delivered as a temporary copy.
struct PickedPhoto
{
    QString path;
    QString name;
};

// Access to the photo library was refused.
class PhotoLibraryDenied : public std::runtime_error, public ThrowSite
{
public:
    PhotoLibraryDenied() : std::runtime_error("photo library access denied") {}
};

class PhotoLibrary
{
public:
    virtual ~PhotoLibrary() = default;
    // At most limit images, each scaled to at most 3,600 by 3,600 pixels.
    virtual QCoro::Task<QList<PickedPhoto>> pick(int limit) = 0;
};

// Limits of capture.
namespace capture {
inline constexpr qint64 maxFileBytes = upload_limits::maxFileBytes;
inline constexpr int maxBatchFiles = upload_limits::maxBatchFiles;
inline constexpr qint64 maxBatchBytes = 104857600;
inline constexpr int maxPdfPages = upload_limits::maxPdfPages;
inline constexpr int maxPhotos = 10;

// True while a file-dialog pick, a photo pick or a paste runs anywhere in the application.
bool inProgress();

// A name from outside made safe to use as a file name: only its last path part, without control
// characters or characters that Windows refuses in names, without surrounding blanks and without
// trailing dots. Empty when nothing is left.
QString cleanFileName(const QString &name);

// The name before its last "." unless that is the first character; "Vorlind" for an empty stem.
QString stem(const QString &name);

// The whole file at path, at most limit bytes. "file_too_large" beyond it, "empty_file" for no
// bytes, "pick_failed" when it cannot be read. Reads in chunks and stops at the first one too many.
QByteArray readBounded(const QString &path, qint64 limit = maxFileBytes);
} // namespace capture

// Turns what the user chose, pasted, dropped or photographed into files that may be uploaded.
// Made for one add action or one intake of host files; it must outlive the operations it runs.
class CaptureService
{
public:
    struct Sources
    {
        // Given channel: paste offered, HEIF images converted by the host. Not owned.
        IncomingChannel *incoming = nullptr;
        // Not owned.
        PhotoLibrary *photos = nullptr;
        // The open dialog (the interface passes the system's one). Not owned; without it a pick
        // fails with "pick_failed".
        OpenFileDialog *dialog = nullptr;
        // Not owned; the system clock when not given.
        const Clock *clock = nullptr;
        // Makes the channel used when none was given, on first need; the method channel to the
        // host when empty.
        std::function<std::unique_ptr<IncomingChannel>()> defaultChannel = {};
    };

    CaptureService();
    explicit CaptureService(Sources sources);
    ~CaptureService();
    CaptureService(const CaptureService &) = delete;
    CaptureService &operator=(const CaptureService &) = delete;

    bool supportsPaste() const { return sources.incoming != nullptr; }
    bool supportsPhotos() const { return sources.photos != nullptr; }

    // The file dialog. Refusals are appended to rejected; fails only with "capture_in_progress"
    // or "pick_failed" of the dialog itself.
    QCoro::Task<QList<CapturedFile>> pickMany(CaptureRejections &rejected);
    QCoro::Task<CapturedFile> acceptPicked(QByteArray bytes, QString name, std::optional<QString> path);
    // Whatever the outcome, the host is asked to discard the file's copy.
    QCoro::Task<CapturedFile> acceptIncoming(IncomingFile file);
    QCoro::Task<QList<CapturedFile>> paste(CaptureRejections &rejected);
    QCoro::Task<QList<CapturedFile>> pickPhotos(CaptureRejections &rejected);

    // Large files are examined on a worker; failures of the tests answer none.
    QCoro::Task<std::optional<qint64>> countPages(QByteArray bytes);
    QCoro::Task<std::optional<bool>> needsPassword(QByteArray bytes);
    // Both tests as the capture runs them on every PDF: one scan of the bytes answers both.
    QCoro::Task<PdfFileCheck> checkPdf(QByteArray bytes);

    // This platform has no scanner: always "scan_unavailable".
    QCoro::Task<std::optional<QList<QByteArray>>> scanPages(int limit = capture::maxPdfPages);
    QCoro::Task<std::optional<CapturedFile>> scan();
    // One A4 page per image, in order; "scan_failed" for no page or images that cannot be read.
    QCoro::Task<CapturedFile> buildScanPdf(QList<QByteArray> pageImages);

private:
    IncomingChannel &channel();
    const Clock &clock() const;
    void discardLater(const QString &path);
    QCoro::Task<CapturedFile> acceptChosen(QString path);
    QCoro::Task<CapturedFile> acceptFromPath(QString path, QString name);
    QCoro::Task<CapturedFile> acceptPhoto(PickedPhoto photo, QString baseName);
    QCoro::Task<CapturedFile> accept(QByteArray bytes, QString name);
    QCoro::Task<void> refuseUnfitPdf(const QByteArray &bytes);
    template<typename Result>
    static QCoro::Task<Result> examine(QByteArray bytes, Result (*test)(QByteArrayView));
    QCoro::Task<QList<CapturedFile>> acceptBatch(int count, std::function<QString(int)> nameOf,
                                                 std::function<QCoro::Task<CapturedFile>(int)> accept,
                                                 CaptureRejections &rejected);

    Sources sources;
    std::shared_ptr<IncomingChannel> defaultChannel;
    std::unique_ptr<Clock> defaultClock;
};

// Deletes the file at path when there is one; never fails.
QCoro::Task<void> deleteTempFile(QString path);
