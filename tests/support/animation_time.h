#pragma once

#include "ui/kit/platform_prefs.h"

#include <QAbstractAnimation>
#include <QAnimationDriver>
#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <memory>

// Qt's animation time in the test's hands: the clock that drives animations stands still, they
// move only when the test advances them, and the platform asks for animations (no reduced
// motion) while it is installed.
class AnimationTime : public QAnimationDriver
{
public:
    AnimationTime()
    {
        PlatformPrefs::install(std::make_shared<FixedPlatformPrefs>(false));
        install();
    }
    ~AnimationTime() override
    {
        uninstall();
        PlatformPrefs::install(std::make_shared<FixedPlatformPrefs>(true));
    }

    // Lets animations started just now begin (Qt starts them on the next event loop pass),
    // then moves every running animation of the widgets on by ms, in steps of 10 ms, so that
    // one started when another ends runs on in the same call.
    void advance(int ms)
    {
        QCoreApplication::processEvents();
        for (int step = 0; step < ms; step += 10) {
            const int by = std::min(10, ms - step);
            now += by;
            QList<QAbstractAnimation *> running;
            for (QWidget *widget : QApplication::allWidgets())
                for (QAbstractAnimation *a :
                     widget->findChildren<QAbstractAnimation *>(QString(), Qt::FindDirectChildrenOnly))
                    if (a->state() == QAbstractAnimation::Running)
                        running << a;
            for (const QPointer<QAbstractAnimation> a : running)
                if (a && a->state() == QAbstractAnimation::Running)
                    a->setCurrentTime(std::min(a->currentTime() + by, a->totalDuration()));
            QCoreApplication::processEvents();
        }
    }

    qint64 elapsed() const override { return now; }

private:
    qint64 now = 0;
};
