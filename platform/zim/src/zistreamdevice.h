#pragma once

#include "zim/ziiodevice.h"
#include "zim/zithread.h"
#include "ziwakesignal.h"

#include <atomic>
#include <mutex>

// A device on one descriptor: a file, a serial port, a TCP client or a UDP socket. open()
// starts its thread, which opens the descriptor, retrying every reconnect interval while that
// fails (no peer, no such port), reads from it and raises "threadedReadEvent" (data, size) per
// chunk read (UDP: per datagram) while the device is open for reading. When the descriptor
// ends (the peer closes, a cable is pulled, an error) it raises "disconnected" (withError) and
// opens it again; "connected" () tells each opening. write() may be called from any thread
// and fails while nothing is open; "written" (data, size) tells what it wrote.
//
// Files are opened for writing with appending, so a log keeps what it held; read, a file is
// followed as it grows. A UDP device opened ReadOnly receives on its address and port; opened
// otherwise it sends to them from a port of its own and, when it reads, receives the answers.
class ZiStreamDevice : public ZiIODevice, private ZiThread {
public:
    enum Kind { File, Serial, TcpClient, Udp };

    // Null when the device path cannot be parsed: "file:" path or a plain path,
    // "serial:" port [":" speed], "tcp:" host ":" port, "udp:" host ":" port.
    static ZiStreamDevice* create(const ZiString& devicePath);
    ~ZiStreamDevice() override;

    Kind kind() const { return m_kind; }
    bool isConnected() const { return m_fd.load() >= 0; }
    // Milliseconds between attempts to open; the property "reconnectInterval", 1000 unless set.
    int reconnectInterval() const;
    // Milliseconds a peer may stop reading before it is dropped; the property "sendTimeout",
    // 5000 unless set; taken at each new connection.
    int sendTimeout() const;

    // Starts the thread; the device counts as open from here on, connected or not.
    bool open(int mode) override;
    void close() override;
    int write(const void* data, int size) override;
    using ZiIODevice::write;
    // Data arrives through "threadedReadEvent".
    int read(void* data, int size) override;

private:
    ZiStreamDevice(Kind kind, const ZiString& devicePath, const ZiString& target, int speed);
    void run() override;
    void stopRequested() override;
    int openDescriptor();
    void readUntilEnd(int fd);
    bool pause(int msec);
    void releaseDescriptor();
    // "cannot open /dev/ttyUSB0: No such file or directory"
    ZiString openFailure(int error) const;
    void debugFailure(const char* what, int error);

    const Kind m_kind;
    // The file or port name, or "host:port".
    const ZiString m_target;
    const int m_speed;
    std::atomic<int> m_fd { -1 };
    ZiWakeSignal m_wake;
    std::mutex m_writeMutex;
    // Held while the descriptor is shut down from outside or closed: its number must not go
    // to another connection in between.
    std::mutex m_descriptorMutex;
};
