// Forwarding through a running ZiConnection (a tcpserver: device, a channel to a tcp: device on
// an echo sink, and a channel back) against socat forwarding the same way
// (TCP-LISTEN,fork -> TCP to the same echo sink). A client sends bytes through the forwarder
// and reads the echo: throughput (MB/s, both directions at once) and the round-trip latency of
// 64-byte messages (median, p99). Each figure is the median of several runs, taken in turns.
// The forwarder is measured once more with 16 clients beside the measuring one that connect to
// its tcpserver: device and never read: they must cost the others next to nothing.
#include <zim/ziconnection.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t bulkBytes = 256u << 20;
constexpr std::size_t bulkChunk = 65536;
constexpr int pings = 2000;
constexpr int runs = 5;
constexpr int sinkPort = 10031;
constexpr int connectionPort = 10032;
constexpr int socatPort = 10033;
constexpr int socatBigPort = 10034;
constexpr int stuckClients = 16;

using Clock = std::chrono::steady_clock;

int listenOn(int port)
{
    // Close-on-exec keeps this socket out of the socat processes, which are started later with
    // fork and exec.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // Lets a new run bind the port while connections of an earlier run are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(fd, 16) != 0)
        return -1;
    return fd;
}

int connectTo(int port)
{
    // Retries for about 2 seconds (200 times 10 ms), because a forwarder just started may not be
    // listening yet. Each attempt takes a new socket, since the state of one whose connect failed
    // is not portable.
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0) {
            const int on = 1;
            // Without this, Nagle's algorithm could hold back small messages and distort the
            // round-trip times.
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
            return fd;
        }
        close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// Repeats send until everything is accepted, since one call may take only a part. A closed peer
// gives false instead of SIGPIPE.
bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Echoes every connection on a thread of its own, for the whole run.
void runEchoSink(int listener)
{
    for (;;) {
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        // The descriptor is captured by value and belongs to this thread, which closes it when the
        // peer ends or a write fails.
        std::thread([fd] {
            std::vector<char> chunk(bulkChunk);
            for (ssize_t n; (n = read(fd, chunk.data(), chunk.size())) > 0;)
                if (!writeAll(fd, chunk.data(), static_cast<std::size_t>(n)))
                    break;
            close(fd);
        }).detach();
    }
}

// The zeros remain where a measurement could not be made: no connection, an incomplete echo or no
// round trip.
struct Figures {
    double megabytesPerSecond = 0;
    double medianUs = 0;
    double p99Us = 0;
};

double bulk(int port)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the forwarder sees the client
    const auto start = Clock::now();
    // Writing needs its own thread. If one thread sent all 256 MiB before reading, the returning
    // echo would fill the socket buffers and both directions would stall.
    std::thread writer([fd] {
        std::vector<char> chunk(bulkChunk, 'x');
        for (std::size_t sent = 0; sent < bulkBytes; sent += bulkChunk)
            if (!writeAll(fd, chunk.data(), chunk.size()))
                return;
    });
    std::vector<char> chunk(bulkChunk);
    std::size_t got = 0;
    while (got < bulkBytes) {
        const ssize_t n = read(fd, chunk.data(), chunk.size());
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    // The clock stops when the last echoed byte is in, before the writer is joined.
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    // The writer still uses the descriptor until it ends, so the join comes before the close.
    writer.join();
    close(fd);
    // Bytes are counted once although they travel out and back: 268.4 MB echoed in 0.5 s gives
    // about 537 MB/s. A short echo counts as 0, not as a partial rate.
    return got == bulkBytes ? static_cast<double>(bulkBytes) / 1e6 / s : 0;
}

