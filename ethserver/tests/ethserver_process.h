#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <termios.h>
#include <thread>
#include <vector>

// The ethserver program, run on a pseudo-terminal of its own as its controlling terminal, the
// way an operator runs it: keys typed on the terminal reach its keyboard listener, and what it
// writes is collected (the debug output may be sent to /dev/null instead, for heavy loads;
// errors, such as sanitizer reports, are always collected).
class EthServerProcess {
public:
    EthServerProcess() = default;
    ~EthServerProcess();
    EthServerProcess(const EthServerProcess&) = delete;
    EthServerProcess& operator=(const EthServerProcess&) = delete;

    bool start(bool discardOutput = false);
    // Waits until both ports accept connections.
    bool waitForPorts(double seconds = 30);
    // The connections waitForPorts() made: each is a client of the server for a while.
    int probeCount() const { return m_probes; }
    void pressKey(char key);
    void sendSignal(int signal);
    // The wait status of the ended process, or -1 when it did not end in time (it is killed).
    int waitForExit(double seconds = 30);
    bool isRunning();
    pid_t pid() const { return m_pid; }

    // The output so far, line by line, without the terminal's carriage returns.
    std::vector<std::string> lines();
    std::string output();
    int countLines(const std::string& regex);
    bool waitForLines(const std::string& regex, int count, double seconds = 20);
    // Waits until the program's keyboard listener has its terminal in raw input.
    bool waitForRawTerminal(double seconds = 30);
    // The settings of the program's terminal, as it sees them.
    termios terminalSettings() const;

    static bool portAccepts(int port);

private:
    void drain();

    pid_t m_pid = -1;
    int m_master = -1;
    int m_slave = -1;
    int m_status = 0;
    bool m_exited = false;
    int m_probes = 0;
    std::thread m_drainer;
    std::atomic<bool> m_stopDrain { false };
    std::mutex m_mutex;
    std::string m_output;
};
