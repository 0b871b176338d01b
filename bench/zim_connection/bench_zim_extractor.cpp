// Throughput of a HeaderAndFooter ZiPacketExtractor on 64 MiB of random data in packets of 16
// to 4096 bytes, fed in pieces as a device reads them, against the floor of splitting the same
// buffer in place with memmem. Both must find the same packets. Each figure is the median of
// several runs, taken in turns.
#include <zim/zipacketextractor.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The loop in makeStream stops at the first packet that reaches this size, so the stream ends a
// little above 64 MiB.
constexpr std::size_t streamSize = 64u << 20;
constexpr int runs = 7;
const std::string header = "\xAA\x55";
const std::string footer = "\x55\xAA";

std::vector<unsigned char> makeStream()
{
    std::mt19937_64 random(2026);
    std::vector<unsigned char> stream;
    // The last packet may begin one byte below streamSize and take up to 4100 bytes (2 + 4096 +
    // 2), so the spare 8192 keep the vector from growing again.
    stream.reserve(streamSize + 8192);
    while (stream.size() < streamSize) {
        stream.insert(stream.end(), header.begin(), header.end());
        // The remainder runs from 0 to 4080, which gives payloads of 16 to 4096 bytes.
        const std::size_t payload = 16 + random() % 4081;
        // A random payload may hold the footer pair by chance and so end its packet early. The
        // number of packets is therefore taken from memmemSplit, not from the turns of this loop.
        for (std::size_t i = 0; i < payload; ++i)
            stream.push_back(static_cast<unsigned char>(random()));
        stream.insert(stream.end(), footer.begin(), footer.end());
    }
    return stream;
}

struct Count {
    long long packets = 0;
    long long bytes = 0;
};

Count memmemSplit(const std::vector<unsigned char>& stream)
{
    Count c;
    const unsigned char* data = stream.data();
    const std::size_t size = stream.size();
    std::size_t pos = 0;
    for (;;) {
        const void* h = memmem(data + pos, size - pos, header.data(), header.size());
        if (!h)
            break;
        const std::size_t start = static_cast<const unsigned char*>(h) - data;
        // The footer is searched for behind the whole header. In AA 55 AA the header's last byte
        // and the first payload byte would otherwise pass for the footer 55 AA.
        const std::size_t from = start + header.size();
        const void* f = memmem(data + from, size - from, footer.data(), footer.size());
        // A header without a footer behind it is not counted, and nothing after it can complete a
        // packet.
        if (!f)
            break;
        const std::size_t end = static_cast<const unsigned char*>(f) - data + footer.size();
        ++c.packets;
        // Header and footer are included, so the byte totals agree only if the extractor reports
        // its packets with both.
        c.bytes += static_cast<long long>(end - start);
        pos = end;
    }
    return c;
}

class Counter : public ZiObject {
public:
    Counter()
    {
        ziDeclareClass("Counter", [](ZiMetaClass& m) {
            m.handler(
                "count", "void", { { "uchar *", "data" }, { "int", "size" } }, &Counter::count);
        });
    }
    // In extractorSplit the counter is destroyed before the extractor, so it has to drop its
    // connection while the sender still exists.
    ~Counter() override { ziDisconnectAll(); }
    void count(unsigned char*, int size)
    {
        ++counted.packets;
        counted.bytes += size;
    }
    Count counted;
};

Count extractorSplit(const std::vector<unsigned char>& stream, std::size_t piece)
{
    ZiPacketExtractor extractor("bench", ZiPacketExtractor::HeaderAndFooter);
    extractor.setHeader(ZiByteArray(header.data(), header.size()));
    extractor.setFooter(ZiByteArray(footer.data(), footer.size()));
    Counter counter;
    // The handler is found by the name declared in Counter's constructor, so the two strings must
    // match.
    ZiObject::ziConnectU(&extractor, "threadedReadEvent", &counter, &counter, "count");
    for (std::size_t pos = 0; pos < stream.size(); pos += piece)
        extractor.write(
            stream.data() + pos, static_cast<int>(std::min(piece, stream.size() - pos)));
    // Read right after the last write: only packets delivered by then are in the count.
    return counter.counted;
}

template <class F> double seconds(F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // With 7 samples this is index 3, the true middle. The vector must not be empty.
    return v[v.size() / 2];
}

} // namespace

int main()
{
    const std::vector<unsigned char> stream = makeStream();
    const double megabytes = static_cast<double>(stream.size()) / 1e6;
    const Count reference = memmemSplit(stream);
    std::printf(
        "HeaderAndFooter extractor on %.1f MB of random data, %lld packets of 16 to 4096 "
        "payload bytes\nmedian of %d runs, taken in turns with memmem splitting of the same "
        "buffer in place\n\n",
        megabytes, reference.packets, runs);
    std::printf("%-22s %12s %12s %8s\n", "pieces fed", "extractor", "memmem", "ratio");
    bool same = true;
    // The last size hands over the whole stream in one write, so no packet is cut across pieces.
    for (const std::size_t piece : { std::size_t(4096), std::size_t(65536), stream.size() }) {
        std::vector<double> ours, floor;
        for (int r = 0; r < runs; ++r) {
            Count got;
            // The time includes creating the extractor and the counter and connecting them, once
            // per run.
            ours.push_back(seconds([&] { got = extractorSplit(stream, piece); }));
            Count plain;
            floor.push_back(seconds([&] { plain = memmemSplit(stream); }));
            same = same && got.packets == plain.packets && got.bytes == plain.bytes;
        }
        const double oursMb = megabytes / median(ours);
        const double floorMb = megabytes / median(floor);
        const std::string label
            = piece == stream.size() ? "whole buffer" : std::to_string(piece) + " bytes";
        std::printf("%-22s %9.0f MB/s %7.0f MB/s %7.2fx\n", label.c_str(), oursMb, floorMb,
            oursMb / floorMb);
    }
    std::printf("\ngoal: ratio >= 0.70; packets found %s\n", same ? "the same" : "DIFFER");
    // The exit status reflects only whether the packets agreed; missing the speed goal does not
    // fail the run.
    return same ? 0 : 1;
}
