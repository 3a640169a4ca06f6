#pragma once

#include <QCoroTask>

#include <functional>
#include <optional>

class QDialog;

// Opens the dialog with open() (window-modal, no nested event loop) and resumes when it
// finishes, with its result code, or when it is destroyed first (its parent went away), with
// none. The caller keeps a QPointer to read the dialog afterwards; it is not deleted here.
// Every awaited dialog of the program goes through this one helper.
QCoro::Task<std::optional<int>> awaitDialog(QDialog *dialog);

// Told of every dialog awaitDialog opens (the interface registers it with its navigator, so
// that a reset closes it). One hook for the process; empty: nobody is told.
void setDialogOpenedHook(std::function<void(QDialog *)> hook);
