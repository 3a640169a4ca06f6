#include "ui/platform/system_open_file_dialog.h"

#include "ui/kit/await_dialog.h"
#include "ui/platform/system_file_dialogs.h"

#include <QFileDialog>

#include <optional>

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
