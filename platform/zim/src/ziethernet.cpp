#include "zim/ziethernet.h"

#include "zidevicepool.h"
#include "zim/zicout.h"
#include "zim/ziglobal.h"
#include "zim/zilogfilter.h"

#include "zilogcategory.h"
#include "zinet.h"
#include "ziuniquefd.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <vector>

namespace {

constexpr int connectTimeoutMs = 10000;
constexpr int defaultSendTimeoutMs = 10000;
constexpr std::size_t chunkSize = 65536;

} // namespace

class ZiEthernetPrivate {
public:
    ZiEthernetPrivate(int type, int parameters, ZiEthernet* server)
        : type(type)
        , parameters(parameters)
        , server(server)
    {
    }

    const int type;
    std::atomic<int> parameters;
    std::atomic<int> fd { -1 };
    ZiUniqueFd wakeFd;
    std::atomic<bool> listening { false };
    std::atomic<bool> connected { false };
    std::atomic<bool> closedFromOutside { false };
    std::atomic<int> sendTimeoutMs { defaultSendTimeoutMs };
    std::mutex writeMutex;
    // Held while the descriptor is used from outside the writers' lock, and while it is
    // closed: a writer blocked on a slow peer holds writeMutex for up to the send timeout.
    mutable std::mutex descriptorMutex;
    // Accepted sockets of a server, and those among them whose thread has ended.
    ZiEthernet* const server;
    std::mutex acceptedMutex;
    std::vector<ZiEthernet*> accepted;
    std::vector<ZiEthernet*> finished;
};

ZiEthernet::ZiEthernet(int type, const ZiString& path, int parameters)
    : ZiIODevice(ZiString(), false)
    , d(std::make_unique<ZiEthernetPrivate>(type, parameters, nullptr))
{
    declareClass();
    setPath(path);
}

// An accepted connection: a service object of the server that accepted it.
ZiEthernet::ZiEthernet(int descriptor, ZiEthernet* server, const ZiString& peer)
    : ZiIODevice(ZiString(), true)
    , d(std::make_unique<ZiEthernetPrivate>(TCP_Client, 0, server))
{
    d->fd.store(descriptor);
    d->connected.store(true);
    declareClass();
    setPath(peer);
    setMode(ReadWrite);
    setReady(true);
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
    setProperty("type", d->type);
    setProperty("parameters", d->parameters.load());
    d->wakeFd.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
}

ZiEthernet::~ZiEthernet()
{
    close();
    releaseAccepted();
    if (d->server)
        ZiDevicePool::instance()->remove(this);
    ziDisconnectAll();
}

int ZiEthernet::type() const { return d->type; }

int ZiEthernet::parameters() const { return d->parameters.load(); }

bool ZiEthernet::parameter(int parameter) const { return (d->parameters.load() & parameter) != 0; }

bool ZiEthernet::isListening() const { return d->listening.load(); }

bool ZiEthernet::isConnected() const { return d->connected.load(); }

int ZiEthernet::sendTimeout() const { return d->sendTimeoutMs.load(); }

void ZiEthernet::setParameter(int parameter, bool on)
{
    const int value = on ? (d->parameters.fetch_or(parameter) | parameter)
                         : (d->parameters.fetch_and(~parameter) & ~parameter);
    setProperty("parameters", value);
}

int ZiEthernet::localPort() const
{
    std::lock_guard<std::mutex> guard(d->descriptorMutex);
    return ziNet::localPort(d->fd.load());
}

bool ZiEthernet::open(int mode)
{
    if (d->type == TCP_Server)
        return listen(true);
    if (d->type != TCP_Client) {
        debugFailure("open: this socket type is not supported", EPROTONOSUPPORT);
        return false;
    }
    if (d->connected.load())
        return true;
    releaseDescriptor();
    ZiString host;
    int port = 0;
    if (!ziNet::parseHostPort(path(), &host, &port)) {
        debugFailure("open: bad address", EINVAL);
        return false;
    }
    ZiUniqueFd fd = ziNet::connectStream(host, port, connectTimeoutMs, -1);
    if (!fd.isValid()) {
        const int error = errno;
        setErrorText("cannot connect to " + path() + ": " + ziNet::errorText(error));
        debugFailure("open: cannot connect to", error);
        return false;
    }
    ziNet::configureStream(fd.get(), d->sendTimeoutMs.load());
    d->fd.store(fd.release());
    d->connected.store(true);
    setMode((mode & ReadWrite) ? (mode & ReadWrite) : ReadWrite);
    setReady(true);
    return true;
}

