/*
 * Takes files dropped on the window or held by the clipboard, copies them into a private folder of
 * this process and hands the application the paths of the copies. Copying runs on a thread pool,
 * while the queues, the waiting calls and the channel are handled on the window's thread by two
 * coroutines. Drops are copied one after another and held back until the application first asks
 * for them with takePending; from then on they are sent as they finish. The destructor stops and
 * waits for the workers before it deletes the folder and answers the calls still open.
 */
#include "host/incoming_files_handler.h"

#include "platform/async/background_task.h"
#include "platform/channels/channel_names.h"
#include "host/logging.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCoroFuture>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QRegularExpression>
#include <QThreadPool>
#include <QUrl>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using platform::EncodableList;
using platform::EncodableMap;
using platform::EncodableValue;
using incoming_files::ClipboardContent;
using incoming_files::SourcePath;

namespace {

// A result map holds either "path" or "error", and "name" in both cases, so the receiver tells
// success from failure by which key is present.
EncodableValue okResult(const QString &path, const QString &name)
{
    return EncodableMap{{"name", name}, {"path", QDir::toNativeSeparators(path)}};
}

EncodableValue failureResult(const QString &code, const QString &name)
{
    return EncodableMap{{"error", code}, {"name", name}};
}

// These codes travel unchanged in the "error" entry, so changing a text changes what the
// application receives.
const QString pickFailed = QStringLiteral("pick_failed");
const QString unsupportedFileType = QStringLiteral("unsupported_file_type");
const QString fileTooLarge = QStringLiteral("file_too_large");
// The code of a batch with more files than the application takes at once.
const QString batchTooLarge = QStringLiteral("batch_too_large");

// Local files of a drop or of the clipboard, in their order.
QList<SourcePath> localFiles(const QMimeData *mime)
{
    QList<SourcePath> paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl &url : mime->urls()) {
        // A web address among the URLs is skipped, so a drop of links alone gives an empty list
        // and eventFilter leaves it to the widgets.
        if (url.isLocalFile())
            paths << incoming_files::sourceOf(url);
    }
    return paths;
}

// A new file folder inside the process folder; empty when none can be made.
QString newFileFolder(const QString &processFolder)
{
    // The process folder is made here on first need, and checked again before each copy, since it
    // may have been removed or replaced in the meantime.
    if (processFolder.isEmpty() || !incoming_files::ensurePrivateFolder(processFolder))
        return {};
    // Each file gets a folder with a fresh UUID as its name, so two files called a.png keep their
    // names without colliding.
    const QString folder =
        processFolder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    return incoming_files::makeNewFolder(folder) ? folder : QString();
}

// Turns the outcome of one copy into a result map. An empty processFolder means that the
// constructor could not use the inbox root, and each import then ends as pick_failed.
EncodableValue importFile(const SourcePath &source, quint64 limit, const QString &processFolder,
                          const QString &name)
{
    using incoming_files::CopyOutcome;
    if (processFolder.isEmpty())
        return failureResult(pickFailed, name);
    QString destination;
    // The folder is passed as a function so that it is made only once the source has passed its
    // checks; a refused file leaves no empty folder behind.
    switch (incoming_files::copyRegularFile(
        source, limit, [&processFolder] { return newFileFolder(processFolder); }, name, &destination)) {
    case CopyOutcome::Copied:
        return okResult(destination, name);
    case CopyOutcome::NotAFile:
        return failureResult(unsupportedFileType, name);
    case CopyOutcome::TooLarge:
        return failureResult(fileTooLarge, name);
    case CopyOutcome::Failed:
        break;
    }
    return failureResult(pickFailed, name);
}

EncodableValue savePngBytes(const QByteArray &png, quint64 limit, const QString &processFolder,
                            const QString &name)
{
    // Checked before the folder is made, so a picture over the limit leaves nothing on disk.
    if (quint64(png.size()) > limit)
        return failureResult(fileTooLarge, name);
    const QString folder = newFileFolder(processFolder);
    if (folder.isEmpty())
        return failureResult(pickFailed, name);
    const QString path = folder + QLatin1Char('/') + name;
    if (!incoming_files::writeNewFile(path, png)) {
        // writeNewFile may leave a partly written file, so the whole file folder goes with it.
        incoming_files::deleteTree(folder);
        return failureResult(pickFailed, name);
    }
    return okResult(path, name);
}

