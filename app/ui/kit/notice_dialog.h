#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

// The notice dialog ("notice-dialog"): the text, scrollable, and a Close button ("notice-close").
// Completes when the dialog closes or goes away.
QCoro::Task<void> showNotice(QWidget *context, QString text);
