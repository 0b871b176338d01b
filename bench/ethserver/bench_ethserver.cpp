// Echo throughput (MB/s) and round-trip latency (median, p99) of ethserver with 1, 10 and 100
// clients, against socat as the reference echo server (forking per connection, echoing through
// a pipe of its own or through cat), on loopback.
//
// ethserver runs as it ships, debug output on (sent to /dev/null); it is ended with Q.
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// measure() is pointed at this port for ethserver and at a Reference's own port for socat, so both
// servers go through identical client code.
constexpr int ethserverPort = 10001;
// 268435456 bytes, split evenly: with 10 clients each streams 26843545, the remainder being
// dropped.
constexpr std::size_t throughputTotal = 256u << 20; // bytes echoed per run, all clients
constexpr std::size_t block = 16384;
// Sixteen blocks; streamEcho() stops asking to write once this much is unanswered.
constexpr std::size_t window = 256u << 10; // bytes in flight per client
constexpr int latencyRoundTrips = 20000; // per run, all clients
// Each figure is the median of this many runs, taken in turns with the reference, so that the
// load of a shared machine falls on both alike.
constexpr int rounds = 3;
constexpr std::size_t latencyMessage = 64;

// Returns a connected loopback socket that the caller must close, or -1. Nagle's algorithm is
// switched off because it could hold back small writes until earlier data is acknowledged, which
// would distort the latency figures.
int connectTo(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        close(fd);
        return -1;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    return fd;
}

// Polls by connecting: 500 tries with 10 ms between them, so it gives up after about five seconds.
// The successful probe is closed at once, and the server sees it as a client that came and went.
bool waitForPort(int port)
{
    for (int i = 0; i < 500; ++i) {
        const int fd = connectTo(port);
        if (fd >= 0) {
            close(fd);
            return true;
        }
        usleep(10000);
    }
    return false;
}

// Streams 'total' bytes through the echo with up to 'window' bytes in flight; true when every
// byte came back.
bool streamEcho(int fd, std::size_t total)
{
    // Without this a send() larger than the free socket buffer would block, and the loop could not
    // read the echo that makes room again.
    fcntl(fd, F_SETFL, O_NONBLOCK);
    std::vector<unsigned char> out(block), in(65536);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<unsigned char>(i * 7);
    std::size_t sent = 0, received = 0;
    while (received < total) {
        pollfd p { fd, POLLIN, 0 };
        // Write readiness is requested only while the window has room. Otherwise poll() would
        // return at once for a writable socket with nothing to send, and the loop would spin.
        if (sent < total && sent - received < window)
            p.events |= POLLOUT;
        // Thirty seconds without any readiness counts as a failed run, so a stalled server cannot
        // hang the benchmark.
        if (poll(&p, 1, 30000) <= 0)
            return false;
        if (p.revents & POLLOUT) {
            // The smallest of a block, what is left of the total, and the room in the window: with
            // 250000 bytes unanswered, 262144 - 250000 leaves 12144, less than a block.
            const std::size_t n = std::min({ block, total - sent, window - (sent - received) });
            const ssize_t w = send(fd, out.data(), n, MSG_NOSIGNAL);
            if (w < 0 && errno != EAGAIN)
                return false;
            sent += w > 0 ? static_cast<std::size_t>(w) : 0;
        }
        // Hang-ups and errors also lead to recv(), which reports them as 0 or a negative result
        // and so ends the loop.
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t r = recv(fd, in.data(), in.size(), 0);
            // End of stream is a failure here, since the loop runs only while bytes are still
            // owed.
            if (r == 0 || (r < 0 && errno != EAGAIN))
                return false;
            received += r > 0 ? static_cast<std::size_t>(r) : 0;
        }
    }
    return true;
}

