#include "server.h"

#include "bind_event.h"
#include "client.h"
#include "debug_line.h"

#include <zim/zicout.h>
#include <zim/ziethernet.h>

#include <algorithm>

Server::Server(int port)
    : m_socket(new ZiEthernet(ZiEthernet::TCP_Server, ZiString(), 0))
{
    ziDeclareClass("Server", [](ZiMetaClass& c) {
        c.handler("newConnection", "void", { { "ZiEthernet *", "cl" } }, &Server::newConnection);
        c.handler("disconnect", "void", { { "Client *", "client" } }, &Server::disconnect);
    });
    m_socket->setParameter(ZiEthernet::ReuseAddress, true);
    bindEvent(m_socket, "newConnection", this, "newConnection");
    const ZiString address = "0.0.0.0:" + ZiString::number(port);
    m_socket->setPath(address);
    // A port taken by another program leaves this server without connections; the socket has
    // said why, and the other server still serves (the program ends when neither can).
    if (m_socket->listen(true) && isDebug()) {
        ZiCout out(ZiCout::AddSpaces | ZiCout::AddNewLine);
        debugLine(out, *this, m_socket) << "server started" << address;
    }
}

Server::~Server()
{
    ziDisconnectAll();
    m_socket->close();
    if (isDebug()) {
        ZiCout out(ZiCout::AddSpaces | ZiCout::AddNewLine);
        debugLine(out, *this, m_socket) << "server stoped";
    }
    // Closes the connections still open; after that no socket thread runs a client handler.
    delete m_socket;
    std::vector<Client*> clients;
    {
        std::lock_guard<std::mutex> guard(m_clientsMutex);
        clients.swap(m_clients);
    }
    for (Client* client : clients)
        delete client;
}

void Server::newConnection(ZiEthernet* cl)
{
    if (isDebug()) {
        ZiCout out(ZiCout::AddSpaces | ZiCout::AddNewLine);
        debugLine(out, *this, m_socket) << "add client";
    }
    auto* client = new Client(cl);
    bindEvent(client, "disconnect", this, "disconnect");
    {
        std::lock_guard<std::mutex> guard(m_clientsMutex);
        m_clients.push_back(client);
    }
    // Reading starts only now: a connection that ends at once finds the client bound and
    // listed, so that it leaves the list before its socket is released.
    client->start();
}

void Server::disconnect(Client* client)
{
    if (isDebug()) {
        ZiCout out(ZiCout::AddSpaces | ZiCout::AddNewLine);
        debugLine(out, *this, m_socket) << "remove client";
    }
    std::lock_guard<std::mutex> guard(m_clientsMutex);
    auto it = std::find(m_clients.begin(), m_clients.end(), client);
    if (it == m_clients.end())
        return;
    m_clients.erase(it);
    client->release();
}

void Server::sendToAll()
{
    std::lock_guard<std::mutex> guard(m_clientsMutex);
    for (Client* client : m_clients)
        client->send();
}

int Server::clientCount() const
{
    std::lock_guard<std::mutex> guard(m_clientsMutex);
    return static_cast<int>(m_clients.size());
}

bool Server::isListening() const { return m_socket->isListening(); }
