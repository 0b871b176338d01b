#pragma once

#include <cstdint>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// A plain TCP client on the loopback interface, independent of the library under test.
class TestClient {
public:
    TestClient() = default;
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    bool connect(int port);
    bool isConnected() const { return m_fd >= 0; }
    bool send(const Bytes& bytes);
    // What arrives until 'size' bytes are there or the time is up.
    Bytes receive(std::size_t size, int timeoutMs = 20000);
    // True when nothing arrives within the time.
    bool staysSilent(int timeoutMs);
    // Reads and drops what still arrives; true once the peer has ended the connection.
    bool waitForEnd(int timeoutMs);
    void close();
    // Ends the connection with a reset instead of an orderly close.
    void abort();

private:
    int m_fd = -1;
};

Bytes testMessage();
Bytes patternBytes(std::size_t size, unsigned seed);
