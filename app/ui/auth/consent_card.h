#pragma once

#include "ui/kit/surface.h"

#include <QWidget>

// The white card that holds a consent; its content goes into body().
class ConsentCard : public Surface
{
    Q_OBJECT
public:
    explicit ConsentCard(QWidget *parent = nullptr);
    QWidget *body() const { return child(); }
};
