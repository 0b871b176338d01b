#pragma once

#include "zim/ziiodevice.h"
#include "zim/zithread.h"
#include "ziwakesignal.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

// A listening TCP device ("tcpserver:" host ":" port): every accepted client is part of it.
// Its thread listens, retrying every reconnect interval while the port cannot be had,
// accepts clients and reads from all of them, raising "threadedReadEvent" (data, size) per
// chunk from any client while the device is open for reading. A second thread sends, so that
// handlers of what was read, however slow, never hold up what is written.
//
// write() sends what each client's socket takes at once and queues the rest for that client,
// up to "queueLimit" bytes (1 MiB unless set), for the sending thread. It waits for room, 20 ms
// at most per write, for a client that took data from its queue within the last 20 ms, so that
// a reader held up for a moment loses nothing; a client that has taken nothing from its queue
// since it began gets 5 ms from then, so that one that stopped costs the others that once. A client
// whose socket takes nothing for the send timeout while it has data queued is dropped, as is one
// whose queue overflowed, once it has sent what it holds (its stream would have a gap); both are
// counted in droppedClients() and logged. A client that goes is dropped too; "clients" (count)
// tells each change of their number, and the property "localPort" the port listened on.
class ZiTcpServerDevice : public ZiIODevice, private ZiThread {
public:
    static constexpr int defaultQueueLimit = 1 << 20;

    // Null when the path is not "tcpserver:" host ":" port.
    static ZiTcpServerDevice* create(const ZiString& devicePath);
    ~ZiTcpServerDevice() override;

    bool isListening() const { return m_listenFd.load() >= 0; }
    int clientCount() const { return m_clientCount.load(); }
    // Clients dropped because they stopped reading or fell behind.
    long long droppedClients() const { return m_droppedClients.load(); }
    int localPort() const { return m_localPort.load(); }
    // Milliseconds between attempts to open; the property "reconnectInterval", 1000 unless set.
    int reconnectInterval() const;
    // Milliseconds a client may take nothing before it is dropped; the property
    // "sendTimeout", 5000 unless set.
    int sendTimeout() const;
    // Bytes each client may have queued; the property "queueLimit", 1 MiB unless set, at
    // least 1; taken at open().
    int queueLimit() const { return m_queueLimit.load(); }

    bool open(int mode) override;
    // Returns at once whatever the clients do: nothing waits on a client.
    void close() override;
    // Sends or queues the data for every client; returns 'size', or 0 while there is none.
    int write(const void* data, int size) override;
    using ZiIODevice::write;
    int read(void* data, int size) override;

private:
    using Chunk = std::shared_ptr<const std::vector<unsigned char>>;
    // Shared by the client list and the threads' poll sets: the descriptor is closed when the
    // last of them lets go, so that no thread polls a number given to a new connection.
    struct Client {
        explicit Client(int descriptor)
            : fd(descriptor)
        {
        }
        ~Client();
        const int fd;
        // Guards the fields below; held across non-blocking sends only.
        std::mutex mutex;
        // Tells a write() that waits for room of each send.
        std::condition_variable sent;
        std::deque<Chunk> queue;
        std::size_t sentOfFront = 0;
        std::size_t queuedBytes = 0;
        std::int64_t lastProgressNs = 0;
        // When the queue last began, and when data last left it since (0: not yet).
        std::int64_t queuedSinceNs = 0;
        std::int64_t drainedNs = 0;
        bool overflowed = false;
        bool gone = false;
    };
    using ClientPtr = std::shared_ptr<Client>;
    using ClientList = std::vector<ClientPtr>;
    // Never changed once made: a change makes a new list, so that a reader holds the one it
    // took without copying it, and knows by the pointer whether it changed.
    using ClientSnapshot = std::shared_ptr<const ClientList>;
    enum class SendResult { Done, Blocked, Failed };

    ZiTcpServerDevice(const ZiString& devicePath, const ZiString& host, int port);
    void run() override;
    void stopRequested() override;
    void serve(int listenFd);
    void sendLoop();
    bool receiveFrom(Client& client, std::vector<unsigned char>& chunk, bool reading);
    // With the client's mutex held.
    void waitForRoom(Client& client, std::unique_lock<std::mutex>& guard, std::size_t size,
        std::chrono::steady_clock::time_point until);
    static std::int64_t graceEndNs(const Client& client);
    void queueFor(Client& client, const Chunk& chunk, std::size_t offset, std::int64_t now);
    SendResult sendQueued(Client& client);
    // With the client's mutex held.
    SendResult sendFromQueue(Client& client);
    int dropLaggingAndFindWaiting(std::vector<ClientPtr>* waiting);
    int findLagging(const ClientList& all, std::vector<std::pair<ClientPtr, const char*>>* due,
        std::vector<ClientPtr>* waiting);
    ClientSnapshot clients() const;
    // With m_clientsMutex held.
    void replaceClients(ClientList list);
    void acceptClient(int listenFd);
    void dropClient(const ClientPtr& client, const char* reason);
    void dropAllClients();
    bool pause(int msec);
    void clientsChanged();

    const ZiString m_host;
    const int m_port;
    std::atomic<int> m_listenFd { -1 };
    std::atomic<int> m_localPort { 0 };
    std::atomic<int> m_clientCount { 0 };
    std::atomic<int> m_queueLimit { defaultQueueLimit };
    std::atomic<long long> m_droppedClients { 0 };
    ZiWakeSignal m_wake;
    // Tells the sending thread that write() queued data.
    ZiWakeSignal m_queued;
    // Guards the client list only; never held across a send or receive.
    mutable std::mutex m_clientsMutex;
    ClientSnapshot m_clients = std::make_shared<const ClientList>();
};
