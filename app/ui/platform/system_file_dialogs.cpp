#include "ui/platform/system_file_dialogs.h"

#include "ui/kit/await_dialog.h"
#include "ui/kit/localization_scope.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

namespace {

// A dialog without a window of its own to sit on would be a window apart: not modal to the
// program, not in its language's direction. The services hand over no window, so the dialog
// goes on the one the person works in, else the program's window.
QWidget *dialogParent(QWidget *given)
{
    if (given)
        return given;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->findChild<LocalizationScope *>())
            return top;
    return nullptr;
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
    QPointer<QFileDialog> dialog = new QFileDialog(dialogParent(parent.data()));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(filter);
    const QString start = saveDialogFolder(folder);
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
    co_return chosen.first();
}

SystemOpenFileDialog::SystemOpenFileDialog(QWidget *parent) : parent(parent) {}

QCoro::Task<QStringList> SystemOpenFileDialog::chooseOpenPaths(QStringList extensions)
{
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns.append(QStringLiteral("*.") + extension);
    QPointer<QFileDialog> dialog = new QFileDialog(dialogParent(parent.data()));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(QStringLiteral("(%1)").arg(patterns.join(u' ')));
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
