/*
 * Tests how TCP sending behaves when peers stop reading. The fixture floods a server device
 * through a ZiConnection and connects clients that never read; a Reader on its own thread shows
 * whether a healthy client still gets its data. The tests follow the device's statistics by
 * polling, since the work happens on other threads. The last test leaves the connection out and
 * times ziNet::writeAll on a bare socket pair.
 */
#include "loopback_sockets.h"
#include "wait_for.h"

#include "zim/ziconnection.h"

#include "zinet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

const ZiString serverPath = "tcpserver:127.0.0.1:0";
constexpr int chunkBytes = 256 * 1024;

// A connection whose server device gets 256 KB every 50 ms from a sender.
class FloodedServer : public testing::Test {
protected:
    // The path asks for port 0, so the real port is known only once the server listens; the wait
    // on localPort must come before any client connects.
    void startFlood(int sendTimeoutMs)
    {
        server = connection.addDevice(serverPath, ZiIODevice::WriteOnly);
        ASSERT_TRUE(server);
        server->setProperty("sendTimeout", sendTimeoutMs);
        ASSERT_TRUE(connection.addSender("flood", serverPath, 20, false));
        const std::string data(chunkBytes, 'f');
        ASSERT_TRUE(connection.setSenderFixedData("flood", ZiByteArray(data.data(), data.size())));
        connection.start();
        ASSERT_TRUE(waitFor([&] { return server->property("localPort").toInt() > 0; }));
        port = server->property("localPort").toInt();
    }
    // Clients that connect and never read.
    void connectStuckClients(int count)
    {
        // A connect succeeds as soon as the kernel has queued it, perhaps before the server
        // accepts, so the tests wait for the client count afterwards.
        for (int i = 0; i < count; ++i) {
            const int fd = connectTo(port);
            ASSERT_GE(fd, 0);
            stuck.push_back(fd);
        }
    }
    void TearDown() override
    {
        // The connection stops while the stuck clients are still open, so stopping has to cope
        // with them too.
        connection.stop();
        for (int fd : stuck)
            close(fd);
    }
    const ZiConnectionStatistics::Device serverFigures() const
    {
        // The fixture adds one device, hence index 0; calling this before startFlood would find no
        // device.
        return connection.statistics().devices.at(0);
    }

    ZiConnection connection { "flood" };
    ZiIODevice* server = nullptr;
    int port = 0;
    std::vector<int> stuck;
};

