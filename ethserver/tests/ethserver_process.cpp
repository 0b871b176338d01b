/*
 * Runs the server as a child process on a pseudo-terminal and lets a test act as its operator.
 * start() opens the terminal, forks and begins the drainer thread, which gathers what the child
 * writes in m_output under m_mutex; the line functions work on copies of that text. Keys go in
 * through the master end, while the slave end stays open here so that the terminal's settings can
 * be read even after the child has ended. Once an exit is noticed, m_exited keeps the pid from
 * being signalled or reaped again.
 */
#include "ethserver_process.h"

#include "test_client.h"
#include "wait_for.h"

#include <zim/ziglobal.h>
#include <zim/zitimemeasurer.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <regex>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Keeps the beginning (start-up lines) and a long tail of what a busy server writes.
constexpr std::size_t outputLimit = 16 * 1024 * 1024;

} // namespace

EthServerProcess::~EthServerProcess()
{
    if (m_pid > 0 && !m_exited) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &m_status, 0);
    }
    // The drainer polls for at most 50 ms at a time, so it soon sees the flag; it has to be joined
    // before the descriptor it reads is closed.
    m_stopDrain = true;
    if (m_drainer.joinable())
        m_drainer.join();
    if (m_master >= 0)
        close(m_master);
    if (m_slave >= 0)
        close(m_slave);
}

bool EthServerProcess::start(bool discardOutput)
{
    if (openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0)
        return false;
    // The executed program must not inherit the master of its own terminal. The copies that dup2()
    // makes below lack this flag and survive the exec.
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    m_pid = fork();
    if (m_pid < 0)
        return false;
    if (m_pid == 0) {
        // Only a session leader can acquire a controlling terminal, so setsid() comes before
        // TIOCSCTTY.
        setsid();
        ioctl(m_slave, TIOCSCTTY, 0);
        dup2(m_slave, STDIN_FILENO);
        dup2(discardOutput ? devNull : m_slave, STDOUT_FILENO);
        dup2(m_slave, STDERR_FILENO);
        execl(ETHSERVER_PATH, "ethserver", static_cast<char*>(nullptr));
        // Reached only when execl() fails; _exit() skips the exit handlers and stdio buffers
        // copied from the parent.
        _exit(127);
    }
    close(devNull);
    m_drainer = std::thread(&EthServerProcess::drain, this);
    return true;
}

void EthServerProcess::drain()
{
    char chunk[65536];
    while (!m_stopDrain) {
        pollfd p { m_master, POLLIN, 0 };
        if (poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = read(m_master, chunk, sizeof(chunk));
        if (n <= 0) {
            ziUSleep(10000);
            continue;
        }
        std::lock_guard<std::mutex> guard(m_mutex);
        m_output.append(chunk, static_cast<std::size_t>(n));
        // Keeps the first and the last 4 MiB, 8 MiB in all. The parts meet without a mark, so line
        // counts can fall after a cut.
        if (m_output.size() > outputLimit)
            m_output.erase(outputLimit / 4, m_output.size() - outputLimit / 2);
    }
}

bool EthServerProcess::portAccepts(int port)
{
    TestClient probe;
    return probe.connect(port);
}

bool EthServerProcess::waitForPorts(double seconds)
{
    ZiTimeMeasurer timer;
    while (timer.elapsed_s() < seconds) {
        if (!isRunning())
            return false;
        const bool first = portAccepts(10001);
        const bool second = first && portAccepts(10002);
        // Accepted probes count even in a failed round: if 10001 accepts one round before 10002
        // does, the sum is 1 + 2 = 3.
        m_probes += int(first) + int(second);
        if (second)
            return true;
        ziUSleep(20000);
    }
    return false;
}

void EthServerProcess::pressKey(char key)
{
    [[maybe_unused]] const ssize_t n = write(m_master, &key, 1);
}

void EthServerProcess::sendSignal(int signal)
{
    if (m_pid > 0 && !m_exited)
        kill(m_pid, signal);
}

bool EthServerProcess::isRunning()
{
    if (m_pid <= 0 || m_exited)
        return false;
    if (waitpid(m_pid, &m_status, WNOHANG) == m_pid)
        m_exited = true;
    return !m_exited;
}

int EthServerProcess::waitForExit(double seconds)
{
    ZiTimeMeasurer timer;
    while (isRunning()) {
        if (timer.elapsed_s() > seconds) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &m_status, 0);
            m_exited = true;
            return -1;
        }
        ziUSleep(5000);
    }
    // What it wrote last is still on its way through the terminal.
    ziUSleep(100000);
    return m_status;
}

std::string EthServerProcess::output()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_output;
}

std::vector<std::string> EthServerProcess::lines()
{
    std::vector<std::string> result;
    std::istringstream in(output());
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        result.push_back(line);
    }
    return result;
}

int EthServerProcess::countLines(const std::string& regex)
{
    const std::regex pattern(regex);
    int count = 0;
    for (const std::string& line : lines())
        count += std::regex_match(line, pattern) ? 1 : 0;
    return count;
}

bool EthServerProcess::waitForLines(const std::string& regex, int count, double seconds)
{
    return waitFor([&] { return countLines(regex) >= count; }, seconds);
}

termios EthServerProcess::terminalSettings() const
{
    termios settings {};
    tcgetattr(m_slave, &settings);
    return settings;
}

bool EthServerProcess::waitForRawTerminal(double seconds)
{
    const auto isRaw = [this] { return !(terminalSettings().c_lflag & ICANON); };
    // Stops early when the child ends, and the last check turns that case into false.
    return waitFor([&] { return isRaw() || !isRunning(); }, seconds) && isRunning();
}
