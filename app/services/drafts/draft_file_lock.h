#pragma once

#include <QString>

class QFile;

// An exclusive lock on a file shared by every process of this user (flock, LockFileEx on
// Windows). Acquiring blocks until no other holder is left, so call it off the UI thread. The
// lock goes when the object is destroyed; it is never tied to a thread.
class DraftFileLock
{
public:
    // Opens path for appending (creating it) and waits for the lock. Throws std::runtime_error.
    explicit DraftFileLock(const QString &path);
    ~DraftFileLock();
    DraftFileLock(const DraftFileLock &) = delete;
    DraftFileLock &operator=(const DraftFileLock &) = delete;

private:
    qintptr lockHandle;
};

// Pushes a written file's bytes to the disk (fsync, FlushFileBuffers). Throws std::runtime_error.
void syncFileToDisk(QFile &file);

// Makes a rename inside the folder durable where the system needs that (POSIX). Best effort.
void syncFolderToDisk(const QString &folder);
