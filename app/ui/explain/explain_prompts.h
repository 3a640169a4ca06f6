#pragma once

#include "ui/explain/explain_button.h"

#include <QCoroTask>
#include <QPointF>
#include <QSizeF>
#include <QWidget>

class AppController;

// The check before every explanation: with a backend that explains on its own servers a plain
// confirmation; otherwise the AI consent must be in place (asked for when it is not). True when
// the explanation may start.
QCoro::Task<bool> confirmExplain(QWidget *context, AppController &app);

// The confirmation of a local explanation ("explain-dialog"); true only for "Explain".
QCoro::Task<bool> askLocalExplanation(QWidget *context);

// Where the Explain button floats (the top-left of its circle, in the screen's coordinates):
// centred, its lower edge 34 px below the content's bottom edge, over the bottom bar; above a
// message bar when one is shown.
struct ExplainButtonLocation
{
    double contentBottom = 0;
    double scaffoldWidth = 0;
    QSizeF buttonSize{ExplainButton::diameter, ExplainButton::diameter};
    double messageBarHeight = 0; // 0: no bar shown

    QPointF offset() const;
};
