/*
 * Tests the echo server from outside, as a process reached over TCP, with its debug output as a
 * second source of evidence. Clients send generated bytes and compare what returns, then check for
 * silence to catch surplus or foreign data. Most tests use the fixture's running server; the last
 * one occupies a port first and therefore starts the process itself.
 */
#include "ethserver_fixture.h"
#include "wait_for.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <regex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

class EthServerEcho : public EthServerTest { };

} // namespace

TEST_F(EthServerEcho, bytesComeBackUnchangedChunkByChunkOnBothPorts)
{
    for (int port : { 10001, 10002 }) {
        TestClient client;
        ASSERT_TRUE(client.connect(port));
        unsigned seed = static_cast<unsigned>(port);
        for (std::size_t size : { 1, 2, 3, 100, 1460, 4096, 65536 }) {
            // The seed changes with each chunk, so an echo left over from an earlier one would not
            // match.
            const Bytes chunk = patternBytes(size, ++seed);
            ASSERT_TRUE(client.send(chunk));
            EXPECT_EQ(client.receive(size), chunk) << "port " << port << ", chunk of " << size;
        }
        EXPECT_TRUE(client.staysSilent(50));
    }
}

TEST_F(EthServerEcho, severalClientsAtOnceGetOnlyTheirOwnBytes)
{
    constexpr int clientsPerPort = 8;
    std::vector<std::thread> threads;
    // Failures are counted here and checked after the joins, because a fatal assertion inside a
    // thread would leave only that thread's function.
    std::atomic<int> mismatches { 0 };
    for (int i = 0; i < 2 * clientsPerPort; ++i)
        threads.emplace_back([i, &mismatches] {
            TestClient client;
            // Odd numbers go to 10002 and even ones to 10001, eight clients each.
            if (!client.connect(i % 2 ? 10002 : 10001)) {
                ++mismatches;
                return;
            }
            for (unsigned round = 0; round < 50; ++round) {
                // Sizes stay within 1 to 3000: client 3 in round 40 sends 1 + 3919 % 3000 = 920
                // bytes. With rounds below 50, the seed i * 1000 + round is different for every
                // message, so bytes from another client show up as a mismatch.
                const Bytes chunk
                    = patternBytes(1 + (round * 97 + i * 13) % 3000, i * 1000 + round);
                if (!client.send(chunk) || client.receive(chunk.size()) != chunk)
                    ++mismatches;
            }
            if (!client.staysSilent(50))
                ++mismatches;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(mismatches, 0);
}

TEST_F(EthServerEcho, debugLinesTellEachStepWithTagAndSocket)
{
    EXPECT_EQ(server.countLines(debugLineRegex("Server", "server started 0\\.0\\.0\\.0:10001")), 1)
        << server.output();
    EXPECT_EQ(server.countLines(debugLineRegex("Server", "server started 0\\.0\\.0\\.0:10002")), 1);
    {
        // The inner scope closes the connection at its end, which brings about the "client
        // disconnected" line sought below.
        TestClient client;
        ASSERT_TRUE(client.connect(10002));
        ASSERT_TRUE(client.send({ 'a', 'b', 0xff }));
        ASSERT_EQ(client.receive(3).size(), 3u);
    }
    const std::string readed = debugLineRegex("Client", "readed 3 bytes 61 62 ff");
    ASSERT_TRUE(server.waitForLines(readed, 1)) << server.output();
    // The lines of this one connection carry the identity of its socket. Identities of
    // released sockets come again, so the nearest lines around the echo are the ones.
    const std::regex readedWithId(" \\[Client \"\"\\] ([0-9]+) readed 3 bytes 61 62 ff");
    bool connected = false, disconnected = false;
    // The disconnection is logged some time after the echo, so the output is read afresh for up to
    // 200 turns of 10 ms.
    for (int attempt = 0; attempt < 200 && !disconnected; ++attempt, ziUSleep(10000)) {
        const std::vector<std::string> lines = server.lines();
        std::smatch m;
        std::size_t at = 0;
        while (at < lines.size() && !std::regex_match(lines[at], m, readedWithId))
            ++at;
        ASSERT_LT(at, lines.size());
        const std::string tag = " [Client \"\"] " + std::string(m[1]) + " ";
        std::size_t before = at;
        // Walks back to the nearest line with the same tag. If there is none, the last decrement
        // wraps to the largest value, and before < at below is false.
        while (before-- > 0 && lines[before].rfind(tag, 0) != 0) { }
        connected = before < at && lines[before] == tag + "client connected";
        std::size_t after = at + 1;
        while (after < lines.size() && lines[after].rfind(tag, 0) != 0)
            ++after;
        disconnected = after < lines.size() && lines[after] == tag + "client disconnected";
    }
    EXPECT_TRUE(connected) << server.output();
    EXPECT_TRUE(disconnected) << server.output();
    // These lines carry the listening socket's identity, not the client's, so they cannot be tied
    // to this connection and only a minimum is checked.
    EXPECT_GE(server.countLines(debugLineRegex("Server", "add client")), 1);
    EXPECT_GE(server.countLines(debugLineRegex("Server", "remove client")), 1);
}

// A client that vanishes while its echo is being written must not end the server (SIGPIPE),
// neither must clients that reset their connections.
TEST_F(EthServerEcho, vanishingClientsLeaveTheServerRunning)
{
    for (int i = 0; i < 20; ++i) {
        TestClient client;
        ASSERT_TRUE(client.connect(i % 2 ? 10002 : 10001));
        // The echo of these 100000 bytes is never read, so the server may still be writing it when
        // the client goes.
        ASSERT_TRUE(client.send(patternBytes(100000, i)));
        // Two of three clients abort; the others just leave through their destructor, so both ways
        // of vanishing occur.
        if (i % 3)
            client.abort();
    }
    // A fresh connection shows that the server still accepts and echoes, not merely that its
    // process exists.
    TestClient survivor;
    ASSERT_TRUE(survivor.connect(10001));
    const Bytes chunk = patternBytes(1000, 99);
    ASSERT_TRUE(survivor.send(chunk));
    EXPECT_EQ(survivor.receive(chunk.size()), chunk);
    EXPECT_TRUE(server.isRunning());
}

// A port already taken by another program must not crash the server: the other port serves.
TEST(EthServerPortInUse, theOtherPortStillServesAndQuitIsClean)
{
    const int taken = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(taken, 0);
    const int on = 1;
    setsockopt(taken, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(10001);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0)
        << "port 10001 is not free";
    // Listening matters: on Linux two sockets with SO_REUSEADDR can share a port as long as
    // neither listens, and the server sets that option too.
    ASSERT_EQ(listen(taken, 4), 0);

    EthServerProcess server;
    ASSERT_TRUE(server.start());
    // Only 10002 is waited for; 10001 would be answered by the socket opened above.
    ASSERT_TRUE(waitFor([] { return EthServerProcess::portAccepts(10002); }, 30));
    ASSERT_TRUE(server.waitForRawTerminal());
    TestClient client;
    ASSERT_TRUE(client.connect(10002));
    ASSERT_TRUE(client.send({ 4, 5, 6 }));
    EXPECT_EQ(client.receive(3), (Bytes { 4, 5, 6 }));
    // The first server has no clients, so this key must do no harm, and the message received below
    // comes from key 2.
    server.pressKey('1');
    server.pressKey('2');
    EXPECT_EQ(client.receive(3), testMessage());
    EXPECT_EQ(server.countLines(".*listen: cannot listen on 0\\.0\\.0\\.0:10001 .*"), 1)
        << server.output();
    // Only the server that listens says it started.
    EXPECT_EQ(server.countLines(debugLineRegex("Server", "server started 0\\.0\\.0\\.0:10001")), 0)
        << server.output();
    EXPECT_EQ(server.countLines(debugLineRegex("Server", "server started 0\\.0\\.0\\.0:10002")), 1)
        << server.output();
    server.pressKey('Q');
    const int status = server.waitForExit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << server.output();
    // Held until the server has exited, so the port stays taken for the whole test.
    close(taken);
}
