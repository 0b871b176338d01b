#pragma once

#include "zim/zim_export.h"
#include "zim/zistring.h"
#include "ziuniquefd.h"

#include <sys/socket.h>

// Socket and descriptor helpers of the connection devices.
namespace ziNet {

// "host:port" or "[v6 host]:port"; the port is decimal, 0 to 65535. An empty host is the
// loopback for a peer and every address for a listener.
bool parseHostPort(const ZiString& text, ZiString* host, int* port);
// The sockets below try every address the host resolves to, in turn; when none works they
// hold no descriptor and errno tells why the last one failed.
//
// A connected TCP socket. Waits at most 'timeoutMs' per address for the peer, and gives up
// at once when 'wakeFd' (-1: none) becomes readable.
ZiUniqueFd connectStream(const ZiString& host, int port, int timeoutMs, int wakeFd);
// A listening TCP socket.
ZiUniqueFd listenStream(const ZiString& host, int port, bool reuseAddress = true);
// A UDP socket bound to host:port ('bind') or connected to it.
ZiUniqueFd openDatagram(const ZiString& host, int port, bool bind);
// No delay before sending; a peer that stops reading for 'sendTimeoutMs' fails the write.
ZIM_TEST_EXPORT void configureStream(int fd, int sendTimeoutMs);
// Writes all bytes; -1 on failure. Sockets never raise SIGPIPE, and a socket with a send
// timeout fails with EAGAIN once a short send comes after the timeout has run out.
// 'written' (when set) tells how many bytes went out, also on failure.
ZIM_TEST_EXPORT int writeAll(
    int fd, const void* data, int size, bool socket, int* written = nullptr);
// The local port of a socket, or 0.
int localPort(int fd);
// Waits until 'fd' is readable or 'wakeFd' is; false on wake, timeout or error.
bool waitReadable(int fd, int wakeFd, int timeoutMs);
// "address:port", or "[v6 address]:port".
ZiString addressText(const sockaddr_storage& address);
ZiString errorText(int error);

} // namespace ziNet
