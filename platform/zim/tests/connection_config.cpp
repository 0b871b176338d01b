/*
 * Checks how connections are described and built, without ever starting one. Escaped text is
 * turned into bytes and back, connections are written with makeConfig() and read again with
 * fromConfig(), broken texts must name their faulty lines, and devices, filters, channels and
 * senders that make no sense must be refused. Tables of cases feed the parameterized tests. The
 * last tests look at what building costs: no open descriptors, and a loop check that stays fast.
 */
#include "zim/ziconnection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <memory>
#include <string>

namespace {

// The expected bytes are a std::string, not a char pointer, because they may hold a zero byte.
struct Escape {
    const char* text;
    std::string bytes;
};

class ByteEscapes : public testing::TestWithParam<Escape> { };

TEST_P(ByteEscapes, GiveTheirBytes)
{
    const ZiByteArray b = ZiByteArray::fromString(GetParam().text);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), b.size()), GetParam().bytes);
}

// Each backslash is doubled for C++, so "\\r" is the two characters backslash and r. The expected
// value of "\\0z" needs its length of 2, or the string would end at the zero byte. "\\xfF" mixes
// the cases of the hex digits, and "\\x4" has one digit too few to be an escape.
INSTANTIATE_TEST_SUITE_P(FromString, ByteEscapes,
    testing::Values(Escape { "plain", "plain" }, Escape { "\\x02$\\x03", "\x02$\x03" },
        Escape { "\\r\\n\\t", "\r\n\t" }, Escape { "a\\\\b", "a\\b" },
        Escape { "\\0z", std::string("\0z", 2) }, Escape { "\\xfF", "\xff" },
        // Backslashes that start no escape stand for themselves.
        Escape { "\\q", "\\q" }, Escape { "\\x4", "\\x4" }, Escape { "\\xg1", "\\xg1" },
        Escape { "end\\", "end\\" }));

TEST(ByteEscapes, EveryByteComesBackFromItsEscapedText)
{
    ZiByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<std::uint8_t>(b));
    const ZiString text = all.toEscapedString();
    EXPECT_EQ(ZiByteArray::fromString(text), all);
    // Just printable ASCII, 0x20 to 0x7e, may appear, so line feeds and control bytes cannot break
    // up the line that holds the text.
    for (std::size_t i = 0; i < text.size(); ++i)
        ASSERT_TRUE(text[i] >= 0x20 && text[i] < 0x7f) << "at " << i;
}

struct Built {
    const char* name;
    std::function<void(ZiConnection&)> build;
};

// GoogleTest prints a parameter with this operator; without it a failure would show the raw bytes
// of the struct.
std::ostream& operator<<(std::ostream& out, const Built& b) { return out << b.name; }

class ConfigRoundTrip : public testing::TestWithParam<Built> { };

TEST_P(ConfigRoundTrip, GivesTheSameText)
{
    // The name holds the characters that mean comment, assignment and section in the config text,
    // so every case also checks that a value may contain them.
    ZiConnection original("link # 1 = [x]");
    GetParam().build(original);
    const ZiString text = original.makeConfig();
    ZiStringList errors;
    std::unique_ptr<ZiConnection> copy(ZiConnection::fromConfig(text, &errors));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").data() << "\n" << text.data();
    EXPECT_EQ(copy->makeConfig(), text);
    // Checked on its own, since a name spoiled in the same way by both writings would still give
    // equal texts.
    EXPECT_EQ(copy->name(), original.name());
}