// Sends one message at a time and waits for its echo, so no two are under way together and each
// sample is a single round trip. Leaves f unchanged if there is no connection or no sample.
void latency(int port, Figures* f)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    char message[64];
    std::memset(message, 'p', sizeof(message));
    std::vector<double> us;
    for (int i = 0; i < pings; ++i) {
        const auto start = Clock::now();
        if (!writeAll(fd, message, sizeof(message)))
            break;
        std::size_t got = 0;
        char back[64];
        // TCP keeps no message boundaries, so the 64 bytes may come back in several pieces.
        while (got < sizeof(back)) {
            const ssize_t n = read(fd, back + got, sizeof(back) - got);
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    close(fd);
    if (us.empty())
        return;
    std::sort(us.begin(), us.end());
    f->medianUs = us[us.size() / 2];
    // With all 2000 samples this is index 1980 of the sorted times, and the median above is index
    // 1000.
    f->p99Us = us[us.size() * 99 / 100];
}

// The two measurements run one after the other on connections of their own, so bulk traffic does
// not load the round trips.
Figures measure(int port)
{
    Figures f;
    f.megabytesPerSecond = bulk(port);
    latency(port, &f);
    return f;
}

// The same, with clients beside the measuring one that never read what they are sent.
Figures measureWithStuckClients(int port)
{
    std::vector<int> stuck;
    for (int i = 0; i < stuckClients; ++i)
        stuck.push_back(connectTo(port));
    const Figures f = measure(port);
    for (int fd : stuck)
        if (fd >= 0)
            close(fd);
    return f;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Takes the median of each figure separately, so one printed row may combine values from different
// runs.
Figures medianOf(const std::vector<Figures>& all)
{
    std::vector<double> mb, med, p99;
    for (const Figures& f : all) {
        mb.push_back(f.megabytesPerSecond);
        med.push_back(f.medianUs);
        p99.push_back(f.p99Us);
    }
    return { median(mb), median(med), median(p99) };
}

// socat with its default 8 KiB transfer buffer, or with 'buffer' bytes.
pid_t startSocat(int port, const char* buffer)
{
    // The parent gets the process id at once, without knowing whether socat started; connectTo's
    // retries cover the time until it listens.
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string listen
            = "TCP-LISTEN:" + std::to_string(port) + ",fork,reuseaddr,bind=127.0.0.1";
        const std::string target = "TCP:127.0.0.1:" + std::to_string(sinkPort);
        if (buffer)
            execlp("socat", "socat", "-b", buffer, listen.c_str(), target.c_str(),
                static_cast<char*>(nullptr));
        else
            execlp("socat", "socat", listen.c_str(), target.c_str(), static_cast<char*>(nullptr));
        // Reached only if exec failed. _exit ends the child without running the parent's exit
        // handlers or flushing its copied output buffers; 127 is the shell's status for a command
        // not found.
        _exit(127);
    }
    return pid;
}

void printRow(const char* name, const Figures& f)
{
    std::printf("%-22s %10.0f %12.1f %10.1f\n", name, f.megabytesPerSecond, f.medianUs, f.p99Us);
}

// Divides a by b: above 1 is better for throughput, below 1 is better for the two latencies.
void printRatio(const char* name, const Figures& a, const Figures& b)
{
    std::printf("%-22s %9.2fx %11.2fx %9.2fx\n", name, a.megabytesPerSecond / b.megabytesPerSecond,
        a.medianUs / b.medianUs, a.p99Us / b.p99Us);
}

} // namespace

int main()
{
    std::signal(SIGPIPE, SIG_IGN);
    const int sink = listenOn(sinkPort);
    if (sink < 0) {
        std::fprintf(stderr, "port %d is taken\n", sinkPort);
        return 1;
    }
    std::thread(runEchoSink, sink).detach();

    const ZiString server = ZiString("tcpserver:127.0.0.1:") + ZiString::number(connectionPort);
    const ZiString upstream = ZiString("tcp:127.0.0.1:") + ZiString::number(sinkPort);
    ZiConnection connection("forwarder");
    ZiIODevice* device = connection.addDevice(upstream, ZiIODevice::ReadWrite);
    connection.addDevice(server, ZiIODevice::ReadWrite);
    connection.addChannel(server, upstream);
    connection.addChannel(upstream, server);
    connection.start();
    const pid_t socat = startSocat(socatPort, nullptr);
    const pid_t socatBig = startSocat(socatBigPort, "65536");
    for (int i = 0; i < 300 && !device->property("connected").toBool(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    std::printf("forwarding %zu MiB each way through a client's echo, then %d round trips of 64 "
                "bytes\nZiConnection (tcpserver: -> channel -> tcp: -> echo sink -> channel back) "
                "against\nsocat TCP-LISTEN,fork -> TCP to the same sink (default 8 KiB buffer, "
                "and -b 65536);\nmedian of %d runs, taken in turns\n\n",
        bulkBytes >> 20, pings, runs);
    for (int port : { connectionPort, socatPort, socatBigPort })
        measure(port); // warm up, unmeasured
    std::vector<Figures> ours, oursStuck, theirs, theirsBig;
    for (int r = 0; r < runs; ++r) {
        ours.push_back(measure(connectionPort));
        oursStuck.push_back(measureWithStuckClients(connectionPort));
        theirs.push_back(measure(socatPort));
        theirsBig.push_back(measure(socatBigPort));
    }
    const Figures a = medianOf(ours);
    const Figures b = medianOf(theirs);
    const Figures c = medianOf(theirsBig);
    const Figures stuck = medianOf(oursStuck);
    std::printf("%-22s %10s %12s %10s\n", "", "MB/s", "median us", "p99 us");
    printRow("ZiConnection", a);
    printRow("ZiConnection, 16 stuck", stuck);
    printRow("socat", b);
    printRow("socat -b 65536", c);
    printRatio("ratio to socat", a, b);
    printRatio("ratio to socat -b", a, c);
    printRatio("16 stuck / none", stuck, a);
    std::printf("\ngoal: throughput ratio >= 1.0, p99 ratio <= 1.0; with 16 stuck clients the "
                "throughput ratio to none >= 0.9\n");
    connection.stop();
    for (pid_t pid : { socat, socatBig }) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    return 0;
}
