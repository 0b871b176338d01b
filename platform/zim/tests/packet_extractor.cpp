/*
 * Checks how ZiPacketExtractor cuts a byte stream into packets. The tests configure an extractor,
 * bind a PacketCollector to it, write the stream in pieces and compare the collected packets.
 * Tables of cases cover the split modes and the buffer limit, and the same stream is cut at many
 * places to show that piece borders do not matter. A long random stream is compared with a plain
 * string search, and other tests cover timeouts, endless noise and settings changed in mid-stream,
 * even from inside a handler.
 */
#include "packet_collector.h"
#include "wait_for.h"

#include "zim/zipacketextractor.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Packets = std::vector<std::string>;

// One stream with its settings and the packets it must give. An empty mark or a size of 0 stands
// for a setting the case does not use.
struct CutCase {
    const char* name;
    ZiPacketExtractor::SplitMode mode;
    std::string header;
    std::string footer;
    int packetSize;
    int payloadSize;
    int bufferLimit;
    std::string stream;
    Packets expected;
};

// GoogleTest prints the parameter with this, so a failure shows the case name instead of a dump of
// the struct.
std::ostream& operator<<(std::ostream& out, const CutCase& c) { return out << c.name; }

// Passes the length along, so zero bytes inside the string survive.
ZiByteArray bytes(const std::string& s) { return ZiByteArray(s.data(), s.size()); }

// Feeds the stream in pieces that end at the given offsets, and returns the packets.
Packets cutInPieces(const CutCase& c, const std::vector<std::size_t>& cuts)
{
    // The settings are complete before the first write, because changing one in mid-stream
    // discards what is buffered.
    ZiPacketExtractor extractor("test", c.mode);
    extractor.setHeader(bytes(c.header));
    extractor.setFooter(bytes(c.footer));
    extractor.setPacketSize(c.packetSize);
    extractor.setPayloadSize(c.payloadSize);
    extractor.setBufferLimit(c.bufferLimit);
    PacketCollector collector;
    collector.listenTo(&extractor);
    std::size_t from = 0;
    // The offsets must ascend and lie within the stream. For "a;b;c" and cuts 1 and 3 the writes
    // are "a", ";b" and, after the loop, ";c".
    for (std::size_t to : cuts) {
        extractor.write(c.stream.data() + from, static_cast<int>(to - from));
        from = to;
    }
    // With no cuts this is the only write and carries the whole stream.
    extractor.write(c.stream.data() + from, static_cast<int>(c.stream.size() - from));
    // Read without waiting, so the packets have to be raised before write() returns.
    return collector.packets();
}

class Cutting : public testing::TestWithParam<CutCase> { };

// The packets must not depend on how the stream arrives: whole, cut once anywhere, cut twice
// anywhere, or byte by byte.
TEST_P(Cutting, GivesThePacketsWhereverTheStreamIsCut)
{
    const CutCase& c = GetParam();
    const std::size_t n = c.stream.size();
    EXPECT_EQ(cutInPieces(c, {}), c.expected) << "whole";
    // The work grows with the square of the length, so streams should stay short: 10 bytes give 9
    // single cuts and 36 pairs.
    for (std::size_t i = 1; i < n; ++i) {
        // ASSERT stops at the first wrong cut, where EXPECT would repeat the failure for many
        // pairs.
        ASSERT_EQ(cutInPieces(c, { i }), c.expected) << "cut at " << i;
        for (std::size_t j = i + 1; j < n; ++j)
            ASSERT_EQ(cutInPieces(c, { i, j }), c.expected) << "cut at " << i << " and " << j;
    }
    std::vector<std::size_t> everyByte;
    for (std::size_t i = 1; i < n; ++i)
        everyByte.push_back(i);
    EXPECT_EQ(cutInPieces(c, everyByte), c.expected) << "byte by byte";
}

using M = ZiPacketExtractor;
const int big = M::defaultBufferLimit;

