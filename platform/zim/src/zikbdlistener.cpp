#include "zim/zikbdlistener.h"

#include <cerrno>
#include <csignal>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <termios.h>

std::atomic<bool> ZiKbdListener::exiting { false };

namespace {

// A lone ESC is a key of its own when nothing follows it within this time.
constexpr int escapeTimeoutMs = 50;
constexpr std::size_t maxSequenceLength = 16;

// The terminal held in raw input, as the signal handler needs it: plain data written before
// the handler is installed and only read by it.
struct RawTerminal {
    volatile sig_atomic_t fd = -1;
    termios saved {};
    struct sigaction previousInt { };
    struct sigaction previousTerm { };
};

RawTerminal rawTerminal;
std::mutex rawTerminalMutex;
bool rawTerminalTaken = false;

void restoreOnSignal(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    if (rawTerminal.fd >= 0)
        tcsetattr(rawTerminal.fd, TCSANOW, &rawTerminal.saved);
    const struct sigaction& previous
        = signal == SIGINT ? rawTerminal.previousInt : rawTerminal.previousTerm;
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler == SIG_DFL) {
        // Blocked while this handler runs, the signal is delivered with its default action
        // as soon as the handler returns.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    } else if (previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
    }
    errno = savedErrno;
}

// Turns the bytes of the input into keys: escape sequences of the arrow keys become the
// listener's special symbols, other sequences are dropped whole.
class KeyDecoder {
public:
    // Feeds one byte; returns the number of keys produced into 'out' (at most 2).
    int feed(unsigned char byte, char* out)
    {
        switch (m_state) {
        case Ground:
            if (byte == 0x1b) {
                m_state = Escape;
                return 0;
            }
            out[0] = static_cast<char>(byte);
            return 1;
        case Escape:
            if (byte == '[' || byte == 'O') {
                m_state = byte == '[' ? Csi : Ss3;
                m_params.clear();
                return 0;
            }
            m_state = Ground;
            out[0] = 0x1b;
            return 1 + feed(byte, out + 1);
        case Csi:
        case Ss3:
            if (byte >= 0x40 && byte <= 0x7e)
                return finish(byte, out);
            if (m_params.size() >= maxSequenceLength)
                m_state = Ground;
            else
                m_params += static_cast<char>(byte);
            return 0;
        }
        return 0;
    }

    bool isPending() const { return m_state != Ground; }

    // Nothing followed in time: a lone ESC is the Escape key, a broken sequence is dropped.
    int timeout(char* out)
    {
        const bool lone = m_state == Escape;
        m_state = Ground;
        if (!lone)
            return 0;
        out[0] = 0x1b;
        return 1;
    }

private:
    enum State { Ground, Escape, Csi, Ss3 };

    int finish(unsigned char final, char* out)
    {
        m_state = Ground;
        static const char arrows[] = "ABCD";
        static const int plain[] = { ZiKbdListener::UpArrow, ZiKbdListener::DownArrow,
            ZiKbdListener::RightArrow, ZiKbdListener::LeftArrow };
        static const int ctrl[] = { ZiKbdListener::CtrlUpArrow, ZiKbdListener::CtrlDownArrow,
            ZiKbdListener::CtrlRightArrow, ZiKbdListener::CtrlLeftArrow };
        for (int i = 0; i < 4; ++i) {
            if (final != static_cast<unsigned char>(arrows[i]))
                continue;
            if (m_params.empty() || m_params == "1") {
                out[0] = static_cast<char>(plain[i]);
                return 1;
            }
            if (m_params == "1;5" || m_params == "5") {
                out[0] = static_cast<char>(ctrl[i]);
                return 1;
            }
        }
        return 0;
    }

    State m_state = Ground;
    std::string m_params;
};

} // namespace

class ZiKbdListenerPrivate {
public:
    ZiKbdListenerPrivate(ZiKbdListener::Callback callback, void* data, int fd)
        : callback(callback)
        , data(data)
        , fd(fd)
    {
    }

    const ZiKbdListener::Callback callback;
    void* const data;
    const int fd;
    int wakeFd = -1;
    bool raw = false;
    std::atomic<bool> exitCapture { false };
    std::atomic<char> exitKey { 'Q' };
};

