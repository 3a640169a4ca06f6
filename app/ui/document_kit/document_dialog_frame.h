#pragma once

#include <QString>

class QDialog;
class QHBoxLayout;
class QVBoxLayout;

// The frame of the document dialogs: their title as a heading, a scrollable body (the column
// answered) and, in actions, the row their buttons go in, at its end.
QVBoxLayout *documentDialogFrame(QDialog *dialog, const QString &title, QHBoxLayout **actions);
