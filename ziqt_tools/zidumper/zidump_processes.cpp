#include "zidump_processes.h"

#include <zim/ziapplicationdump.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdint>
#include <unistd.h>

namespace {

// A process's memory map is read up to this size; larger ones are not read to their end.
constexpr qint64 maxMapsSize = 64 * 1024 * 1024;

// The name of the file a line of a memory map names, without its folder. A file replaced
// since it was mapped (a library rebuilt while the process runs) still counts as that file.
QByteArray mappedFileName(QByteArray line)
{
    line = line.trimmed();
    const QByteArray deleted = " (deleted)";
    if (line.endsWith(deleted))
        line.chop(deleted.size());
    const qsizetype slash = line.lastIndexOf('/');
    return slash < 0 ? QByteArray() : line.mid(slash + 1);
}

QString procFile(int pid, const char* name)
{
    return QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name));
}

// The file name of the mapped file that holds 'address' in this process's memory map.
QByteArray mappedFileNameAt(std::uintptr_t address)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return QByteArray();
    // Files under /proc report no size, so they are read until a read gives nothing.
    for (QByteArray line = maps.readLine(); !line.isEmpty() && maps.pos() < maxMapsSize;
         line = maps.readLine()) {
        line = line.trimmed();
        const qsizetype dash = line.indexOf('-');
        const qsizetype blank = line.indexOf(' ');
        if (dash <= 0 || blank <= dash)
            continue;
        const std::uintptr_t start = line.left(dash).toULongLong(nullptr, 16);
        const std::uintptr_t end = line.mid(dash + 1, blank - dash - 1).toULongLong(nullptr, 16);
        if (address >= start && address < end)
            return mappedFileName(line);
    }
    return QByteArray();
}

// The file name of the libzim this program runs with ("libzim.so.1.0"): a process that maps a
// library of that name speaks our dump protocol. Other libraries called libzim do not.
const QByteArray& ourLibzimFileName()
{
    static const QByteArray name
        = mappedFileNameAt(reinterpret_cast<std::uintptr_t>(&ziDumpFilePath));
    return name;
}

QString programName(int pid)
{
    QFile comm(procFile(pid, "comm"));
    if (!comm.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(comm.readLine(256).trimmed());
}

} // namespace

long long ZiDumpProcesses::ownerOf(int pid)
{
    QFile status(procFile(pid, "status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(4096); !line.isEmpty(); line = status.readLine(4096)) {
        if (line.startsWith("Uid:")) {
            bool ok = false;
            const long long uid = line.mid(4).simplified().split(' ').value(0).toLongLong(&ok);
            return ok ? uid : -1;
        }
    }
    return -1;
}

bool ZiDumpProcesses::runsOurLibzim(int pid)
{
    const QByteArray& ours = ourLibzimFileName();
    QFile maps(procFile(pid, "maps"));
    if (ours.isEmpty() || !maps.open(QIODevice::ReadOnly))
        return false;
    for (QByteArray line = maps.readLine(); !line.isEmpty() && maps.pos() < maxMapsSize;
         line = maps.readLine()) {
        if (mappedFileName(line) == ours)
            return true;
    }
    return false;
}

QList<ZiDumpProcesses::Process> ZiDumpProcesses::list()
{
    QList<int> pids;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        if (isPid && pid > 0)
            pids.append(pid);
    }
    std::sort(pids.begin(), pids.end());
    QList<Process> processes;
    const long long me = static_cast<long long>(getuid());
    for (int pid : pids) {
        if (pid == static_cast<int>(getpid()) || ownerOf(pid) != me || !runsOurLibzim(pid))
            continue;
        processes.append(Process { pid, programName(pid) });
    }
    return processes;
}
