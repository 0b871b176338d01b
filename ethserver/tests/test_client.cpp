/*
 * Wraps one blocking TCP socket on the loopback interface, with poll() limiting the time spent on
 * reading. The descriptor is the whole state: at -1 the methods fail, return nothing or do
 * nothing. connect() can be called again on the same object because it closes the old socket
 * first. The free functions supply the bytes that tests compare with.
 */
#include "test_client.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TestClient::~TestClient() { close(); }

bool TestClient::connect(int port)
{
    close();
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close();
        return false;
    }
    const int on = 1;
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    return true;
}

bool TestClient::send(const Bytes& bytes)
{
    std::size_t done = 0;
    while (m_fd >= 0 && done < bytes.size()) {
        // A call may take only part of the bytes, so the loop goes on from done. MSG_NOSIGNAL
        // turns a vanished peer into an error instead of a SIGPIPE that would end the test
        // program.
        const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return m_fd >= 0;
}

Bytes TestClient::receive(std::size_t size, int timeoutMs)
{
    Bytes bytes;
    std::uint8_t chunk[65536];
    while (m_fd >= 0 && bytes.size() < size) {
        pollfd p { m_fd, POLLIN, 0 };
        const int ready = poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        // Never takes more than was asked for, so surplus bytes stay for staysSilent() or the next
        // receive() to find.
        const ssize_t n = recv(m_fd, chunk, std::min(sizeof(chunk), size - bytes.size()), 0);
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

bool TestClient::staysSilent(int timeoutMs)
{
    pollfd p { m_fd, POLLIN, 0 };
    // The end of the connection makes the socket readable too, so a peer that has closed does not
    // count as silent.
    return m_fd >= 0 && poll(&p, 1, timeoutMs) == 0;
}

bool TestClient::waitForEnd(int timeoutMs)
{
    std::uint8_t chunk[65536];
    while (m_fd >= 0) {
        pollfd p { m_fd, POLLIN, 0 };
        const int ready = poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t n = recv(m_fd, chunk, sizeof(chunk), 0);
        if (n < 0 && errno == EINTR)
            continue;
        // An orderly end gives 0 and a reset gives an error; both count as the end.
        if (n <= 0)
            return true;
    }
    return false;
}

void TestClient::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void TestClient::abort()
{
    if (m_fd < 0)
        return;
    // Lingering switched on with a time of 0 makes close() drop unsent data and send a reset.
    const linger reset { 1, 0 };
    setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
    close();
}

Bytes testMessage() { return { 0x00, 0x01, 0x02 }; }

Bytes patternBytes(std::size_t size, unsigned seed)
{
    Bytes bytes(size);
    unsigned state = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        state = state * 1103515245u + 12345u;
        // Takes bits 16 to 23, since the lowest bits of such a generator repeat quickly. Equal
        // size and seed give equal bytes.
        b = static_cast<std::uint8_t>(state >> 16);
    }
    return bytes;
}