// What the clipboard holds, in the order files, PNG bytes, other picture.
ClipboardContent clipboardContent()
{
    ClipboardContent content;
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return content;
    if (mime->hasUrls()) {
        content.files = localFiles(mime);
        // URLs without a local file among them fall through, so a picture copied together with its
        // web address is still taken as a picture.
        if (!content.files.isEmpty()) {
            content.kind = ClipboardContent::Kind::files;
            return content;
        }
    }
    const QString pngFormat = QStringLiteral("image/png");
    if (mime->hasFormat(pngFormat)) {
        content.png = mime->data(pngFormat);
        if (!content.png.isEmpty())
            content.kind = ClipboardContent::Kind::png;
        return content;
    }
    if (mime->hasImage()) {
        content.image = qvariant_cast<QImage>(mime->imageData());
        content.kind = ClipboardContent::Kind::image;
    }
    return content;
}

} // namespace

namespace incoming_files {

// Reduces a path to a name that can be joined to a folder. It cuts after the last slash of either
// kind and drops control characters: "C:\docs\a.txt" gives "a.txt". Without a slash lastIndexOf
// gives -1, so the cut starts at 0 and keeps the whole text. An empty name, "." or ".." would not
// name a file inside the folder, so a fixed name replaces it.
QString fileNameOf(const QString &path)
{
    const auto cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    QString name;
    for (const QChar c : path.mid(cut + 1)) {
        if (c.category() == QChar::Other_Control || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            continue;
        name += c;
    }
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("Vorlind");
    return name;
}

// Gives one result for each source, in the same order, whatever happens to the single files. It
// runs on a worker and works on its arguments alone.
EncodableList importFiles(const QList<SourcePath> &sources, quint64 limit, int maxCopies,
                          const QString &processFolder, const std::atomic_bool &stop)
{
    EncodableList results;
    results.reserve(size_t(sources.size()));
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const QString name = fileNameOf(sources[i].text);
        // A negative maxCopies means no limit on the count. With maxCopies 2 and three sources,
        // indexes 0 and 1 are copied and index 2 gets batch_too_large.
        if (maxCopies >= 0 && i >= maxCopies)
            results.push_back(failureResult(batchTooLarge, name));
        else if (stop.load())
            results.push_back(failureResult(pickFailed, name));
        else
            results.push_back(importFile(sources[i], limit, processFolder, name));
    }
    return results;
}

EncodableValue savePicture(const ClipboardContent &content, quint64 limit, const QString &processFolder,
                           const QString &name)
{
    // PNG bytes from the clipboard are written as they are; only a decoded picture has to be
    // encoded first, and its limit then applies to the encoded size.
    if (!content.png.isEmpty())
        return savePngBytes(content.png, limit, processFolder, name);
    QByteArray png;
    QBuffer buffer(&png);
    if (content.image.isNull() || !buffer.open(QIODevice::WriteOnly) || !content.image.save(&buffer, "PNG"))
        return failureResult(pickFailed, name);
    return savePngBytes(png, limit, processFolder, name);
}

#ifndef Q_OS_WIN

namespace {

// lstat does not follow a link, so a link to a folder fails the test even when the folder behind
// it belongs to the user.
bool ownedRealFolder(const QByteArray &path)
{
    struct stat st
    {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

} // namespace

SourcePath sourceOf(const QUrl &url)
{
    SourcePath source;
    // The address keeps a name's bytes percent-encoded, also those that are not UTF-8; decoding
    // it as text first would lose them and the file could not be opened.
    if (url.host().isEmpty())
        source.native = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    else
        source.native = QFile::encodeName(url.toLocalFile());
    // The two forms serve different ends: the native bytes open the file, while the text, which
    // may have lost undecodable bytes, only supplies the name shown and given to the copy.
    source.text = QFile::decodeName(source.native);
    return source;
}

// Prefers the user's runtime folder, if it is an absolute path to a real folder the user owns.
// Otherwise the temporary folder is used, which users may share, so the user id goes into the
// name: user 1000 gets "Vorlind-incoming-1000".
QString defaultInboxRoot()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith('/') && ownedRealFolder(runtime))
        return QFile::decodeName(runtime) + QStringLiteral("/Vorlind-incoming");
    return QDir::tempPath() + QStringLiteral("/Vorlind-incoming-%1").arg(::getuid());
}

// Makes the folder, or accepts one that exists, provided it is a real folder of this user. mkdir
// makes a single level, so the parent must be there already.
bool ensurePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    if (!ownedRealFolder(native))
        return false;
    struct stat st
    {};
    if (::lstat(native.constData(), &st) != 0)
        return false;
    // Any permission for group or others is taken away: mode 0755 has 055 left under the mask and
    // is set to 0700, while 0700 leaves 0 and needs no change.
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

// Unlike ensurePrivateFolder this fails when the path exists, so a folder it made is known to be
// new and empty.
bool makeNewFolder(const QString &path)
{
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0;
}

namespace {

// write may take fewer bytes than offered, so the loop moves on by what was written until nothing
// is left; a signal that interrupts it merely repeats the call.
bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const auto written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Owns one descriptor and closes it on every way out of a function; copying is disabled because
// two owners would close the same number twice.
class Fd
{
public:
    explicit Fd(int fd) : descriptor(fd) {}
    ~Fd()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return descriptor; }
    bool closeChecked()
    {
        const int fd = descriptor;
        // Given up before the close, so the destructor does not close the number again after it
        // may have been reused for another file.
        descriptor = -1;
        return ::close(fd) == 0;
    }

private:
    int descriptor;
};

} // namespace

