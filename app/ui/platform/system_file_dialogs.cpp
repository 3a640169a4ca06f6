#include "ui/platform/system_file_dialogs.h"

#include "ui/kit/await_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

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

QString saveDialogFolder(const std::optional<QString> &wanted)
{
    QStringList candidates;
    if (wanted && !wanted->isEmpty())
        candidates << *wanted;
    candidates << QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) << QDir::homePath();
    for (const QString &candidate : candidates)
        if (!candidate.isEmpty() && QFileInfo(candidate).isDir())
            return QDir::cleanPath(candidate);
    return QDir::currentPath();
}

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

SystemOpenFileDialog::SystemOpenFileDialog(QWidget *parent) : parent(parent) {}

QCoro::Task<QStringList> SystemOpenFileDialog::chooseOpenPaths(QStringList extensions)
{
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns.append(QStringLiteral("*.") + extension);
    QPointer<QFileDialog> dialog = new QFileDialog;
    holdSystemDialog(dialog, parent.data());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(QStringLiteral("(%1)").arg(patterns.join(u' ')));
    // Not the working directory, which is wherever the program was started from.
    dialog->setDirectory(saveDialogFolder(std::nullopt));
    // Resumes when the dialog finishes or when it goes away with its parent.
    QCoro::Task<std::optional<int>> waiting = awaitDialog(dialog.data());
    const std::optional<int> result = co_await std::move(waiting);
    if (!dialog || result != QDialog::Accepted)
        co_return QStringList();
    co_return dialog->selectedFiles();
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
