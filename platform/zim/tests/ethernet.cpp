#include "zidevicepool.h"
#include "zim/ziethernet.h"
#include "zim/ziglobal.h"
#include "zim/zitimemeasurer.h"

#include "wait_for.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Takes the accepted connections of a server; echoes what they receive when asked to.
class Acceptor : public ZiObject {
public:
    explicit Acceptor(bool echo)
        : m_echo(echo)
    {
        ziDeclareClass("Acceptor", [](ZiMetaClass& c) {
            c.handler("accepted", "void", { { "ZiEthernet *", "socket" } }, &Acceptor::accepted);
            c.handler("received", "void", { { "uchar *", "data" }, { "int", "size" } },
                &Acceptor::received);
            c.handler("gone", "void", { { "bool", "withError" } }, &Acceptor::gone);
        });
    }
    // Disconnects while the mutex and the containers still exist, since the members are destroyed
    // only after this body.
    ~Acceptor() override { ziDisconnectAll(); }

    // The handlers are connected before the socket starts, so no early chunk or disconnection is
    // missed. Without echo the socket is not started, and a test that needs its events calls start
    // itself.
    void accepted(ZiEthernet* socket)
    {
        ziConnectU(socket, "threadedReadEvent", this, this, "received");
        ziConnectU(socket, "disconnected", this, this, "gone");
        std::lock_guard<std::mutex> guard(m_mutex);
        m_sockets.push_back(socket);
        if (m_echo)
            socket->start(-1);
    }
    void received(unsigned char* data, int size)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_bytes.append(data, static_cast<std::size_t>(size));
        // One connection in the echo tests: the bytes go back to it.
        if (m_echo && !m_sockets.empty())
            m_sockets.back()->write(data, size);
    }
    void gone(bool) { ++m_gone; }

    // Gives nullptr when that connection has not been accepted yet, so tests wait for count()
    // first. The caller does not own the socket.
    ZiEthernet* socket(std::size_t i)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return i < m_sockets.size() ? m_sockets[i] : nullptr;
    }
    std::size_t count()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_sockets.size();
    }
    // Returns a copy made under the lock, because a reading thread may append at the same time.
    ZiByteArray bytes()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_bytes;
    }
    int goneCount() const { return m_gone.load(); }

private:
    const bool m_echo;
    std::mutex m_mutex;
    // Entries stay after a disconnection, so count() is the total ever accepted. A stored pointer
    // may be used only until its socket is released.
    std::vector<ZiEthernet*> m_sockets;
    ZiByteArray m_bytes;
    std::atomic<int> m_gone { 0 };
};

// Collects what a client socket raises on its thread.
class Collector : public ZiObject {
public:
    Collector()
    {
        ziDeclareClass("Collector", [](ZiMetaClass& c) {
            c.handler("received", "void", { { "uchar *", "data" }, { "int", "size" } },
                &Collector::received);
            c.handler("gone", "void", { { "bool", "withError" } }, &Collector::gone);
            c.handler("closed", "void", {}, &Collector::closed);
        });
    }
    ~Collector() override { ziDisconnectAll(); }

    // Call this before the socket starts, or events raised in between are lost.
    void bind(ZiEthernet* socket)
    {
        ziConnectU(socket, "threadedReadEvent", this, this, "received");
        ziConnectU(socket, "disconnected", this, this, "gone");
        ziConnectU(socket, "closed", this, this, "closed");
    }
    void received(unsigned char* data, int size)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_bytes.append(data, static_cast<std::size_t>(size));
    }
    void gone(bool) { ++m_gone; }
    void closed() { ++m_closed; }

    ZiByteArray bytes()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_bytes;
    }
    std::atomic<int> m_gone { 0 };
    std::atomic<int> m_closed { 0 };

private:
    std::mutex m_mutex;
    ZiByteArray m_bytes;
};

// Consecutive bytes differ by 31 modulo 256, so lost or shifted data shows up in a comparison.
// Size 3 with seed 3 gives 3, 34, 65. As 31 is odd, the sequence repeats only after 256 bytes.
ZiByteArray pattern(int size, int seed)
{
    ZiByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(static_cast<std::uint8_t>((i * 31 + seed) & 0xff));
    return bytes;
}

