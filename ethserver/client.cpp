#include "client.h"

#include "bind_event.h"
#include "debug_line.h"

#include <zim/zibytearray.h>
#include <zim/zicout.h>
#include <zim/ziethernet.h>

Client::Client(ZiEthernet* eth)
    : m_socket(eth)
{
    ziDeclareClass("Client", [](ZiMetaClass& c) {
        c.handler("readed", "void", { { "uchar *", "data" }, { "int", "size" } }, &Client::readed);
        c.handler("disconnected", "void", { { "bool", "withError" } }, &Client::disconnected);
        c.event<Client*>("disconnect", "void", { { "Client *", "client" } });
    });
    bindEvent(m_socket, "threadedReadEvent", this, "readed");
    bindEvent(m_socket, "disconnected", this, "disconnected");
    if (isDebug()) {
        ZiCout out(ZiCout::AddSpaces | ZiCout::AddNewLine);
        debugLine(out, *this, m_socket) << "client connected";
    }
}

void Client::start()
{
    // A socket that is already running is left as it is.
    if (!m_socket->isRunning())
        m_socket->start(-1);
}

Client::~Client() { ziDisconnectAll(); }

void Client::readed(uchar* data, int size)
{
    // The socket's chunk stays valid while this runs: it is echoed as it came, uncopied.
    if (isDebug()) {
        ZiCout out(ZiCout::AddSpaces | ZiCout::AddNewLine);
        debugLine(out, *this, m_socket)
            << "readed" << size << "bytes" << ZiHexBuffer(data, static_cast<std::size_t>(size));
    }
    m_socket->write(data, size);
}

void Client::send()
{
    const ZiByteArray message { 0x00, 0x01, 0x02 };
    if (isDebug()) {
        ZiCout out(ZiCout::AddSpaces | ZiCout::AddNewLine);
        debugLine(out, *this, m_socket) << "client send" << message;
    }
    m_socket->write(message);
}

void Client::disconnected(bool)
{
    if (isDebug()) {
        ZiCout out(ZiCout::AddSpaces | ZiCout::AddNewLine);
        debugLine(out, *this, m_socket) << "client disconnected";
    }
    // If no listener releases the client here, it stays alive and its holder must delete it, as
    // Server's destructor does with those still listed.
    raise("disconnect", this);
    // Nothing of this object may be touched after this line.
    if (m_released.load())
        delete this;
}
