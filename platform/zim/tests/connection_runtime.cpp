/*
 * Runs whole connections against real sockets, pseudo-terminals and files, with the test playing
 * the far end through plain descriptors. A typical test adds devices, filters and channels, sets
 * timeouts, starts the connection and then polls properties, collected packets or file contents
 * with waitFor(), because the connection's work goes on in other threads. Devices are named by
 * their path, and that same path or a filter's name tells a channel or sender what to join. TCP
 * servers ask for port 0, so their real port has to be read from "localPort" after the start.
 */
#include "loopback_sockets.h"
#include "packet_collector.h"
#include "wait_for.h"

#include "zim/ziapplicationdump.h"
#include "zim/ziconnection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// A failed or short write is reported as a failure, but the assertion leaves only this helper; the
// calling test goes on.
void send(int fd, const std::string& bytes)
{
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// What arrives on 'fd' within 'msec', up to 'wanted' bytes.
std::string receive(int fd, std::size_t wanted, int msec = 10000)
{
    // Stops at the wanted size, at the deadline, or when the far end closes or fails, and returns
    // what has come so far. The size is tested between reads only, so one last chunk can carry the
    // result past 'wanted'. Callers use this: a size that is never reached collects for the whole
    // of 'msec'.
    std::string got;
    ZiTimeMeasurer timer;
    while (got.size() < wanted && timer.elapsed_s() * 1000 < msec) {
        pollfd p { fd, POLLIN, 0 };
        // The short poll brings the loop back to its deadline at least about every 20 ms while
        // nothing arrives.
        if (poll(&p, 1, 20) != 1)
            continue;
        char chunk[4096];
        const ssize_t n = ::read(fd, chunk, sizeof(chunk));
        if (n <= 0)
            break;
        got.append(chunk, static_cast<std::size_t>(n));
    }
    return got;
}

std::string fileText(const std::string& path)
{
    // A file that cannot be opened gives an empty string, so a test can wait for a file that is
    // yet to be made.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string tempPath(const char* name)
{
    // The process id keeps test programs running side by side apart; within one program the same
    // name gives the same path, so each use needs a name of its own.
    return testing::TempDir() + "zim_" + name + "_" + std::to_string(getpid());
}

ZiString tcpPath(const char* kind, int port)
{
    return ZiString(kind) + "127.0.0.1:" + ZiString::number(port);
}

// Records the diagnostics events in the order they come.
class EventLog : public ZiObject {
public:
    EventLog()
    {
        ziDeclareClass("EventLog", [](ZiMetaClass& c) {
            c.handler("lost", "void", {}, &EventLog::lost);
            c.handler("back", "void", {}, &EventLog::back);
        });
    }
    // The log is declared after the connection and so is destroyed first, while the connection may
    // still be raising events; disconnecting comes before the mutex and the string go.
    ~EventLog() override { ziDisconnectAll(); }
    void lost() { add('D'); }
    void back() { add('C'); }
    std::string events() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_events;
    }

private:
    void add(char c)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_events += c;
    }
    mutable std::mutex m_mutex;
    std::string m_events;
};

