// Building, describing (makeConfig) and destroying a ZiConnection that is never started, as the
// connection editor does after every edit: generated connections of about 10, 100 and 1000
// blocks in groups of a device, two chained filters and a sender, the second filter writing
// into the next device. The sizes are measured in turns, many rounds; each figure is the median
// per size, with its growth against the size before. Arguments: [blocks ...].
#include <zim/ziconnection.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int rounds = 41;

struct Times {
    std::vector<double> build, config, destroy;
};

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

ZiString numbered(const char* stem, int i) { return ZiString(stem) + ZiString::number(i); }

ZiConnection* build(int groups)
{
    auto* c = new ZiConnection("bench");
    for (int i = 0; i <= groups; ++i) {
        ZiIODevice* device = c->addDevice(numbered("/tmp/bench/device", i), ZiIODevice::ReadWrite);
        c->deviceNames[numbered("device", i)] = device;
        c->diagnostics.value(device)->setDisconnectTimeout(1000);
    }
    for (int i = 0; i < groups; ++i) {
        const ZiString device = numbered("/tmp/bench/device", i);
        const ZiString frames = numbered("frames", i);
        const ZiString packets = numbered("packets", i);
        c->addFilter(frames, device, ZiPacketExtractor::Footer)
            ->setFooter(ZiByteArray::fromString("\\n"));
        c->addFilter(packets, frames, ZiPacketExtractor::Size)->setPacketSize(16);
        c->addChannel(packets, numbered("/tmp/bench/device", i + 1));
        c->addSender(numbered("poll", i), device, 10, false);
        c->setSenderFixedData(numbered("poll", i), ZiByteArray::fromString("AT\\r"));
    }
    return c;
}

void measure(int groups, Times& times, std::size_t& textSize)
{
    auto start = Clock::now();
    ZiConnection* c = build(groups);
    times.build.push_back(msSince(start));
    start = Clock::now();
    const ZiString text = c->makeConfig();
    times.config.push_back(msSince(start));
    textSize = text.size();
    start = Clock::now();
    delete c;
    times.destroy.push_back(msSince(start));
}

} // namespace

int main(int argc, char* argv[])
{
    std::vector<int> blocks;
    for (int i = 1; i < argc; ++i)
        blocks.push_back(std::atoi(argv[i]));
    if (blocks.empty())
        blocks = { 10, 100, 1000 };
    std::vector<Times> times(blocks.size());
    std::vector<std::size_t> textSizes(blocks.size());
    for (int round = 0; round < rounds; ++round)
        for (std::size_t s = 0; s < blocks.size(); ++s)
            measure(std::max(1, blocks[s] / 4), times[s], textSizes[s]);

    std::printf("%8s %10s %10s %10s %10s %8s %10s\n", "blocks", "build ms", "config ms",
        "destroy ms", "total ms", "growth", "text bytes");
    double previous = 0;
    for (std::size_t s = 0; s < blocks.size(); ++s) {
        const double build = median(times[s].build);
        const double config = median(times[s].config);
        const double destroy = median(times[s].destroy);
        const double total = build + config + destroy;
        char growth[16] = "-";
        if (previous > 0)
            std::snprintf(growth, sizeof(growth), "%.2f", total / previous);
        std::printf("%8d %10.3f %10.3f %10.3f %10.3f %8s %10zu\n", blocks[s], build, config,
            destroy, total, growth, textSizes[s]);
        previous = total;
    }
    std::printf("goal: ten times the blocks at most 12 times the time\n");
    return 0;
}