// A header search goes on behind the header just found: in "a$$b$$$c$$" the second packet is
// "$$$c", its third $ being payload, and the final "$$" waits for a successor. With a payload
// size, a header byte within the payload is plain data, so "\x02de\x02" is one packet. If header
// and footer are equal, one mark cannot serve as both. Packets above the limit vanish, but cutting
// recovers: with limit 4, "$abcdef" (7 bytes) is lost and "$ab" (3 bytes) comes out.
INSTANTIATE_TEST_SUITE_P(SplitModes, Cutting,
    testing::Values(CutCase { "HeaderStartsEachPacket", M::Header, "$", "", 0, 0, big, "xx$ab$cd$e",
                        { "$ab", "$cd" } },
        CutCase {
            "HeaderOfTwoBytes", M::Header, "$$", "", 0, 0, big, "a$$b$$$c$$", { "$$b", "$$$c" } },
        CutCase { "HeaderWithPayload", M::Header, "\x02", "", 0, 3, big,
            "z\x02"
            "abc\x02"
            "de\x02x",
            { "\x02"
              "abc",
                "\x02"
                "de\x02" } },
        CutCase { "FooterEndsEachPacket", M::Footer, "", "\r\n", 0, 0, big, "a\r\nbc\r\n\r\nd\r",
            { "a\r\n", "bc\r\n", "\r\n" } },
        CutCase { "HeaderAndFooterDropsWhatLiesOutside", M::HeaderAndFooter, "$", "\r\n", 0, 0, big,
            "junk$GPGGA,1\r\nnoise\r\n$GPRMC\r\n$tail\r", { "$GPGGA,1\r\n", "$GPRMC\r\n" } },
        CutCase { "HeaderInsideAPacketIsPayload", M::HeaderAndFooter, "<", ">", 0, 0, big, "<a<b>>",
            { "<a<b>" } },
        CutCase { "SameHeaderAndFooter", M::HeaderAndFooter, "|", "|", 0, 0, big, "|a||b||",
            { "|a|", "|b|" } },
        CutCase { "LongHeaderAndFooter", M::HeaderAndFooter, "BEGIN", "END", 0, 0, big,
            "BEGBEGINxENDENDBEGINEND", { "BEGINxEND", "BEGINEND" } },
        CutCase { "EmptyHeaderMakesFooter", M::HeaderAndFooter, "", ";", 0, 0, big, "a;b;c",
            { "a;", "b;" } },
        CutCase { "FixedSize", M::Size, "", "", 3, 0, big, "abcdefgh", { "abc", "def" } },
        CutCase { "HeaderAndFooterPacketOverTheLimitGoes", M::HeaderAndFooter, "$", "\n", 0, 0, 8,
            "$0123456789\n$ab\n", { "$ab\n" } },
        CutCase { "FooterPacketOverTheLimitGoes", M::Footer, "", "\n", 0, 0, 4, "abcdefg\nxy\n",
            { "xy\n" } },
        CutCase {
            "HeaderPacketOverTheLimitGoes", M::Header, "$", "", 0, 0, 4, "$abcdef$ab$", { "$ab" } },
        CutCase { "PayloadOverTheLimitGoes", M::Header, "$", "", 0, 5, 4, "$abcde$fghij", {} },
        CutCase { "SizeOverTheLimitGoes", M::Size, "", "", 6, 0, 4, "abcdefghijkl", {} }));

// Without a split mode nothing is buffered or joined: two writes give two packets.
TEST(Cutting, NoneGivesEachWriteAsItCame)
{
    ZiPacketExtractor extractor("none", M::None);
    PacketCollector collector;
    collector.listenTo(&extractor);
    extractor.write(bytes("ab$"));
    extractor.write(bytes("c"));
    EXPECT_EQ(collector.packets(), (Packets { "ab$", "c" }));
}

TEST(Cutting, SettingsChangeStartsTheStreamAnew)
{
    ZiPacketExtractor extractor("change", M::Footer);
    extractor.setFooter(bytes(";"));
    PacketCollector collector;
    collector.listenTo(&extractor);
    extractor.write(bytes("old"));
    // The three buffered bytes are discarded and counted as dropped; had they been kept, the
    // packet would be "oldnew.".
    extractor.setFooter(bytes("."));
    extractor.write(bytes("new."));
    EXPECT_EQ(collector.packets(), (Packets { "new." }));
    EXPECT_EQ(extractor.droppedBytes(), 3);
}

// The start text puts the extractor into the state to be tested, for instance with a header
// already found and its footer still awaited.
struct NeverMatching {
    const char* name;
    ZiPacketExtractor::SplitMode mode;
    // The stream begins with it, then never matches again.
    std::string start;
};

