#include "zitcpserverdevice.h"

#include "zidevicepool.h"
#include "zidevicesettings.h"
#include "zilogcategory.h"
#include "zim/zicout.h"
#include "zim/zilogfilter.h"
#include "zinet.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::size_t chunkSize = 65536;

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

ZiTcpServerDevice* ZiTcpServerDevice::create(const ZiString& devicePath)
{
    const ZiString path = devicePath.trimmed();
    ZiString host;
    int port = 0;
    if (!path.startsWith("tcpserver:") || !ziNet::parseHostPort(path.mid(10), &host, &port))
        return nullptr;
    return new ZiTcpServerDevice(path, host, port);
}

ZiTcpServerDevice::ZiTcpServerDevice(const ZiString& devicePath, const ZiString& host, int port)
    : ZiIODevice(devicePath, false)
    , m_host(host)
    , m_port(port)
{
    ziDeclareClass("ZiTcpServerDevice", [](ZiMetaClass& c) {
        c.event<unsigned char*, int>(
            "threadedReadEvent", "void", { { "uchar *", "data" }, { "int", "size" } });
        c.event<int>("clients", "void", { { "int", "count" } });
        c.event<unsigned char*, int>(
            "written", "void", { { "uchar *", "data" }, { "int", "size" } });
    });
    setPath(devicePath);
    setProperty("clients", 0);
    setProperty("localPort", 0);
    setProperty("queueLimit", defaultQueueLimit);
    ZiDeviceSettings::declare(*this);
    ZiDevicePool::instance()->add(this);
}

int ZiTcpServerDevice::sendTimeout() const { return ZiDeviceSettings::sendTimeout(*this); }

int ZiTcpServerDevice::reconnectInterval() const
{
    return ZiDeviceSettings::reconnectInterval(*this);
}

ZiTcpServerDevice::~ZiTcpServerDevice()
{
    close();
    ZiDevicePool::instance()->remove(this);
    ziDisconnectAll();
}

bool ZiTcpServerDevice::open(int mode)
{
    if (isRunning())
        return true;
    const long long limit = property("queueLimit").toLongLong();
    m_queueLimit.store(static_cast<int>(std::clamp<long long>(limit, 1, INT_MAX)));
    // Armed before the mode says open, so that a writer that sees it open finds them.
    m_wake.arm();
    m_queued.arm();
    setMode((mode & ReadWrite) ? (mode & ReadWrite) : ReadWrite);
    return ZiThread::start(-1);
}

void ZiTcpServerDevice::close()
{
    ZiThread::stop();
    wait();
    ZiIODevice::close();
}

void ZiTcpServerDevice::stopRequested() { m_wake.wake(); }

int ZiTcpServerDevice::write(const void* data, int size)
{
    if (size < 0 || (!data && size > 0) || !(mode() & WriteOnly))
        return -1;
    if (size == 0 || m_clientCount.load() == 0)
        return 0;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // One copy for all clients, whatever their number.
    const Chunk chunk = std::make_shared<const std::vector<unsigned char>>(bytes, bytes + size);
    const auto length = static_cast<std::size_t>(size);
    const auto limit = static_cast<std::size_t>(m_queueLimit.load());
    bool anyClient = false;
    bool queued = false;
    {
        std::lock_guard<std::mutex> guard(m_clientsMutex);
        const std::int64_t now = nowNs();
        for (const auto& client : m_clients) {
            anyClient = true;
            if (client->overflowed)
                continue;
            if (client->queuedBytes + length > limit) {
                // Sending it later would leave a gap in the client's stream: it gets nothing
                // more and goes once it has sent what it holds.
                client->overflowed = true;
                continue;
            }
            if (client->queue.empty())
                client->lastProgressNs = now;
            client->queue.push_back(chunk);
            client->queuedBytes += length;
            queued = true;
        }
    }
    if (queued)
        m_queued.wake();
    if (!anyClient)
        return 0;
    countWritten(size);
    raise("written", const_cast<unsigned char*>(bytes), size);
    return size;
}

