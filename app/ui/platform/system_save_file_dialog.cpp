#include "ui/platform/system_save_file_dialog.h"

#include "ui/kit/await_dialog.h"
#include "ui/platform/system_file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// The folder of the last file saved through any of the program's save dialogs, for as long as
// the program runs: share, a copy, a calendar entry and an export all open where the one
// before saved.
std::optional<QString> &lastSaveFolder()
{
    static std::optional<QString> folder;
    return folder;
}

} // namespace

QCoro::Task<std::optional<QString>> SystemSaveFileDialog::chooseSavePath(QString suggestedName,
                                                                         QString filter)
{
    return chooseSavePathIn(std::move(suggestedName), std::move(filter), std::nullopt);
}

QCoro::Task<std::optional<QString>>
SystemSaveFileDialog::chooseSavePathIn(QString suggestedName, QString filter, std::optional<QString> folder)
{
    QPointer<QFileDialog> dialog = new QFileDialog;
    holdSystemDialog(dialog, parent.data());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(filter);
    const QString start = saveDialogFolder(folder ? folder : lastSaveFolder());
    dialog->setDirectory(start);
    // Only the bare name is suggested; it never chooses the folder.
    dialog->selectFile(QDir(start).filePath(QFileInfo(suggestedName).fileName()));
    // Resumes when the dialog finishes or when it goes away with its parent.
    QCoro::Task<std::optional<int>> waiting = awaitDialog(dialog.data());
    const std::optional<int> result = co_await std::move(waiting);
    if (!dialog || result != QDialog::Accepted)
        co_return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        co_return std::nullopt;
    lastSaveFolder() = QFileInfo(chosen.first()).absolutePath();
    co_return chosen.first();
}
