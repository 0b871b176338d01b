/*
 * Turns host and port text into TCP or UDP descriptors and moves bytes over them. Connecting,
 * listening and opening a datagram socket share one address lookup; each returns a descriptor that
 * the caller owns and closes, or -1 with errno kept from the step that failed. The waits take a
 * second descriptor, which another thread can make readable to end them early. No state is kept
 * between calls.
 */
#include "zinet.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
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

    // The caller frees the list with freeaddrinfo. Lookup failures have codes of their own and
    // need not set errno, so they are folded into one errno value.
    addrinfo* resolve(const ZiString& host, int port, int type, bool passive)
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
            return nullptr;
        }
        return list;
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

int connectStream(const ZiString& host, int port, int timeoutMs, int wakeFd)
{
    addrinfo* list = resolve(host, port, SOCK_STREAM, false);
    if (!list)
        return -1;
    int fd = -1;
    // Holds the reason of the latest failed address, since close and freeaddrinfo may change errno
    // before it is reported.
    int error = ECONNREFUSED;
    for (addrinfo* a = list; a && fd < 0; a = a->ai_next) {
        // Non-blocking for the attempt, so that connect returns at once and the wait can be
        // bounded and woken.
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) {
            error = errno;
            continue;
        }
        if (connect(fd, a->ai_addr, a->ai_addrlen) != 0
            && !(errno == EINPROGRESS && connectedWithin(fd, timeoutMs, wakeFd))) {
            error = errno;
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(list);
    if (fd < 0) {
        errno = error;
        return -1;
    }
    // Back to blocking: on a non-blocking socket writeAll would fail with EAGAIN as soon as the
    // send buffer is full.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int listenStream(const ZiString& host, int port)
{
    addrinfo* list = resolve(host, port, SOCK_STREAM, true);
    if (!list)
        return -1;
    const int fd = socket(list->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // Lets a restarted listener take the port while old connections linger in TIME_WAIT.
    if (fd >= 0)
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    const bool ok
        = fd >= 0 && bind(fd, list->ai_addr, list->ai_addrlen) == 0 && listen(fd, SOMAXCONN) == 0;
    const int error = errno;
    freeaddrinfo(list);
    if (!ok) {
        if (fd >= 0)
            ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int openDatagram(const ZiString& host, int port, bool bindIt)
{
    addrinfo* list = resolve(host, port, SOCK_DGRAM, bindIt);
    if (!list)
        return -1;
    const int fd = socket(list->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (fd >= 0 && bindIt)
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    // Connecting a datagram socket sends nothing; it fixes the peer, so that later sends need no
    // address.
    const bool ok = fd >= 0
        && (bindIt ? bind(fd, list->ai_addr, list->ai_addrlen)
                   : connect(fd, list->ai_addr, list->ai_addrlen))
            == 0;
    const int error = errno;
    freeaddrinfo(list);
    if (!ok) {
        if (fd >= 0)
            ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

void configureStream(int fd, int sendTimeoutMs)
{
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    // 2500 ms becomes 2 s and 500000 us. Zero means no time limit.
    timeval timeout { sendTimeoutMs / 1000, (sendTimeoutMs % 1000) * 1000 };
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
}

int writeAll(int fd, const void* data, int size, bool socket)
{
    const auto* bytes = static_cast<const char*>(data);
    int done = 0;
    while (done < size) {
        const auto rest = static_cast<size_t>(size - done);
        const ssize_t n
            = socket ? send(fd, bytes + done, rest, MSG_NOSIGNAL) : ::write(fd, bytes + done, rest);
        if (n < 0 && errno == EINTR)
            continue;
        // A send timeout ends here too, as EAGAIN. The caller does not learn how many bytes went
        // out before the failure.
        if (n <= 0)
            return -1;
        done += static_cast<int>(n);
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

ZiString errorText(int error)
{
    // The GNU strerror_r may return a fixed string and leave the buffer unused, so its result is
    // taken and not the buffer.
    char text[256] = {};
    return ZiString(strerror_r(error, text, sizeof(text)));
}

} // namespace ziNet
