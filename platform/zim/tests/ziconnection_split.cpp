/*
 * Checks how ZiConnection::splitFullPathWithMode() separates a connection string into a path and
 * an open mode. The parameterised test takes its rows from the Syntax table and compares the
 * return value and both outputs. A separate test passes null for outputs the caller does not want.
 */
#include "zim/ziconnection.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    // The expected path and mode count even when ok is false: "|ro" fails with an empty path but
    // still gives ReadOnly.
    const char* fullPath;
    const char* path;
    ZiIODevice::DeviceMode mode;
    bool ok;
};

class SplitFullPath : public testing::TestWithParam<SplitCase> { };

TEST_P(SplitFullPath, GivesPathAndMode)
{
    const SplitCase& c = GetParam();
    // Both outputs start with values that no row expects, so one left untouched fails the
    // comparison.
    ZiString path("stale");
    ZiIODevice::DeviceMode mode = ZiIODevice::NotOpen;
    EXPECT_EQ(ZiConnection::splitFullPathWithMode(c.fullPath, &path, &mode), c.ok);
    EXPECT_EQ(path, ZiString(c.path));
    EXPECT_EQ(mode, c.mode);
}

// Mode words match in either case and spaces around them are dropped; "/tmp/a|b|wo" is cut at its
// last bar, which leaves "/tmp/a|b".
INSTANTIATE_TEST_SUITE_P(Syntax, SplitFullPath,
    testing::Values(
        SplitCase { "/var/log/gps.log", "/var/log/gps.log", ZiIODevice::ReadWrite, true },
        SplitCase { "/var/log/gps.log|ro", "/var/log/gps.log", ZiIODevice::ReadOnly, true },
        SplitCase { "serial:/dev/ttyUSB0:115200|w", "serial:/dev/ttyUSB0:115200",
            ZiIODevice::WriteOnly, true },
        SplitCase { "tcp:192.168.0.5:10001 | ReadWrite", "tcp:192.168.0.5:10001",
            ZiIODevice::ReadWrite, true },
        SplitCase { "udp:127.0.0.1:5000|READ", "udp:127.0.0.1:5000", ZiIODevice::ReadOnly, true },
        SplitCase { "tcpserver:0.0.0.0:1|2", "tcpserver:0.0.0.0:1", ZiIODevice::WriteOnly, true },
        // A "|" that no mode word follows is part of the file name.
        SplitCase { "/tmp/a|b", "/tmp/a|b", ZiIODevice::ReadWrite, true },
        SplitCase { "/tmp/a|b|wo", "/tmp/a|b", ZiIODevice::WriteOnly, true },
        SplitCase { "/tmp/x|", "/tmp/x|", ZiIODevice::ReadWrite, true },
        SplitCase { "  /dev/ttyS0  ", "/dev/ttyS0", ZiIODevice::ReadWrite, true },
        SplitCase { "", "", ZiIODevice::ReadWrite, false },
        SplitCase { "|ro", "", ZiIODevice::ReadOnly, false },
        SplitCase { "   |rw", "", ZiIODevice::ReadWrite, false }));

TEST(SplitFullPathOutputs, NullOutputsAreSkipped)
{
    EXPECT_TRUE(ZiConnection::splitFullPathWithMode("/dev/null|r", nullptr, nullptr));
    ZiIODevice::DeviceMode mode = ZiIODevice::NotOpen;
    EXPECT_TRUE(ZiConnection::splitFullPathWithMode("/dev/null|r", nullptr, &mode));
    EXPECT_EQ(mode, ZiIODevice::ReadOnly);
}

} // namespace
