/*
 * Loads the server with 200 client threads that send patterns of random size and compare each echo
 * with what was sent. A thread connects, waits at the StartLine, exchanges up to 1000 messages and
 * records its result in the shared Outcome, whose counters are atomic because the threads write
 * them at the same time. The test joins the threads, judges the totals and then checks with a new
 * client that the server still echoes.
 */
#include "ethserver_fixture.h"

#include <condition_variable>
#include <random>
#include <thread>

namespace {

// 200 clients: the debug output of their traffic goes to /dev/null.
class EthServerLoad : public EthServerTest {
protected:
    // With this, SetUp() also skips its wait for the probes to leave, which relies on the output.
    bool discardOutput() const override { return true; }
};

// Lets every client connect before any of them starts sending.
class StartLine {
public:
    explicit StartLine(int count)
        : m_waiting(count)
    {
    }
    void arriveAndWait()
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        // The last arrival brings the count to 0 and wakes the others. Fewer arrivals than the
        // constructor's count would leave them waiting for ever.
        if (--m_waiting == 0)
            m_go.notify_all();
        m_go.wait(guard, [this] { return m_waiting == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_go;
    int m_waiting;
};

struct Outcome {
    std::atomic<int> connectFailures { 0 };
    std::atomic<int> corrupted { 0 };
    std::atomic<long long> bytesChecked { 0 };
    std::atomic<int> completed { 0 };
    std::atomic<int> leftEarly { 0 };
};

void runClient(int index, StartLine& start, Outcome& outcome)
{
    // Seeded by the index, so each client draws the same sizes and leaving point in every run.
    std::mt19937 random(static_cast<unsigned>(index) * 7919u + 17u);
    TestClient client;
    const bool connected = client.connect(index % 2 ? 10002 : 10001);
    // Comes before the check of the connection, since a client that failed to connect must be
    // counted too.
    start.arriveAndWait();
    if (!connected) {
        ++outcome.connectFailures;
        return;
    }
    // One client in four leaves at a random moment, some of them with an echo under way.
    const int leaveAt = index % 4 == 0 ? static_cast<int>(random() % 1000) : 1000;
    for (int message = 0; message < 1000; ++message) {
        const std::size_t size = 1 + random() % (message % 50 == 0 ? 16384 : 600);
        const Bytes sent = patternBytes(size, static_cast<unsigned>(index * 100000 + message));
        if (!client.send(sent)) {
            ++outcome.corrupted;
            return;
        }
        if (message == leaveAt) {
            ++outcome.leftEarly;
            if (random() % 2)
                client.abort();
            return;
        }
        if (client.receive(size) != sent) {
            ++outcome.corrupted;
            return;
        }
        outcome.bytesChecked += static_cast<long long>(size);
    }
    if (!client.staysSilent(10))
        ++outcome.corrupted;
    ++outcome.completed;
}

} // namespace

TEST_F(EthServerLoad, twoHundredClientsEchoEveryByteAndLeaveAtRandom)
{
    constexpr int clients = 200;
    StartLine start(clients);
    Outcome outcome;
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back(runClient, i, std::ref(start), std::ref(outcome));
    for (auto& t : threads)
        t.join();

    EXPECT_EQ(outcome.connectFailures, 0);
    EXPECT_EQ(outcome.corrupted, 0);
    EXPECT_EQ(outcome.completed + outcome.leftEarly, clients);
    // Indices divisible by 4 leave early, 50 of 200, so 150 complete when nothing fails.
    EXPECT_GT(outcome.completed, clients / 2);
    EXPECT_GT(outcome.bytesChecked, 0);
    std::cout << "clients completed " << outcome.completed << ", left early " << outcome.leftEarly
              << ", bytes checked " << outcome.bytesChecked << "\n";

    // Still serving after the load.
    TestClient after;
    ASSERT_TRUE(after.connect(10002));
    const Bytes chunk = patternBytes(777, 5);
    ASSERT_TRUE(after.send(chunk));
    EXPECT_EQ(after.receive(chunk.size()), chunk);
}