bool ZiEthernet::listen(bool on)
{
    if (!on) {
        stopListening();
        return true;
    }
    if (d->type != TCP_Server)
        return false;
    if (d->listening.load())
        return true;
    ZiString host;
    int port = 0;
    if (!ziNet::parseHostPort(path(), &host, &port)) {
        debugFailure("listen: bad address", EINVAL);
        return false;
    }
    ZiUniqueFd fd = ziNet::listenStream(host, port, parameter(ReuseAddress));
    if (!fd.isValid()) {
        const int error = errno;
        setErrorText("cannot listen on " + path() + ": " + ziNet::errorText(error));
        debugFailure("listen: cannot listen on", error);
        return false;
    }
    releaseDescriptor();
    d->fd.store(fd.release());
    d->listening.store(true);
    setMode(ReadWrite);
    setReady(true);
    start(-1);
    return true;
}

void ZiEthernet::stopListening()
{
    if (!d->listening.exchange(false))
        return;
    setReady(false);
    stop();
    wait();
    releaseDescriptor();
    releaseFinished();
}

void ZiEthernet::close()
{
    // Whoever closes a socket from outside its thread still holds it: the server must not
    // release it behind their back.
    if (!isCurrentThread())
        d->closedFromOutside.store(true);
    stopListening();
    shutdownConnection();
    stop();
    wait();
    endConnection(false);
    releaseDescriptor();
    ZiIODevice::close();
}

// Wakes a write blocked on a peer that does not read, and tells the peer at once. The socket's
// own thread may release the descriptor meanwhile, and its number go to a new connection at
// once: the shutdown must reach this connection or none.
void ZiEthernet::shutdownConnection()
{
    std::lock_guard<std::mutex> guard(d->descriptorMutex);
    const int fd = d->fd.load();
    if (fd >= 0 && d->connected.load())
        shutdown(fd, SHUT_RDWR);
}