// Copies the source to a new file called name in a folder from newFolder and sets destination only
// when it returns Copied. Once the folder exists, each failing path deletes it again, so the
// caller has nothing to clean up.
CopyOutcome copyRegularFile(const SourcePath &source, quint64 limit,
                            const std::function<QString()> &newFolder, const QString &name,
                            QString *destination)
{
    const QByteArray &native = source.native;
    // A link stands for the file it points to, as it does on the desktop, whether it is the
    // dropped name itself or a folder on the way to it: one rule for both. Only a regular file
    // is opened at all (a pipe, a device or a folder is refused unopened), and what was opened
    // is checked again on its descriptor, so a name that changes meanwhile brings nothing else.
    struct stat named
    {};
    if (::stat(native.constData(), &named) != 0)
        return CopyOutcome::Failed; // missing, or a link that leads nowhere
    if (!S_ISREG(named.st_mode))
        return CopyOutcome::NotAFile;
    // O_NONBLOCK: should a pipe take the file's place, opening it must not hang; O_NOCTTY: nor
    // may a terminal become ours.
    Fd in(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (in.get() < 0)
        return CopyOutcome::Failed;
    struct stat st
    {};
    if (::fstat(in.get(), &st) != 0)
        return CopyOutcome::Failed;
    if (!S_ISREG(st.st_mode))
        return CopyOutcome::NotAFile;
    if (quint64(st.st_size) > limit)
        return CopyOutcome::TooLarge;
    // Non-blocking mode was wanted for the opening alone; the reads below are to wait for their
    // data as usual.
    const int flags = ::fcntl(in.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(in.get(), F_SETFL, flags & ~O_NONBLOCK);

    const QString folder = newFolder();
    if (folder.isEmpty())
        return CopyOutcome::Failed;
    const QString target = folder + QLatin1Char('/') + name;
    // O_EXCL and O_NOFOLLOW make the call fail if anything, even a link, already has this name, so
    // nothing existing is overwritten or written through.
    Fd out(::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0600));
    if (out.get() < 0) {
        deleteTree(folder);
        return CopyOutcome::Failed;
    }
    // The file may grow after the check: never read more than one byte past the limit.
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    quint64 total = 0;
    for (;;) {
        // With limit 100 and a file of 100 bytes, the first round asks for 101 and gets 100; the
        // next has room for 1 and reads 0, which is the end of the file. Had the file grown, that
        // one byte would make total 101 and the copy TooLarge.
        const quint64 room = limit - std::min(total, limit) + 1;
        const auto want = qsizetype(std::min<quint64>(quint64(buffer.size()), room));
        const auto got = ::read(in.get(), buffer.data(), size_t(want));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            deleteTree(folder);
            return CopyOutcome::Failed;
        }
        if (got == 0)
            break;
        total += quint64(got);
        if (total > limit) {
            deleteTree(folder);
            return CopyOutcome::TooLarge;
        }
        if (!writeAll(out.get(), buffer.constData(), got)) {
            deleteTree(folder);
            return CopyOutcome::Failed;
        }
    }
    // Some file systems report a failed write only on closing, so the copy counts as done only
    // after the close has succeeded.
    if (!out.closeChecked()) {
        deleteTree(folder);
        return CopyOutcome::Failed;
    }
    *destination = target;
    return CopyOutcome::Copied;
}

