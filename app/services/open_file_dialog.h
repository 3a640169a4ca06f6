#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QStringList>

class QWidget;

// The system's open dialog with multiple selection: the chosen paths out, empty when it was closed
// without choosing. The program opens a real dialog; tests answer paths.
class OpenFileDialog
{
public:
    virtual ~OpenFileDialog() = default;
    // extensions: lower case, without the dot.
    virtual QCoro::Task<QStringList> chooseOpenPaths(QStringList extensions) = 0;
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
