/*
 * Runs TCP clients and servers over blocking sockets, each object with at most one thread of its
 * own. A server's thread accepts connections and raises "newConnection" for each; a connection's
 * thread reads and raises "threadedReadEvent", then "disconnected" at the end. An eventfd wakes
 * either loop out of poll() to stop or, in a server, to delete finished connections. m_writeMutex
 * covers sending and m_descriptorMutex covers the descriptor's number; where both are needed,
 * m_writeMutex is taken first. The server owns the connections it keeps and deletes them when
 * their read loops end or when it is destroyed itself.
 */
#include "zim/ziethernet.h"

#include "zim/zicout.h"
#include "zim/zidevicepool.h"
#include "zim/ziglobal.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int connectTimeoutMs = 10000;
constexpr std::size_t chunkSize = 65536;

struct Endpoint {
    ZiString host;
    ZiString port;
    bool valid = false;
};

// "address:port", "[v6 address]:port" or ":port"; the port is decimal, 0 to 65535.
Endpoint parseEndpoint(const ZiString& path)
{
    Endpoint e;
    // The last colon separates the port, so the colons of a v6 address stay in the host:
    // "[::1]:80" gives host "::1" and port "80".
    const int colon = path.findLast(':');
    if (colon < 0)
        return e;
    e.host = path.left(colon);
    e.port = path.mid(colon + 1);
    if (e.host.startsWith("[") && e.host.endsWith("]"))
        e.host = e.host.mid(1, e.host.length() - 2);
    bool ok = false;
    const int port = e.port.toInt(&ok);
    // The digit test turns away forms such as "+80" or an empty port, whatever toInt() accepts.
    const bool digitsOnly = !e.port.isEmpty()
        && std::all_of(e.port.data(), e.port.data() + e.port.size(),
            [](char c) { return c >= '0' && c <= '9'; });
    e.valid = ok && digitsOnly && port >= 0 && port <= 65535;
    return e;
}

// Returns a list the caller must release with freeaddrinfo(), or null on failure. An empty host
// means every local address for a server and the loopback address for a client.
addrinfo* resolve(const Endpoint& e, bool passive)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | (passive ? AI_PASSIVE : 0);
    const char* host = e.host.isEmpty() ? (passive ? nullptr : "127.0.0.1") : e.host.data();
    addrinfo* list = nullptr;
    return getaddrinfo(host, e.port.data(), &hints, &list) == 0 ? list : nullptr;
}

// Produces the same "address:port" form that parseEndpoint() reads, with brackets around a v6
// address.
ZiString addressText(const sockaddr_storage& address)
{
    char host[INET6_ADDRSTRLEN] = {};
    int port = 0;
    if (address.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &a.sin_addr, host, sizeof(host));
        port = ntohs(a.sin_port);
        return ZiString(host) + ":" + ZiString::number(port);
    }
    const auto& a = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &a.sin6_addr, host, sizeof(host));
    port = ntohs(a.sin6_port);
    return "[" + ZiString(host) + "]:" + ZiString::number(port);
}

// Connected sockets do not wait for more data before sending (the echo of a test server is
// latency-bound), and give up on a peer that stops reading.
void setSendTimeout(int fd, int msec)
{
    // The microsecond part must stay below one million: 2500 ms becomes 2 s and 500000 us.
    timeval timeout { msec / 1000, (msec % 1000) * 1000 };
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
}

void configureConnected(int fd, int sendTimeoutMs)
{
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    setSendTimeout(fd, sendTimeoutMs);
}