// Fails if the path exists. After a failed write the incomplete file stays, and removing it is the
// caller's task, as savePngBytes does with the folder.
bool writeNewFile(const QString &path, const QByteArray &bytes)
{
    Fd out(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0600));
    if (out.get() < 0)
        return false;
    return writeAll(out.get(), bytes.constData(), bytes.size()) && out.closeChecked();
}

// Uses lstat, so a link is not a regular file here, in contrast to copyRegularFile, which follows
// links in the source path.
bool isRegularFile(const QString &path)
{
    struct stat st
    {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

quint32 currentProcessId()
{
    return quint32(::getpid());
}

bool processRunning(quint32 pid)
{
    // A number no process can have; passing it on would name a process group instead.
    if (pid == 0 || pid > quint32(std::numeric_limits<pid_t>::max()))
        return false;
    // Signal 0 delivers nothing; the call only reports whether the process exists.
    if (::kill(pid_t(pid), 0) == 0)
        return true;
    // EPERM: it runs but belongs to someone else; only ESRCH says it has ended.
    return errno != ESRCH;
}

Qt::CaseSensitivity pathCase()
{
    return Qt::CaseSensitive;
}

#endif

void deleteTree(const QString &folder)
{
    // Qt removes links inside the tree instead of entering them.
    const QFileInfo info(folder);
    // A link in the folder's own place is left alone, as removing recursively through it would
    // empty the folder it points to. A missing path ends here too.
    if (info.isSymLink() || !info.isDir())
        return;
    QDir(folder).removeRecursively();
}

} // namespace incoming_files

using namespace incoming_files;

// The pool and the inbox root are not set here: without a pool startCopying takes Qt's global one,
// and for an empty root the constructor takes defaultInboxRoot().
IncomingFilesHandler::Environment IncomingFilesHandler::Environment::system()
{
    Environment environment;
    environment.processId = currentProcessId();
    environment.processRunning = &incoming_files::processRunning;
    environment.now = [] { return QDateTime::currentDateTime(); };
    return environment;
}

// Settles the root first, because the sweep and all later copies depend on it. With an unusable
// root both paths are empty: calls are still answered, but each copy fails with pick_failed and
// nothing is deleted.
IncomingFilesHandler::IncomingFilesHandler(platform::BinaryMessenger *messenger, QWidget *window,
                                           Environment environment)
    : channel(platform::incomingChannelName(), messenger), hostWindow(window),
      hostEnvironment(std::move(environment))
{
    inboxRoot =
        QDir::cleanPath(hostEnvironment.inboxRoot.isEmpty() ? defaultInboxRoot() : hostEnvironment.inboxRoot);
    // Nothing is made, swept or deleted in a root that is not the user's own real folder.
    if (ensurePrivateFolder(inboxRoot))
        processDir = inboxRoot + QLatin1Char('/') + QString::number(hostEnvironment.processId);
    else
        inboxRoot.clear();

    sweepStaleSessions();
    channel.setMethodCallHandler([this](const platform::MethodCall &call,
                                        const platform::MethodResult
                                            &result) { handleMethodCall(call, result); },
                                 this);
    if (hostWindow)
        hostWindow->setAcceptDrops(true);
    // Application-wide, so no widget of the window (a text field) takes a dropped file as text.
    qApp->installEventFilter(this);
}

// The order matters: first no new drops or calls can arrive, then the workers end, then the folder
// goes. Deleting it earlier would let a running copy write into a tree that is being removed.
IncomingFilesHandler::~IncomingFilesHandler()
{
    qApp->removeEventFilter(this);
    channel.removeMethodCallHandler(this);
    // Work still queued copies nothing; the copy in progress ends before its folder goes.
    stopFlag->store(true);
    // This blocks the window's thread until the file being copied is complete, which can take a
    // while with a large one.
    for (QFuture<EncodableList> &work : importJobs)
        work.waitForFinished();
    if (!processDir.isEmpty())
        deleteTree(processDir);
    // Whoever still waits hears that there are no files.
    for (const platform::MethodResult &call : takePendingCalls)
        call.success(EncodableValue(EncodableList{}));
    for (const auto &[id, call] : clipboardCalls)
        call.success(EncodableValue(EncodableList{}));
}

// Returning true consumes the event and false passes it on to the widget. The filter sees the
// events of the whole application, so whatever is not a file drag over this window must be let
// through.
bool IncomingFilesHandler::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // A dialog is a window of its own, so drags over it do not match and keep their normal
    // handling.
    if (!widget || !hostWindow || widget->window() != hostWindow.data())
        return false;
    auto *drop = static_cast<QDropEvent *>(event);
    QList<SourcePath> paths = localFiles(drop->mimeData());
    if (paths.isEmpty())
        return false;
    // Enter and move events must be accepted as well, since Qt delivers no drop to a target that
    // refused the drag.
    drop->acceptProposedAction();
    if (type == QEvent::Drop)
        handleDrop(std::move(paths));
    return true;
}