// Keeps one message in flight at a time and appends one round-trip time per reply. It needs a
// blocking socket, since an EAGAIN would count as failure; samples taken before a failure stay in
// the vector.
bool pingPong(int fd, int count, std::vector<double>& micros)
{
    unsigned char message[latencyMessage], reply[latencyMessage];
    std::memset(message, 0x5a, sizeof(message));
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        if (send(fd, message, sizeof(message), MSG_NOSIGNAL)
            != static_cast<ssize_t>(sizeof(message)))
            return false;
        std::size_t got = 0;
        // TCP keeps no message boundaries, so a 64-byte reply may arrive in pieces; the clock
        // stops only when all of it is in.
        while (got < sizeof(reply)) {
            const ssize_t r = recv(fd, reply + got, sizeof(reply) - got, 0);
            if (r <= 0)
                return false;
            got += static_cast<std::size_t>(r);
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return true;
}

// 'ok' starts false, so that each early return from measure() reports a failed run.
struct Figures {
    double megabytesPerSecond = 0;
    double medianUs = 0;
    double p99Us = 0;
    bool ok = false;
};

// Stops at the first failure and returns what it has, so callers must compare the size with the
// number they asked for.
std::vector<int> connectClients(int port, int clients)
{
    std::vector<int> fds;
    for (int i = 0; i < clients; ++i) {
        const int fd = connectTo(port);
        if (fd < 0)
            break;
        fds.push_back(fd);
    }
    return fds;
}

// Runs two phases with one thread per client, first throughput, then latency. The figures are
// usable only if 'ok' is set.
Figures measure(int port, int clients)
{
    Figures f;
    std::vector<int> fds = connectClients(port, clients);
    if (static_cast<int>(fds.size()) != clients)
        return f;
    // Lets a forking server start its children before the clock runs.
    usleep(200000);
    std::atomic<int> failures { 0 };
    const std::size_t perClient = throughputTotal / static_cast<std::size_t>(clients);
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (int fd : fds)
        threads.emplace_back([fd, perClient, &failures] {
            if (!streamEcho(fd, perClient))
                ++failures;
        });
    for (auto& t : threads)
        t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Uses the bytes really assigned, not throughputTotal, so the remainder lost in the division
    // does not count. A megabyte is 2^20 bytes: 256 of them in half a second give 512.
    f.megabytesPerSecond = static_cast<double>(perClient * fds.size()) / (1 << 20) / seconds;
    for (int fd : fds)
        close(fd);

    // New connections are needed because streamEcho() left the old sockets non-blocking, which
    // pingPong() cannot work with.
    fds = connectClients(port, clients);
    if (static_cast<int>(fds.size()) != clients)
        return f;
    usleep(200000);
    // Sized before the threads start, so each one appends to its own element and no lock is
    // needed.
    std::vector<std::vector<double>> samples(fds.size());
    threads.clear();
    // 20000 round trips for one client, 200 each for 100 clients; the floor of 20 takes effect
    // above 1000 clients.
    const int each = std::max(20, latencyRoundTrips / clients);
    for (std::size_t i = 0; i < fds.size(); ++i)
        threads.emplace_back([&, i] {
            if (!pingPong(fds[i], each, samples[i]))
                ++failures;
        });
    for (auto& t : threads)
        t.join();
    for (int fd : fds)
        close(fd);
    std::vector<double> all;
    for (const auto& s : samples)
        all.insert(all.end(), s.begin(), s.end());
    std::sort(all.begin(), all.end());
    if (all.empty())
        return f;
    f.medianUs = all[all.size() / 2];
    // With 20000 samples this is index 19800, leaving 199 slower ones above it.
    f.p99Us = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    f.ok = failures == 0;
    return f;
}

// Sorts its own copy, so the caller's order is kept. The input must not be empty; an even count
// gives the upper of the two middle values.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Takes the median of each figure separately, so the result may mix numbers from different runs.
// One failed run clears 'ok' for the whole set.
Figures medianOf(const std::vector<Figures>& runs)
{
    Figures f;
    std::vector<double> mb, med, p99;
    for (const Figures& r : runs) {
        mb.push_back(r.megabytesPerSecond);
        med.push_back(r.medianUs);
        p99.push_back(r.p99Us);
    }
    f.megabytesPerSecond = median(mb);
    f.medianUs = median(med);
    f.p99Us = median(p99);
    f.ok = std::all_of(runs.begin(), runs.end(), [](const Figures& r) { return r.ok; });
    return f;
}

// Runs a program in a process group of its own; 'input' receives a pipe to its standard input.
pid_t spawn(const std::vector<const char*>& argv, int* input)
{
    int fds[2];
    // Close-on-exec keeps this pipe out of programs spawned later, while the dup2() copy on
    // standard input survives the exec.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        // Makes the child's pid its group id, so main() can signal it together with the processes
        // it forks.
        setpgid(0, 0);
        dup2(fds[0], STDIN_FILENO);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        execvp(argv[0], const_cast<char* const*>(argv.data()));
        // Reached only if the exec failed. _exit() skips the exit handlers and stdio buffers
        // copied from the parent.
        _exit(127);
    }
    close(fds[0]);
    *input = fds[1];
    return pid;
}

