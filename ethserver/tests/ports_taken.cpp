/*
 * Runs the server as a separate process while this test holds one or both of its ports. With both
 * held, the server has to give its reasons and end by itself with a failure status; with only
 * 10001 held, it has to echo bytes on 10002 and end cleanly on Q. Both tests need the two ports
 * free when they start.
 */
#include "ethserver_process.h"
#include "loopback_sockets.h"
#include "test_client.h"
#include "wait_for.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace {

// This test process listens on the port itself: a listener on the loopback address keeps
// the server from listening on all addresses.
class HeldPort {
public:
    explicit HeldPort(int port)
        : m_fd(listenOn(port))
    {
    }
    ~HeldPort() { close(m_fd); }
    bool isHeld() const { return m_fd >= 0; }

private:
    int m_fd;
};

TEST(EthServerPorts, BothTakenEndsWithAReasonAndAFailureStatus)
{
    // Declared before the server and so destroyed after it: the ports stay taken for as long as
    // the server lives.
    const HeldPort first(10001);
    const HeldPort second(10002);
    ASSERT_TRUE(first.isHeld() && second.isHeld()) << "another program uses port 10001 or 10002";
    EthServerProcess server;
    ASSERT_TRUE(server.start());
    const int status = server.waitForExit(20);
    // A server killed after the 20 seconds gives -1, which is no wait status for the macros below.
    ASSERT_NE(status, -1) << "still running with no port to serve\n" << server.output();
    EXPECT_TRUE(WIFEXITED(status)) << server.output();
    EXPECT_NE(WEXITSTATUS(status), 0) << server.output();
    EXPECT_EQ(server.countLines("ethserver: neither port could listen.*"), 1) << server.output();
    EXPECT_EQ(server.countLines("ethserver: cannot listen on 0\\.0\\.0\\.0:1000[12]: .+"), 2)
        << server.output();
}

TEST(EthServerPorts, OneTakenServesTheOtherAndEndsCleanly)
{
    const HeldPort first(10001);
    ASSERT_TRUE(first.isHeld()) << "another program uses port 10001";
    // A listener already on 10002 would satisfy the wait below without the server.
    ASSERT_FALSE(EthServerProcess::portAccepts(10002)) << "another program uses port 10002";
    EthServerProcess server;
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(waitFor([] { return EthServerProcess::portAccepts(10002); }, 30))
        << server.output();
    ASSERT_TRUE(server.waitForRawTerminal()) << server.output();
    TestClient client;
    ASSERT_TRUE(client.connect(10002));
    const Bytes bytes = patternBytes(1000, 7);
    ASSERT_TRUE(client.send(bytes));
    EXPECT_EQ(client.receive(bytes.size()), bytes);
    client.close();
    server.pressKey('Q');
    const int status = server.waitForExit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n"
                                                               << server.output();
}

} // namespace