void IncomingFilesHandler::handleDrop(QList<SourcePath> paths)
{
    drops.push_back(std::move(paths));
    // One copyDrops coroutine runs at a time; a drop made meanwhile only joins the queue, and the
    // running loop picks it up.
    if (copying)
        return;
    // Set before the start, because a QCoro task runs at once up to its first suspension and
    // clears the flag itself when it ends; set afterwards, it could stay true with nothing
    // running.
    copying = true;
    startInBackground(copyDrops(), [](std::exception_ptr) {
        qCWarning(hostLog, "incoming files: a drop was not copied");
    });
}

QFuture<EncodableList> IncomingFilesHandler::startCopying(std::function<EncodableList()> work)
{
    QThreadPool *pool = hostEnvironment.pool ? hostEnvironment.pool : QThreadPool::globalInstance();
    // Finished jobs are dropped from the list here, so it does not grow with each copy and the
    // destructor waits only for work that may still be running.
    importJobs.removeIf([](const QFuture<EncodableList> &done) { return done.isFinished(); });
    QFuture<EncodableList> future = QtConcurrent::run(pool, std::move(work));
    importJobs << future;
    return future;
}

QCoro::Task<void> IncomingFilesHandler::copyDrops()
{
    QPointer<IncomingFilesHandler> self(this);
    // One drop after the other, so their files reach the application in the order dropped.
    while (!drops.empty()) {
        // Taken out of the queue before the wait, since handleDrop may append further drops while
        // this one is being copied.
        const QList<SourcePath> sources = std::move(drops.front());
        drops.pop_front();
        EncodableList results;
        try {
            // Made in a statement of its own: GCC destroys a lambda built inside a co_await twice.
            const QFuture<EncodableList> work = startCopying([sources, folder = processDir, stop = stopFlag] {
                return importFiles(sources, dropLimit, dropFileLimit, folder, *stop);
            });
            results = co_await work;
        } catch (...) {
            // If the job itself throws, each source still gets its own failure entry, so the
            // application can name the files that did not arrive.
            results.clear();
            for (const SourcePath &source : sources)
                results.push_back(failureResult(pickFailed, fileNameOf(source.text)));
        }
        // The handler may have been destroyed during the wait, so this test has to come before any
        // member is touched.
        if (!self)
            co_return;
        deliverDrop(std::move(results));
    }
    // Cleared before the call below, which returns without answering as long as copying is set.
    copying = false;
    answerTakePending();
}

