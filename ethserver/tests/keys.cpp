/*
 * Tests the server's keyboard from outside: characters are typed on its terminal, then the tests
 * look at what clients receive, what the debug output says and how the terminal is left. Clients
 * are settled with an echoed byte first, since a key pressed too early would miss them. Received
 * messages show that a send took place, while short silences and counts of send lines show that no
 * other did. Tests that end the server themselves leave TearDown() nothing to do.
 */
#include "ethserver_fixture.h"

#include <zim/ziglobal.h>

#include <csignal>
#include <map>
#include <regex>
#include <thread>

namespace {

class EthServerKeys : public EthServerTest {
protected:
    // Connects the clients and makes sure the server has taken each of them on: a client's
    // socket starts reading only once the client is on its server's list, so an echo tells.
    void connectAndSettle(std::vector<TestClient>& clients, int port)
    {
        for (TestClient& c : clients) {
            ASSERT_TRUE(c.connect(port));
            ASSERT_TRUE(c.send({ 0x7f }));
            ASSERT_EQ(c.receive(1), Bytes { 0x7f });
        }
    }

    static void expectMessage(std::vector<TestClient>& clients, const char* what)
    {
        for (TestClient& c : clients)
            EXPECT_EQ(c.receive(3), testMessage()) << what;
    }

    static void expectSilence(std::vector<TestClient>& clients, const char* what)
    {
        // The clients are watched one after the other, 200 ms each. Bytes that arrived before the
        // call count as well, because they are still waiting in the socket.
        for (TestClient& c : clients)
            EXPECT_TRUE(c.staysSilent(200)) << what;
    }
};

// The tests count one such line per receiving client, not one per key press.
const std::string sendLine = debugLineRegex("Client", "client send \\{0, 1, 2\\}");

} // namespace

TEST_F(EthServerKeys, keyOneAndTwoSendTheTestMessageToTheirPortOnly)
{
    std::vector<TestClient> first(2), second(3);
    connectAndSettle(second, 10002);

    server.pressKey('1');
    expectSilence(second, "key 1 with no client on 10001");
    server.pressKey('2');
    expectMessage(second, "key 2");

    connectAndSettle(first, 10001);
    server.pressKey('1');
    expectMessage(first, "key 1");
    expectSilence(second, "key 1 reaches no client of 10002");
    server.pressKey('2');
    expectMessage(second, "key 2 again");
    expectSilence(first, "key 2 reaches no client of 10001");

    for (char key : { 'x', '3', '0', 'q', ' ', '\n', '\033' })
        server.pressKey(key);
    expectSilence(first, "other keys");
    expectSilence(second, "other keys");
    EXPECT_TRUE(server.isRunning());
    // Key 2 reached three clients, key 1 two, and key 2 three again: eight lines. The very first
    // key 1 had no receiver and adds none.
    EXPECT_EQ(server.countLines(sendLine), 3 + 2 + 3);
}

TEST_F(EthServerKeys, aDisconnectedClientNoLongerReceives)
{
    std::vector<TestClient> clients(3);
    connectAndSettle(clients, 10002);
    // The port probes have already left lines of this kind, so the wait below is for one more than
    // the present count.
    const int removed = server.countLines(debugLineRegex("Server", "remove client"));
    clients[1].close();
    ASSERT_TRUE(server.waitForLines(debugLineRegex("Server", "remove client"), removed + 1));
    const int sent = server.countLines(sendLine);
    server.pressKey('2');
    EXPECT_EQ(clients[0].receive(3), testMessage());
    EXPECT_EQ(clients[2].receive(3), testMessage());
    ASSERT_TRUE(server.waitForLines(sendLine, sent + 2));
    // The wait above is met by two lines even if a third is on its way; the pause gives that one
    // time to show up before the exact count.
    ziUSleep(100000);
    EXPECT_EQ(server.countLines(sendLine), sent + 2) << server.output();
}

