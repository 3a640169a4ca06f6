/*
 * Backs the handling of incoming files on Windows with folder creation, size-limited copying and a
 * check for live processes. The main path is copyRegularFile, which vets the source, obtains a
 * folder from the caller's callback, then copies in chunks while counting bytes. The functions
 * share no state and report failure through their results, and files that already exist are never
 * overwritten.
 */
#include <QtGlobal>

#ifdef Q_OS_WIN

#include "host/incoming_files_handler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <windows.h>

namespace incoming_files {

QString defaultInboxRoot()
{
    // The temporary folder of a Windows account is the user's own.
    return QDir::tempPath() + QStringLiteral("/Vorlind-incoming");
}

bool ensurePrivateFolder(const QString &path)
{
    // mkdir also fails when the folder is already there, so the check below decides instead of its
    // result. A link or junction is refused because it leads to another place.
    QDir().mkdir(path);
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink() && !info.isJunction();
}

bool makeNewFolder(const QString &path)
{
    // Fails if the path exists, so true means this very call made the folder.
    return ::CreateDirectoryW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                              nullptr)
           != 0;
}

SourcePath sourceOf(const QUrl &url)
{
    // Windows names files in UTF-16, which the address carries whole.
    return SourcePath{url.toLocalFile(), {}};
}

CopyOutcome copyRegularFile(const SourcePath &sourcePath, quint64 limit,
                            const std::function<QString()> &newFolder, const QString &name,
                            QString *destination)
{
    const QString &source = sourcePath.text;
    // A symbolic link stands for the file it points to, as it does on the desktop (QFileInfo
    // answers for the target); a shortcut is a file of its own kind and a junction a folder.
    const QFileInfo info(source);
    if (!info.exists())
        return CopyOutcome::Failed; // missing, or a link that leads nowhere
    if (info.isShortcut() || info.isJunction() || !info.isFile())
        return CopyOutcome::NotAFile;
    if (quint64(info.size()) > limit)
        return CopyOutcome::TooLarge;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return CopyOutcome::Failed;
    // Asked for only once the source is open, so a refused file leaves no folder behind.
    const QString folder = newFolder();
    if (folder.isEmpty())
        return CopyOutcome::Failed;
    const QString target = folder + QLatin1Char('/') + name;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        deleteTree(folder);
        return CopyOutcome::Failed;
    }
    quint64 total = 0;
    while (true) {
        // Asks for at most one byte past the limit, which catches a file that grew after the size
        // check: with a limit of 100, the first read wants 101 bytes, and getting them all means
        // too large.
        const QByteArray chunk =
            in.read(qint64(std::min<quint64>(64 * 1024, limit - std::min(total, limit) + 1)));
        if (chunk.isEmpty())
            break;
        total += quint64(chunk.size());
        if (total > limit) {
            // Windows does not delete a file held open like this, so it is closed first.
            out.close();
            deleteTree(folder);
            return CopyOutcome::TooLarge;
        }
        if (out.write(chunk) != chunk.size()) {
            out.close();
            deleteTree(folder);
            return CopyOutcome::Failed;
        }
    }
    // An empty read means either the end or an error; only the error state tells which.
    if (in.error() != QFileDevice::NoError || !out.flush()) {
        out.close();
        deleteTree(folder);
        return CopyOutcome::Failed;
    }
    out.close();
    *destination = target;
    return CopyOutcome::Copied;
}

bool writeNewFile(const QString &path, const QByteArray &bytes)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const bool ok = out.write(bytes) == bytes.size() && out.flush();
    out.close();
    return ok;
}

bool isRegularFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}

quint32 currentProcessId()
{
    return quint32(::GetCurrentProcessId());
}

bool processRunning(quint32 pid)
{
    HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    // Access denied still proves that the process exists.
    if (!process)
        return ::GetLastError() == ERROR_ACCESS_DENIED;
    // An ended process can be opened while someone holds a handle to it, but it is then signalled
    // and the zero wait does not time out.
    const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return running;
}

Qt::CaseSensitivity pathCase()
{
    return Qt::CaseInsensitive;
}

} // namespace incoming_files

#endif