// Gathers chunks until size bytes are there, since TCP may split one write over several reads. An
// end of stream or an error stops it early with what has arrived. Each read asks for up to 4096
// bytes whatever remains, so callers expect no more than size bytes to be outstanding.
ZiByteArray readExactly(ZiEthernet& socket, int size)
{
    ZiByteArray bytes;
    std::vector<char> chunk(4096);
    while (bytes.size() < size) {
        const int n = socket.read(chunk.data(), static_cast<int>(chunk.size()));
        if (n <= 0)
            break;
        bytes.append(chunk.data(), static_cast<std::size_t>(n));
    }
    return bytes;
}

// Port 0 lets the system pick a free port, so tests do not collide on a fixed one. Address reuse
// is set before listen because it matters when the address is bound. A failed listen gives
// nullptr.
std::unique_ptr<ZiEthernet> listeningServer(const char* path = "127.0.0.1:0")
{
    auto server = std::make_unique<ZiEthernet>(ZiEthernet::TCP_Server, path, 0);
    server->setParameter(ZiEthernet::ReuseAddress, true);
    return server->listen(true) ? std::move(server) : nullptr;
}

// Usable only while the server listens: after close() the port is 0.
ZiString localPath(const ZiEthernet& server)
{
    return "127.0.0.1:" + ZiString::number(server.localPort());
}

} // namespace

TEST(ZiEthernetTcp, acceptedConnectionsEchoWhatTheClientWrites)
{
    auto server = listeningServer();
    ASSERT_TRUE(server);
    EXPECT_TRUE(server->isListening());
    EXPECT_GT(server->localPort(), 0);
    EXPECT_EQ(server->parameters(), ZiEthernet::ReuseAddress);
    Acceptor acceptor(true);
    ASSERT_TRUE(
        ZiObject::ziConnectU(server.get(), "newConnection", &acceptor, &acceptor, "accepted"));

    ZiEthernet client(ZiEthernet::TCP_Client, localPath(*server), 0);
    ASSERT_TRUE(client.open(ZiIODevice::ReadWrite));
    EXPECT_TRUE(client.isConnected());
    // The size is also the seed, so a leftover from an earlier round would not match: the first
    // bytes are 1, 3, 232 and 160. The largest block needs at least 25 reads of 4096 bytes.
    for (int size : { 1, 3, 1000, 100000 }) {
        const ZiByteArray sent = pattern(size, size);
        ASSERT_EQ(client.write(sent), size);
        EXPECT_EQ(readExactly(client, size), sent) << "chunk of " << size;
    }
    // No wait is needed, as the echoes have already come through the accepted socket.
    ASSERT_EQ(acceptor.count(), 1u);
    ZiEthernet* accepted = acceptor.socket(0);
    EXPECT_TRUE(accepted->isService());
    EXPECT_TRUE(accepted->path().startsWith("127.0.0.1:"));
    EXPECT_EQ(accepted->path(), "127.0.0.1:" + ZiString::number(client.localPort()));
}

TEST(ZiEthernetTcp, clientThreadRaisesChunksThenOneDisconnection)
{
    auto server = listeningServer();
    ASSERT_TRUE(server);
    Acceptor acceptor(false);
    ZiObject::ziConnectU(server.get(), "newConnection", &acceptor, &acceptor, "accepted");
    ZiEthernet client(ZiEthernet::TCP_Client, localPath(*server), 0);
    Collector collector;
    collector.bind(&client);
    ASSERT_TRUE(client.open(ZiIODevice::ReadWrite));
    ASSERT_TRUE(client.start(-1));
    EXPECT_FALSE(client.start(-1));
    // While the thread reads, data arrives only through the event.
    char byte;
    EXPECT_EQ(client.read(&byte, 1), -1);

    // The client's open can return before the accepted handler has run, so socket(0) might still
    // be nullptr without this wait.
    ASSERT_TRUE(waitFor([&] { return acceptor.count() == 1; }));
    const ZiByteArray sent = pattern(5000, 7);
    ASSERT_EQ(acceptor.socket(0)->write(sent), sent.size());
    ASSERT_TRUE(waitFor([&] { return collector.bytes().size() == sent.size(); }));
    EXPECT_EQ(collector.bytes(), sent);

    acceptor.socket(0)->close();
    ASSERT_TRUE(waitFor([&] { return collector.m_gone == 1; }));
    EXPECT_FALSE(client.isConnected());
    EXPECT_FALSE(client.isOpen());
    EXPECT_EQ(client.write(sent), -1);
    // Closing after the peer has already ended the connection must raise no second disconnection,
    // and closed is raised once in total.
    client.close();
    EXPECT_EQ(collector.m_gone, 1);
    EXPECT_EQ(collector.m_closed, 1);
}