class NeverMatchingStream : public testing::TestWithParam<NeverMatching> { };

TEST_P(NeverMatchingStream, StaysWithinTheBufferLimit)
{
    // The loop writes 2000 times 4093 bytes, about 125 times this limit, so a buffer that keeps
    // growing is sure to be noticed.
    const int limit = 64 * 1024;
    ZiPacketExtractor extractor("noise", GetParam().mode);
    extractor.setHeader(bytes("\x01\x02"));
    extractor.setFooter(bytes("\x03\x04"));
    extractor.setBufferLimit(limit);
    PacketCollector collector;
    collector.listenTo(&extractor);
    extractor.write(bytes(GetParam().start));
    // The fixed seed makes each run use the same bytes.
    std::mt19937 random(7);
    std::vector<unsigned char> chunk(4093);
    long long total = static_cast<long long>(GetParam().start.size());
    for (int round = 0; round < 2000; ++round) {
        for (unsigned char& b : chunk)
            b = static_cast<unsigned char>(5 + random() % 250);
        extractor.write(chunk.data(), static_cast<int>(chunk.size()));
        total += static_cast<long long>(chunk.size());
        ASSERT_LE(extractor.bufferedBytes(), limit) << "after " << round << " writes";
    }
    EXPECT_EQ(collector.count(), 0u);
    // Each byte written must be accounted for, either as still buffered or as dropped.
    EXPECT_EQ(extractor.droppedBytes() + extractor.bufferedBytes(), total);
}

// The last argument turns the case names into test names, so they must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(SplitModes, NeverMatchingStream,
    testing::Values(NeverMatching { "NoHeader", M::HeaderAndFooter, "" },
        NeverMatching { "HeaderButNoFooter", M::HeaderAndFooter, "\x01\x02" },
        NeverMatching { "NoFooter", M::Footer, "" },
        NeverMatching { "HeaderButNoNextHeader", M::Header, "\x01\x02" }),
    [](const testing::TestParamInfo<NeverMatching>& info) { return info.param.name; });

TEST(TimeoutMode, AGapEndsAPacket)
{
    ZiPacketExtractor extractor("gaps", M::Timeout);
    // The two writes below follow each other at once and must fall within this time to be joined
    // into "abcd".
    extractor.setTimeout(30);
    PacketCollector collector;
    collector.listenTo(&extractor);
    extractor.write(bytes("ab"));
    extractor.write(bytes("cd"));
    // The first packet has to be out before "ef" is written, or "ef" would be added to it.
    ASSERT_TRUE(waitFor([&] { return collector.count() == 1; }));
    extractor.write(bytes("ef"));
    ASSERT_TRUE(waitFor([&] { return collector.count() == 2; }));
    EXPECT_EQ(collector.packets(), (Packets { "abcd", "ef" }));
}

TEST(TimeoutMode, AFullBufferComesOutWhole)
{
    ZiPacketExtractor extractor("full", M::Timeout);
    // Far longer than the test runs, so only the full buffer can release a packet.
    extractor.setTimeout(60000);
    extractor.setBufferLimit(4);
    PacketCollector collector;
    collector.listenTo(&extractor);
    extractor.write(bytes("abcdefghij"));
    // Ten bytes with a limit of 4 give two full packets; "ij" stays buffered and, unlike in the
    // other modes, nothing is dropped.
    EXPECT_EQ(collector.packets(), (Packets { "abcd", "efgh" }));
    EXPECT_EQ(extractor.bufferedBytes(), 2);
    EXPECT_EQ(extractor.droppedBytes(), 0);
}

TEST(ExtractorSetters, StoreTheirPropertiesAndKeepTheValue)
{
    ZiPacketExtractor extractor("props", M::Size);
    extractor.setTimeout(12.5);
    extractor.setPacketSize(2);
    // A setter has to reach three places: the named property, the getter and the cutting itself,
    // which the write below checks with packets of two bytes.
    EXPECT_EQ(extractor.property("timeout").toDouble(), 12.5);
    EXPECT_EQ(extractor.property("packetSize").toInt(), 2);
    EXPECT_EQ(extractor.timeout(), 12.5);
    EXPECT_EQ(extractor.packetSize(), 2);
    PacketCollector collector;
    collector.listenTo(&extractor);
    extractor.write(bytes("abcde"));
    EXPECT_EQ(collector.packets(), (Packets { "ab", "cd" }));
}

} // namespace

