#pragma once

#include <QCoroTask>
#include <QPoint>

#include <optional>

class QAction;
class QDialog;
class QMenu;

// Opens the dialog with open() (window-modal, no nested event loop) and resumes when it
// finishes, with its result code, or when it is destroyed first (its parent went away), with
// none. The dialog registers with the navigator of its parent, so a reset closes it. The
// caller keeps a QPointer to read the dialog afterwards; the dialog is not deleted here.
QCoro::Task<std::optional<int>> awaitDialog(QDialog *dialog);

// Shows the menu at the global position with popup() and resumes with the chosen action, or
// none when it closed without a choice or went away.
QCoro::Task<QAction *> awaitMenu(QMenu *menu, QPoint globalPosition);
