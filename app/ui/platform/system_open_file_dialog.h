#pragma once

#include "services/open_file_dialog.h"

#include <QPointer>
#include <QWidget>

// QFileDialog opened with open() and awaited, never run in a nested event loop.
class SystemOpenFileDialog final : public OpenFileDialog
{
public:
    explicit SystemOpenFileDialog(QWidget *parent = nullptr);
    QCoro::Task<QStringList> chooseOpenPaths(QStringList extensions) override;

private:
    QPointer<QWidget> parent;
};