void IncomingFilesHandler::deliverDrop(EncodableList results)
{
    if (results.empty())
        return;
    // Until the first takePending has been answered nobody is known to listen, so results are kept
    // in the order dropped. Afterwards each drop goes out as one "files" message.
    if (appReady) {
        channel.invokeMethodWithoutReply(QStringLiteral("files"), EncodableValue(std::move(results)));
        return;
    }
    for (auto &result : results)
        pendingFiles.push_back(std::move(result));
}

// Called when a takePending arrives and again when the drop queue has run empty; whichever finds
// both a waiting call and no copying gives the answer.
void IncomingFilesHandler::answerTakePending()
{
    if (copying || takePendingCalls.empty())
        return;
    appReady = true;
    EncodableList pending;
    // Both lists are swapped out before any answer is sent, so a call that arrives while answering
    // starts with empty lists and no file is handed out twice.
    pending.swap(pendingFiles);
    std::vector<platform::MethodResult> calls;
    calls.swap(takePendingCalls);
    calls.front().success(EncodableValue(std::move(pending)));
    // The first call gets all the files. With two calls waiting and three files kept, the first
    // receives three and the second an empty list.
    for (size_t i = 1; i < calls.size(); ++i)
        calls[i].success(EncodableValue(EncodableList{}));
}

QString IncomingFilesHandler::clipboardImageName() const
{
    const QDateTime now = hostEnvironment.now ? hostEnvironment.now() : QDateTime::currentDateTime();
    // The quotes keep the letters literal. 10 March 2025 at 09:30:00 gives
    // IMG-20250310-093000.png; two pictures in the same second share the name but lie in different
    // folders.
    return now.toString(QStringLiteral("'IMG-'yyyyMMdd-HHmmss'.png'"));
}

// Takes its arguments by value, since the coroutine goes on after handleMethodCall has returned.
QCoro::Task<void> IncomingFilesHandler::answerClipboard(quint64 limit, platform::MethodResult result)
{
    QPointer<IncomingFilesHandler> self(this);
    // The clipboard is read here, on the window's thread; copying and writing happen on a worker.
    const ClipboardContent content = clipboardContent();
    if (content.kind == ClipboardContent::Kind::none) {
        result.success(EncodableValue(EncodableList{}));
        co_return;
    }
    const quint64 id = nextClipboardCall++;
    // Registered so that the destructor can answer the call if the handler goes first. During the
    // wait the map holds the open calls, and an entry is removed just before its answer is sent.
    clipboardCalls.emplace(id, result);
    EncodableList files;
    try {
        // The worker gets copies of all it needs and never uses the handler. The name is formed
        // here, on the window's thread, so it bears the time of the request.
        const QFuture<EncodableList> work =
            startCopying([content, limit, folder = processDir, name = clipboardImageName(), stop = stopFlag] {
                if (content.kind == ClipboardContent::Kind::files)
                    return importFiles(content.files, limit, -1, folder, *stop);
                return EncodableList{savePicture(content, limit, folder, name)};
            });
        files = co_await work;
    } catch (...) {
        qCWarning(hostLog) << "incoming files: the clipboard was not copied";
        files.clear();
    }
    // When the handler is gone its destructor has already answered this call, so answering here
    // would be a second reply.
    if (!self)
        co_return;
    const auto call = clipboardCalls.find(id);
    if (call == clipboardCalls.end())
        co_return;
    const platform::MethodResult answer = call->second;
    clipboardCalls.erase(call);
    answer.success(EncodableValue(std::move(files)));
}

