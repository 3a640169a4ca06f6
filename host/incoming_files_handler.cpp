#include "host/incoming_files_handler.h"

#include "platform/channels/channel_names.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <QUuid>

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

namespace {

EncodableValue okResult(const QString &path, const QString &name)
{
    return EncodableMap{{"name", name}, {"path", QDir::toNativeSeparators(path)}};
}

EncodableValue failureResult(const QString &code, const QString &name)
{
    return EncodableMap{{"error", code}, {"name", name}};
}

const QString pickFailed = QStringLiteral("pick_failed");
const QString unsupportedFileType = QStringLiteral("unsupported_file_type");
const QString fileTooLarge = QStringLiteral("file_too_large");

// Local files of a drop or of the clipboard, in their order.
QStringList localFiles(const QMimeData *mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

} // namespace

namespace incoming_files {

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

#ifndef Q_OS_WIN

namespace {

bool ownedRealFolder(const QByteArray &path)
{
    struct stat st{};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

} // namespace

QString defaultInboxRoot()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith('/') && ownedRealFolder(runtime))
        return QFile::decodeName(runtime) + QStringLiteral("/Vorlind-incoming");
    return QDir::tempPath() + QStringLiteral("/Vorlind-incoming-%1").arg(::getuid());
}

bool ensurePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    if (!ownedRealFolder(native))
        return false;
    struct stat st{};
    if (::lstat(native.constData(), &st) != 0)
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

bool makeNewFolder(const QString &path)
{
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0;
}

namespace {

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

class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    bool closeChecked()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

} // namespace

CopyOutcome copyRegularFile(const QString &source, quint64 limit, const std::function<QString()> &newFolder,
                            const QString &name, QString *destination)
{
    const QByteArray native = QFile::encodeName(source);
    // O_NONBLOCK: opening a pipe must not hang the window; O_NOFOLLOW: a link is not followed.
    Fd in(::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (in.get() < 0) {
        struct stat st{};
        if (::lstat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode))
            return CopyOutcome::NotAFile;
        return CopyOutcome::Failed;
    }
    struct stat st{};
    if (::fstat(in.get(), &st) != 0)
        return CopyOutcome::Failed;
    if (!S_ISREG(st.st_mode))
        return CopyOutcome::NotAFile;
    if (quint64(st.st_size) > limit)
        return CopyOutcome::TooLarge;
    const int flags = ::fcntl(in.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(in.get(), F_SETFL, flags & ~O_NONBLOCK);

    const QString folder = newFolder();
    if (folder.isEmpty())
        return CopyOutcome::Failed;
    const QString target = folder + QLatin1Char('/') + name;
    Fd out(::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0) {
        deleteTree(folder);
        return CopyOutcome::Failed;
    }
    // The file may grow after the check: never read more than one byte past the limit.
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    quint64 total = 0;
    for (;;) {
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
    if (!out.closeChecked()) {
        deleteTree(folder);
        return CopyOutcome::Failed;
    }
    *destination = target;
    return CopyOutcome::Copied;
}

bool writeNewFile(const QString &path, const QByteArray &bytes)
{
    Fd out(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0)
        return false;
    return writeAll(out.get(), bytes.constData(), bytes.size()) && out.closeChecked();
}

bool isRegularFile(const QString &path)
{
    struct stat st{};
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
    if (info.isSymLink() || !info.isDir())
        return;
    QDir(folder).removeRecursively();
}

} // namespace incoming_files

using namespace incoming_files;

IncomingFilesHandler::Environment IncomingFilesHandler::Environment::system()
{
    Environment environment;
    environment.processId = currentProcessId();
    environment.processRunning = &incoming_files::processRunning;
    environment.now = [] { return QDateTime::currentDateTime(); };
    return environment;
}

IncomingFilesHandler::IncomingFilesHandler(platform::BinaryMessenger *messenger, QWidget *window,
                                           Environment environment)
    : m_channel(platform::incomingChannelName(), messenger), m_window(window), m_environment(std::move(environment))
{
    m_inboxRoot = QDir::cleanPath(m_environment.inboxRoot.isEmpty() ? defaultInboxRoot() : m_environment.inboxRoot);
    // Nothing is made, swept or deleted in a root that is not the user's own real folder.
    if (ensurePrivateFolder(m_inboxRoot))
        m_processFolder = m_inboxRoot + QLatin1Char('/') + QString::number(m_environment.processId);
    else
        m_inboxRoot.clear();

    sweepStaleSessions();
    m_channel.setMethodCallHandler(
        [this](const platform::MethodCall &call, const platform::MethodResult &result) { handleMethodCall(call, result); },
        this);
    if (m_window)
        m_window->setAcceptDrops(true);
    // Application-wide, so no widget of the window (a text field) takes a dropped file as text.
    qApp->installEventFilter(this);
}

IncomingFilesHandler::~IncomingFilesHandler()
{
    qApp->removeEventFilter(this);
    m_channel.removeMethodCallHandler(this);
    if (!m_processFolder.isEmpty())
        deleteTree(m_processFolder);
}

bool IncomingFilesHandler::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !m_window || widget->window() != m_window.data())
        return false;
    auto *drop = static_cast<QDropEvent *>(event);
    const QStringList paths = localFiles(drop->mimeData());
    if (paths.isEmpty())
        return false;
    drop->acceptProposedAction();
    if (type == QEvent::Drop)
        handleDrop(paths);
    return true;
}

