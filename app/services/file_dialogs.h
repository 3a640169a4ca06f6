#pragma once

#include <QString>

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
};

// The system's save dialog, opened without a nested event loop.
class SystemSaveFileDialog final : public SaveFileDialog
{
public:
    explicit SystemSaveFileDialog(QWidget *parent = nullptr) : parent(parent) {}
    QCoro::Task<std::optional<QString>> chooseSavePath(QString suggestedName, QString filter) override;

private:
    QWidget *parent;
};