// A failed connection is taken to mean that nobody listens.
bool portFree(int port)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return true;
    close(fd);
    return false;
}

// The first three fields come from the initializer in main(); the process id and the pipe are
// filled in when the program is spawned.
struct Reference {
    const char* name;
    const char* address; // socat's second address: how it echoes
    int port;
    pid_t pid = -1;
    int input = -1;
};

// Clears 'ok' when a run fails and never sets it again, so one flag can be carried across several
// tables.
void printTable(const Reference& reference, bool& ok)
{
    std::printf("\nagainst %s (port %d), median of %d runs each, taken in turns\n", reference.name,
        reference.port, rounds);
    std::printf("%7s | %10s %10s %6s | %10s %10s %6s | %10s %10s %6s\n", "clients", "MB/s eth",
        "MB/s ref", "ratio", "med us eth", "med us ref", "ratio", "p99 us eth", "p99 us ref",
        "ratio");
    for (int clients : { 1, 10, 100 }) {
        std::vector<Figures> ethRuns, refRuns;
        for (int r = 0; r < rounds; ++r) {
            ethRuns.push_back(measure(ethserverPort, clients));
            refRuns.push_back(measure(reference.port, clients));
            ok = ok && ethRuns.back().ok && refRuns.back().ok;
        }
        const Figures eth = medianOf(ethRuns);
        const Figures ref = medianOf(refRuns);
        std::printf("%7d | %10.1f %10.1f %6.2f | %10.1f %10.1f %6.2f | %10.1f %10.1f %6.2f%s\n",
            clients, eth.megabytesPerSecond, ref.megabytesPerSecond,
            eth.megabytesPerSecond / ref.megabytesPerSecond, eth.medianUs, ref.medianUs,
            eth.medianUs / ref.medianUs, eth.p99Us, ref.p99Us, eth.p99Us / ref.p99Us,
            eth.ok && ref.ok ? "" : "  (errors)");
        // Shows each row as soon as it is measured, even when the output goes to a pipe or file.
        std::fflush(stdout);
    }
}

} // namespace

int main()
{
    // Writing the quit key to a server that has already died must return an error, not kill the
    // benchmark.
    signal(SIGPIPE, SIG_IGN);
    Reference references[]
        = { { "socat fork PIPE", "PIPE", 10011 }, { "socat fork EXEC:cat", "EXEC:cat", 10012 } };
    // Checked before anything is spawned: a foreign listener on one of these ports would satisfy
    // waitForPort() and be measured in place of the intended server.
    for (int port : { ethserverPort, references[0].port, references[1].port })
        if (!portFree(port)) {
            std::fprintf(stderr, "port %d is in use\n", port);
            return 1;
        }
    int serverInput = -1;
    const pid_t server = spawn({ ETHSERVER_PATH, nullptr }, &serverInput);
    bool started = server > 0 && waitForPort(ethserverPort);
    for (Reference& r : references) {
        const std::string listen = "TCP-LISTEN:" + std::to_string(r.port) + ",fork,reuseaddr";
        r.pid = spawn({ "socat", listen.c_str(), r.address, nullptr }, &r.input);
        started = started && r.pid > 0 && waitForPort(r.port);
    }
    bool ok = started;
    if (!started)
        std::fprintf(stderr, "the servers did not start (is socat installed?)\n");
    else {
        std::printf("echo benchmark on loopback: ethserver on port %d as it ships (debug output "
                    "on, to /dev/null)\n",
            ethserverPort);
        for (const Reference& r : references)
            printTable(r, ok);
        std::printf("\nratios are ethserver / reference: above 1 is better for MB/s, below 1 is "
                    "better for latency\n");
    }

    const char quit = 'Q';
    [[maybe_unused]] ssize_t n = write(serverInput, &quit, 1);
    int status = 0;
    waitpid(server, &status, 0);
    close(serverInput);
    for (Reference& r : references) {
        if (r.pid > 0) {
            // The negative pid addresses the whole process group, so children that socat forked
            // for connections end as well.
            kill(-r.pid, SIGTERM);
            waitpid(r.pid, nullptr, 0);
        }
        close(r.input);
    }
    // Death by a signal fails the first test, and a failed exec shows up as code 127; both make
    // the benchmark exit with 1.
    const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::printf("ethserver ended %s\n", clean ? "with code 0" : "abnormally");
    return ok && clean ? 0 : 1;
}
