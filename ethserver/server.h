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
// taken off the list inside its own raising of "disconnect" and released by itself once that
// raising has finished; clients still listed when the server ends are released with it.
class Server : public ZiObject {
public:
    explicit Server(int port);
    ~Server() override;

    void newConnection(ZiEthernet* cl);
    void disconnect(Client* client);
    // send() on every client, in list order.
    void sendToAll();

    int clientCount() const;
    // False when the port could not be had (taken by another program, say).
    bool isListening() const;
    ZiEthernet* socket() const { return m_socket; }

private:
    ZiEthernet* const m_socket;
    mutable std::mutex m_clientsMutex;
    std::vector<Client*> m_clients;
};