ZiKbdListener::ZiKbdListener(Callback callback, void* data, int fd)
    : d(std::make_unique<ZiKbdListenerPrivate>(callback, data, fd))
{
    ziDeclareClass("ZiKbdListener", nullptr);
    d->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    makeTerminalRaw();
    setProperty("terminal", d->raw);
    start(-1);
}

ZiKbdListener::~ZiKbdListener()
{
    ziDisconnectAll();
    stop();
    wait();
    restoreTerminal();
    if (d->wakeFd >= 0)
        ::close(d->wakeFd);
}

bool ZiKbdListener::isExitCapture() const { return d->exitCapture.load(); }

char ZiKbdListener::exitKey() const { return d->exitKey.load(); }

bool ZiKbdListener::isTerminalRaw() const { return d->raw; }

void ZiKbdListener::setExitCapture(bool enabled, char key)
{
    d->exitKey.store(key);
    d->exitCapture.store(enabled);
}

void ZiKbdListener::makeTerminalRaw()
{
    // A program in the background must not take its controlling terminal from the one in
    // front (another terminal has no foreground group of ours, and tcgetpgrp fails on it).
    if (!isatty(d->fd))
        return;
    const pid_t front = tcgetpgrp(d->fd);
    if (front >= 0 && front != getpgrp())
        return;
    std::lock_guard<std::mutex> guard(rawTerminalMutex);
    termios saved {};
    if (rawTerminalTaken || tcgetattr(d->fd, &saved) != 0)
        return;
    termios raw = saved;
    // Signals stay on: Ctrl+C still ends the program, through the handler below.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    rawTerminal.saved = saved;
    rawTerminal.fd = d->fd;
    struct sigaction action { };
    action.sa_sigaction = restoreOnSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &rawTerminal.previousInt);
    sigaction(SIGTERM, &action, &rawTerminal.previousTerm);
    if (tcsetattr(d->fd, TCSANOW, &raw) != 0) {
        sigaction(SIGINT, &rawTerminal.previousInt, nullptr);
        sigaction(SIGTERM, &rawTerminal.previousTerm, nullptr);
        rawTerminal.fd = -1;
        return;
    }
    rawTerminalTaken = true;
    d->raw = true;
}

void ZiKbdListener::restoreTerminal()
{
    if (!d->raw)
        return;
    std::lock_guard<std::mutex> guard(rawTerminalMutex);
    // The terminal first: a signal arriving in between finds it restored already.
    tcsetattr(d->fd, TCSANOW, &rawTerminal.saved);
    sigaction(SIGINT, &rawTerminal.previousInt, nullptr);
    sigaction(SIGTERM, &rawTerminal.previousTerm, nullptr);
    rawTerminal.fd = -1;
    rawTerminalTaken = false;
    d->raw = false;
}

void ZiKbdListener::stopRequested()
{
    const eventfd_t one = 1;
    if (d->wakeFd >= 0)
        eventfd_write(d->wakeFd, one);
}

bool ZiKbdListener::deliver(char key)
{
    if (d->exitCapture.load() && key == d->exitKey.load()) {
        exiting.store(true);
        return false;
    }
    if (d->callback)
        d->callback(key, d->data);
    return true;
}

void ZiKbdListener::run()
{
    KeyDecoder decoder;
    unsigned char input[256];
    char keys[2];
    while (!isStopRequested()) {
        pollfd p[2] = { { d->fd, POLLIN, 0 }, { d->wakeFd, POLLIN, 0 } };
        const int ready = poll(p, 2, decoder.isPending() ? escapeTimeoutMs : -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (p[0].revents & POLLNVAL))
            return;
        if (p[1].revents)
            continue;
        if (ready == 0) {
            for (int i = 0, n = decoder.timeout(keys); i < n; ++i)
                if (!deliver(keys[i]))
                    return;
            continue;
        }
        const ssize_t n = ::read(d->fd, input, sizeof(input));
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i)
            for (int k = 0, count = decoder.feed(input[i], keys); k < count; ++k)
                if (!deliver(keys[k]))
                    return;
    }
}
