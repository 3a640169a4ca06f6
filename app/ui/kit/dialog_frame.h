#pragma once

#include <QString>

class QDialog;
class QHBoxLayout;
class QLabel;
class QWidget;

// The frame of the small confirmation dialogs: modal, in the direction of the screen that opens
// it (a dialog is a window of its own), a headline, the body in a scrolling area as high as its
// text (kit::fitDialogToText), then a row for the actions at the trailing end, which the caller fills.
QHBoxLayout *frameConfirmDialog(QDialog *dialog, QWidget *opener, const QString &title, QWidget *body);
// The headline of a dialog framed so, for a dialog that sets its texts again on a change of language.
QLabel *frameHeading(QDialog *dialog);

namespace kit {
// Sizes a dialog to its text before it shows, and again when its language or content changes: as
// wide as the window allows up to the dialog's maximum, and as high as its wrapped text at that
// width, so that its scrolling areas scroll only what the window has no room for. Qt's own size
// takes the labels' guessed widths, too narrow for long sentences, and cuts them under a scroll bar.
void fitDialogToText(QDialog *dialog);
} // namespace kit