TEST(ZiEthernetTcp, writingToAVanishedPeerFailsWithoutEndingTheProcess)
{
    auto server = listeningServer();
    ASSERT_TRUE(server);
    Acceptor acceptor(false);
    ZiObject::ziConnectU(server.get(), "newConnection", &acceptor, &acceptor, "accepted");
    {
        ZiEthernet client(ZiEthernet::TCP_Client, localPath(*server), 0);
        ASSERT_TRUE(client.open(ZiIODevice::ReadWrite));
        ASSERT_TRUE(waitFor([&] { return acceptor.count() == 1; }));
    }
    // The first writes may still be taken by the kernel; then the reset makes them fail,
    // which without MSG_NOSIGNAL would be SIGPIPE.
    const ZiByteArray bytes = pattern(1000, 1);
    int result = 0;
    // Stops at the first failure, so the socket is not used after that. The pauses give the reset
    // time to arrive between tries.
    for (int i = 0; i < 100 && result >= 0; ++i) {
        result = acceptor.socket(0)->write(bytes);
        ziUSleep(1000);
    }
    EXPECT_EQ(result, -1);
}

// A peer that stops reading must neither block the writer for ever nor get a stream with a
// gap in it: after the send timeout its connection ends.
TEST(ZiEthernetTcp, aPeerThatStopsReadingLosesItsConnection)
{
    auto server = listeningServer();
    ASSERT_TRUE(server);
    // Set before any client connects, because accepted sockets take the timeout over from their
    // server.
    server->setSendTimeout(200);
    Acceptor acceptor(false);
    ZiObject::ziConnectU(server.get(), "newConnection", &acceptor, &acceptor, "accepted");
    ZiEthernet client(ZiEthernet::TCP_Client, localPath(*server), 0);
    ASSERT_TRUE(client.open(ZiIODevice::ReadWrite));
    ASSERT_TRUE(waitFor([&] { return acceptor.count() == 1; }));
    ZiEthernet* accepted = acceptor.socket(0);
    EXPECT_EQ(accepted->sendTimeout(), 200);
    ASSERT_TRUE(accepted->start(-1));

    // 256 blocks of 1 MiB are far more than the socket buffers hold. As the client does not read,
    // some write must come up short.
    const ZiByteArray block = pattern(1 << 20, 3);
    ZiTimeMeasurer elapsed;
    // Counts complete blocks only. Part of the failed block may still have been sent, which is why
    // the client's total is allowed one block more.
    int written = 0;
    for (int i = 0; i < 256; ++i) {
        const int n = accepted->write(block);
        if (n < block.size())
            break;
        written += n;
    }
    EXPECT_LT(written, 256 * block.size());
    EXPECT_LT(elapsed.elapsed_s(), 30);
    ASSERT_TRUE(waitFor([&] { return acceptor.goneCount() == 1; }));
    // The server has released the socket; the client finds the end after what did arrive.
    EXPECT_LE(readExactly(client, 1 << 30).size(), written + block.size());
    EXPECT_FALSE(client.isConnected());
}

TEST(ZiEthernetTcp, acceptedSocketsAreReleasedAfterTheirDisconnection)
{
    auto server = listeningServer();
    ASSERT_TRUE(server);
    Acceptor acceptor(true);
    ZiObject::ziConnectU(server.get(), "newConnection", &acceptor, &acceptor, "accepted");
    // Taken with the server already listening, so its own share of the pool is in the baseline.
    const int before = ZiDevicePool::instance()->count();
    for (int i = 0; i < 20; ++i) {
        ZiEthernet client(ZiEthernet::TCP_Client, localPath(*server), 0);
        ASSERT_TRUE(client.open(ZiIODevice::ReadWrite));
    }
    // Also proves that all 20 connections were accepted; otherwise the pool could match the
    // baseline simply because nothing had been added. The release may follow the event, so the
    // pool count is polled as well.
    ASSERT_TRUE(waitFor([&] { return acceptor.goneCount() == 20; }));
    EXPECT_TRUE(waitFor([&] { return ZiDevicePool::instance()->count() == before; }));
}

