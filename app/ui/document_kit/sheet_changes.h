#pragma once

#include <QObject>

// Tells an open reader sheet that what its body shows has changed: the body is built again.
class SheetChanges : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void notify() { emit changed(); }

signals:
    void changed();
};
