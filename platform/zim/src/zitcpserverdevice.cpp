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
#include <thread>
#include <unistd.h>

namespace {

constexpr std::size_t chunkSize = 65536;
// How long one write() may wait for room in the queue of a client that is still taking data
// from it: a reader held up for a moment (the scheduler, a busy machine) loses nothing.
constexpr std::int64_t graceNs = 20 * 1000000;
// How long it waits for a client that has taken nothing from its queue since the queue began:
// its socket filled up and stayed full, as a client that never reads does. Waiting the whole
// grace for it would cost every other client that much on each stall.
constexpr std::int64_t untestedGraceNs = 5 * 1000000;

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
    // Port 0 is let through here; the "localPort" property then tells the port in use.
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
    // Joins the thread first, as it still uses the members and raises events.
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

ZiTcpServerDevice::Client::~Client() { ::close(fd); }

ZiTcpServerDevice::ClientSnapshot ZiTcpServerDevice::clients() const
{
    std::lock_guard<std::mutex> guard(m_clientsMutex);
    return m_clients;
}

void ZiTcpServerDevice::replaceClients(ClientList list)
{
    m_clientCount.store(static_cast<int>(list.size()));
    m_clients = std::make_shared<const ClientList>(std::move(list));
}

int ZiTcpServerDevice::write(const void* data, int size)
{
    if (size < 0 || (!data && size > 0) || !(mode() & WriteOnly))
        return -1;
    if (size == 0 || m_clientCount.load() == 0)
        return 0;
    const ClientSnapshot snapshot = clients();
    const ClientList& all = *snapshot;
    if (all.empty())
        return 0;
    const auto* bytes = static_cast<const unsigned char*>(data);
    const auto length = static_cast<std::size_t>(size);
    // Made once for every client that must keep some of it, whatever their number.
    Chunk chunk;
    bool queued = false;
    const std::int64_t now = nowNs();
    const auto graceEnd = std::chrono::steady_clock::now() + std::chrono::nanoseconds(graceNs);
    for (const ClientPtr& client : all) {
        std::unique_lock<std::mutex> guard(client->mutex);
        if (client->gone || client->overflowed)
            continue;
        // What the socket takes at once needs no thread hop: the fast path of a client that
        // keeps up. What is queued goes first, so that a client that keeps up does not depend
        // on the sending thread being scheduled in time.
        std::size_t sent = 0;
        if (!client->queue.empty())
            sendFromQueue(*client);
        if (client->queue.empty()) {
            const ssize_t n = send(client->fd, bytes, length, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) {
                sent = static_cast<std::size_t>(n);
                client->lastProgressNs = now;
            }
            if (sent == length)
                continue;
        }
        if (!chunk)
            chunk = std::make_shared<const std::vector<unsigned char>>(bytes, bytes + size);
        waitForRoom(*client, guard, length - sent, graceEnd);
        queueFor(*client, chunk, sent, now);
        queued = true;
    }
    if (queued)
        m_queued.wake();
    countWritten(size);
    raise("written", const_cast<unsigned char*>(bytes), size);
    return size;
}

// Waits, up to 'until', while the client lacks room for 'size' bytes but is still within its
// grace; the sending thread tells of each send.
void ZiTcpServerDevice::waitForRoom(Client& client, std::unique_lock<std::mutex>& guard,
    std::size_t size, std::chrono::steady_clock::time_point until)
{
    const auto limit = static_cast<std::size_t>(m_queueLimit.load());
    const auto hasRoom = [&] { return client.gone || client.queuedBytes + size <= limit; };
    // Room comes only from what is queued: with nothing queued, a piece larger than the limit
    // never fits.
    while (!client.queue.empty()) {
        if (hasRoom())
            return;
        const std::int64_t left = graceEndNs(client) - nowNs();
        if (left <= 0)
            return;
        m_queued.wake();
        const auto end
            = std::min(until, std::chrono::steady_clock::now() + std::chrono::nanoseconds(left));
        if (client.sent.wait_until(guard, end) == std::cv_status::timeout && end == until)
            return;
    }
}

// A client that took data from its queue lately gets the whole grace from then on; one that
// has taken nothing since its queue began gets the short one from that moment.
std::int64_t ZiTcpServerDevice::graceEndNs(const Client& client)
{
    if (client.drainedNs != 0)
        return client.drainedNs + graceNs;
    return client.queuedSinceNs + untestedGraceNs;
}

// Queues 'chunk' from 'offset' on, or marks the client as overflowed; either way the sending
// thread has something to look at.
void ZiTcpServerDevice::queueFor(
    Client& client, const Chunk& chunk, std::size_t offset, std::int64_t now)
{
    const std::size_t rest = chunk->size() - offset;
    if (client.queuedBytes + rest > static_cast<std::size_t>(m_queueLimit.load())) {
        // Sending it later would leave a gap in the client's stream: it gets nothing more and
        // goes once it has sent what it holds.
        client.overflowed = true;
        return;
    }
    if (client.queue.empty()) {
        client.lastProgressNs = now;
        client.queuedSinceNs = now;
        client.drainedNs = 0;
        client.sentOfFront = offset;
    }
    client.queue.push_back(chunk);
    client.queuedBytes += rest;
}

int ZiTcpServerDevice::read(void*, int) { return -1; }

bool ZiTcpServerDevice::pause(int msec)
{
    m_wake.sleep(msec);
    return !isStopRequested();
}

void ZiTcpServerDevice::run()
{
    std::thread sender([this] { sendLoop(); });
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
    sender.join();
}

void ZiTcpServerDevice::serve(int listenFd)
{
    std::vector<unsigned char> chunk(chunkSize);
    std::vector<pollfd> polled;
    const bool reading = mode() & ReadOnly;
    ClientSnapshot snapshot;
    while (!isStopRequested()) {
        // Made again only when a client came or went: the same list is polled read after read.
        if (ClientSnapshot now = clients(); now != snapshot) {
            snapshot = std::move(now);
            polled.assign({ { m_wake.fd(), POLLIN, 0 }, { listenFd, POLLIN, 0 } });
            for (const ClientPtr& client : *snapshot)
                polled.push_back({ client->fd, POLLIN, 0 });
        }
        const ClientList& polledClients = *snapshot;
        if (poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (polled[0].revents)
            return;
        if (polled[1].revents & POLLIN)
            acceptClient(listenFd);
        for (std::size_t i = 0; i < polledClients.size(); ++i)
            if (polled[i + 2].revents && !receiveFrom(*polledClients[i], chunk, reading))
                dropClient(polledClients[i], nullptr);
    }
}

// The sending thread: sends what clients have queued as their sockets take it, and drops the
// clients that fall behind.
void ZiTcpServerDevice::sendLoop()
{
    std::vector<pollfd> polled;
    std::vector<ClientPtr> waiting;
    while (!isStopRequested()) {
        polled.assign({ { m_wake.fd(), POLLIN, 0 }, { m_queued.fd(), POLLIN, 0 } });
        waiting.clear();
        // Only the clients with data queued are held while it waits: a client dropped
        // meanwhile must not be kept open by it.
        const int timeoutMs = dropLaggingAndFindWaiting(&waiting);
        for (const ClientPtr& client : waiting)
            polled.push_back({ client->fd, POLLOUT, 0 });
        if (poll(polled.data(), polled.size(), timeoutMs) < 0 && errno != EINTR)
            return;
        if (polled[0].revents)
            return;
        // Taken back before the queues are looked at again, so that no wake is lost.
        if (polled[1].revents)
            m_queued.clear();
        for (std::size_t i = 0; i < waiting.size(); ++i)
            if (polled[i + 2].revents && sendQueued(*waiting[i]) == SendResult::Failed)
                dropClient(waiting[i], nullptr);
    }
}

// Drops the clients that fell behind and lists those with data queued; returns the
// milliseconds until the first of these reaches its send timeout, -1 while none has any.
int ZiTcpServerDevice::dropLaggingAndFindWaiting(std::vector<ClientPtr>* waiting)
{
    std::vector<std::pair<ClientPtr, const char*>> lagging;
    const int timeoutMs = findLagging(*clients(), &lagging, waiting);
    for (const auto& [client, reason] : lagging)
        dropClient(client, reason);
    return timeoutMs;
}

// The milliseconds until the first client with queued data reaches its send timeout, -1
// while none has any; the clients due by now go into 'due', the others with data queued
// into 'waiting'.
int ZiTcpServerDevice::findLagging(const ClientList& all,
    std::vector<std::pair<ClientPtr, const char*>>* due, std::vector<ClientPtr>* waiting)
{
    const std::int64_t now = nowNs();
    const std::int64_t timeoutNs = static_cast<std::int64_t>(sendTimeout()) * 1000000;
    std::int64_t first = -1;
    for (const ClientPtr& client : all) {
        std::lock_guard<std::mutex> guard(client->mutex);
        if (client->gone)
            continue;
        if (client->overflowed && client->queue.empty()) {
            due->emplace_back(client, "fell behind by more than its queue");
            continue;
        }
        if (client->queue.empty())
            continue;
        const std::int64_t at = client->lastProgressNs + timeoutNs;
        if (at <= now) {
            due->emplace_back(client, "took nothing for the send timeout");
            continue;
        }
        waiting->push_back(client);
        if (first < 0 || at < first)
            first = at;
    }
    if (first < 0)
        return -1;
    // Rounded up, so that the wake comes after the deadline rather than just before it.
    return static_cast<int>((first - now + 999999) / 1000000);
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

// Sends from the client's queue until its socket takes no more. The client's own lock is
// held, never the list's; the sends do not wait.
ZiTcpServerDevice::SendResult ZiTcpServerDevice::sendQueued(Client& client)
{
    std::lock_guard<std::mutex> guard(client.mutex);
    return sendFromQueue(client);
}

ZiTcpServerDevice::SendResult ZiTcpServerDevice::sendFromQueue(Client& client)
{
    while (!client.queue.empty()) {
        const Chunk& front = client.queue.front();
        ssize_t n;
        do
            n = send(client.fd, front->data() + client.sentOfFront,
                front->size() - client.sentOfFront, MSG_DONTWAIT | MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK ? SendResult::Blocked
                                                           : SendResult::Failed;
        client.lastProgressNs = nowNs();
        client.drainedNs = client.lastProgressNs;
        client.sent.notify_all();
        client.queuedBytes -= static_cast<std::size_t>(n);
        client.sentOfFront += static_cast<std::size_t>(n);
        if (client.sentOfFront == front->size()) {
            client.queue.pop_front();
            client.sentOfFront = 0;
        }
    }
    return SendResult::Done;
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
    {
        std::lock_guard<std::mutex> guard(m_clientsMutex);
        ClientList list = *m_clients;
        list.push_back(std::make_shared<Client>(fd));
        replaceClients(std::move(list));
    }
    clientsChanged();
}

// 'reason' is set when the device drops a client that is still there; null when it went.
void ZiTcpServerDevice::dropClient(const ClientPtr& client, const char* reason)
{
    {
        std::lock_guard<std::mutex> guard(m_clientsMutex);
        ClientList list = *m_clients;
        const auto it = std::find(list.begin(), list.end(), client);
        if (it == list.end())
            return;
        list.erase(it);
        replaceClients(std::move(list));
    }
    {
        std::lock_guard<std::mutex> guard(client->mutex);
        client->gone = true;
        client->queue.clear();
        client->queuedBytes = 0;
    }
    // The other thread may still poll it: the shutdown wakes it, and the descriptor closes
    // once both have let go.
    shutdown(client->fd, SHUT_RDWR);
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
    ClientList dropped;
    {
        std::lock_guard<std::mutex> guard(m_clientsMutex);
        dropped = *m_clients;
        replaceClients({});
    }
    for (const ClientPtr& client : dropped) {
        std::lock_guard<std::mutex> guard(client->mutex);
        client->gone = true;
        shutdown(client->fd, SHUT_RDWR);
    }
    clientsChanged();
}

void ZiTcpServerDevice::clientsChanged()
{
    // Needs m_clientsMutex to be free, since clientCount() locks it and std::mutex is not
    // recursive; callers leave their locked block first. A handler of "clients" may then call
    // write() too.
    const int count = clientCount();
    setProperty("clients", count);
    raise("clients", count);
}
