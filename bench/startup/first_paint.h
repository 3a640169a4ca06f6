#pragma once

// What both children of the start-up benchmark share: they report the first paint of the widget
// that counts, with the process's peak memory, on one line of standard output, and end.
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define VORLIND_BENCH_CALLGRIND 1
#endif

namespace startup_bench {

// The peak resident memory of this process in KiB (VmHWM), -1 when unknown.
inline long peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Whether this process has loaded Qt Pdf, which only printing needs: a start never should.
inline bool pdfLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Pdf");
}

// Under callgrind: starts the count over, so that it holds what follows (call it first in main).
inline void countFromHere()
{
#ifdef VORLIND_BENCH_CALLGRIND
    CALLGRIND_ZERO_STATS;
#endif
}

// Under callgrind the count ends with the process at once, so that it holds nothing after the paint.
inline void endCountHere()
{
#ifdef VORLIND_BENCH_CALLGRIND
    if (RUNNING_ON_VALGRIND)
        std::_Exit(0);
#endif
}

// Installed on the application: prints "painted <peak KiB>" at the first paint event of a widget
// that counts, and "loaded Qt Pdf" after it when it has, then ends the event loop.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(std::function<bool(QWidget *)> counts) : counts(std::move(counts)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!reported && event->type() == QEvent::Paint && watched->isWidgetType()
            && counts(static_cast<QWidget *>(watched))) {
            reported = true;
            std::printf("painted %ld\n", peakKilobytes());
            if (pdfLoaded())
                std::printf("loaded Qt Pdf\n");
            std::fflush(stdout);
            endCountHere();
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QWidget *)> counts;
    bool reported = false;
};

} // namespace startup_bench
