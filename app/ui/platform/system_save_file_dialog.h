#pragma once

#include "services/file_dialogs.h"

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
