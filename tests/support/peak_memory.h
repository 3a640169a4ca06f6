#pragma once

// The process's resident memory and its peak (Linux), for tests that bound what a hostile answer
// may take.

#include <QByteArray>
#include <QFile>

namespace peak_memory {

// A line of /proc/self/status in bytes ("VmRSS", "VmHWM"), or -1.
inline qint64 statusBytes(const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// Starts the process's peak of resident memory afresh; false where that cannot be done.
inline bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace peak_memory
