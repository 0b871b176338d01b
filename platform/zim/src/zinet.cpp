#include "zinet.h"

#include "ziaddresslist.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ziNet {

namespace {

    ZiAddressList resolve(const ZiString& host, int port, int type, bool passive)
    {
        addrinfo hints {};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = type;
        hints.ai_flags = AI_NUMERICSERV | (passive ? AI_PASSIVE : 0);
        const char* name = host.isEmpty() ? (passive ? nullptr : "127.0.0.1") : host.data();
        const ZiString service = ZiString::number(port);
        addrinfo* list = nullptr;
        if (getaddrinfo(name, service.data(), &hints, &list) != 0) {
            errno = EHOSTUNREACH;
            return ZiAddressList();
        }
        return ZiAddressList(list);
    }

    bool connectedWithin(int fd, int timeoutMs, int wakeFd)
    {
        // The wake entry's revents starts at zero, so the test below stays false when wakeFd is
        // negative and left out of the poll.
        pollfd p[2] = { { fd, POLLOUT, 0 }, { wakeFd, POLLIN, 0 } };
        int r;
        do
            r = poll(p, wakeFd >= 0 ? 2 : 1, timeoutMs);
        while (r < 0 && errno == EINTR);
        if (r <= 0 || (p[1].revents & POLLIN)) {
            errno = r == 0 ? ETIMEDOUT : ECANCELED;
            return false;
        }
        // Writable means only that the attempt has ended; SO_ERROR tells whether it succeeded.
        int error = 0;
        socklen_t length = sizeof(error);
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            errno = error ? error : EIO;
            return false;
        }
        return true;
    }

    ZiUniqueFd connectOne(const addrinfo& a, int timeoutMs, int wakeFd)
    {
        ZiUniqueFd fd(
            socket(a.ai_family, a.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a.ai_protocol));
        if (!fd.isValid())
            return fd;
        if (connect(fd.get(), a.ai_addr, a.ai_addrlen) != 0
            && !(errno == EINPROGRESS && connectedWithin(fd.get(), timeoutMs, wakeFd))) {
            const int error = errno;
            fd.reset();
            errno = error;
            return fd;
        }
        fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
        return fd;
    }

    ZiUniqueFd bindOne(const addrinfo& a, bool reuseAddress, bool stream)
    {
        ZiUniqueFd fd(socket(a.ai_family, a.ai_socktype | SOCK_CLOEXEC, 0));
        if (!fd.isValid())
            return fd;
        const int on = reuseAddress ? 1 : 0;
        setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        if (bind(fd.get(), a.ai_addr, a.ai_addrlen) != 0
            || (stream && ::listen(fd.get(), SOMAXCONN) != 0)) {
            const int error = errno;
            fd.reset();
            errno = error;
        }
        return fd;
    }

    // Tries every address in turn; the error of the last one is kept when none works.
    template <class Open> ZiUniqueFd firstThatOpens(const ZiAddressList& list, Open open)
    {
        int error = ECONNREFUSED;
        for (const addrinfo* a = list.first(); a; a = a->ai_next) {
            ZiUniqueFd fd = open(*a);
            if (fd.isValid())
                return fd;
            error = errno;
        }
        errno = error;
        return ZiUniqueFd();
    }

} // namespace