TEST(RunningConnection, TcpDeviceThroughAFilterIntoAFileHoldsExactlyThePackets)
{
    const int server = listenOn(0);
    ASSERT_GE(server, 0);
    const ZiString source = tcpPath("tcp:", portOf(server));
    const std::string file = tempPath("packets");
    // Leftovers of an earlier run under the same process id would spoil the exact comparison
    // below.
    unlink(file.c_str());

    ZiConnection c("to file");
    ASSERT_TRUE(c.addDevice(source, ZiIODevice::ReadOnly));
    ASSERT_TRUE(c.addDevice(file.c_str(), ZiIODevice::WriteOnly));
    ZiPacketExtractor* nmea = c.addFilter("nmea", source, ZiPacketExtractor::HeaderAndFooter);
    ASSERT_TRUE(nmea);
    nmea->setHeader(ZiByteArray::fromString("$"));
    nmea->setFooter(ZiByteArray::fromString("\\r\\n"));
    ASSERT_TRUE(c.addChannel("nmea", file.c_str()));
    c.start();

    const int peer = acceptWithin(server);
    ASSERT_GE(peer, 0);
    // The pieces end inside a header, inside a footer and inside a packet.
    for (const char* piece :
        { "junk$GPGGA,1", "23\r", "\nnoise", "\r\n$", "GPRMC,4\r\n$GPV", "TG" }) {
        send(peer, piece);
        // The pause makes it likely that each piece is read by itself; sent back to back, TCP
        // could join them and the split headers and footers would go untested.
        ziUSleep(20000);
    }
    // "junk" and "noise" lie outside any header and footer and are left out. The closing "$GPVTG"
    // never gets its footer, so two packets remain of the three that were begun.
    const std::string expected = "$GPGGA,123\r\n$GPRMC,4\r\n";
    EXPECT_TRUE(waitFor([&] { return fileText(file) == expected; })) << fileText(file);
    EXPECT_EQ(nmea->packetCount(), 2);
    EXPECT_EQ(c.diagnostics.value(nmea)->chunks(), 2);
    // Running, every part shows in the application dump.
    const ZiString dump = dumpApplicationText();
    for (const char* part : { "ZiConnection", "ZiStreamDevice", "ZiPacketExtractor", "ZiChannel",
             "ZiDiagnostics", "\"nmea\"" })
        EXPECT_NE(dump.find(part), -1) << part;
    EXPECT_NE(dump.find(source), -1);
    c.stop();
    // Compared again after the stop, since stopping must not write out the unfinished "$GPVTG".
    EXPECT_EQ(fileText(file), expected);
    close(peer);
    close(server);
    unlink(file.c_str());
}

TEST(RunningConnection, SenderAt50HzReachesATcpServerClientAtThatRate)
{
    ZiConnection c("beacon");
    ZiIODevice* server = c.addDevice("tcpserver:127.0.0.1:0", ZiIODevice::ReadWrite);
    ASSERT_TRUE(server);
    ASSERT_TRUE(c.addSender("ping", "tcpserver:127.0.0.1:0", 50, false));
    ASSERT_TRUE(c.setSenderFixedData("ping", ZiByteArray::fromString("\\x02PING\\x03")));
    c.start();
    // The device listens from its own thread, so the port is 0 until that thread has got one.
    ASSERT_TRUE(waitFor([&] { return server->property("localPort").toInt() > 0; }));
    const int client = connectTo(server->property("localPort").toInt());
    ASSERT_GE(client, 0);
    // connectTo() can succeed as soon as the system has queued the connection; the count shows
    // that the device has accepted it and will send to it.
    ASSERT_TRUE(waitFor([&] { return server->property("clients").toInt() == 1; }));
    receive(client, 6); // the first message starts the second counted
    ZiTimeMeasurer timer;
    // At 50 messages of 6 bytes a second about 300 bytes come, far below the size asked for, so
    // this reads for the full second.
    const std::string got = receive(client, 1 << 20, 1000);
    const double seconds = timer.elapsed_s();
    // A remainder would mean that a message was cut; the loop below then compares every 6 bytes
    // with the whole message.
    ASSERT_EQ(got.size() % 6, 0u);
    for (std::size_t i = 0; i < got.size(); i += 6)
        ASSERT_EQ(got.substr(i, 6), "\x02PING\x03") << "at " << i;
    const double rate = static_cast<double>(got.size() / 6) / seconds;
    // The range is wide around 50 because a busy machine delays ticks, yet narrow enough to catch
    // a sender running at half or double the rate.
    EXPECT_GT(rate, 30.0);
    EXPECT_LT(rate, 60.0);
    close(client);
}

TEST(RunningConnection, AClientThatStopsReadingIsDroppedAndTheOthersGoOn)
{
    ZiConnection c("stuck");
    ZiIODevice* server = c.addDevice("tcpserver:127.0.0.1:0", ZiIODevice::WriteOnly);
    ASSERT_TRUE(server);
    server->setProperty("sendTimeout", 200);
    ASSERT_TRUE(c.addSender("flood", "tcpserver:127.0.0.1:0", 1000, false));
    // Up to 1000 messages of 64 KiB a second soon fill the socket buffers of a client that does
    // not read, and then its queue, whose default limit of 1 MiB holds 16 of them.
    ASSERT_TRUE(c.setSenderFixedData("flood", ZiByteArray(std::string(65536, 'f').data(), 65536)));
    c.start();
    ASSERT_TRUE(waitFor([&] { return server->property("localPort").toInt() > 0; }));
    const int port = server->property("localPort").toInt();
    const int stuck = connectTo(port);
    const int reader = connectTo(port);
    ASSERT_TRUE(stuck >= 0 && reader >= 0);
    std::atomic<long long> received { 0 };
    std::atomic<bool> done { false };
    std::thread drain([&] {
        char chunk[65536];
        while (!done.load()) {
            // Polling in short steps lets the thread see 'done'; a blocking read could keep join()
            // waiting once nothing more arrives.
            pollfd p { reader, POLLIN, 0 };
            if (poll(&p, 1, 20) == 1) {
                const ssize_t n = ::read(reader, chunk, sizeof(chunk));
                if (n <= 0)
                    return;
                received += n;
            }
        }
    });
    ASSERT_TRUE(waitFor([&] { return server->property("clients").toInt() == 2; }));
    EXPECT_TRUE(waitFor([&] { return server->property("clients").toInt() == 1; }))
        << "the client that never reads is still served";
    // Counted from here, so that what the reader got while both clients were connected does not
    // pass for service after the drop.
    const long long before = received.load();
    EXPECT_TRUE(waitFor([&] { return received.load() > before + (1 << 20); }));
    done = true;
    drain.join();
    c.stop();
    close(stuck);
    close(reader);
}

