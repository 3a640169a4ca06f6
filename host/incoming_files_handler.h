#pragma once

#include "platform/channels/method_channel.h"
#include "models/upload_limits.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QMimeData;
class QThreadPool;
class QUrl;

namespace incoming_files {

// A path from outside as the system names it. On Unix a file name is bytes that need not be
// UTF-8: the file is opened by native, and text (invalid bytes shown as U+FFFD) names it.
struct SourcePath
{
    QString text;
    QByteArray native;
};

// What the clipboard offers, read on the window's thread; copied or written on a worker.
struct ClipboardContent
{
    enum class Kind { none, files, png, image };
    Kind kind = Kind::none;
    QList<SourcePath> files;
    QByteArray png;
    QImage image;
};

} // namespace incoming_files

// The host's end of the incoming-files channel. Files dropped anywhere on the window, and files
// or pictures on the clipboard, are copied into a temporary inbox folder of this process; the
// application gets their paths and asks for each copy to be discarded once it has read it.
// Copies are made on a worker thread, one drop after the other, so a large drop never holds up
// the window; a drop copies at most dropFileLimit files and refuses the rest as too many.
//
// The window creates it with the host's end of the process messenger
// (platform::BinaryMessenger::hostInstance()) after its content is in place, and deletes it
// before anything else when it closes: its destructor removes this process's inbox folder.
class IncomingFilesHandler : public QObject
{
    Q_OBJECT

public:
    // Largest file a drop copies; the clipboard uses the limit the application passes.
    static constexpr quint64 dropLimit = upload_limits::maxFileBytes;
    // Most files one drop copies, as many as one batch of the application takes.
    static constexpr int dropFileLimit = upload_limits::maxBatchFiles;

    struct Environment
    {
        // Folder that holds one folder per host process. Empty: the user's private default
        // ($XDG_RUNTIME_DIR, else the temporary folder with the user id in its name).
        QString inboxRoot;
        quint32 processId = 0;
        // Whether a host process whose folder was found still runs.
        std::function<bool(quint32)> processRunning;
        // Local time, for the names of pasted pictures.
        std::function<QDateTime()> now;
        // Where the copies are made; none: Qt's global pool.
        QThreadPool *pool = nullptr;

        static Environment system();
    };

    IncomingFilesHandler(platform::BinaryMessenger *messenger, QWidget *window,
                         Environment environment = Environment::system());
    ~IncomingFilesHandler() override;

    // This process's folder (no trailing separator); empty when the inbox root is not usable.
    QString processFolder() const { return processDir; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void handleMethodCall(const platform::MethodCall &call, const platform::MethodResult &result);
    void handleDrop(QList<incoming_files::SourcePath> paths);
    QCoro::Task<void> copyDrops();
    void deliverDrop(platform::EncodableList results);
    void answerTakePending();
    QCoro::Task<void> answerClipboard(quint64 limit, platform::MethodResult result);
    // Runs work on the pool; the handler waits for it before it deletes the copies.
    QFuture<platform::EncodableList> startCopying(std::function<platform::EncodableList()> work);
    void discard(const platform::EncodableValue &arguments);
    void sweepStaleSessions();
    QString clipboardImageName() const;

    platform::MethodChannel channel;
    QPointer<QWidget> hostWindow;
    Environment hostEnvironment;
    QString inboxRoot;
    QString processDir;
    platform::EncodableList pendingFiles;
    bool appReady = false;
    // Drops waiting to be copied, in order, and whether copying runs.
    std::deque<QList<incoming_files::SourcePath>> drops;
    bool copying = false;
    // "takePending" calls answered once the drops made before them are copied.
    std::vector<platform::MethodResult> takePendingCalls;
    // Clipboard reads in progress, answered with no files should the handler go first.
    std::map<quint64, platform::MethodResult> clipboardCalls;
    quint64 nextClipboardCall = 0;
    // Set when the handler goes: work not yet begun copies nothing more.
    std::shared_ptr<std::atomic_bool> stopFlag = std::make_shared<std::atomic_bool>(false);
    QList<QFuture<platform::EncodableList>> importJobs;
};

// Pieces that differ between operating systems.
namespace incoming_files {

enum class CopyOutcome { Copied, NotAFile, TooLarge, Failed };

// The last path component, with separators and control characters removed; "Vorlind" when
// nothing usable is left.
QString fileNameOf(const QString &path);
// The local file a dropped or pasted address names.
SourcePath sourceOf(const QUrl &url);
// Copies the sources, in order, each into a new file folder of processFolder; after the first
// maxCopies (-1: no cap) the rest are refused as too many. Stops copying once stop is set.
// Safe on any thread.
platform::EncodableList importFiles(const QList<SourcePath> &sources, quint64 limit, int maxCopies,
                                    const QString &processFolder, const std::atomic_bool &stop);
// Writes the clipboard's picture (PNG bytes as they are, else the image as PNG) into a new file
// folder. Safe on any thread.
platform::EncodableValue savePicture(const ClipboardContent &content, quint64 limit,
                                     const QString &processFolder, const QString &name);
// The user's private default for the inbox root (not yet created).
QString defaultInboxRoot();
// Creates the folder when missing (only the user may enter it) and checks that it is a real
// folder, not a link, owned by the user.
bool ensurePrivateFolder(const QString &path);
// Makes a new folder that must not exist yet.
bool makeNewFolder(const QString &path);
// Copies a regular file (a link counts as the file it points to; no pipes, devices or folders)
// of at most limit bytes to destination, which must not exist yet. newFolder is called only once the source passed its
// checks and answers the destination folder, or an empty string when it cannot make one.
CopyOutcome copyRegularFile(const SourcePath &source, quint64 limit,
                            const std::function<QString()> &newFolder, const QString &name,
                            QString *destination);
// Writes bytes to a new file.
bool writeNewFile(const QString &path, const QByteArray &bytes);
// Whether path is a regular file (a link does not count).
bool isRegularFile(const QString &path);
// Deletes a folder with everything in it; links inside are removed, never followed.
void deleteTree(const QString &folder);
quint32 currentProcessId();
bool processRunning(quint32 pid);
Qt::CaseSensitivity pathCase();

} // namespace incoming_files