// Deletes copies the application no longer needs. Entries that do not name such a copy are passed
// over silently, and the rest of the list is still handled.
void IncomingFilesHandler::discard(const EncodableValue &arguments)
{
    const auto *paths = arguments.find(QStringLiteral("paths"));
    const auto *list = paths ? paths->getIf<EncodableList>() : nullptr;
    if (!list || processDir.isEmpty())
        return;
    const QString processFolder = QDir::cleanPath(processDir);
    for (const auto &element : *list) {
        const auto *text = element.getIf<QString>();
        // A ".." step could lead out of the folder; a name that merely holds two dots is fine.
        static const QRegularExpression separator(QStringLiteral("[/\\\\]"));
        if (!text || text->split(separator).contains(QLatin1String("..")))
            continue;
        const QString path = QDir::cleanPath(QDir::fromNativeSeparators(*text));
        // For process folder /tmp/in/42, the path /tmp/in/42/{ID}/a.png has folder
        // /tmp/in/42/{ID}, whose parent matches. /tmp/in/42/a.png does not: the parent of its
        // folder is /tmp/in.
        const QString folder = QFileInfo(path).path();
        // Only a copy in one of this process's file folders: <process folder>/<file folder>/<name>.
        if (QFileInfo(folder).path().compare(processFolder, pathCase()) != 0
            || folder.size() <= processFolder.size() + 1)
            continue;
        if (!isRegularFile(path))
            continue;
        QFile::remove(path);
        // rmdir removes only an empty folder, so one that still holds something else stays.
        QDir().rmdir(folder);
    }
}

// Removes the folders of earlier processes that ended without clearing up. A session folder is
// named after its process id, so the name alone tells whose it was.
void IncomingFilesHandler::sweepStaleSessions()
{
    if (inboxRoot.isEmpty())
        return;
    const QFileInfoList entries =
        QDir(inboxRoot).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (entry.isSymLink() || name.isEmpty())
            continue;
        bool digits = true;
        for (const QChar c : name)
            digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        // Anything not named purely with the digits 0 to 9 is not a session folder and is left
        // alone.
        if (!digits)
            continue;
        bool ok = false;
        const qulonglong value = name.toULongLong(&ok);
        // A number too large for 32 bits becomes 0xffffffff instead of being cut down: 4294967338
        // would otherwise turn into 42 and be judged by an unrelated process.
        const quint32 pid = (!ok || value > 0xffffffffull) ? 0xffffffffu : quint32(value);
        // The process's own folder is skipped, as it may already hold copies made by this process.
        if (pid == 0 || pid == hostEnvironment.processId)
            continue;
        // Without a way to ask, the process counts as running, so nothing is deleted on a guess.
        const bool running = hostEnvironment.processRunning ? hostEnvironment.processRunning(pid) : true;
        if (!running)
            deleteTree(entry.absoluteFilePath());
    }
}

void IncomingFilesHandler::handleMethodCall(const platform::MethodCall &call,
                                            const platform::MethodResult &result)
{
    if (call.method == QLatin1String("takePending")) {
        // Answered once the drops made so far are copied, so none of them is left out.
        takePendingCalls.push_back(result);
        answerTakePending();
    } else if (call.method == QLatin1String("readClipboard")) {
        // The drop limit applies when maxBytes is missing or not an integer. A maxBytes of 0 is
        // taken literally and lets only empty files through.
        quint64 limit = dropLimit;
        if (const auto *max = call.arguments.find(QStringLiteral("maxBytes")); max && max->integer()) {
            // A negative limit keeps the default rather than lifting every limit.
            if (*max->integer() >= 0)
                limit = quint64(*max->integer());
        }
        startInBackground(answerClipboard(limit, result), [](std::exception_ptr) {
            qCWarning(hostLog, "incoming files: the clipboard was not read");
        });
    } else if (call.method == QLatin1String("discard")) {
        discard(call.arguments);
        // Reports success even if some paths were passed over, so the reply does not prove that a
        // file was deleted.
        result.success();
    } else if (call.method == QLatin1String("convertToJpeg")) {
        result.success();
    } else {
        result.notImplemented();
    }
}
