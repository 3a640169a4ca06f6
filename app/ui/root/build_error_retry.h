#pragma once

#include <QObject>
#include <QWidget>

// Offers a retry to the build-error fallbacks below a widget (the root view installs one).
class BuildErrorRetry : public QObject
{
    Q_OBJECT
public:
    // The retry attached to widget, attached now when it has none; connect to retryRequested.
    static BuildErrorRetry *install(QWidget *widget);
    // The retry attached to widget or to the nearest widget above it; nullptr when there is none.
    static BuildErrorRetry *maybeOf(const QWidget *widget);

signals:
    // A fallback's retry was clicked; sent after the click is over.
    void retryRequested();

private:
    explicit BuildErrorRetry(QWidget *widget) : QObject(widget) {}
};