bool waitWritable(int fd, int timeoutMs)
{
    pollfd p { fd, POLLOUT, 0 };
    int r;
    do
        r = poll(&p, 1, timeoutMs);
    while (r < 0 && errno == EINTR);
    if (r <= 0)
        return false;
    // A socket also turns writable when its connection attempt fails; SO_ERROR tells the two
    // apart.
    int error = 0;
    socklen_t length = sizeof(error);
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

// Connects in non-blocking mode so that one address can't hold the caller much longer than
// connectTimeoutMs. Returns a blocking descriptor owned by the caller, or -1.
int connectTo(const addrinfo& a, int sendTimeoutMs)
{
    const int fd = socket(a.ai_family, a.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a.ai_protocol);
    if (fd < 0)
        return -1;
    if (connect(fd, a.ai_addr, a.ai_addrlen) != 0
        && !(errno == EINPROGRESS && waitWritable(fd, connectTimeoutMs))) {
        ::close(fd);
        return -1;
    }
    // Back to blocking mode, because write() takes EAGAIN to mean that the send timeout has run
    // out.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    configureConnected(fd, sendTimeoutMs);
    return fd;
}

ZiString errorText(int error)
{
    char text[256] = {};
    // This strerror_r() returns the text and may leave the buffer untouched, so the result is what
    // counts.
    return ZiString(strerror_r(error, text, sizeof(text)));
}

} // namespace

ZiEthernet::ZiEthernet(int type, const ZiString& path, int parameters)
    : ZiIODevice(ZiString(), false)
    , m_type(type)
    , m_parameters(parameters)
{
    declareClass();
    setPath(path);
}

// An accepted connection: a service object of the server that accepted it.
ZiEthernet::ZiEthernet(int descriptor, ZiEthernet* server, const ZiString& peer)
    : ZiIODevice(ZiString(), true)
    , m_type(TCP_Client)
    , m_parameters(0)
    , m_fd(descriptor)
    , m_connected(true)
    , m_server(server)
{
    declareClass();
    setPath(peer);
    setMode(ReadWrite);
    // Only accepted connections are added here; the destructor removes them under the same
    // condition, a non-null m_server.
    ZiDevicePool::instance()->add(this);
}