void IncomingFilesHandler::handleDrop(const QStringList &paths)
{
    EncodableList results = importFileList(paths, dropLimit);
    if (results.empty())
        return;
    if (m_appReady) {
        m_channel.invokeMethodWithoutReply(QStringLiteral("files"), EncodableValue(std::move(results)));
        return;
    }
    for (auto &result : results)
        m_pendingFiles.push_back(std::move(result));
}

EncodableList IncomingFilesHandler::importFileList(const QStringList &paths, quint64 limit)
{
    EncodableList results;
    for (const QString &path : paths)
        results.push_back(importFile(path, limit));
    return results;
}

EncodableValue IncomingFilesHandler::importFile(const QString &source, quint64 limit)
{
    const QString name = fileNameOf(source);
    if (m_processFolder.isEmpty())
        return failureResult(pickFailed, name);
    QString destination;
    switch (copyRegularFile(source, limit, [this] { return newFileFolder(); }, name, &destination)) {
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

QString IncomingFilesHandler::newFileFolder()
{
    if (m_processFolder.isEmpty() || !ensurePrivateFolder(m_processFolder))
        return {};
    const QString folder =
        m_processFolder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    return makeNewFolder(folder) ? folder : QString();
}

QString IncomingFilesHandler::clipboardImageName() const
{
    const QDateTime now = m_environment.now ? m_environment.now() : QDateTime::currentDateTime();
    return now.toString(QStringLiteral("'IMG-'yyyyMMdd-HHmmss'.png'"));
}

EncodableList IncomingFilesHandler::readClipboard(quint64 limit)
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return {};
    if (mime->hasUrls()) {
        const QStringList paths = localFiles(mime);
        if (!paths.isEmpty())
            return importFileList(paths, limit);
    }
    const QString pngFormat = QStringLiteral("image/png");
    if (mime->hasFormat(pngFormat)) {
        const QByteArray png = mime->data(pngFormat);
        if (png.isEmpty())
            return {};
        return {savePngBytes(png, limit)};
    }
    if (mime->hasImage()) {
        const QImage image = qvariant_cast<QImage>(mime->imageData());
        QByteArray png;
        QBuffer buffer(&png);
        if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
            return {failureResult(pickFailed, clipboardImageName())};
        return {savePngBytes(png, limit)};
    }
    return {};
}

EncodableValue IncomingFilesHandler::savePngBytes(const QByteArray &png, quint64 limit)
{
    const QString name = clipboardImageName();
    if (quint64(png.size()) > limit)
        return failureResult(fileTooLarge, name);
    const QString folder = newFileFolder();
    if (folder.isEmpty())
        return failureResult(pickFailed, name);
    const QString path = folder + QLatin1Char('/') + name;
    if (!writeNewFile(path, png)) {
        deleteTree(folder);
        return failureResult(pickFailed, name);
    }
    return okResult(path, name);
}

void IncomingFilesHandler::discard(const EncodableValue &arguments)
{
    const auto *paths = arguments.find(QStringLiteral("paths"));
    const auto *list = paths ? paths->getIf<EncodableList>() : nullptr;
    if (!list || m_processFolder.isEmpty())
        return;
    const QString processFolder = QDir::cleanPath(m_processFolder);
    for (const auto &element : *list) {
        const auto *text = element.getIf<QString>();
        if (!text || text->contains(QLatin1String("..")))
            continue;
        const QString path = QDir::cleanPath(QDir::fromNativeSeparators(*text));
        const QString folder = QFileInfo(path).path();
        // Only a copy in one of this process's file folders: <process folder>/<file folder>/<name>.
        if (QFileInfo(folder).path().compare(processFolder, pathCase()) != 0 || folder.size() <= processFolder.size() + 1)
            continue;
        if (!isRegularFile(path))
            continue;
        QFile::remove(path);
        QDir().rmdir(folder);
    }
}

void IncomingFilesHandler::sweepStaleSessions()
{
    if (m_inboxRoot.isEmpty())
        return;
    const QFileInfoList entries =
        QDir(m_inboxRoot).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (entry.isSymLink() || name.isEmpty())
            continue;
        bool digits = true;
        for (const QChar c : name)
            digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!digits)
            continue;
        bool ok = false;
        const qulonglong value = name.toULongLong(&ok);
        const quint32 pid = (!ok || value > 0xffffffffull) ? 0xffffffffu : quint32(value);
        if (pid == 0 || pid == m_environment.processId)
            continue;
        const bool running = m_environment.processRunning ? m_environment.processRunning(pid) : true;
        if (!running)
            deleteTree(entry.absoluteFilePath());
    }
}

void IncomingFilesHandler::handleMethodCall(const platform::MethodCall &call, const platform::MethodResult &result)
{
    if (call.method == QLatin1String("takePending")) {
        m_appReady = true;
        EncodableList pending;
        pending.swap(m_pendingFiles);
        result.success(EncodableValue(std::move(pending)));
    } else if (call.method == QLatin1String("readClipboard")) {
        quint64 limit = dropLimit;
        if (const auto *max = call.arguments.find(QStringLiteral("maxBytes")); max && max->integer()) {
            // A negative limit keeps the default rather than lifting every limit.
            if (*max->integer() >= 0)
                limit = quint64(*max->integer());
        }
        result.success(EncodableValue(readClipboard(limit)));
    } else if (call.method == QLatin1String("discard")) {
        discard(call.arguments);
        result.success();
    } else if (call.method == QLatin1String("convertToJpeg")) {
        result.success();
    } else {
        result.notImplemented();
    }
}