INSTANTIATE_TEST_SUITE_P(Connections, ConfigRoundTrip,
    testing::Values(Built { "Empty", [](ZiConnection&) {} },
        Built { "NamedDevicesWithTimeouts",
            [](ZiConnection& c) {
                ZiIODevice* gps = c.addDevice("serial:/dev/ttyUSB0:115200", ZiIODevice::ReadOnly);
                c.deviceNames.insert("gps", gps);
                // One device may carry several names, and both must come back.
                c.deviceNames.insert("gps backup", gps);
                c.diagnostics.value(gps)->setDisconnectTimeout(2.5f);
                // The blanks at both ends and the # belong to the path; a reader that trims or
                // strips comments blindly would change it.
                ZiIODevice* log = c.addDevice(" /tmp/log #1.txt ", ZiIODevice::WriteOnly);
                c.deviceNames.insert(" spaced ", log);
                c.addDevice("udp:127.0.0.1:5000", ZiIODevice::ReadWrite);
            } },
        Built { "FiltersWithAnyBytes",
            [](ZiConnection& c) {
                c.addDevice("tcp:127.0.0.1:10001", ZiIODevice::ReadWrite);
                ZiPacketExtractor* a = c.addFilter(
                    "nmea", "tcp:127.0.0.1:10001", ZiPacketExtractor::HeaderAndFooter);
                // These are the bytes $, #, a backslash and a blank: a comment sign, an escape
                // sign and a trailing blank that must all survive.
                a->setHeader(ZiByteArray::fromString("$#\\\\ "));
                a->setFooter(ZiByteArray::fromString("\\r\\n\\x00\\xff"));
                a->setTimeout(0.1);
                a->setPacketSize(8);
                a->setPayloadSize(8);
                a->setBufferLimit(4096);
                c.diagnostics.value(a)->setDisconnectTimeout(3);
                c.addFilter("fixed", "nmea", ZiPacketExtractor::Size)->setPacketSize(3);
                // A writer with six fixed decimals would turn 1e-7 into 0.
                c.addFilter("gaps", "tcp:127.0.0.1:10001", ZiPacketExtractor::Timeout)
                    ->setTimeout(1e-7);
            } },
        // The second source of "first" is a filter made after it.
        Built { "FilterFedByALaterFilter",
            [](ZiConnection& c) {
                c.addDevice("tcp:127.0.0.1:1", ZiIODevice::ReadOnly);
                c.addDevice("tcp:127.0.0.1:2", ZiIODevice::ReadOnly);
                c.addFilter("first", "tcp:127.0.0.1:1", ZiPacketExtractor::Footer);
                c.addFilter("later", "tcp:127.0.0.1:2", ZiPacketExtractor::None);
                // Adding a filter under a name in use gives it a further source. A reader that
                // resolves sources in the order the filters were made would not know "later" yet.
                c.addFilter("first", "later", ZiPacketExtractor::Footer);
            } },
        Built { "ChannelsAndSenders", [](ZiConnection& c) {
                   c.addDevice("tcpserver:0.0.0.0:10001", ZiIODevice::ReadWrite);
                   c.addDevice("file:/tmp/out", ZiIODevice::WriteOnly);
                   c.addFilter("f", "tcpserver:0.0.0.0:10001", ZiPacketExtractor::None);
                   c.addChannel("tcpserver:0.0.0.0:10001", "file:/tmp/out");
                   c.addChannel("f", "tcpserver:0.0.0.0:10001");
                   c.addSender("ping", "tcpserver:0.0.0.0:10001", 50, false);
                   c.setSenderFixedData("ping", ZiByteArray::fromString("\\x02PING #\\x03"));
                   // This sender has no fixed data, and 0.3f has no exact binary value, so its
                   // text must read back to a number that is written the same way.
                   c.addSender("idle", "file:/tmp/out", 0.3f, false);
               } }));

TEST(ConfigText, IsTheDocumentedSyntax)
{
    ZiConnection c("demo");
    c.addDevice("tcp:127.0.0.1:7", ZiIODevice::ReadWrite);
    c.addFilter("lines", "tcp:127.0.0.1:7", ZiPacketExtractor::Footer)
        ->setFooter(ZiByteArray::fromString("\\n"));
    // The whole text is compared, so the order of the keys, the defaults (a buffer limit of 2^20
    // bytes) and the missing blank after an empty "header =" are all fixed here.
    EXPECT_EQ(c.makeConfig(),
        "# ZIM connection\n[connection]\nname = demo\n"
        "\n[device]\npath = tcp:127.0.0.1:7\nmode = ReadWrite\ndisconnectTimeout = 0\n"
        "\n[filter]\nname = lines\nmode = Footer\nsource = tcp:127.0.0.1:7\nheader =\n"
        "footer = \\n\ntimeout = 0\npacketSize = 0\npayloadSize = 0\nbufferLimit = 1048576\n"
        "disconnectTimeout = 0\n");
}