TEST(RunningConnection, SerialDeviceOnAPseudoTerminalAt115200)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave = ptsname(master);
    const ZiString path = ZiString("serial:") + slave.c_str() + ":115200";

    ZiConnection c("serial");
    ZiIODevice* port = c.addDevice(path, ZiIODevice::ReadWrite);
    ASSERT_TRUE(port);
    PacketCollector collector;
    collector.listenTo(port);
    c.start();
    ASSERT_TRUE(waitFor([&] { return port->property("connected").toBool(); }));

    termios t {};
    // The settings belong to the terminal and not to a descriptor, so a second descriptor on the
    // slave shows what the device has set.
    const int probe = open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    ASSERT_EQ(tcgetattr(probe, &t), 0);
    close(probe);
    // Expects 115200 baud, 8 data bits, no parity, one stop bit, and neither line editing nor
    // echo.
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(t.c_cflag & (PARENB | CSTOPB));
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));

    // Bytes that a terminal in its usual line mode would alter: the carriage return would become a
    // newline, and 0x7f would erase the character before it.
    send(master, std::string("\x01\r\nraw\x7f", 7));
    EXPECT_TRUE(waitFor([&] { return collector.joined() == std::string("\x01\r\nraw\x7f", 7); }));
    EXPECT_EQ(port->write(ZiByteArray::fromString("out\\n")), 4);
    // Output must be raw as well: with the usual newline translation "out\r\n" would arrive here.
    EXPECT_EQ(receive(master, 4), "out\n");
    c.stop();
    close(master);
}

// A pseudo-terminal behind a fixed name, as a USB adapter behind its udev link.
struct Terminal {
    // Stays -1 until open() gets a terminal; the test that opened it closes it.
    int master = -1;
    std::string slave;

    bool open()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return false;
        slave = ptsname(master);
        return true;
    }
    bool linkAs(const std::string& link)
    {
        // The new link is made beside the old one and renamed over it, which replaces it in one
        // step, so a device that retries meanwhile finds no half-made link. A leftover ".new" is
        // removed first, as symlink() fails on an existing name.
        const std::string fresh = link + ".new";
        unlink(fresh.c_str());
        return symlink(slave.c_str(), fresh.c_str()) == 0
            && rename(fresh.c_str(), link.c_str()) == 0;
    }
};

TEST(RunningConnection, SerialDeviceComesBackWhenTheCableIsPutBack)
{
    const std::string link = tempPath("ttyUSB");
    Terminal first;
    ASSERT_TRUE(first.open());
    ASSERT_TRUE(first.linkAs(link));
    ZiConnection c("field");
    const ZiString path = ZiString("serial:") + link.c_str() + ":9600";
    ZiIODevice* port = c.addDevice(path, ZiIODevice::ReadOnly);
    ASSERT_TRUE(port);
    port->setProperty("reconnectInterval", 30);
    PacketCollector collector;
    collector.listenTo(port);
    c.start();
    ASSERT_TRUE(waitFor([&] { return port->property("connected").toBool(); }));
    send(first.master, "before");
    ASSERT_TRUE(waitFor([&] { return collector.joined() == "before"; }));

    // Closing the master hangs up the slave that the device has open, much as a pulled adapter
    // would; without the link, the attempts to reopen find nothing.
    close(first.master); // pulled
    unlink(link.c_str());
    ASSERT_TRUE(waitFor([&] { return !port->property("connected").toBool(); }));
    // Long enough for about three attempts at the 30 ms interval to fail, so that the device has
    // to keep trying.
    ziUSleep(100000);

    Terminal second; // put back, under another terminal
    ASSERT_TRUE(second.open());
    ASSERT_TRUE(second.linkAs(link));
    ASSERT_TRUE(waitFor([&] { return port->property("connected").toBool(); }));
    send(second.master, "after");
    // The collector was never cleared, so this also shows that nothing was lost or repeated across
    // the break.
    EXPECT_TRUE(waitFor([&] { return collector.joined() == "beforeafter"; })) << collector.joined();
    c.stop();
    close(second.master);
    unlink(link.c_str());
}

