#pragma once

#include "zim/ziiodevice.h"
#include "zim/zithread.h"
#include "ziwakesignal.h"

#include <atomic>
#include <mutex>
#include <vector>

// A listening TCP device ("tcpserver:" host ":" port): every accepted client is part of it.
// Its one thread listens, retrying every reconnect interval while the port cannot be had,
// accepts clients and reads from all of them, raising "threadedReadEvent" (data, size) per
// chunk from any client while the device is open for reading; write() sends to every client.
// A client that goes, or stops reading for the send timeout, is dropped; "clients" (count)
// tells each change of their number, and the property "localPort" the port listened on.
class ZiTcpServerDevice : public ZiIODevice, private ZiThread {
public:
    // Null when the path is not "tcpserver:" host ":" port.
    static ZiTcpServerDevice* create(const ZiString& devicePath);
    ~ZiTcpServerDevice() override;

    bool isListening() const { return m_listenFd.load() >= 0; }
    int clientCount() const;
    int localPort() const { return m_localPort.load(); }
    // Milliseconds between attempts to open; the property "reconnectInterval", 1000 unless set.
    int reconnectInterval() const;
    // Milliseconds a peer may stop reading before it is dropped; the property "sendTimeout",
    // 5000 unless set; taken at each new connection.
    int sendTimeout() const;

    bool open(int mode) override;
    void close() override;
    // Sends to every client; returns 'size', or 0 while there is none.
    int write(const void* data, int size) override;
    using ZiIODevice::write;
    int read(void* data, int size) override;

private:
    ZiTcpServerDevice(const ZiString& devicePath, const ZiString& host, int port);
    void run() override;
    void stopRequested() override;
    void serve(int listenFd);
    void acceptClient(int listenFd);
    void dropClient(int fd);
    void dropAllClients();
    bool pause(int msec);
    void clientsChanged();

    const ZiString m_host;
    const int m_port;
    std::atomic<int> m_listenFd { -1 };
    std::atomic<int> m_localPort { 0 };
    ZiWakeSignal m_wake;
    // Guards the client list; writers hold it while they send.
    mutable std::mutex m_clientsMutex;
    std::vector<int> m_clients;
};
