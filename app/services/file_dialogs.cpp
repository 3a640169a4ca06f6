/*
 * Asks for a save path with Qt's file dialog, without blocking the caller. Both entry points end
 * in one coroutine, which sets up the dialog, suspends until it finishes or disappears, and then
 * reads the choice. Cancelling, losing the dialog and an empty selection all give none.
 */
#include "services/file_dialogs.h"

#include "services/dialog_wait.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#include <QCoroSignal>

QCoro::Task<std::optional<QString>> SystemSaveFileDialog::chooseSavePath(QString suggestedName,
                                                                         QString filter)
{
    return chooseSavePathIn(std::move(suggestedName), std::move(filter), std::nullopt);
}

QCoro::Task<std::optional<QString>> SystemSaveFileDialog::chooseSavePathIn(QString suggestedName,
                                                                           QString filter,
                                                                           std::optional<QString> folder)
{
    // The dialog deletes itself on close and can also go with its parent, so the QPointer is
    // tested again after the wait.
    QPointer<QFileDialog> dialog = new QFileDialog(parent.data());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(filter);
    // A folder that no longer exists falls back to Documents. For example, "x/plan.pdf" is
    // suggested as "plan.pdf" inside the start folder.
    const QString start = folder && QFileInfo(*folder).isDir()
        ? *folder
        : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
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
    co_return chosen.first();
}