int ZiTcpServerDevice::read(void*, int) { return -1; }

bool ZiTcpServerDevice::pause(int msec)
{
    m_wake.sleep(msec);
    return !isStopRequested();
}

void ZiTcpServerDevice::run()
{
    while (!isStopRequested()) {
        const int fd = ziNet::listenStream(m_host, m_port).release();
        if (fd < 0) {
            const int error = errno;
            setErrorText("cannot listen on " + path().mid(10) + ": " + ziNet::errorText(error));
            if (isDebug() && ziLogEnabled(ziLogCategory::device))
                ZiCout(ZiCout::AddSpaces | ZiCout::AddNewLine)
                    << "" << debugTag() << "cannot listen, retrying:" << path()
                    << ziNet::errorText(error);
            if (!pause(reconnectInterval()))
                break;
            continue;
        }
        m_listenFd.store(fd);
        m_localPort.store(ziNet::localPort(fd));
        setProperty("localPort", m_localPort.load());
        setReady(true);
        serve(fd);
        setReady(false);
        m_listenFd.store(-1);
        ::close(fd);
        dropAllClients();
    }
}

void ZiTcpServerDevice::serve(int listenFd)
{
    std::vector<unsigned char> chunk(chunkSize);
    std::vector<pollfd> polled;
    // Only this thread adds or removes clients, so the pointers stay valid without the lock.
    std::vector<Client*> polledClients;
    const bool reading = mode() & ReadOnly;
    while (!isStopRequested()) {
        polled.assign(
            { { m_wake.fd(), POLLIN, 0 }, { m_queued.fd(), POLLIN, 0 }, { listenFd, POLLIN, 0 } });
        polledClients.clear();
        int timeoutMs = -1;
        {
            std::lock_guard<std::mutex> guard(m_clientsMutex);
            for (const auto& client : m_clients) {
                const short events = POLLIN | (client->queue.empty() ? 0 : POLLOUT);
                polled.push_back({ client->fd, events, 0 });
                polledClients.push_back(client.get());
            }
            timeoutMs = nextDeadlineMs(nowNs());
        }
        if (poll(polled.data(), polled.size(), timeoutMs) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (polled[0].revents)
            return;
        if (polled[1].revents)
            m_queued.clear();
        if (polled[2].revents & POLLIN)
            acceptClient(listenFd);
        for (std::size_t i = 0; i < polledClients.size(); ++i) {
            Client* client = polledClients[i];
            const short revents = polled[i + 3].revents;
            if ((revents & (POLLIN | POLLHUP | POLLERR)) && !receiveFrom(*client, chunk, reading)) {
                dropClient(client, nullptr);
                continue;
            }
            if ((revents & POLLOUT) && sendQueued(*client) == SendResult::Failed)
                dropClient(client, nullptr);
        }
        dropLaggingClients();
    }
}

// The milliseconds until the first client with queued data reaches its send timeout;
// -1 while none has any. With m_clientsMutex held.
int ZiTcpServerDevice::nextDeadlineMs(std::int64_t now) const
{
    const std::int64_t timeoutNs = static_cast<std::int64_t>(sendTimeout()) * 1000000;
    std::int64_t first = -1;
    for (const auto& client : m_clients) {
        if (client->queue.empty() && !client->overflowed)
            continue;
        const std::int64_t due = client->queue.empty() ? now : client->lastProgressNs + timeoutNs;
        if (first < 0 || due < first)
            first = due;
    }
    if (first < 0)
        return -1;
    // Rounded up, so that the wake comes after the deadline rather than just before it.
    return static_cast<int>(std::max<std::int64_t>(0, (first - now + 999999) / 1000000));
}

// False when the client has gone.
bool ZiTcpServerDevice::receiveFrom(Client& client, std::vector<unsigned char>& chunk, bool reading)
{
    ssize_t n;
    do
        n = recv(client.fd, chunk.data(), chunk.size(), MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n > 0) {
        if (reading) {
            countRead(n);
            raise("threadedReadEvent", chunk.data(), static_cast<int>(n));
        }
        return true;
    }
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

// Sends from the client's queue until its socket takes no more; the lock is only held to
// look at the queue and to take what went out.
ZiTcpServerDevice::SendResult ZiTcpServerDevice::sendQueued(Client& client)
{
    for (;;) {
        Chunk front;
        std::size_t offset = 0;
        {
            std::lock_guard<std::mutex> guard(m_clientsMutex);
            if (client.queue.empty())
                return SendResult::Done;
            front = client.queue.front();
            offset = client.sentOfFront;
        }
        ssize_t n;
        do
            n = send(client.fd, front->data() + offset, front->size() - offset,
                MSG_DONTWAIT | MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK ? SendResult::Blocked
                                                           : SendResult::Failed;
        std::lock_guard<std::mutex> guard(m_clientsMutex);
        client.lastProgressNs = nowNs();
        client.queuedBytes -= static_cast<std::size_t>(n);
        client.sentOfFront += static_cast<std::size_t>(n);
        if (client.sentOfFront == front->size()) {
            client.queue.pop_front();
            client.sentOfFront = 0;
        }
    }
}

void ZiTcpServerDevice::dropLaggingClients()
{
    const std::int64_t now = nowNs();
    const std::int64_t timeoutNs = static_cast<std::int64_t>(sendTimeout()) * 1000000;
    std::vector<std::pair<Client*, const char*>> lagging;
    {
        std::lock_guard<std::mutex> guard(m_clientsMutex);
        for (const auto& client : m_clients) {
            if (client->overflowed && client->queue.empty())
                lagging.emplace_back(client.get(), "fell behind by more than its queue");
            else if (!client->queue.empty() && now - client->lastProgressNs >= timeoutNs)
                lagging.emplace_back(client.get(), "took nothing for the send timeout");
        }
    }
    for (const auto& [client, reason] : lagging)
        dropClient(client, reason);
}

void ZiTcpServerDevice::acceptClient(int listenFd)
{
    const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        // Out of descriptors: the pending client stays queued; wait a little, do not spin.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
            pause(10);
        return;
    }
    ziNet::configureStream(fd, sendTimeout());
    auto client = std::make_unique<Client>();
    client->fd = fd;
    {
        std::lock_guard<std::mutex> guard(m_clientsMutex);
        m_clients.push_back(std::move(client));
        m_clientCount.store(static_cast<int>(m_clients.size()));
    }
    clientsChanged();
}

// 'reason' is set when the device drops a client that is still there; null when it went.
void ZiTcpServerDevice::dropClient(Client* client, const char* reason)
{
    {
        std::lock_guard<std::mutex> guard(m_clientsMutex);
        const auto it = std::find_if(m_clients.begin(), m_clients.end(),
            [client](const std::unique_ptr<Client>& c) { return c.get() == client; });
        if (it == m_clients.end())
            return;
        ::close(client->fd);
        m_clients.erase(it);
        m_clientCount.store(static_cast<int>(m_clients.size()));
    }
    if (reason) {
        m_droppedClients.fetch_add(1);
        setErrorText(ZiString("dropped a client that ") + reason);
        if (ziLogEnabled(ziLogCategory::device))
            ZiCout(ZiCout::AddSpaces | ZiCout::AddNewLine)
                << "" << debugTag() << path() << "dropped a client that" << reason;
    }
    clientsChanged();
}

void ZiTcpServerDevice::dropAllClients()
{
    {
        std::lock_guard<std::mutex> guard(m_clientsMutex);
        for (const auto& client : m_clients)
            ::close(client->fd);
        m_clients.clear();
        m_clientCount.store(0);
    }
    clientsChanged();
}

void ZiTcpServerDevice::clientsChanged()
{
    const int count = clientCount();
    setProperty("clients", count);
    raise("clients", count);
}
