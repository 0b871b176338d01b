#pragma once

#include "ethserver_process.h"
#include "test_client.h"
#include "wait_for.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

// Debug lines of the server: a leading blank, the object's tag and its socket's identity.
inline std::string debugLineRegex(const char* className, const std::string& rest)
{
    return std::string(" \\[") + className + " \"\"\\] [0-9]+ " + rest;
}

// Starts ethserver for one test and, unless the test ended it itself, ends it with Q and
// expects the clean end: exit code 0. Its output is shown when a test fails.
class EthServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(EthServerProcess::portAccepts(10001) || EthServerProcess::portAccepts(10002))
            << "another program already listens on port 10001 or 10002";
        ASSERT_TRUE(server.start(discardOutput()));
        ASSERT_TRUE(server.waitForPorts()) << server.output();
        // Keys typed before the listener runs would meet a terminal that is not raw yet.
        ASSERT_TRUE(server.waitForRawTerminal()) << server.output();
        // The probes of the ports are clients too: a key pressed before they have left
        // would send them the test message, and tests count those sends.
        if (!discardOutput()) {
            ASSERT_TRUE(waitFor([this] { return probesHaveLeft(); })) << server.output();
        }
    }

    bool probesHaveLeft()
    {
        return server.countLines(debugLineRegex("Server", "remove client")) >= server.probeCount();
    }

    void TearDown() override
    {
        if (!server.isRunning())
            return;
        server.pressKey('Q');
        const int status = server.waitForExit();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n"
                                                                   << server.output();
    }

    virtual bool discardOutput() const { return false; }

    // A client of the given port whose connection the server has taken on.
    static void connectAll(std::vector<TestClient>& clients, int port)
    {
        for (TestClient& c : clients)
            ASSERT_TRUE(c.connect(port));
    }

    EthServerProcess server;
};