TEST(ConfigText, ReadsCommentsBlanksAndNumericModes)
{
    ZiStringList errors;
    // Mixes what a person may type: an indented comment, CR LF line ends, comments after a section
    // and after a value, and numbers for the modes. The semicolon is a plain value and starts no
    // comment.
    std::unique_ptr<ZiConnection> c(ZiConnection::fromConfig(
        "  # hand written\r\n[connection] # the link\nname = hand\n\n[device]\n"
        "path = udp:127.0.0.1:9  # receiver\nmode = 1\nname = rx\n[filter]\nname = f\n"
        "source = udp:127.0.0.1:9\nmode = 2\nfooter = ;\n",
        &errors));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").data();
    EXPECT_EQ(c->name(), ZiString("hand"));
    ASSERT_TRUE(c->device("udp:127.0.0.1:9"));
    EXPECT_EQ(c->deviceNames.value("rx"), c->device("udp:127.0.0.1:9"));
    ASSERT_TRUE(c->filter("f"));
    EXPECT_EQ(c->filter("f")->splitMode(), ZiPacketExtractor::Footer);
    EXPECT_EQ(c->filter("f")->footer(), ZiByteArray::fromString(";"));
}

// The lines are counted from 1, one entry per expected error and in the order the errors are
// reported.
struct Broken {
    const char* name;
    const char* text;
    std::vector<int> lines;
};

std::ostream& operator<<(std::ostream& out, const Broken& b) { return out << b.name; }

class BrokenConfig : public testing::TestWithParam<Broken> { };

TEST_P(BrokenConfig, TellsTheLinesAndKeepsTheRest)
{
    ZiStringList errors;
    std::unique_ptr<ZiConnection> c(ZiConnection::fromConfig(GetParam().text, &errors));
    ASSERT_TRUE(c);
    std::vector<int> lines;
    for (const ZiString& e : errors) {
        ASSERT_TRUE(e.startsWith("line ")) << e.data();
        lines.push_back(std::atoi(e.data() + 5));
        EXPECT_GT(e.find(": "), 5) << e.data();
    }
    EXPECT_EQ(lines, GetParam().lines) << errors.join("\n").data();
}

INSTANTIATE_TEST_SUITE_P(Texts, BrokenConfig,
    testing::Values(Broken { "KeyBeforeSection", "name = x\n[connection]\n", { 1 } },
        Broken { "NotALine", "[connection]\nname x\n", { 2 } },
        Broken { "UnclosedSection", "[device\npath = a\n", { 1, 2 } },
        Broken { "UnknownSectionAndKey",
            "[devices]\npath = a\n[device]\npath = /tmp/a\ncolour = red\n", { 1, 5 } },
        Broken { "DeviceWithoutPath", "\n[device]\nname = x\n", { 2 } },
        Broken { "BadPathAndMode",
            "[device]\npath = tcp:host\n[device]\npath = /tmp/b\nmode = sideways\n", { 2, 5 } },
        Broken { "BadNumber", "[device]\npath = /tmp/c\ndisconnectTimeout = 3,5\n", { 3 } },
        Broken { "UnknownSource", "[device]\npath = /tmp/d\n[filter]\nname = f\nsource = nowhere\n",
            { 5 } },
        Broken { "FilterLoop",
            "[device]\npath = /tmp/e\n[filter]\nname = a\nsource = /tmp/e\nsource = b\n"
            "[filter]\nname = b\nsource = a\n",
            { 6 } },
        Broken { "ChannelToUnknownDevice",
            "[device]\npath = /tmp/f\n[channel]\nfrom = /tmp/f\nto = /tmp/g\n", { 3 } },
        Broken { "SenderWithoutTarget", "[sender]\nname = s\n", { 1 } },
        Broken { "KeyGivenTwice", "[connection]\nname = a\nname = b\n", { 3 } },
        Broken { "Garbage", "\x01\x02\xff=\n[\n]]\n=\n", { 1, 2, 3, 4 } }));

