#pragma once

#include <QString>

// Creates the folder and those missing above it for the owner alone (0700). With narrowExisting,
// a folder already there (an earlier version made it with the umask's rights) is narrowed too:
// only for folders that are the program's own. False when it cannot be had.
bool makePrivateFolder(const QString &path, bool narrowExisting);
