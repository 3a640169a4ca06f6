#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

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
