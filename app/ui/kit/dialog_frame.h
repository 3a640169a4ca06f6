#pragma once

#include <QString>

class QDialog;
class QHBoxLayout;
class QLabel;
class QWidget;

// The frame of the small confirmation dialogs: modal, in the direction of the screen that opens
// it (a dialog is a window of its own), a headline, the body in a scrolling area at least 160
// pixels high, then a row for the actions at the trailing end, which the caller fills.
QHBoxLayout *frameConfirmDialog(QDialog *dialog, QWidget *opener, const QString &title, QWidget *body);
// The headline of a dialog framed so, for a dialog that sets its texts again on a change of language.
QLabel *frameHeading(QDialog *dialog);