void ZiEthernet::declareClass()
{
    ziDeclareClass("ZiEthernet", [](ZiMetaClass& c) {
        c.event<ZiEthernet*>("newConnection", "void", { { "ZiEthernet *", "socket" } });
        c.event<unsigned char*, int>(
            "threadedReadEvent", "void", { { "uchar *", "data" }, { "int", "size" } });
        c.event<bool>("disconnected", "void", { { "bool", "withError" } });
    });
    setProperty("type", m_type);
    setProperty("parameters", m_parameters.load());
    // Non-blocking, so that draining it in a loop can't stall the thread. Both constructors come
    // through here, so both kinds of socket have it.
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

ZiEthernet::~ZiEthernet()
{
    // Ends this object's own thread first: after that no new connection can be adopted while
    // releaseAccepted() empties the list.
    close();
    releaseAccepted();
    if (m_server)
        ZiDevicePool::instance()->remove(this);
    ziDisconnectAll();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void ZiEthernet::setParameter(int parameter, bool on)
{
    // The fetch operations return the old value, so the change is applied once more to get the new
    // one: old 1 with parameter 2 switched on gives 3.
    const int value = on ? (m_parameters.fetch_or(parameter) | parameter)
                         : (m_parameters.fetch_and(~parameter) & ~parameter);
    setProperty("parameters", value);
}

// Gives the port actually bound, which is how to learn the system's choice after listening on port
// 0. Returns 0 without a usable descriptor.
int ZiEthernet::localPort() const
{
    sockaddr_storage address {};
    socklen_t length = sizeof(address);
    std::lock_guard<std::mutex> guard(m_descriptorMutex);
    const int fd = m_fd.load();
    if (fd < 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
}

// For a server this is the same as listen(true). A client tries the resolved addresses in order
// and keeps the first that connects. The read loop isn't started here, and until it runs, read()
// can be used directly.
bool ZiEthernet::open(int mode)
{
    if (m_type == TCP_Server)
        return listen(true);
    if (m_type != TCP_Client) {
        debugFailure("open: this socket type is not supported", EPROTONOSUPPORT);
        return false;
    }
    if (m_connected.load())
        return true;
    releaseDescriptor();
    const Endpoint endpoint = parseEndpoint(path());
    addrinfo* list = endpoint.valid ? resolve(endpoint, false) : nullptr;
    if (!list) {
        debugFailure("open: bad address", EINVAL);
        return false;
    }
    int fd = -1;
    for (addrinfo* a = list; a && fd < 0; a = a->ai_next)
        fd = connectTo(*a, m_sendTimeoutMs.load());
    // Saved before freeaddrinfo(), which may change errno.
    const int error = errno;
    freeaddrinfo(list);
    if (fd < 0) {
        debugFailure("open: cannot connect to", error);
        return false;
    }
    m_fd.store(fd);
    m_connected.store(true);
    // A mode with neither direction set opens the connection for both.
    setMode((mode & ReadWrite) ? (mode & ReadWrite) : ReadWrite);
    return true;
}

bool ZiEthernet::listen(bool on)
{
    if (!on) {
        stopListening();
        return true;
    }
    if (m_type != TCP_Server)
        return false;
    if (m_listening.load())
        return true;
    const Endpoint endpoint = parseEndpoint(path());
    addrinfo* list = endpoint.valid ? resolve(endpoint, true) : nullptr;
    if (!list) {
        debugFailure("listen: bad address", EINVAL);
        return false;
    }
    // Only the first resolved address is used, unlike in open().
    const int fd = socket(list->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = parameter(ReuseAddress) ? 1 : 0;
    if (fd >= 0)
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    const bool bound
        = fd >= 0 && bind(fd, list->ai_addr, list->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0;
    const int error = errno;
    freeaddrinfo(list);
    if (!bound) {
        if (fd >= 0)
            ::close(fd);
        debugFailure("listen: cannot listen on", error);
        return false;
    }
    releaseDescriptor();
    // The descriptor must be stored before start(), since acceptLoop() reads it once at its
    // beginning.
    m_fd.store(fd);
    m_listening.store(true);
    setMode(ReadWrite);
    start(-1);
    return true;
}

void ZiEthernet::stopListening()
{
    // The exchange lets only one caller take the server down; later calls return at once.
    if (!m_listening.exchange(false))
        return;
    stop();
    // acceptLoop() works on a copy of the descriptor's number, so the thread must be gone before
    // that number is released.
    wait();
    releaseDescriptor();
    // The ended thread can no longer delete finished connections. Those still running stay in
    // m_accepted.
    releaseFinished();
}

void ZiEthernet::close()
{
    // Whoever closes a socket from outside its thread still holds it: the server must not
    // release it behind their back.
    if (!isCurrentThread())
        m_closedFromOutside.store(true);
    stopListening();
    // Comes before wait(): the thread may be stuck in a send to a peer that doesn't read, and the
    // shutdown makes that send fail.
    shutdownConnection();
    stop();
    wait();
    // Does nothing if the read loop has already ended the connection, so "disconnected" is raised
    // once per connection.
    endConnection(false);
    releaseDescriptor();
    ZiIODevice::close();
}

// Wakes a write blocked on a peer that does not read, and tells the peer at once. The socket's
// own thread may release the descriptor meanwhile, and its number go to a new connection at
// once: the shutdown must reach this connection or none.
void ZiEthernet::shutdownConnection()
{
    // m_writeMutex is left alone on purpose: a blocked write() holds it, and waiting for it here
    // would defeat the wake-up.
    std::lock_guard<std::mutex> guard(m_descriptorMutex);
    const int fd = m_fd.load();
    if (fd >= 0 && m_connected.load())
        shutdown(fd, SHUT_RDWR);
}

// Waits for a write in progress, so that its descriptor isn't closed and reused under it. Repeated
// calls are harmless, as the exchange leaves -1 behind.
void ZiEthernet::releaseDescriptor()
{
    std::lock_guard<std::mutex> writeGuard(m_writeMutex);
    std::lock_guard<std::mutex> guard(m_descriptorMutex);
    const int fd = m_fd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

// May be reached from the read loop, read() and close(); the exchange picks the one that reports
// the end. Taking the mode here also keeps a later ZiIODevice::close() from raising "closed"
// again.
void ZiEthernet::endConnection(bool withError)
{
    if (!m_connected.exchange(false))
        return;
    releaseDescriptor();
    // Handlers of "disconnected" already see a closed device; "closed" follows it.
    const bool wasOpen = takeMode() != NotOpen;
    raise("disconnected", withError);
    if (wasOpen)
        raise("closed");
}

// Sends everything or as much as it can: if 60 of 100 bytes go out before a failure it returns 60,
// and -1 if none did. The lock is held for the whole buffer, so buffers from different threads
// don't mix.
int ZiEthernet::write(const void* data, int size)
{
    if (size < 0 || (!data && size > 0))
        return -1;
    std::lock_guard<std::mutex> guard(m_writeMutex);
    const int fd = m_fd.load();
    if (fd < 0 || !m_connected.load())
        return -1;
    const auto* bytes = static_cast<const char*>(data);
    int done = 0;
    while (done < size) {
        // Without MSG_NOSIGNAL, sending to a closed connection would raise SIGPIPE, which by
        // default ends the process.
        const ssize_t n = send(fd, bytes + done, static_cast<size_t>(size - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The peer has not read for the whole send timeout: rather than leave a gap in
            // its stream, the connection ends (the reading thread reports it).
            shutdown(fd, SHUT_RDWR);
            debugFailure("write: the peer stopped reading, ended the connection to", ETIMEDOUT);
        }
        if (n <= 0)
            return done ? done : -1;
        done += static_cast<int>(n);
    }
    return done;
}

void ZiEthernet::setSendTimeout(int msec)
{
    // A zero timeout would mean waiting without limit, so the least is 1 ms. The value is kept for
    // later connections and, on a server, passed on to those it accepts.
    const int timeout = std::max(1, msec);
    m_sendTimeoutMs.store(timeout);
    std::lock_guard<std::mutex> guard(m_writeMutex);
    const int fd = m_fd.load();
    if (fd >= 0 && m_connected.load())
        ::setSendTimeout(fd, timeout);
}

// Direct reading is refused while the thread runs, since the two would take bytes from each other.
// One call may return fewer bytes than asked for; 0 for a non-zero size means the peer has
// finished, and the connection is then already ended.
int ZiEthernet::read(void* data, int size)
{
    const int fd = m_fd.load();
    if (size < 0 || fd < 0 || !m_connected.load() || isRunning())
        return -1;
    ssize_t n;
    do
        n = recv(fd, data, static_cast<size_t>(size), 0);
    while (n < 0 && errno == EINTR);
    if (n == 0 && size > 0)
        endConnection(false);
    return static_cast<int>(n);
}

// Several wakes before the loop looks add up in one counter and are handled in one pass.
void ZiEthernet::wake()
{
    const eventfd_t one = 1;
    if (m_wakeFd >= 0)
        eventfd_write(m_wakeFd, one);
}

void ZiEthernet::stopRequested() { wake(); }

void ZiEthernet::run()
{
    if (m_type == TCP_Server)
        acceptLoop();
    else
        readLoop();
}

void ZiEthernet::acceptLoop()
{
    const int fd = m_fd.load();
    while (!isStopRequested()) {
        pollfd p[2] = { { fd, POLLIN, 0 }, { m_wakeFd, POLLIN, 0 } };
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Handled before new connections, so that a stop request is seen on the next test of the
        // loop. When stopping, the finished sockets are left to stopListening() or the destructor.
        if (p[1].revents) {
            eventfd_t count;
            eventfd_read(m_wakeFd, &count);
            if (!isStopRequested())
                releaseFinished();
            continue;
        }
        if (p[0].revents)
            acceptOne();
    }
}

void ZiEthernet::acceptOne()
{
    sockaddr_storage address {};
    socklen_t length = sizeof(address);
    const int fd
        = accept4(m_fd.load(), reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
    if (fd < 0) {
        // Out of descriptors or memory, the pending connection stays queued: wait a little
        // instead of spinning on it.
        if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED)
            ziUSleep(10000);
        return;
    }
    configureConnected(fd, m_sendTimeoutMs.load());
    auto* socket = new ZiEthernet(fd, this, addressText(address));
    socket->m_sendTimeoutMs.store(m_sendTimeoutMs.load());
    // Listed before the event, so that the server already owns the socket when a handler sees it.
    adopt(socket);
    // A result of 0 drops the connection. The socket leaves the list before it is deleted, or
    // releaseAccepted() would delete it again.
    if (raise("newConnection", socket) == 0) {
        {
            std::lock_guard<std::mutex> guard(m_acceptedMutex);
            m_accepted.erase(
                std::remove(m_accepted.begin(), m_accepted.end(), socket), m_accepted.end());
        }
        delete socket;
    }
}

void ZiEthernet::readLoop()
{
    const int fd = m_fd.load();
    std::vector<unsigned char> chunk(chunkSize);
    while (fd >= 0 && !isStopRequested()) {
        pollfd p[2] = { { fd, POLLIN, 0 }, { m_wakeFd, POLLIN, 0 } };
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            endConnection(true);
            break;
        }
        if (p[1].revents) {
            eventfd_t count;
            eventfd_read(m_wakeFd, &count);
            continue;
        }
        // Hang-ups and socket errors come here too; recv() then reports them as 0 or as a failure.
        const ssize_t n = recv(fd, chunk.data(), chunk.size(), 0);
        if (n > 0) {
            // The buffer is reused for the next chunk, so handlers must copy what they want to
            // keep.
            raise("threadedReadEvent", chunk.data(), static_cast<int>(n));
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // Zero bytes is an orderly end by the peer and is reported without error; a negative
        // result is reported as an error.
        endConnection(n < 0);
        break;
    }
    // Must stay the last step: once told, the server may delete this object, and the delete waits
    // only for this thread to end.
    if (m_server && !m_closedFromOutside.load())
        m_server->finished(this);
}

void ZiEthernet::adopt(ZiEthernet* socket)
{
    std::lock_guard<std::mutex> guard(m_acceptedMutex);
    m_accepted.push_back(socket);
}

// Called on the connection's own thread, which can't delete its own object; the server's thread
// does that after the wake.
void ZiEthernet::finished(ZiEthernet* socket)
{
    {
        std::lock_guard<std::mutex> guard(m_acceptedMutex);
        m_finished.push_back(socket);
    }
    wake();
}

void ZiEthernet::releaseFinished()
{
    std::vector<ZiEthernet*> done;
    {
        std::lock_guard<std::mutex> guard(m_acceptedMutex);
        done.swap(m_finished);
        for (ZiEthernet* s : done)
            m_accepted.erase(
                std::remove(m_accepted.begin(), m_accepted.end(), s), m_accepted.end());
    }
    // Deleted outside the lock, because the destructor waits for the connection's thread, which
    // may itself be waiting for that lock in finished().
    for (ZiEthernet* s : done)
        delete s;
}

void ZiEthernet::releaseAccepted()
{
    std::vector<ZiEthernet*> all;
    {
        std::lock_guard<std::mutex> guard(m_acceptedMutex);
        all.swap(m_accepted);
        m_finished.clear();
    }
    for (ZiEthernet* s : all)
        delete s;
    // Threads that ended during the deletes above may have reported themselves again; those
    // pointers are now dangling and must go.
    std::lock_guard<std::mutex> guard(m_acceptedMutex);
    m_finished.clear();
}

// Takes the error as an argument because errno may have changed by the time the text is built.
void ZiEthernet::debugFailure(const char* what, int error)
{
    if (isDebug())
        ZiCout(ZiCout::AddSpaces | ZiCout::AddNewLine)
            << "" << debugTag() << what << path() << errorText(error);
}
