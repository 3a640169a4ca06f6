#pragma once

#include <QCoroTask>
#include <QStringList>

// The system's open dialog with multiple selection: the chosen paths out, empty when it was closed
// without choosing. The program opens a real dialog (ui/platform/system_file_dialogs.h); tests
// answer paths.
class OpenFileDialog
{
public:
    virtual ~OpenFileDialog() = default;
    // extensions: lower case, without the dot.
    virtual QCoro::Task<QStringList> chooseOpenPaths(QStringList extensions) = 0;
};
