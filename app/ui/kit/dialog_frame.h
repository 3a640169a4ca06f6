#pragma once

#include <QString>

class QDialog;
class QHBoxLayout;
class QWidget;

// The frame of the small confirmation dialogs: modal, in the direction of the screen that opens
// it (a dialog is a window of its own), a headline, the body in a scrolling area at least 160
// pixels high, then a row for the actions at the trailing end, which the caller fills.
QHBoxLayout *frameConfirmDialog(QDialog *dialog, QWidget *opener, const QString &title, QWidget *body);
