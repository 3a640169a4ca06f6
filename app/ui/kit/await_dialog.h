#pragma once

#include "services/dialog_wait.h"

#include <QCoroTask>
#include <QPoint>

#include <optional>

class QAction;
class QMenu;

// awaitDialog (services/dialog_wait.h) opens and awaits every dialog; once a navigator exists,
// each dialog it opens registers with the navigator of its parent, so a reset closes it.

// Shows the menu at the global position with popup() and resumes with the chosen action, or
// none when it closed without a choice or went away.
QCoro::Task<QAction *> awaitMenu(QMenu *menu, QPoint globalPosition);
