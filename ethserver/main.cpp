#include "server.h"

#include <zim/ziethernet.h>
#include <zim/ziglobal.h>
#include <zim/zikbdlistener.h>
#include <zim/zitimer.h>

#include <cstdio>

namespace {

// A test server's operator expects to see every step: debug output is on before the servers
// below are built (same translation unit, so this runs first).
const bool debugOutputOn = [] {
    ziDebug.store(true);
    return true;
}();

void timerEvent(void*, int) { }

Server firstServer(10001);
Server secondServer(10002);
ZiTimer timer(timerEvent, nullptr, ZiTimer::Thread);

void keyEvent(char key, void*)
{
    if (key == '1')
        firstServer.sendToAll();
    else if (key == '2')
        secondServer.sendToAll();
}

// Tells why on the error output; the operator sees it even with the debug output sent away.
bool anyServerListens()
{
    if (firstServer.isListening() || secondServer.isListening())
        return true;
    for (const Server* server : { &firstServer, &secondServer })
        std::fprintf(stderr, "ethserver: %s\n", server->socket()->errorText().data());
    std::fprintf(stderr, "ethserver: neither port could listen; nothing to serve\n");
    return false;
}

} // namespace

int main()
{
    if (!anyServerListens())
        return 1;
    timer.setInterval(1000);
    timer.start(1000);
    auto* listener = new ZiKbdListener(keyEvent, nullptr);
    listener->setExitCapture(true, 'Q');
    while (!ZiKbdListener::exiting.load())
        ziUSleep(5000);
    delete listener;
    return 0;
}
