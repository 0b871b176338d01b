// The servers and clients in this process, on ports of the system's choice.
#include "client.h"
#include "server.h"
#include "test_client.h"
#include "wait_for.h"

#include <zim/ziethernet.h>
#include <zim/ziglobal.h>
#include <zim/zitimemeasurer.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

namespace {

// Counts by class name, independently of any server's list, so it also finds clients that have
// left the list but are not deleted yet.
int liveClients()
{
    int count = 0;
    ZiObject::forEachObject([&](const ZiObject& o) { count += o.className() == "Client"; });
    return count;
}

// Server(0) lets the system choose the port, so the real number has to be asked of the socket.
int portOf(const Server& server) { return server.socket()->localPort(); }

} // namespace

TEST(EthServerSessions, clientsLeaveTheListAndAreReleasedAfterTheirDisconnect)
{
    Server server(0);
    ASSERT_GT(portOf(server), 0);
    EXPECT_EQ(server.socket()->path(), "0.0.0.0:0");
    {
        // Leaving this block destroys the five clients and so closes their connections; the waits
        // after it depend on that.
        std::vector<TestClient> clients(5);
        for (TestClient& c : clients)
            ASSERT_TRUE(c.connect(portOf(server)));
        ASSERT_TRUE(waitFor([&] { return server.clientCount() == 5; }));
        EXPECT_EQ(liveClients(), 5);
    }
    ASSERT_TRUE(waitFor([&] { return server.clientCount() == 0; }, 20));
    // Released once their own raising of "disconnect" is over.
    EXPECT_TRUE(waitFor([] { return liveClients() == 0; }));
}

TEST(EthServerSessions, sendToAllWhileClientsComeAndGo)
{
    Server server(0);
    const int port = portOf(server);
    TestClient steady;
    ASSERT_TRUE(steady.connect(port));
    // Without this wait the first rounds could miss the steady client, and the exact comparison at
    // the end would fail.
    ASSERT_TRUE(waitFor([&] { return server.clientCount() == 1; }));

    std::atomic<bool> done { false };
    std::vector<std::thread> churn;
    for (int t = 0; t < 6; ++t)
        churn.emplace_back([t, port, &done] {
            for (int i = 0; !done; ++i) {
                TestClient c;
                // At i = 0 the odd threads reset and the even ones close; each thread then
                // alternates.
                if (c.connect(port) && (i + t) % 2)
                    c.abort();
            }
        });
    constexpr int rounds = 300;
    for (int i = 0; i < rounds; ++i) {
        server.sendToAll();
        ziUSleep(500);
    }
    done = true;
    for (auto& t : churn)
        t.join();

    Bytes expected;
    for (int i = 0; i < rounds; ++i)
        expected.insert(expected.end(), { 0, 1, 2 });
    // 300 rounds of three bytes make 900; a lost or torn message would show as a difference.
    EXPECT_EQ(steady.receive(expected.size()), expected);
    EXPECT_TRUE(waitFor([&] { return server.clientCount() == 1; }));
}

TEST(EthServerSessions, serverEndsWhileClientsAreTalking)
{
    auto server = std::make_unique<Server>(0);
    const int port = portOf(*server);
    std::vector<TestClient> clients(10);
    for (TestClient& c : clients)
        ASSERT_TRUE(c.connect(port));
    ASSERT_TRUE(waitFor([&] { return server->clientCount() == 10; }));
    std::atomic<bool> done { false };
    // The results of send() are ignored, as sending may fail once the server is gone. The clients
    // have no lock, so the main thread leaves them alone until the join.
    std::thread talker([&] {
        for (int i = 0; !done; ++i)
            clients[i % clients.size()].send(patternBytes(100, i));
    });
    ziUSleep(20000);
    server.reset();
    done = true;
    talker.join();
    // Checked without a wait: the server's destructor must have released its clients by the time
    // reset() returns.
    EXPECT_EQ(liveClients(), 0);
    for (TestClient& c : clients)
        EXPECT_TRUE(c.waitForEnd(10000));
}
