#include "loopback_sockets.h"
#include "wait_for.h"

#include "zim/ziconnection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

std::string tempPath(const char* name)
{
    return testing::TempDir() + "zim_statistics_" + name + "_" + std::to_string(getpid());
}

long long fileSize(const std::string& path)
{
    struct stat s { };
    return stat(path.c_str(), &s) == 0 ? static_cast<long long>(s.st_size) : -1;
}

const ZiConnectionStatistics::Device& deviceFigures(
    const ZiConnectionStatistics& figures, const ZiString& path)
{
    for (const ZiConnectionStatistics::Device& device : figures.devices)
        if (device.path == path)
            return device;
    static const ZiConnectionStatistics::Device none;
    ADD_FAILURE() << "no figures for " << path.data();
    return none;
}

TEST(DeviceStatistics, AWriteOnlyFileCountsWhatItWroteAndIsNotSilent)
{
    const std::string path = tempPath("written");
    std::remove(path.c_str());
    const ZiString devicePath = ZiString("file:") + path.c_str();
    ZiConnection c("log");
    ZiIODevice* file = c.addDevice(devicePath, ZiIODevice::WriteOnly);
    ASSERT_TRUE(file);
    // Silence would count after 200 ms; the sender writes every 25 ms.
    c.diagnostics.value(file)->setDisconnectTimeout(200);
    ASSERT_TRUE(c.addSender("tick", devicePath, 40, false));
    ASSERT_TRUE(c.setSenderFixedData("tick", ZiByteArray("0123456", 7)));
    c.start();
    ASSERT_TRUE(waitFor([&] { return fileSize(path) >= 175; }));
    ziUSleep(400000);
    const ZiConnectionStatistics::Device running = deviceFigures(c.statistics(), devicePath);
    EXPECT_EQ(running.state, ZiConnectionStatistics::Open);
    EXPECT_EQ(running.quality, ZiDiagnostics::Good);
    EXPECT_EQ(running.bytesRead, 0);
    c.stop();
    const ZiConnectionStatistics stopped = c.statistics();
    EXPECT_FALSE(stopped.running);
    EXPECT_EQ(deviceFigures(stopped, devicePath).state, ZiConnectionStatistics::Closed);
    EXPECT_EQ(deviceFigures(stopped, devicePath).bytesWritten, fileSize(path));
    EXPECT_EQ(stopped.senders.at(0).sent * 7, fileSize(path));
    std::remove(path.c_str());
}

TEST(DeviceStatistics, ATcpDeviceCountsBothWays)
{
    const int listener = listenOn(0);
    const ZiString devicePath = "tcp:127.0.0.1:" + ZiString::number(portOf(listener));
    ZiConnection c("tcp");
    ZiIODevice* device = c.addDevice(devicePath, ZiIODevice::ReadWrite);
    ASSERT_TRUE(device);
    c.start();
    const int peer = acceptWithin(listener);
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(waitFor([&] { return device->isReady(); }));
    const std::string toDevice(100000, 'r');
    const std::string fromDevice(3000, 'w');
    ASSERT_EQ(::write(peer, toDevice.data(), toDevice.size()), ssize_t(toDevice.size()));
    ASSERT_EQ(device->write(fromDevice.data(), int(fromDevice.size())), int(fromDevice.size()));
    EXPECT_TRUE(waitFor([&] {
        return deviceFigures(c.statistics(), devicePath).bytesRead == (long long)toDevice.size();
    }));
    const ZiConnectionStatistics::Device figures = deviceFigures(c.statistics(), devicePath);
    EXPECT_EQ(figures.bytesWritten, (long long)fromDevice.size());
    EXPECT_EQ(figures.state, ZiConnectionStatistics::Open);
    EXPECT_TRUE(figures.error.isEmpty()) << figures.error.data();
    c.stop();
    close(peer);
    close(listener);
}

struct OpenFailure {
    const char* label;
    ZiString path;
    ZiIODevice::DeviceMode mode;
    ZiString error;
};

void PrintTo(const OpenFailure& failure, std::ostream* out) { *out << failure.label; }