TEST(ZiEthernetTcp, destroyingTheServerClosesItsOpenConnections)
{
    auto server = listeningServer();
    ASSERT_TRUE(server);
    Acceptor acceptor(true);
    ZiObject::ziConnectU(server.get(), "newConnection", &acceptor, &acceptor, "accepted");
    ZiEthernet client(ZiEthernet::TCP_Client, localPath(*server), 0);
    ASSERT_TRUE(client.open(ZiIODevice::ReadWrite));
    ASSERT_TRUE(waitFor([&] { return acceptor.count() == 1; }));

    // Closing only stops the listening; the connection stays. A closed server has no port
    // any more: the late client asks for the one it had.
    const ZiString path = localPath(*server);
    server->close();
    EXPECT_FALSE(server->isListening());
    EXPECT_EQ(server->localPort(), 0);
    ASSERT_EQ(client.write(ZiByteArray { 1, 2 }), 2);
    EXPECT_EQ(readExactly(client, 2), (ZiByteArray { 1, 2 }));
    ZiEthernet late(ZiEthernet::TCP_Client, path, 0);
    EXPECT_FALSE(late.open(ZiIODevice::ReadWrite));

    server.reset();
    // Checked without waiting: the disconnection must have been delivered by the time the server's
    // destructor returns. The client then reads 0, an orderly end of stream, rather than -1.
    EXPECT_EQ(acceptor.goneCount(), 1);
    char byte;
    EXPECT_EQ(client.read(&byte, 1), 0);
}

TEST(ZiEthernetTcp, connectionsNobodyTakesAreClosed)
{
    auto server = listeningServer();
    ASSERT_TRUE(server);
    // Nothing is connected to newConnection. The client's open still succeeds, since the
    // connection is made before the server drops it, and the read then finds the end.
    ZiEthernet client(ZiEthernet::TCP_Client, localPath(*server), 0);
    ASSERT_TRUE(client.open(ZiIODevice::ReadWrite));
    char byte;
    EXPECT_EQ(client.read(&byte, 1), 0);
}

TEST(ZiEthernetTcp, aPortInUseFailsToListenAndHarmsNoOne)
{
    auto first = listeningServer();
    ASSERT_TRUE(first);
    Acceptor acceptor(true);
    ZiObject::ziConnectU(first.get(), "newConnection", &acceptor, &acceptor, "accepted");
    // Address reuse does not let two sockets listen on the same address and port, so this must
    // fail even with the flag. The first server has to go on serving afterwards.
    ZiEthernet second(ZiEthernet::TCP_Server, localPath(*first), ZiEthernet::ReuseAddress);
    EXPECT_FALSE(second.listen(true));
    EXPECT_FALSE(second.isListening());

    ZiEthernet client(ZiEthernet::TCP_Client, localPath(*first), 0);
    ASSERT_TRUE(client.open(ZiIODevice::ReadWrite));
    ASSERT_EQ(client.write(ZiByteArray { 9 }), 1);
    EXPECT_EQ(readExactly(client, 1), (ZiByteArray { 9 }));
}

TEST(ZiEthernetTcp, badPathsAndTypesFailCleanly)
{
    // Covers a missing port, one above the 16-bit limit of 65535, a negative one, trailing
    // letters, and a host under .invalid, a domain reserved never to resolve.
    for (const char* path : { "", "127.0.0.1", "127.0.0.1:", "127.0.0.1:65536", "127.0.0.1:-1",
             "127.0.0.1:12a", "no.such.host.invalid:80" }) {
        ZiEthernet server(ZiEthernet::TCP_Server, path, 0);
        EXPECT_FALSE(server.listen(true)) << path;
        ZiEthernet client(ZiEthernet::TCP_Client, path, 0);
        EXPECT_FALSE(client.open(ZiIODevice::ReadWrite)) << path;
        EXPECT_EQ(client.write(ZiByteArray { 1 }), -1);
    }
    // The path is well formed here, so it is the socket type that makes listen fail, and likewise
    // open for UDP below.
    ZiEthernet client(ZiEthernet::TCP_Client, "127.0.0.1:5", 0);
    EXPECT_FALSE(client.listen(true));
    ZiEthernet udp(ZiEthernet::UDP, "127.0.0.1:0", 0);
    EXPECT_FALSE(udp.open(ZiIODevice::ReadWrite));
}

TEST(ZiEthernetTcp, refusedConnectionFails)
{
    // Borrowed from a server that is destroyed at the end of the block, which leaves a valid port
    // where nobody listens.
    int port;
    {
        auto server = listeningServer();
        ASSERT_TRUE(server);
        port = server->localPort();
    }
    ZiEthernet client(ZiEthernet::TCP_Client, "127.0.0.1:" + ZiString::number(port), 0);
    EXPECT_FALSE(client.open(ZiIODevice::ReadWrite));
    EXPECT_FALSE(client.isOpen());
}
