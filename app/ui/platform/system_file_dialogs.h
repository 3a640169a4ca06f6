#pragma once

#include "services/file_dialogs.h"
#include "services/open_file_dialog.h"

#include <optional>

// The folder a save dialog opens in: the wanted one (the folder saved to before), else the
// documents folder, else the home folder, the first of them that exists. A dialog opened in a
// missing folder proposes a path that cannot be saved to. Without a wanted folder it is also
// where the open dialog starts.
QString saveDialogFolder(const std::optional<QString> &wanted);

// The process's dialogs without a parent window, for the services the interface hands them to.
SaveFileDialog &systemSaveFileDialog();

OpenFileDialog &systemOpenFileDialog();
