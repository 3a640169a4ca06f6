#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class QWidget;

// The system's save dialog: a suggested file name in, the chosen path or none (closed without
// choosing) out. The program opens a real dialog; tests answer a path.
class SaveFileDialog
{
public:
    virtual ~SaveFileDialog() = default;
    // filter: a name filter such as "Calendar (*.ics)".
    virtual QCoro::Task<std::optional<QString>> chooseSavePath(QString suggestedName,
                                                               QString filter) = 0;
    // The same, opening in folder when given (the folder of the file saved before).
    virtual QCoro::Task<std::optional<QString>> chooseSavePathIn(QString suggestedName, QString filter,
                                                                 std::optional<QString> folder)
    {
        Q_UNUSED(folder);
        return chooseSavePath(std::move(suggestedName), std::move(filter));
    }
};

// The system's save dialog, opened without a nested event loop.
// Resumes also when the dialog goes away with its parent while it is open.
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