TEST(BrokenConfig, LaterSectionsStillCount)
{
    ZiStringList errors;
    std::unique_ptr<ZiConnection> c(ZiConnection::fromConfig(
        "[device]\npath = tcp:nohost\n[device]\npath = /tmp/ok\nname = ok\n", &errors));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(c->device("/tmp/ok"));
    EXPECT_TRUE(c->deviceNames.contains("ok"));
}

struct BadPath {
    const char* path;
};

class UnparsablePath : public testing::TestWithParam<const char*> { };

TEST_P(UnparsablePath, GivesNoDevice)
{
    ZiConnection c("bad");
    EXPECT_EQ(c.addDevice(GetParam(), ZiIODevice::ReadWrite), nullptr);
    EXPECT_TRUE(c.devicePaths().isEmpty());
    EXPECT_TRUE(c.diagnostics.isEmpty());
}

// The ports 0 and 65536 lie just outside the range a client can use, and "80a" has a number
// followed by rubbish. A tcpserver path may have port 0, as the tests further down use it.
INSTANTIATE_TEST_SUITE_P(Paths, UnparsablePath,
    testing::Values("", "   ", "file:", "tcp:", "tcp:127.0.0.1", "tcp:127.0.0.1:", "tcp:host:0",
        "tcp:127.0.0.1:65536", "tcp:127.0.0.1:80a", "udp:1.2.3.4:-1", "tcpserver:", "tcpserver:x",
        "serial:", "serial:/dev/ttyS0:12345", "serial::115200"));

TEST(ConnectionTables, RefuseWhatTheyCannotRoute)
{
    ZiConnection c("tables");
    ZiIODevice* d = c.addDevice("tcp:127.0.0.1:9", ZiIODevice::ReadOnly);
    ASSERT_TRUE(d);
    // A path already known gives the same device, and the modes add up: ReadOnly and WriteOnly
    // become the ReadWrite seen in the config text below.
    EXPECT_EQ(c.addDevice("tcp:127.0.0.1:9", ZiIODevice::WriteOnly), d);
    EXPECT_EQ(c.addDevice("/tmp/x", ZiIODevice::NotOpen), nullptr);
    EXPECT_EQ(c.diagnostics.size(), 1);
    EXPECT_NE(c.makeConfig().find("mode = ReadWrite"), -1);

    EXPECT_EQ(c.addFilter("f", "unknown", ZiPacketExtractor::None), nullptr);
    EXPECT_EQ(c.addFilter("", "tcp:127.0.0.1:9", ZiPacketExtractor::None), nullptr);
    ZiPacketExtractor* a = c.addFilter("a", "tcp:127.0.0.1:9", ZiPacketExtractor::None);
    ZiPacketExtractor* b = c.addFilter("b", "a", ZiPacketExtractor::None);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(c.addFilter("a", "b", ZiPacketExtractor::None), nullptr) << "A -> B -> A";
    EXPECT_EQ(c.addFilter("a", "a", ZiPacketExtractor::None), nullptr) << "A -> A";
    // The refused loops must leave no trace in the list of sources.
    EXPECT_EQ(c.filterSources("a"), ZiStringList { "tcp:127.0.0.1:9" });
    // The second call adds a source to "b" and also changes its split mode.
    EXPECT_EQ(c.addFilter("b", "tcp:127.0.0.1:9", ZiPacketExtractor::Size), b);
    EXPECT_EQ(c.filterSources("b"), (ZiStringList { "a", "tcp:127.0.0.1:9" }));
    EXPECT_EQ(b->splitMode(), ZiPacketExtractor::Size);
    // One each for the device, "a" and "b"; refused and repeated additions make none.
    EXPECT_EQ(c.diagnostics.size(), 3);

    EXPECT_FALSE(c.addChannel("a", "nowhere"));
    EXPECT_FALSE(c.addChannel("nothing", "tcp:127.0.0.1:9"));
    EXPECT_FALSE(c.addChannel("a", "b")) << "a filter is no target";
    EXPECT_TRUE(c.addChannel("b", "tcp:127.0.0.1:9"));
    EXPECT_FALSE(c.addSender("s", "nowhere", 1, false));
    EXPECT_FALSE(c.addSender("", "tcp:127.0.0.1:9", 1, false));
    EXPECT_FALSE(c.setSenderFixedData("s", ZiByteArray::fromString("x")));
    EXPECT_TRUE(c.addSender("s", "tcp:127.0.0.1:9", 1, false));
    EXPECT_TRUE(c.setSenderFixedData("s", ZiByteArray::fromString("x")));
}