TEST(RunningConnection, DisconnectTimeoutRaisesItsEventAndAgainWhenDataResumes)
{
    ZiConnection c("watched");
    ZiIODevice* server = c.addDevice("tcpserver:127.0.0.1:0", ZiIODevice::ReadOnly);
    ASSERT_TRUE(server);
    ZiDiagnostics* diagnostics = c.diagnostics.value(server);
    ASSERT_TRUE(diagnostics);
    diagnostics->setDisconnectTimeout(150);
    EXPECT_EQ(diagnostics->property("disconnectTimeout").toDouble(), 150.0);
    EventLog log;
    ASSERT_TRUE(ZiObject::ziConnectU(diagnostics, "disconnected", &log, &log, "lost"));
    ASSERT_TRUE(ZiObject::ziConnectU(diagnostics, "connected", &log, &log, "back"));
    c.start();
    ASSERT_TRUE(waitFor([&] { return server->property("localPort").toInt() > 0; }));
    const int client = connectTo(server->property("localPort").toInt());
    ASSERT_GE(client, 0);

    // Silent from the start.
    ASSERT_TRUE(waitFor([&] { return log.events() == "D"; })) << log.events();
    EXPECT_EQ(diagnostics->quality(), ZiDiagnostics::Failure);
    send(client, "data");
    ASSERT_TRUE(waitFor([&] { return log.events() == "DC"; })) << log.events();
    EXPECT_EQ(diagnostics->property("quality").toInt(), ZiDiagnostics::Good);
    // The client stays connected but sends nothing after "data", so the silence alone raises the
    // event a second time.
    ASSERT_TRUE(waitFor([&] { return log.events() == "DCD"; })) << log.events();
    EXPECT_EQ(diagnostics->bytes(), 4);
    close(client);
}

TEST(RunningConnection, APortInUseIsTakenOnceItIsFree)
{
    const int squatter = listenOn(0);
    ASSERT_GE(squatter, 0);
    const int port = portOf(squatter);
    ZiConnection c("busy");
    ZiIODevice* server = c.addDevice(tcpPath("tcpserver:", port), ZiIODevice::ReadWrite);
    ASSERT_TRUE(server) << "a busy port is no reason to refuse the device";
    server->setProperty("reconnectInterval", 30);
    c.start();
    ziUSleep(100000);
    // About three attempts at 30 ms have failed by now, and a port that was not obtained must not
    // be reported.
    EXPECT_EQ(server->property("localPort").toInt(), 0);
    close(squatter);
    ASSERT_TRUE(waitFor([&] { return server->property("localPort").toInt() == port; }));
    const int client = connectTo(port);
    ASSERT_GE(client, 0);
    ASSERT_TRUE(waitFor([&] { return server->property("clients").toInt() == 1; }));
    EXPECT_EQ(server->write(ZiByteArray::fromString("hi")), 2);
    EXPECT_EQ(receive(client, 2), "hi");
    close(client);
}