bool parseHostPort(const ZiString& text, ZiString* host, int* port)
{
    // Splitting at the last colon leaves those of an IPv6 host alone: "[::1]:80" gives "::1" and
    // 80.
    const int colon = text.findLast(':');
    if (colon < 0)
        return false;
    ZiString h = text.left(colon);
    const ZiString p = text.mid(colon + 1);
    if (h.startsWith("[") && h.endsWith("]"))
        h = h.mid(1, h.length() - 2);
    // Five digits at most keep atoi from overflowing: 99999 still converts and is refused below.
    // Signs and spaces fail the digit test. The outputs are untouched on failure.
    if (p.isEmpty() || p.length() > 5
        || !std::all_of(p.data(), p.data() + p.size(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int value = std::atoi(p.data());
    if (value > 65535)
        return false;
    if (host)
        *host = h;
    if (port)
        *port = value;
    return true;
}

ZiUniqueFd connectStream(const ZiString& host, int port, int timeoutMs, int wakeFd)
{
    const ZiAddressList list = resolve(host, port, SOCK_STREAM, false);
    if (list.isEmpty())
        return ZiUniqueFd();
    return firstThatOpens(
        list, [&](const addrinfo& a) { return connectOne(a, timeoutMs, wakeFd); });
}

ZiUniqueFd listenStream(const ZiString& host, int port, bool reuseAddress)
{
    const ZiAddressList list = resolve(host, port, SOCK_STREAM, true);
    if (list.isEmpty())
        return ZiUniqueFd();
    return firstThatOpens(list, [&](const addrinfo& a) { return bindOne(a, reuseAddress, true); });
}

ZiUniqueFd openDatagram(const ZiString& host, int port, bool bindIt)
{
    const ZiAddressList list = resolve(host, port, SOCK_DGRAM, bindIt);
    if (list.isEmpty())
        return ZiUniqueFd();
    if (bindIt)
        return firstThatOpens(list, [](const addrinfo& a) { return bindOne(a, true, false); });
    return firstThatOpens(list, [](const addrinfo& a) {
        ZiUniqueFd fd(socket(a.ai_family, a.ai_socktype | SOCK_CLOEXEC, 0));
        if (fd.isValid() && connect(fd.get(), a.ai_addr, a.ai_addrlen) != 0) {
            const int error = errno;
            fd.reset();
            errno = error;
        }
        return fd;
    });
}

void configureStream(int fd, int sendTimeoutMs)
{
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    // 2500 ms becomes 2 s and 500000 us. Zero means no time limit.
    timeval timeout { sendTimeoutMs / 1000, (sendTimeoutMs % 1000) * 1000 };
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
}

namespace {

    std::int64_t nowMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // The socket's send timeout in milliseconds; 0 when it has none.
    std::int64_t sendTimeoutMs(int fd)
    {
        timeval timeout {};
        socklen_t length = sizeof(timeout);
        if (getsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, &length) != 0)
            return 0;
        return static_cast<std::int64_t>(timeout.tv_sec) * 1000 + timeout.tv_usec / 1000;
    }

} // namespace

int writeAll(int fd, const void* data, int size, bool socket, int* written)
{
    const auto* bytes = static_cast<const char*>(data);
    const std::int64_t startMs = socket ? nowMs() : 0;
    int done = 0;
    while (done < size) {
        const auto rest = static_cast<size_t>(size - done);
        const ssize_t n
            = socket ? send(fd, bytes + done, rest, MSG_NOSIGNAL) : ::write(fd, bytes + done, rest);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        done += static_cast<int>(n);
        if (written)
            *written = done;
        // A blocking send returns short when the send timeout ran out (or a signal came): the
        // whole write may take one timeout, not one per piece. The kernel counts the timeout
        // in its own ticks, so a little less than it counts as all of it.
        if (socket && done < size) {
            const std::int64_t timeout = sendTimeoutMs(fd);
            if (timeout > 0 && nowMs() - startMs >= timeout * 9 / 10) {
                errno = EAGAIN;
                return -1;
            }
        }
    }
    return done;
}

int localPort(int fd)
{
    sockaddr_storage address {};
    socklen_t length = sizeof(address);
    if (fd < 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
}

bool waitReadable(int fd, int wakeFd, int timeoutMs)
{
    pollfd p[2] = { { fd, POLLIN, 0 }, { wakeFd, POLLIN, 0 } };
    int r;
    do
        r = poll(p, 2, timeoutMs);
    while (r < 0 && errno == EINTR);
    // Any event on fd counts, hang-up and error included, so that the caller's next read meets the
    // end or the failure.
    return r > 0 && !(p[1].revents & POLLIN) && p[0].revents;
}

ZiString addressText(const sockaddr_storage& address)
{
    char host[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &a.sin_addr, host, sizeof(host));
        return ZiString(host) + ":" + ZiString::number(ntohs(a.sin_port));
    }
    const auto& a = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &a.sin6_addr, host, sizeof(host));
    return "[" + ZiString(host) + "]:" + ZiString::number(ntohs(a.sin6_port));
}

ZiString errorText(int error)
{
    // The GNU strerror_r may return a fixed string and leave the buffer unused, so its result is
    // taken and not the buffer.
    char text[256] = {};
    return ZiString(strerror_r(error, text, sizeof(text)));
}

} // namespace ziNet
