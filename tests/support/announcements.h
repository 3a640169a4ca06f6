#pragma once

#include "ui/kit/live_region.h"

#include <QStringList>
#include <QWidget>

// The announcements made while it lives: the names of the widgets told.
class Alerts
{
public:
    Alerts()
    {
        told().clear();
        kit::setAnnouncementListener([](QWidget *w) { told() << w->objectName(); });
    }
    ~Alerts() { kit::setAnnouncementListener(nullptr); }
    Alerts(const Alerts &) = delete;
    Alerts &operator=(const Alerts &) = delete;
    static QStringList &told()
    {
        static QStringList names;
        return names;
    }
};