TEST(RunningConnection, APeerThatVanishesAndComesBackIsReconnected)
{
    int listener = listenOn(0);
    ASSERT_GE(listener, 0);
    const int port = portOf(listener);
    ZiConnection c("flaky");
    ZiIODevice* device = c.addDevice(tcpPath("tcp:", port), ZiIODevice::ReadWrite);
    ASSERT_TRUE(device);
    device->setProperty("reconnectInterval", 30);
    PacketCollector collector;
    collector.listenTo(device);
    c.start();

    int peer = acceptWithin(listener);
    ASSERT_GE(peer, 0);
    send(peer, "one");
    ASSERT_TRUE(waitFor([&] { return collector.joined() == "one"; }));
    close(peer);
    // The listener goes too; otherwise the device could reconnect at once through its backlog and
    // the loss might not be seen.
    close(listener);
    ASSERT_TRUE(waitFor([&] { return !device->property("connected").toBool(); }));
    // Refused and not kept for later: after the reconnect the peer must read "back" first, which a
    // stored "lost" would precede.
    EXPECT_EQ(device->write(ZiByteArray::fromString("lost")), -1);
    ziUSleep(100000); // attempts fail meanwhile

    // The same port as before, since the device keeps trying the path it was given.
    listener = listenOn(port);
    ASSERT_GE(listener, 0);
    peer = acceptWithin(listener);
    ASSERT_GE(peer, 0);
    send(peer, "two");
    ASSERT_TRUE(waitFor([&] { return collector.joined() == "onetwo"; })) << collector.joined();
    ASSERT_TRUE(waitFor([&] { return device->property("connected").toBool(); }));
    EXPECT_EQ(device->write(ZiByteArray::fromString("back")), 4);
    EXPECT_EQ(receive(peer, 4), "back");
    c.stop();
    close(peer);
    close(listener);
}