namespace {

// Packets from a header to the first footer after it, found by plain searching.
Packets referenceCut(
    const std::string& stream, const std::string& header, const std::string& footer)
{
    Packets packets;
    for (std::size_t pos = 0;;) {
        const std::size_t h = stream.find(header, pos);
        if (h == std::string::npos)
            return packets;
        // Searching starts behind the header so that the two marks cannot share bytes: AA 55 AA is
        // a header followed by half a footer, not a packet.
        const std::size_t f = stream.find(footer, h + header.size());
        if (f == std::string::npos)
            return packets;
        packets.push_back(stream.substr(h, f + footer.size() - h));
        // Goes on behind the footer, so whatever lies before the next header belongs to no packet.
        pos = f + footer.size();
    }
}

TEST(Cutting, RandomPacketsInRandomPiecesMatchAPlainSearch)
{
    std::mt19937 random(11);
    const std::string header = "\xAA\x55", footer = "\x55\xAA";
    std::string stream;
    while (stream.size() < (1u << 20)) {
        // One time in four only the first header byte is written, so that packet must be skipped
        // unless the random payload happens to complete it.
        stream += random() % 4 ? header : std::string("\xAA"); // some headers are broken
        // Payloads are 16 to 4096 bytes long.
        const std::size_t payload = 16 + random() % 4081;
        for (std::size_t i = 0; i < payload; ++i)
            stream += static_cast<char>(random());
        stream += footer;
        if (random() % 3 == 0)
            stream += "noise";
    }
    // Random payloads may contain headers and footers by chance, so the expected packets are
    // searched for in the finished stream and not noted while building it.
    const Packets expected = referenceCut(stream, header, footer);
    // Makes sure that the comparison below is about a good number of packets and not two nearly
    // empty lists.
    ASSERT_GT(expected.size(), 200u);

    ZiPacketExtractor extractor("random", M::HeaderAndFooter);
    extractor.setHeader(bytes(header));
    extractor.setFooter(bytes(footer));
    PacketCollector collector;
    collector.listenTo(&extractor);
    for (std::size_t pos = 0; pos < stream.size();) {
        // Pieces have 1 to 20000 bytes, so one may hold several packets or only part of one; the
        // last is capped at what remains.
        const std::size_t piece = std::min<std::size_t>(1 + random() % 20000, stream.size() - pos);
        extractor.write(stream.data() + pos, static_cast<int>(piece));
        pos += piece;
    }
    EXPECT_EQ(collector.packets(), expected);
}

} // namespace

namespace {

// Switches its extractor to another footer from within the packet handler.
class Switcher : public ZiObject {
public:
    // The extractor is not owned and must outlive this object, as the handler calls back into it.
    explicit Switcher(ZiPacketExtractor* extractor)
        : m_extractor(extractor)
    {
        ziDeclareClass("Switcher", [](ZiMetaClass& c) {
            c.handler("onPacket", "void", { { "uchar *", "data" }, { "int", "size" } },
                &Switcher::onPacket);
        });
        ZiObject::ziConnectU(extractor, "threadedReadEvent", this, this, "onPacket");
    }
    ~Switcher() override { ziDisconnectAll(); }
    // Runs inside write(), so the setter re-enters the very extractor that is raising the event.
    void onPacket(unsigned char*, int) { m_extractor->setFooter(bytes(".")); }

private:
    ZiPacketExtractor* m_extractor;
};

TEST(Cutting, AHandlerMayChangeTheSettings)
{
    ZiPacketExtractor extractor("switch", M::Footer);
    extractor.setFooter(bytes(";"));
    PacketCollector collector;
    collector.listenTo(&extractor);
    Switcher switcher(&extractor);
    extractor.write(bytes("a;b;"));
    // The write that was being cut keeps its settings; the next one takes the new footer.
    extractor.write(bytes("c;d."));
    // Had the old footer stayed in force, the second write would have given "c;" and left "d."
    // behind.
    EXPECT_EQ(collector.packets(), (Packets { "a;", "b;", "c;d." }));
}

} // namespace
