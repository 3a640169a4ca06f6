/*
 * Finds an existing folder for the file dialogs to start in and hands out one process-wide dialog
 * object of each kind.
 */
#include "ui/platform/system_file_dialogs.h"

#include "ui/platform/system_open_file_dialog.h"
#include "ui/platform/system_save_file_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString saveDialogFolder(const std::optional<QString> &wanted)
{
    QStringList candidates;
    if (wanted && !wanted->isEmpty())
        candidates << *wanted;
    candidates << QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) << QDir::homePath();
    // isDir() also rejects a path that names a file, so such a wanted path falls through to the
    // documents folder.
    for (const QString &candidate : candidates)
        if (!candidate.isEmpty() && QFileInfo(candidate).isDir())
            return QDir::cleanPath(candidate);
    return QDir::currentPath();
}

SaveFileDialog &systemSaveFileDialog()
{
    static SystemSaveFileDialog dialog;
    return dialog;
}

OpenFileDialog &systemOpenFileDialog()
{
    static SystemOpenFileDialog dialog;
    return dialog;
}
