#pragma once

// What both children of the start-up benchmark share: they report the first paint of the widget
// that counts, with the process's peak memory, on one line of standard output, and end.
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>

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

// Installed on the application: prints "painted <peak KiB>" at the first paint event of a widget
// that counts, then ends the event loop.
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
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QWidget *)> counts;
    bool reported = false;
};

} // namespace startup_bench