int openDescriptors()
{
    // The count includes the entries "." and ".." and the descriptor of the directory itself.
    // These are the same at each call, so results can be compared with each other but are no exact
    // number.
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

// An editor builds and drops a whole connection after every edit: until it starts, it must
// hold no descriptor.
TEST(ConnectionTables, HoldNoDescriptorsUntilStarted)
{
    const int before = openDescriptors();
    auto c = std::make_unique<ZiConnection>("idle");
    for (int i = 0; i < 50; ++i) {
        const ZiString n = ZiString::number(i);
        ASSERT_TRUE(c->addDevice("/tmp/zim-idle-" + n, ZiIODevice::ReadWrite));
        // The path is the same in each round, so this gives the one server device again.
        ASSERT_TRUE(c->addDevice("tcpserver:127.0.0.1:0", ZiIODevice::ReadWrite));
        ASSERT_TRUE(c->addFilter("f" + n, "/tmp/zim-idle-" + n, ZiPacketExtractor::None));
        ASSERT_TRUE(c->addSender("s" + n, "/tmp/zim-idle-" + n, 1, false));
    }
    EXPECT_EQ(openDescriptors(), before);
    c.reset();
    EXPECT_EQ(openDescriptors(), before);
    for (int i = 0; i < 50; ++i)
        std::remove(("/tmp/zim-idle-" + std::to_string(i)).c_str());
}

// Filters fed along many paths: each layer doubles the paths to the device, so a search that
// walks every path would not end within the test's lifetime.
TEST(ConnectionTables, LoopCheckIsLinearInTheFiltersUpstream)
{
    ZiConnection c("diamonds");
    ASSERT_TRUE(c.addDevice("tcp:127.0.0.1:9", ZiIODevice::ReadOnly));
    ZiString left = "tcp:127.0.0.1:9";
    ZiString right = left;
    // Both filters of a layer read from both of the layer before. From r39 up to layer 0 there are
    // 2^39 paths but just 79 filters, so a search that remembers where it has been ends at once.
    for (int layer = 0; layer < 40; ++layer) {
        const ZiString l = "l" + ZiString::number(layer);
        const ZiString r = "r" + ZiString::number(layer);
        ASSERT_TRUE(c.addFilter(l, left, ZiPacketExtractor::None));
        ASSERT_TRUE(c.addFilter(l, right, ZiPacketExtractor::None));
        ASSERT_TRUE(c.addFilter(r, left, ZiPacketExtractor::None));
        ASSERT_TRUE(c.addFilter(r, right, ZiPacketExtractor::None));
        left = l;
        right = r;
    }
    // "l0" lies at the far end of everything above "r39", so finding this loop takes the search
    // through all the layers.
    EXPECT_EQ(c.addFilter("l0", "r39", ZiPacketExtractor::None), nullptr) << "a loop";
    EXPECT_TRUE(c.addFilter("last", "r39", ZiPacketExtractor::None)) << "no loop";
}

} // namespace