TEST_F(EthServerKeys, quitEndsWithCodeZeroAndBothServersStop)
{
    std::vector<TestClient> clients(2);
    connectAndSettle(clients, 10001);
    // Taken while the server runs, to show that the settings found restored at the end had really
    // been changed.
    const termios raw = server.terminalSettings();
    EXPECT_FALSE(raw.c_lflag & ICANON);
    EXPECT_FALSE(raw.c_lflag & ECHO);

    server.pressKey('Q');
    const int status = server.waitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << server.output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << server.output();
    EXPECT_EQ(server.countLines(debugLineRegex("Server", "server stoped")), 2) << server.output();
    // The servers end in reverse order of creation: 10002 first. A server's socket identity
    // links its lines.
    std::map<std::string, std::string> portOf;
    std::vector<std::string> stopped;
    // A start line with identity 7 and port 10002 stores portOf["7"] = "10002", and the later stop
    // line with 7 looks it up. The spelling "stoped" has to match the server's text.
    const std::regex started(" \\[Server \"\"\\] ([0-9]+) server started 0\\.0\\.0\\.0:(1000[12])");
    const std::regex stoped(" \\[Server \"\"\\] ([0-9]+) server stoped");
    for (const std::string& line : server.lines()) {
        std::smatch m;
        if (std::regex_match(line, m, started))
            portOf[m[1]] = m[2];
        else if (std::regex_match(line, m, stoped))
            stopped.push_back(portOf[m[1]]);
    }
    EXPECT_EQ(stopped, (std::vector<std::string> { "10002", "10001" })) << server.output();
    const termios restored = server.terminalSettings();
    EXPECT_TRUE(restored.c_lflag & ICANON);
    EXPECT_TRUE(restored.c_lflag & ECHO);
    // The clients learn that the server has gone.
    for (TestClient& c : clients)
        EXPECT_TRUE(c.receive(1).empty());
}

// Keys pressed while clients come and go: the keyboard thread must never walk a clients list
// that the accepting and the client threads are changing.
TEST_F(EthServerKeys, keysWhileClientsComeAndGo)
{
    std::vector<TestClient> steadyFirst(2), steadySecond(2);
    connectAndSettle(steadyFirst, 10001);
    connectAndSettle(steadySecond, 10002);

    std::atomic<bool> done { false };
    std::vector<std::thread> churn;
    // Four threads per port: even t goes to 10001, odd t to 10002. Within i = 0 to 3 each mix
    // occurs once: with or without bytes sent, closed or reset.
    for (int t = 0; t < 8; ++t)
        churn.emplace_back([t, &done] {
            for (int i = 0; !done; ++i) {
                TestClient c;
                if (!c.connect(t % 2 ? 10002 : 10001))
                    continue;
                if (i % 3 == 0)
                    c.send({ 1, 2, 3 });
                if (i % 2)
                    c.abort();
            }
        });
    int ones = 0, twos = 0;
    for (int i = 0; i < 300; ++i) {
        // The index walks through 1, 2 and x, so 300 presses give 100 of each, and every steady
        // client expects 100 messages of three bytes.
        const char key = "12x"[i % 3];
        ones += key == '1';
        twos += key == '2';
        server.pressKey(key);
        ziUSleep(3000);
    }
    // The churn threads hold a reference to done and must be joined before it goes out of scope.
    done = true;
    for (auto& t : churn)
        t.join();

    Bytes expectedFirst, expectedSecond;
    for (int i = 0; i < ones; ++i)
        expectedFirst.insert(expectedFirst.end(), { 0, 1, 2 });
    for (int i = 0; i < twos; ++i)
        expectedSecond.insert(expectedSecond.end(), { 0, 1, 2 });
    for (TestClient& c : steadyFirst) {
        EXPECT_EQ(c.receive(expectedFirst.size()), expectedFirst);
        // Exact bytes followed by silence rule out a message sent twice.
        EXPECT_TRUE(c.staysSilent(100));
    }
    for (TestClient& c : steadySecond) {
        EXPECT_EQ(c.receive(expectedSecond.size()), expectedSecond);
        EXPECT_TRUE(c.staysSilent(100));
    }
}

// Ended by a signal, the program gives the terminal back as it found it.
class EthServerSignals : public EthServerTest, public ::testing::WithParamInterface<int> { };

TEST_P(EthServerSignals, terminalIsRestored)
{
    const int signal = GetParam();
    EXPECT_FALSE(server.terminalSettings().c_lflag & ICANON);
    // SIGINT takes the operator's way: the terminal driver turns byte 3 into the signal, which
    // works only while the raw input mode leaves ISIG on. SIGTERM goes straight to the pid.
    if (signal == SIGINT)
        server.pressKey('\003'); // Ctrl+C on the terminal
    else
        server.sendSignal(signal);
    const int status = server.waitForExit();
    // The process has to die of the signal itself; restoring the terminal and then calling exit()
    // would not pass.
    ASSERT_TRUE(WIFSIGNALED(status)) << status << "\n" << server.output();
    EXPECT_EQ(WTERMSIG(status), signal);
    const termios restored = server.terminalSettings();
    EXPECT_TRUE(restored.c_lflag & ICANON);
    EXPECT_TRUE(restored.c_lflag & ECHO);
}

INSTANTIATE_TEST_SUITE_P(EndedBy, EthServerSignals, ::testing::Values(SIGTERM, SIGINT));
