#include "ui/kit/dialog_frame.h"

#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/kit/theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

QHBoxLayout *frameConfirmDialog(QDialog *dialog, QWidget *opener, const QString &title, QWidget *body)
{
    dialog->setModal(true);
    if (opener)
        dialog->setLayoutDirection(opener->layoutDirection());
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(OvraSpace::sheetInset, 24, OvraSpace::sheetInset, 16);
    column->setSpacing(16);
    QLabel *heading = kit::heading(title, OvraType::headlineSmall(), OvraColors::ink, dialog);
    heading->setObjectName(QStringLiteral("dialog-frame-heading"));
    column->addWidget(heading);
    auto *scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    kit::transparentScroll(scroll);
    scroll->setMinimumHeight(160);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    column->addLayout(actions);
    dialog->setMinimumWidth(440);
    dialog->setMaximumWidth(560);
    if (!title.isEmpty())
        dialog->setWindowTitle(title);
    return actions;
}

QLabel *frameHeading(QDialog *dialog)
{
    return dialog->findChild<QLabel *>(QStringLiteral("dialog-frame-heading"), Qt::FindDirectChildrenOnly);
}