class DeviceThatCannotOpen : public testing::TestWithParam<OpenFailure> { };

TEST_P(DeviceThatCannotOpen, KeepsTheReasonTheSystemGave)
{
    const OpenFailure& failure = GetParam();
    ZiConnection c("failing");
    ZiIODevice* device = c.addDevice(failure.path, failure.mode);
    ASSERT_TRUE(device);
    EXPECT_EQ(deviceFigures(c.statistics(), failure.path).state, ZiConnectionStatistics::Closed);
    c.start();
    ASSERT_TRUE(waitFor([&] { return !device->errorText().isEmpty(); }))
        << "no reason kept for " << failure.path.data();
    const ZiConnectionStatistics::Device figures = deviceFigures(c.statistics(), failure.path);
    EXPECT_STREQ(figures.error.data(), failure.error.data());
    EXPECT_EQ(figures.state, ZiConnectionStatistics::Failed);
    EXPECT_EQ(figures.bytesRead + figures.bytesWritten, 0);
    c.stop();
}

// A port nobody listens on, and one this process holds.
int freePort()
{
    const int fd = listenOn(0);
    const int port = portOf(fd);
    close(fd);
    return port;
}

const int heldListener = listenOn(0);
const ZiString heldPort = ZiString::number(portOf(heldListener));
const ZiString refusedPort = ZiString::number(freePort());

INSTANTIATE_TEST_SUITE_P(Reasons, DeviceThatCannotOpen,
    testing::Values(
        OpenFailure { "missing serial port", "serial:/dev/ttyZIMISSING0", ZiIODevice::ReadWrite,
            "cannot open /dev/ttyZIMISSING0: No such file or directory" },
        OpenFailure { "file in a missing folder", "/nonexistent-zim-folder/log.txt",
            ZiIODevice::WriteOnly,
            "cannot open /nonexistent-zim-folder/log.txt: No such file or directory" },
        OpenFailure { "refused connection", "tcp:127.0.0.1:" + refusedPort, ZiIODevice::ReadWrite,
            "cannot connect to 127.0.0.1:" + refusedPort + ": Connection refused" },
        OpenFailure { "port in use", "tcpserver:127.0.0.1:" + heldPort, ZiIODevice::ReadWrite,
            "cannot listen on 127.0.0.1:" + heldPort + ": Address already in use" }));

TEST(FilterStatistics, CountsPacketsInOutAndDropped)
{
    // One read of a small file: one chunk into the filter.
    const std::string path = tempPath("packets");
    std::ofstream(path, std::ios::binary) << "xx[a]yyy[bc]z";
    ZiConnection c("packets");
    const ZiString devicePath = ZiString("file:") + path.c_str();
    ASSERT_TRUE(c.addDevice(devicePath, ZiIODevice::ReadOnly));
    ZiPacketExtractor* filter
        = c.addFilter("brackets", devicePath, ZiPacketExtractor::HeaderAndFooter);
    ASSERT_TRUE(filter);
    filter->setHeader(ZiByteArray("[", 1));
    filter->setFooter(ZiByteArray("]", 1));
    c.start();
    ASSERT_TRUE(waitFor([&] { return filter->packetCount() == 2 && filter->droppedBytes() == 6; }));
    const ZiConnectionStatistics figures = c.statistics();
    ASSERT_EQ(figures.filters.size(), 1u);
    const ZiConnectionStatistics::Filter& f = figures.filters.front();
    EXPECT_STREQ(f.name.data(), "brackets");
    EXPECT_EQ(f.packetsIn, 1);
    EXPECT_EQ(f.packetsOut, 2);
    // "xx", "yyy" and "z" lie outside packets.
    EXPECT_EQ(f.packetsDropped, 3);
    EXPECT_EQ(f.bytesDropped, 6);
    EXPECT_EQ(f.quality, ZiDiagnostics::Good);
    EXPECT_EQ(deviceFigures(figures, devicePath).bytesRead, 13);
    c.stop();
    std::remove(path.c_str());
}

} // namespace
