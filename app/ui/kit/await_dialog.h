#pragma once

#include <QCoroTask>
#include <QPoint>

#include <functional>
#include <optional>

class QAction;
class QDialog;
class QMenu;
class QWidget;

// The window a dialog of the system (file, print) sits on when its caller names none: the one
// the person works in, else the program's window. A dialog without a window would be a window
// apart: not modal to the program, not in its language or direction.
QWidget *systemDialogParent(QWidget *given = nullptr);

// Sets up one of Qt's own dialogs (file, print), made without a parent, over the widget given
// (or systemDialogParent's window): transient for that widget's window, so that it opens over it
// and, opened with awaitDialog, is modal to it; in its language's direction; deleted with the
// widget. It has no parent because the program's windows carry the program's style sheet, which
// reaches every widget parented to them; Qt's dialogs keep the platform's look.
void holdSystemDialog(QDialog *dialog, QWidget *given = nullptr);

// The widget a dialog lies over: its parent, or the one holdSystemDialog gave it.
QWidget *dialogOwner(const QDialog *dialog);

// Opens the dialog with open() (window-modal, no nested event loop) and resumes when it
// finishes, with its result code, or when it is destroyed first (its parent went away), with
// none. The caller keeps a QPointer to read the dialog afterwards. A dialog set to delete itself
// on close is deleted after the caller resumed; any other is not deleted here.
// Every awaited dialog of the program goes through this one helper.
QCoro::Task<std::optional<int>> awaitDialog(QDialog *dialog);

// Told of every dialog awaitDialog opens: once a navigator exists, each dialog registers with
// the navigator of its parent, so that a reset closes it. One hook for the process; empty:
// nobody is told.
void setDialogOpenedHook(std::function<void(QDialog *)> hook);

// Shows the menu at the global position with popup() and resumes with the chosen action, or
// none when it closed without a choice or went away. A menu set to delete itself on close is
// deleted after the caller resumed, so the action can be read until the caller waits again.
QCoro::Task<QAction *> awaitMenu(QMenu *menu, QPoint globalPosition);
// Shows a menu whose entries run themselves (a screen's command actions) as awaitMenu does,
// without waiting for it. A menu set to delete itself on close is deleted after it closed and
// the chosen entry ran.
void popupMenu(QMenu *menu, QPoint globalPosition);
