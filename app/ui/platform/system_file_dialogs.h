#pragma once

#include "services/file_dialogs.h"
#include "services/open_file_dialog.h"

#include <QPointer>
#include <QWidget>

#include <optional>

// The system's save dialog, opened without a nested event loop.
// Resumes also when the dialog goes away with its parent while it is open. Without a folder
// given it opens in the folder of the last file saved through it while the program runs.
class SystemSaveFileDialog final : public SaveFileDialog
{
public:
    explicit SystemSaveFileDialog(QWidget *parent = nullptr) : parent(parent) {}
    QCoro::Task<std::optional<QString>> chooseSavePath(QString suggestedName, QString filter) override;
    QCoro::Task<std::optional<QString>> chooseSavePathIn(QString suggestedName, QString filter,
                                                         std::optional<QString> folder) override;

private:
    QPointer<QWidget> parent;
};

// QFileDialog opened with open() and awaited, never run in a nested event loop.
class SystemOpenFileDialog final : public OpenFileDialog
{
public:
    explicit SystemOpenFileDialog(QWidget *parent = nullptr);
    QCoro::Task<QStringList> chooseOpenPaths(QStringList extensions) override;

private:
    QPointer<QWidget> parent;
};

// The folder a save dialog opens in: the wanted one (the folder saved to before), else the
// documents folder, else the home folder, the first of them that exists. A dialog opened in a
// missing folder proposes a path that cannot be saved to. Without a wanted folder it is also
// where the open dialog starts.
QString saveDialogFolder(const std::optional<QString> &wanted);

// The process's dialogs without a parent window, for the services the interface hands them to.
SaveFileDialog &systemSaveFileDialog();
OpenFileDialog &systemOpenFileDialog();
