#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

// The system's save dialog: a suggested file name in, the chosen path or none (closed without
// choosing) out. The program opens a real dialog (ui/platform/system_file_dialogs.h); tests
// answer a path.
class SaveFileDialog
{
public:
    virtual ~SaveFileDialog() = default;
    // filter: a name filter such as "Calendar (*.ics)".
    virtual QCoro::Task<std::optional<QString>> chooseSavePath(QString suggestedName, QString filter) = 0;
    // The same, opening in folder when given (the folder of the file saved before).
    virtual QCoro::Task<std::optional<QString>> chooseSavePathIn(QString suggestedName, QString filter,
                                                                 std::optional<QString> folder)
    {
        Q_UNUSED(folder);
        return chooseSavePath(std::move(suggestedName), std::move(filter));
    }
};
