#pragma once

#include <zim/ziobject.h>

#include <mutex>
#include <vector>

class Client;
class ZiEthernet;

// A listening TCP server on all local addresses: a Client per accepted connection, kept in
// order of arrival until it disconnects.
//
// The clients list is changed by the accepting thread and the clients' socket threads and
// walked by whoever sends the test message, so it is guarded. A client that disconnects is
// taken off the list inside its own raising of "disconnect"; it is released later, by the
// accepting thread or by the server's destructor, once that raising has finished.
class Server : public ZiObject {
public:
    explicit Server(int port);
    ~Server() override;

    void newConnection(ZiEthernet* cl);
    void disconnect(Client* client);
    // send() on every client, in list order.
    void sendToAll();

    int clientCount() const;
    ZiEthernet* socket() const { return m_socket; }

private:
    void releaseDisconnected();

    ZiEthernet* const m_socket;
    mutable std::mutex m_clientsMutex;
    std::vector<Client*> m_clients;
    std::vector<Client*> m_disconnected;
};