// Reads everything on its own thread and keeps the longest wait between two reads.
class Reader {
public:
    // The thread starts inside the initializer list. m_thread is declared last so that the flags
    // and counters run() uses exist by then.
    explicit Reader(int fd)
        : m_fd(fd)
        , m_thread([this] { run(); })
    {
    }
    ~Reader()
    {
        // run() sees the flag after at most one 10 ms poll. The join comes before the close, or
        // the thread could read from a closed descriptor.
        m_done = true;
        m_thread.join();
        close(m_fd);
    }
    long long bytes() const { return m_bytes.load(); }
    double longestGapMs() const { return m_longestGapMs.load(); }
    bool ended() const { return m_ended.load(); }

private:
    void run()
    {
        std::vector<char> chunk(1 << 16);
        Clock::time_point last {};
        while (!m_done.load()) {
            pollfd p { m_fd, POLLIN, 0 };
            if (poll(&p, 1, 10) != 1)
                continue;
            const ssize_t n = ::read(m_fd, chunk.data(), chunk.size());
            // Zero means the server closed the connection, a negative value an error; both count
            // as ended.
            if (n <= 0) {
                m_ended = true;
                return;
            }
            const Clock::time_point now = Clock::now();
            // The first read has no earlier one to measure from, as last is still unset.
            if (m_bytes.load() > 0)
                m_longestGapMs = std::max(m_longestGapMs.load(),
                    std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
            m_bytes += n;
        }
    }

    const int m_fd;
    std::atomic<bool> m_done { false };
    std::atomic<bool> m_ended { false };
    std::atomic<long long> m_bytes { 0 };
    std::atomic<double> m_longestGapMs { 0 };
    std::thread m_thread;
};

TEST_F(FloodedServer, StuckClientsDelayNeitherTheReaderNorClosing)
{
    constexpr int sendTimeoutMs = 1000;
    startFlood(sendTimeoutMs);
    Reader reader(connectTo(port));
    // A whole chunk must have arrived first, so that a later stall can be put down to the stuck
    // clients.
    ASSERT_TRUE(waitFor([&] { return reader.bytes() >= chunkBytes; }));
    const Clock::time_point connected = Clock::now();
    connectStuckClients(16);
    // 16 stuck clients and the reader make 17.
    ASSERT_TRUE(waitFor([&] { return serverFigures().clients == 17; }));

    // A view polls the figures meanwhile, as a monitor would.
    std::atomic<bool> polling { true };
    std::thread monitor([&] {
        while (polling.load()) {
            EXPECT_LE(serverFigures().clients, 17);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    double firstDropMs = -1;
    const bool allDropped = waitFor(
        [&] {
            // The first poll that sees a drop notes the time; -1 stands for none seen yet.
            const long long dropped = serverFigures().droppedClients;
            if (dropped > 0 && firstDropMs < 0)
                firstDropMs = msSince(connected);
            return dropped == 16;
        },
        30);
    const double allDroppedMs = msSince(connected);
    // The monitor is joined before the ASSERT below, because that returns on failure and
    // destroying a joinable thread ends the process.
    polling = false;
    monitor.join();
    ASSERT_TRUE(allDropped) << serverFigures().droppedClients << " of 16 stuck clients dropped";

    // None goes before it has taken nothing for a whole send timeout; all go within the time
    // their sockets need to fill up at 5 MB/s and one more timeout.
    EXPECT_GE(firstDropMs, sendTimeoutMs * 0.9);
    EXPECT_LT(allDroppedMs, sendTimeoutMs + 6000.0);
    const long long afterDrops = reader.bytes();
    // More than 4 * 256 KB must still arrive after the drops, so the reader's stream goes on and
    // is not just draining one chunk.
    EXPECT_TRUE(waitFor([&] { return reader.bytes() > afterDrops + 4 * chunkBytes; }));
    EXPECT_FALSE(reader.ended());
    EXPECT_EQ(serverFigures().clients, 1);
    EXPECT_FALSE(serverFigures().error.isEmpty()) << "the drops are not told";
    EXPECT_LT(reader.longestGapMs(), 200.0);
}

TEST_F(FloodedServer, ClosesAtOnceWhileClientsAreStuckWithFullQueues)
{
    // One minute is far longer than the test runs, so no client can reach its timeout and the
    // closing alone is measured.
    startFlood(60000);
    connectStuckClients(16);
    ASSERT_TRUE(waitFor([&] { return serverFigures().clients == 16; }));
    // Long enough for every socket and queue to be full: the sender keeps trying.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const Clock::time_point start = Clock::now();
    server->close();
    EXPECT_LT(msSince(start), 100.0);
    EXPECT_EQ(serverFigures().droppedClients, 0) << "a client was dropped before its timeout";
}

TEST(SocketWrite, APeerThatStopsReadingCostsOneSendTimeoutNotOnePerPiece)
{
    const int listener = listenOn(0);
    // The listen backlog completes this connect before anyone accepts, so one thread can do both
    // ends.
    const int writer = connectTo(portOf(listener));
    const int peer = acceptWithin(listener);
    ASSERT_TRUE(writer >= 0 && peer >= 0);
    constexpr int timeoutMs = 300;
    ziNet::configureStream(writer, timeoutMs);
    // Far more than the socket buffers of both ends hold.
    const std::string data(64 << 20, 'x');
    const Clock::time_point start = Clock::now();
    int written = 0;
    const int result
        = ziNet::writeAll(writer, data.data(), static_cast<int>(data.size()), true, &written);
    const double tookMs = msSince(start);
    EXPECT_EQ(result, -1);
    EXPECT_GT(written, 0);
    EXPECT_LT(written, static_cast<int>(data.size()));
    // With a timeout of 300 ms the call must take 240 to 510 ms. A second timeout would bring it
    // to 600 ms, so the upper bound catches one wait per piece.
    EXPECT_GE(tookMs, timeoutMs * 0.8);
    EXPECT_LT(tookMs, timeoutMs * 1.7);
    close(writer);
    close(peer);
    close(listener);
}

} // namespace