TEST(RunningConnection, ForwardsFromATcpServerToATcpClient)
{
    const int sink = listenOn(0);
    ASSERT_GE(sink, 0);
    const ZiString target = tcpPath("tcp:", portOf(sink));
    ZiConnection c("forward");
    ZiIODevice* server = c.addDevice("tcpserver:127.0.0.1:0", ZiIODevice::ReadOnly);
    ASSERT_TRUE(c.addDevice(target, ZiIODevice::WriteOnly));
    ASSERT_TRUE(c.addChannel("tcpserver:127.0.0.1:0", target));
    c.start();
    const int peer = acceptWithin(sink);
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(waitFor([&] { return server->property("localPort").toInt() > 0; }));
    // Two clients at once: what either sends arrives whole.
    const int a = connectTo(server->property("localPort").toInt());
    const int b = connectTo(server->property("localPort").toInt());
    ASSERT_TRUE(waitFor([&] { return server->property("clients").toInt() == 2; }));
    std::string sent;
    for (int i = 0; i < 200; ++i) {
        const std::string line = "line " + std::to_string(i) + "\n";
        // Odd lines go through one client and even lines through the other, each in a single
        // write, with a short pause after every pair.
        send(i % 2 ? a : b, line);
        sent += line;
        if (i % 2)
            ziUSleep(1000);
    }
    // The 200 lines make 1690 bytes: 10 of 7, 90 of 8 and 100 of 9.
    const std::string got = receive(peer, sent.size());
    // The two clients interleave, but each line stays whole and none is lost.
    auto sortedLines = [](const std::string& text) {
        // Sorting removes the order, which is free between two clients; a torn, lost or doubled
        // line still makes the lists differ.
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    EXPECT_EQ(sortedLines(got), sortedLines(sent));
    close(a);
    close(b);
    close(peer);
    close(sink);
}

// Deletes a running connection five times while data flows through it in both directions. Nothing
// is expected of the data: the test passes when each deletion returns and both helper threads can
// be joined.
TEST(RunningConnection, IsDestroyedWhileDataFlows)
{
    const int sink = listenOn(0);
    ASSERT_GE(sink, 0);
    const ZiString target = tcpPath("tcp:", portOf(sink));
    for (int round = 0; round < 5; ++round) {
        auto* c = new ZiConnection("short-lived");
        ZiIODevice* server = c->addDevice("tcpserver:127.0.0.1:0", ZiIODevice::ReadWrite);
        c->addDevice(target, ZiIODevice::ReadWrite);
        c->addFilter("f", "tcpserver:127.0.0.1:0", ZiPacketExtractor::Timeout)->setTimeout(1);
        c->addChannel("f", target);
        c->addChannel(target, "tcpserver:127.0.0.1:0");
        c->addSender("s", target, 1000, false);
        c->setSenderFixedData("s", ZiByteArray::fromString("tick"));
        c->start();
        const int peer = acceptWithin(sink);
        ASSERT_TRUE(waitFor([&] { return server->property("localPort").toInt() > 0; }));
        const int client = connectTo(server->property("localPort").toInt());
        // MSG_NOSIGNAL matters here and in the echo thread: once the connection is deleted,
        // sending to a closed socket would otherwise raise SIGPIPE and end the whole test program.
        std::thread flood([client] {
            const std::string chunk(4096, 'x');
            for (int i = 0; i < 200; ++i)
                if (::send(client, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0)
                    return;
        });
        std::thread echo([peer] {
            char buffer[4096];
            for (ssize_t n; (n = ::read(peer, buffer, sizeof(buffer))) > 0;)
                if (::send(peer, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) <= 0)
                    return;
        });
        ziUSleep(20000);
        delete c;
        // Shutting down wakes a thread blocked in send or read. The descriptors are closed only
        // after the joins, so that neither thread uses a number that has been given to something
        // else.
        shutdown(client, SHUT_RDWR);
        shutdown(peer, SHUT_RDWR);
        flood.join();
        echo.join();
        close(client);
        close(peer);
    }
    close(sink);
}

TEST(RunningConnection, FileDeviceFollowsARealTextFileLineByLine)
{
    const std::string license = "/usr/share/common-licenses/GPL-3";
    const std::string text = fileText(license);
    if (text.empty())
        GTEST_SKIP() << "no " << license;
    ZiConnection c("replay");
    ASSERT_TRUE(c.addDevice(license.c_str(), ZiIODevice::ReadOnly));
    ZiPacketExtractor* lines = c.addFilter("lines", license.c_str(), ZiPacketExtractor::Footer);
    lines->setFooter(ZiByteArray::fromString("\\n"));
    PacketCollector collector;
    collector.listenTo(lines);
    c.start();
    // One packet per newline. The joined packets equal the whole text only because the file ends
    // with a newline; text after the last footer would not be a packet.
    const auto count = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    ASSERT_TRUE(waitFor([&] { return collector.count() == count; })) << collector.count();
    EXPECT_EQ(collector.joined(), text);
    EXPECT_EQ(c.diagnostics.value(lines)->chunks(), static_cast<long long>(count));
}

TEST(RunningConnection, UdpDevicesReceiveAndSendDatagrams)
{
    const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    const int peerPort = portOf(probe);

    // Bound to port 0 only to learn a free port, then closed so that the receiving device can bind
    // that port itself.
    const int spare = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(bind(spare, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    const int listenPort = portOf(spare);
    close(spare);

    ZiConnection c("datagrams");
    ZiIODevice* rx = c.addDevice(tcpPath("udp:", listenPort), ZiIODevice::ReadOnly);
    ZiIODevice* tx = c.addDevice(tcpPath("udp:", peerPort), ZiIODevice::WriteOnly);
    ASSERT_TRUE(rx && tx);
    PacketCollector collector;
    collector.listenTo(rx);
    c.start();
    // Datagrams sent before the receiver is bound would be lost without any error, so both devices
    // must be up first.
    ASSERT_TRUE(waitFor([&] { return rx->property("connected").toBool(); }));
    ASSERT_TRUE(waitFor([&] { return tx->property("connected").toBool(); }));

    sockaddr_in to = a;
    to.sin_port = htons(static_cast<uint16_t>(listenPort));
    for (const char* d : { "first", "second" })
        sendto(probe, d, strlen(d), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    ASSERT_TRUE(waitFor([&] { return collector.count() == 2; }));
    // Two separate packets, not "firstsecond": each datagram keeps its bounds.
    EXPECT_EQ(collector.packets(), (std::vector<std::string> { "first", "second" }));
    EXPECT_EQ(tx->write(ZiByteArray::fromString("reply")), 5);
    EXPECT_EQ(receive(probe, 5), "reply");
    c.stop();
    close(probe);
}

// A file read at once into a tcp target whose peer is not there yet: the channel keeps what the
// target cannot take and writes it once the target connects, within its buffer limit.
struct EarlyDataCase {
    int bufferLimit;
    std::string delivered;
    long long droppedChunks;
};

class ChannelToATargetStillOpening : public testing::TestWithParam<EarlyDataCase> { };

// Ten bytes of each digit.
std::string tens(const std::string& digits)
{
    std::string text;
    for (const char digit : digits)
        text += std::string(10, digit);
    return text;
}

TEST_P(ChannelToATargetStillOpening, KeepsWhatFitsAndWritesItOnceOpen)
{
    const EarlyDataCase& c = GetParam();
    const std::string packets = tens("0123456789");
    const std::string source = tempPath("early_source");
    std::ofstream(source, std::ios::binary) << packets;
    int listener = listenOn(0);
    ASSERT_GE(listener, 0);
    const int port = portOf(listener);
    close(listener); // nobody listens until the data has been read

    ZiConnection connection("early");
    connection.setChannelBufferLimit(c.bufferLimit);
    ASSERT_TRUE(connection.addDevice(ZiString(source.c_str()), ZiIODevice::ReadOnly));
    ZiIODevice* target = connection.addDevice(tcpPath("tcp:", port), ZiIODevice::WriteOnly);
    ASSERT_TRUE(target);
    target->setProperty("reconnectInterval", 20);
    // From here on the name means the filter and hides the function tens() used above.
    ZiPacketExtractor* tens
        = connection.addFilter("tens", ZiString(source.c_str()), ZiPacketExtractor::Size);
    ASSERT_TRUE(tens);
    tens->setPacketSize(10);
    ASSERT_TRUE(connection.addChannel("tens", tcpPath("tcp:", port)));
    connection.start();
    const auto state = [&] { return connection.channelState("tens", tcpPath("tcp:", port)); };
    // Pending and dropped bytes adding up to 100 show that all ten packets have reached the
    // channel while the target is still closed. Both numbers come from one call to state(), so
    // they belong together.
    ASSERT_TRUE(waitFor([&] {
        const auto s = state();
        return s.pendingBytes + s.droppedBytes == 100;
    }));
    EXPECT_EQ(state().pendingBytes, static_cast<long long>(c.delivered.size()));
    EXPECT_EQ(state().droppedChunks, c.droppedChunks);
    EXPECT_EQ(state().droppedBytes, 100 - static_cast<long long>(c.delivered.size()));

    listener = listenOn(port);
    ASSERT_GE(listener, 0);
    const int peer = acceptWithin(listener);
    ASSERT_GE(peer, 0);
    // Asking for one byte more than expected makes receive() wait out its 300 ms, so surplus data
    // would show; where nothing is to be delivered, it confirms the silence.
    EXPECT_EQ(receive(peer, c.delivered.size() + 1, 300), c.delivered);
    EXPECT_EQ(state().pendingBytes, 0);
    EXPECT_EQ(state().forwardedBytes, static_cast<long long>(c.delivered.size()));
    connection.stop();
    close(peer);
    close(listener);
    std::remove(source.c_str());
}

// The limit is in bytes and the oldest packets go first. With 35, three packets of 10 fit and a
// fourth would make 40, so "7", "8" and "9" remain and 7 packets are dropped. With 5 or 0 not even
// one packet fits, and all 10 are dropped.
INSTANTIATE_TEST_SUITE_P(Limits, ChannelToATargetStillOpening,
    testing::Values(EarlyDataCase { 1 << 20, tens("0123456789"), 0 },
        EarlyDataCase { 35, tens("789"), 7 }, EarlyDataCase { 5, "", 10 },
        EarlyDataCase { 0, "", 10 }));

// What the editor's example ran: file -> filter -> file, both files opened by threads of their
// own. Run many times, the target file must always hold every packet.
TEST(RunningConnection, FileThroughAFilterIntoAFileLosesNothing)
{
    const std::string source = tempPath("race_source");
    const std::string target = tempPath("race_target");
    std::string lines;
    for (int i = 0; i < 20; ++i)
        lines += "line " + std::to_string(i) + "\n";
    std::ofstream(source, std::ios::binary) << lines;
    for (int run = 0; run < 20; ++run) {
        // Without this, the full file left by the run before would satisfy the check at once.
        std::remove(target.c_str());
        ZiConnection c("race");
        ASSERT_TRUE(c.addDevice(ZiString(source.c_str()), ZiIODevice::ReadOnly));
        ASSERT_TRUE(c.addDevice(ZiString(target.c_str()), ZiIODevice::WriteOnly));
        ZiPacketExtractor* f
            = c.addFilter("lines", ZiString(source.c_str()), ZiPacketExtractor::Footer);
        ASSERT_TRUE(f);
        f->setFooter(ZiByteArray::fromString("\\n"));
        ASSERT_TRUE(c.addChannel("lines", ZiString(target.c_str())));
        c.start();
        // Equality catches repeated lines as well as missing ones. The connection is destroyed at
        // the end of each run, before the next one removes the file.
        ASSERT_TRUE(waitFor([&] { return fileText(target) == lines; }))
            << "run " << run << ": " << fileText(target);
    }
    std::remove(source.c_str());
    std::remove(target.c_str());
}

} // namespace
