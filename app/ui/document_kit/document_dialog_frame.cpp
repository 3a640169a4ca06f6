/*
 * Lays out a dialog as a heading, a scrolling body and a row of buttons, and gives back the body's
 * column and the button row for the caller to fill.
 */
#include "ui/document_kit/document_dialog_frame.h"

#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

// actions is written without a check, so it must point to a real pointer. Both layouts belong to
// the dialog's layout tree, and the caller does not delete them.
QVBoxLayout *documentDialogFrame(QDialog *dialog, const QString &title, QHBoxLayout **actions)
{
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(320);
    dialog->setMaximumWidth(560);
    auto *outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(OvraSpace::sheetInset, OvraSpace::xl, OvraSpace::sheetInset, OvraSpace::l);
    outer->setSpacing(OvraSpace::l);
    QLabel *heading = kit::heading(title, OvraType::headlineSmall());
    heading->setObjectName(QStringLiteral("dialog-heading"));
    outer->addWidget(heading);
    auto *scroll = new QScrollArea(dialog);
    scroll->setObjectName(QStringLiteral("dialog-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(OvraSpace::m);
    scroll->setWidget(content);
    // The stretch gives spare height to the body; when space is short the body scrolls and the
    // heading and buttons stay in view.
    outer->addWidget(scroll, 1);
    *actions = new QHBoxLayout;
    (*actions)->addStretch();
    outer->addLayout(*actions);
    return column;
}
