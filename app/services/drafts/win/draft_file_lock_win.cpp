/*
 * Takes an exclusive lock on a whole file for the lifetime of an object, so that processes opening
 * the same path take turns, and pushes written files through to the disk. The constructor creates
 * the lock file if needed and blocks until the lock is granted; the destructor gives it back.
 * Failures to lock or sync are thrown as std::runtime_error.
 */
#include <QtGlobal>

#ifdef Q_OS_WIN

#include "services/drafts/draft_file_lock.h"

#include <QFile>

#include <io.h>
#include <stdexcept>
#include <string>
#include <windows.h>

namespace {
std::runtime_error systemError(const char *what)
{
    return std::runtime_error(std::string(what) + ": error " + std::to_string(GetLastError()));
}
} // namespace

DraftFileLock::DraftFileLock(const QString &path)
{
    const std::wstring native = path.toStdWString();
    // Other processes must be able to open the file to wait for the lock on it.
    HANDLE handle = CreateFileW(native.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw systemError("cannot open lock file");
    OVERLAPPED whole{};
    // Without LOCKFILE_FAIL_IMMEDIATELY the call waits for the lock.
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        // The message is built before CloseHandle, which may replace the value GetLastError
        // returns.
        const auto error = systemError("cannot lock");
        CloseHandle(handle);
        throw error;
    }
    lockHandle = reinterpret_cast<qintptr>(handle);
}

DraftFileLock::~DraftFileLock()
{
    HANDLE handle = reinterpret_cast<HANDLE>(lockHandle);
    OVERLAPPED whole{};
    // The range must match the one locked: offset 0, both length halves MAXDWORD.
    UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(handle);
}

void syncFileToDisk(QFile &file)
{
    // Qt's own buffer goes to the system first; FlushFileBuffers cannot see bytes still held in
    // QFile.
    if (!file.flush())
        throw std::runtime_error("cannot flush " + file.fileName().toStdString());
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    if (handle == INVALID_HANDLE_VALUE || !FlushFileBuffers(handle))
        throw systemError("cannot sync");
}

void syncFolderToDisk(const QString &)
{
    // NTFS journals the rename itself.
}

#endif
