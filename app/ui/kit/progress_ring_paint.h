#pragma once

// The progress ring's drawing and the system's reduced-motion switch, header-only: the program's
// first frame draws the same ring before the application library is loaded.
#include "ui/kit/theme.h"

#include <QApplication>
#include <QObject>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QTimerEvent>

namespace progress_ring {

// Degrees the arc turns per step, and the step's interval.
inline constexpr int stepDegrees = 12;
inline constexpr int stepMilliseconds = 33;

// The ring filling area (a square), its arc starting at angle degrees past twelve o'clock.
inline void paint(QPainter &painter, const QRectF &area, int angle)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = qMax(3.0, area.width() / 10.0);
    const QRectF ring = area.adjusted(stroke, stroke, -stroke, -stroke);
    painter.setPen(QPen(OvraColors::tint, stroke));
    painter.drawEllipse(ring);
    painter.setPen(QPen(OvraColors::brand, stroke, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(ring, (90 - angle) * 16, -100 * 16);
}

// The system asks for fewer animations.
inline bool systemReducedMotion()
{
    if (qEnvironmentVariableIntValue("VORLIND_REDUCED_MOTION") > 0)
        return true;
#ifdef Q_OS_WIN
    // Qt has no reduced-motion setting of its own; on Windows it reads the system's switch for
    // animated menus and lists, which the "show animations" setting turns off.
    return !QApplication::isEffectEnabled(Qt::UI_AnimateCombo)
           && !QApplication::isEffectEnabled(Qt::UI_AnimateMenu);
#else
    return false;
#endif
}

// The arc's turning: a timer of the widget that draws it, advancing the angle step by step.
class Turning
{
public:
    int angle() const { return degrees; }
    void start(QObject &owner, bool reducedMotion)
    {
        if (!timer && !reducedMotion)
            timer = owner.startTimer(stepMilliseconds);
    }
    void stop(QObject &owner)
    {
        if (timer)
            owner.killTimer(timer);
        timer = 0;
    }
    // Advances the angle when the event is this turning's step.
    bool step(const QTimerEvent &event)
    {
        if (!timer || event.timerId() != timer)
            return false;
        degrees = (degrees + stepDegrees) % 360;
        return true;
    }

private:
    int degrees = 0;
    int timer = 0;
};

} // namespace progress_ring
