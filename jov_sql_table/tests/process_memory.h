#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The memory figures of this process, for the tests and benchmarks of large scripts.
namespace ProcessMemory {

// A figure of /proc/self/status (VmRSS, VmHWM, ...), in kB; -1 when it cannot be read.
inline qint64 statusKilobytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Makes the peak (VmHWM) start again from the current size, so that what a load adds is seen
// whatever the process used before.
inline bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace ProcessMemory
