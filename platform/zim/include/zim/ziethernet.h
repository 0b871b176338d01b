#pragma once

#include "zim/zim_export.h"

#include "zim/ziiodevice.h"
#include "zim/zithread.h"

#include <memory>

class ZiEthernetPrivate;

/// A TCP socket of the core library; its path is "address:port" (an IPv6 address in brackets).
///
/// TCP_Server: listen(true) binds to the path and accepts on a thread of its own; each accepted
/// connection arrives as a connected ZiEthernet, a service object, through the event
/// "newConnection" (ZiEthernet*), raised on the accepting thread. The server owns its accepted
/// sockets: a socket that has reported "disconnected" is released once its thread has ended,
/// and the rest are closed and released with the server. An accepted socket nobody takes (no
/// handler bound to "newConnection") is closed at once.
///
/// TCP_Client: open() connects to the path.
///
/// A connected socket whose thread runs (start(-1)) raises "threadedReadEvent" (data, size) on
/// that thread per received chunk, and "disconnected" (withError) once when the connection
/// ends, by the peer, by an error or by close(). write() may be called from any thread; it
/// never raises SIGPIPE, and a peer that stops reading for the send timeout has its connection
/// ended instead of blocking the writer for ever. A socket must not be destroyed from its own
/// thread.
class ZIM_EXPORT ZiEthernet : public ZiIODevice, public ZiThread {
public:
    /// The values are part of the registry of enum names and of stored configurations.
    enum Type { UDP = 0, TCP_Client = 1, TCP_Server = 2, TCP_SingleTCP = 3 };
    /// Options of a socket, as flags.
    enum Parameters { ReuseAddress = 1, Broadcast = 2 };
    /// Properties of a network interface, as flags.
    enum InterfaceFlag {
        ifActive = 1,
        ifRunning = 2,
        ifBroadcast = 4,
        ifMulticast = 8,
        ifLoopback = 16,
        ifPTP = 32
    };

    /// A socket of 'type' (Type) for the path "address:port", with Parameters flags.
    explicit ZiEthernet(
        int type = TCP_Client, const ZiString& path = ZiString(), int parameters = 0);
    ~ZiEthernet() override;

    /// The Type of the socket.
    int type() const;
    /// The Parameters flags set.
    int parameters() const;
    /// True when the flag 'parameter' is set.
    bool parameter(int parameter) const;
    /// Sets or clears one Parameters flag; it applies to the next listen() or open().
    void setParameter(int parameter, bool on);

    /// TCP_Server only: starts or stops accepting connections on the path.
    bool listen(bool on);
    /// True while a server accepts connections.
    bool isListening() const;
    /// True while a client or accepted socket has its peer.
    bool isConnected() const;
    /// The local port after listen() or open(), or 0.
    int localPort() const;

    /// TCP_Client connects to the path; TCP_Server starts listening.
    bool open(int mode) override;
    /// Ends the connection or the listening and waits for the socket's thread.
    void close() override;
    int write(const void* data, int size) override;
    /// Reads what has arrived, waiting for it; only while the socket's thread is not running.
    int read(void* data, int size) override;
    /// Writes the bytes of an array.
    using ZiIODevice::write;

    /// How long write() waits for a peer that does not read before it ends the connection;
    /// accepted sockets take it over from their server. 10 s unless set.
    void setSendTimeout(int msec);
    /// The send timeout in milliseconds.
    int sendTimeout() const;

protected:
    /// Accepts connections (server) or reads (connected socket) until stopped.
    void run() override;
    void stopRequested() override;

private:
    ZiEthernet(int descriptor, ZiEthernet* server, const ZiString& peer);
    void declareClass();
    void wake();
    void acceptLoop();
    void acceptOne();
    void readLoop();
    void endConnection(bool withError);
    void shutdownConnection();
    void releaseDescriptor();
    void stopListening();
    void adopt(ZiEthernet* socket);
    void finished(ZiEthernet* socket);
    void releaseFinished();
    void releaseAccepted();
    void debugFailure(const char* what, int error);

    std::unique_ptr<ZiEthernetPrivate> d;
};