void ZiEthernet::releaseDescriptor()
{
    std::lock_guard<std::mutex> writeGuard(d->writeMutex);
    std::lock_guard<std::mutex> guard(d->descriptorMutex);
    const int fd = d->fd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

void ZiEthernet::endConnection(bool withError)
{
    if (!d->connected.exchange(false))
        return;
    setReady(false);
    releaseDescriptor();
    // Handlers of "disconnected" already see a closed device; "closed" follows it.
    const bool wasOpen = takeMode() != NotOpen;
    raise("disconnected", withError);
    if (wasOpen)
        raise("closed");
}

int ZiEthernet::write(const void* data, int size)
{
    if (size < 0 || (!data && size > 0))
        return -1;
    std::lock_guard<std::mutex> guard(d->writeMutex);
    const int fd = d->fd.load();
    if (fd < 0 || !d->connected.load())
        return -1;
    int done = 0;
    const int result = ziNet::writeAll(fd, data, size, true, &done);
    countWritten(done);
    if (result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // The peer has not read for the whole send timeout: rather than leave a gap in its
        // stream, the connection ends (the reading thread reports it).
        shutdown(fd, SHUT_RDWR);
        setErrorText(path() + " stopped reading for the send timeout");
        debugFailure("write: the peer stopped reading, ended the connection to", ETIMEDOUT);
    }
    return result < 0 ? (done ? done : -1) : result;
}

void ZiEthernet::setSendTimeout(int msec)
{
    const int timeout = std::max(1, msec);
    d->sendTimeoutMs.store(timeout);
    std::lock_guard<std::mutex> guard(d->writeMutex);
    const int fd = d->fd.load();
    if (fd >= 0 && d->connected.load())
        ziNet::configureStream(fd, timeout);
}

int ZiEthernet::read(void* data, int size)
{
    const int fd = d->fd.load();
    if (size < 0 || fd < 0 || !d->connected.load() || isRunning())
        return -1;
    ssize_t n;
    do
        n = recv(fd, data, static_cast<size_t>(size), 0);
    while (n < 0 && errno == EINTR);
    if (n == 0 && size > 0)
        endConnection(false);
    return static_cast<int>(n);
}

void ZiEthernet::wake()
{
    const eventfd_t one = 1;
    if (d->wakeFd.get() >= 0)
        eventfd_write(d->wakeFd.get(), one);
}

void ZiEthernet::stopRequested() { wake(); }

void ZiEthernet::run()
{
    if (d->type == TCP_Server)
        acceptLoop();
    else
        readLoop();
}

void ZiEthernet::acceptLoop()
{
    const int fd = d->fd.load();
    while (!isStopRequested()) {
        pollfd p[2] = { { fd, POLLIN, 0 }, { d->wakeFd.get(), POLLIN, 0 } };
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (p[1].revents) {
            eventfd_t count;
            eventfd_read(d->wakeFd.get(), &count);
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
        = accept4(d->fd.load(), reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
    if (fd < 0) {
        // Out of descriptors or memory, the pending connection stays queued: wait a little
        // instead of spinning on it.
        if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED)
            ziUSleep(10000);
        return;
    }
    ziNet::configureStream(fd, d->sendTimeoutMs.load());
    auto* socket = new ZiEthernet(fd, this, ziNet::addressText(address));
    socket->d->sendTimeoutMs.store(d->sendTimeoutMs.load());
    adopt(socket);
    if (raise("newConnection", socket) == 0) {
        {
            std::lock_guard<std::mutex> guard(d->acceptedMutex);
            d->accepted.erase(
                std::remove(d->accepted.begin(), d->accepted.end(), socket), d->accepted.end());
        }
        delete socket;
    }
}

void ZiEthernet::readLoop()
{
    const int fd = d->fd.load();
    std::vector<unsigned char> chunk(chunkSize);
    while (fd >= 0 && !isStopRequested()) {
        pollfd p[2] = { { fd, POLLIN, 0 }, { d->wakeFd.get(), POLLIN, 0 } };
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            endConnection(true);
            break;
        }
        if (p[1].revents) {
            eventfd_t count;
            eventfd_read(d->wakeFd.get(), &count);
            continue;
        }
        const ssize_t n = recv(fd, chunk.data(), chunk.size(), 0);
        if (n > 0) {
            countRead(n);
            raise("threadedReadEvent", chunk.data(), static_cast<int>(n));
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        endConnection(n < 0);
        break;
    }
    if (d->server && !d->closedFromOutside.load())
        d->server->finished(this);
}

void ZiEthernet::adopt(ZiEthernet* socket)
{
    std::lock_guard<std::mutex> guard(d->acceptedMutex);
    d->accepted.push_back(socket);
}

void ZiEthernet::finished(ZiEthernet* socket)
{
    {
        std::lock_guard<std::mutex> guard(d->acceptedMutex);
        d->finished.push_back(socket);
    }
    wake();
}

void ZiEthernet::releaseFinished()
{
    std::vector<ZiEthernet*> done;
    {
        std::lock_guard<std::mutex> guard(d->acceptedMutex);
        done.swap(d->finished);
        for (ZiEthernet* s : done)
            d->accepted.erase(
                std::remove(d->accepted.begin(), d->accepted.end(), s), d->accepted.end());
    }
    for (ZiEthernet* s : done)
        delete s;
}

void ZiEthernet::releaseAccepted()
{
    std::vector<ZiEthernet*> all;
    {
        std::lock_guard<std::mutex> guard(d->acceptedMutex);
        all.swap(d->accepted);
        d->finished.clear();
    }
    for (ZiEthernet* s : all)
        delete s;
    std::lock_guard<std::mutex> guard(d->acceptedMutex);
    d->finished.clear();
}

void ZiEthernet::debugFailure(const char* what, int error)
{
    if (isDebug() && ziLogEnabled(ziLogCategory::net))
        ZiCout(ZiCout::AddSpaces | ZiCout::AddNewLine)
            << "" << debugTag() << what << path() << ziNet::errorText(error);
}
