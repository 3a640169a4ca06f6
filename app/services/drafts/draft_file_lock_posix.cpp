/*
 * On systems other than Windows, holds an exclusive flock for as long as a DraftFileLock lives,
 * and pushes files and folders to the disk. Failures throw with the errno text or the file's name,
 * except in the folder sync, which ignores them.
 */
#include <QtGlobal>

#ifndef Q_OS_WIN

#include "services/drafts/draft_file_lock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
std::runtime_error systemError(const char *what)
{
    return std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}
} // namespace

DraftFileLock::DraftFileLock(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do {
        // Close-on-exec keeps a started child program from inheriting the descriptor, and with it
        // the lock.
        fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw systemError("cannot open lock file");
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        // The message is built before close, which may change errno.
        const auto error = systemError("cannot lock");
        ::close(fd);
        throw error;
    }
    lockHandle = fd;
}

DraftFileLock::~DraftFileLock()
{
    // Closing the only descriptor of this open file releases the lock.
    ::close(int(lockHandle));
}

void syncFileToDisk(QFile &file)
{
    // Qt's own buffer goes first: fsync covers only what has reached the descriptor.
    if (!file.flush())
        throw std::runtime_error("cannot flush " + file.fileName().toStdString());
    int result;
    do {
        result = ::fsync(file.handle());
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        throw systemError("cannot sync");
}

void syncFolderToDisk(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

#endif
