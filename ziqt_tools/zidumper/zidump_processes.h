#pragma once

#include <QList>
#include <QString>

// The processes a dump may be asked of: the user's own processes that run our libzim, which
// answers the request (any other process is ended by the signal, or is not ours to ask).
class ZiDumpProcesses {
public:
    struct Process {
        int pid = 0;
        QString program;
    };

    // The real user id of the process, or -1 when there is no such process.
    static long long ownerOf(int pid);
    // Whether the process maps the same libzim file as this program.
    static bool runsOurLibzim(int pid);
    // Every process of the user's own, besides this one, that runs our libzim, by process id.
    static QList<Process> list();
};
