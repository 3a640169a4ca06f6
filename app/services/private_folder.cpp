/*
 * Finds the nearest existing ancestor of a path, then creates what is missing below it from the
 * top down.
 */
#include "services/private_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

bool makePrivateFolder(const QString &path, bool narrowExisting)
{
    constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                             | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    const QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    QString existing = folder;
    while (!QFileInfo(existing).exists()) {
        missing.prepend(existing);
        const QString parent = QFileInfo(existing).absolutePath();
        // The root is its own parent; without this check a root that does not exist would loop
        // forever.
        if (parent == existing)
            return false;
        existing = parent;
    }
    // A failed mkdir is accepted when the folder is there by now, for example made by another
    // process.
    for (const QString &component : std::as_const(missing))
        if (!QDir().mkdir(component, ownerOnly) && !QFileInfo(component).isDir())
            return false;
    if (!QFileInfo(folder).isDir())
        return false;
    if (missing.isEmpty() && narrowExisting && (QFile::permissions(folder) & ~ownerOnly) != 0)
        QFile::setPermissions(folder, ownerOnly);
    return true;
}
