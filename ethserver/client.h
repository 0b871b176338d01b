#pragma once

#include <zim/ziobject.h>

#include <atomic>

class ZiEthernet;
using uchar = unsigned char;

// One connection of the test server: echoes every chunk it receives and sends the test
// message on request. It never owns its socket; when the socket reports the disconnection,
// it raises "disconnect" so that its server lets it go.
class Client : public ZiObject {
public:
    explicit Client(ZiEthernet* eth);
    ~Client() override;

    // Starts the socket's reading thread. Called once whoever listens to "disconnect" is
    // bound: a connection that ends at once must not raise it to nobody.
    void start();

    void readed(uchar* data, int size);
    // Sends the test message 0x00 0x01 0x02.
    void send();
    void disconnected(bool withError);

    // Lets the client go: it destroys itself as soon as its raising of "disconnect" is over,
    // not inside it.
    void release() { m_released.store(true); }

    ZiEthernet* socket() const { return m_socket; }

private:
    ZiEthernet* const m_socket;
    std::atomic<bool> m_released { false };
};
