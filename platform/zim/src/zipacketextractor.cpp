#include "zim/zipacketextractor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Indexed by SplitMode, so the order must match the enum's values.
const char* const modeNames[]
    = { "None", "Header", "Footer", "HeaderAndFooter", "Size", "Timeout" };

// How long the Timeout thread waits at most before it looks at the settings again.
constexpr std::int64_t longestWaitNs = 50000000;

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Offset of the first occurrence of 'needle' in data[from, size), or size.
std::size_t findBytes(const std::uint8_t* data, std::size_t size, std::size_t from,
    const std::vector<std::uint8_t>& needle)
{
    // An empty needle counts as not found; memmem would report a match at once, and the cutting
    // loops would not advance.
    if (from >= size || needle.empty())
        return size;
    const void* at = memmem(data + from, size - from, needle.data(), needle.size());
    return at ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(at) - data) : size;
}

// Where a search for a needle of 'length' bytes resumes once more bytes follow data[0, size):
// a match may begin in the last length - 1 bytes.
std::size_t resumeAt(std::size_t scan, std::size_t size, std::size_t length)
{
    // With 10 bytes searched and a needle of 3, the search resumes at 8, as bytes 8 and 9 may
    // begin a match. It does not go back before scan.
    const std::size_t tail = length > 0 ? length - 1 : 0;
    return std::max(scan, size > tail ? size - tail : 0);
}

} // namespace

class ZiPacketExtractorPrivate {
public:
    struct Settings {
        ZiPacketExtractor::SplitMode mode = ZiPacketExtractor::None;
        std::vector<std::uint8_t> header;
        std::vector<std::uint8_t> footer;
        double timeout = 0;
        int packetSize = 0;
        int payloadSize = 0;
        int bufferLimit = ZiPacketExtractor::defaultBufferLimit;
    };

    mutable std::mutex settingsMutex;
    Settings settings;
    // Counts changes of the settings; a write that sees a new count starts the stream anew.
    std::atomic<unsigned> generation { 0 };
    // Held while bytes are cut and packets raised; guards everything below.
    std::mutex streamMutex;
    std::condition_variable wake;
    Settings active;
    unsigned activeGeneration = ~0u;
    std::vector<std::uint8_t> buffer;
    // Where the search resumes, from the start of the buffered bytes, and whether a header
    // has been found for the packet being gathered.
    std::size_t scan = 0;
    bool inPacket = false;
    // What is left of a packet that outgrew the buffer: a count of bytes, or up to a footer.
    std::size_t skip = 0;
    bool skipToFooter = false;
    std::int64_t lastByteNs = 0;
    std::atomic<long long> dropped { 0 };
    std::atomic<long long> droppedRuns { 0 };
    std::atomic<long long> packets { 0 };
    std::atomic<long long> writes { 0 };
    std::atomic<int> buffered { 0 };
};

ZiPacketExtractor::ZiPacketExtractor(const ZiString& name, SplitMode mode)
    : ZiIODevice(name, false)
    , d(std::make_unique<ZiPacketExtractorPrivate>())
{
    ziDeclareClass("ZiPacketExtractor", [](ZiMetaClass& c) {
        c.event<unsigned char*, int>(
            "threadedReadEvent", "void", { { "uchar *", "data" }, { "int", "size" } });
        c.handler(
            "feed", "void", { { "uchar *", "data" }, { "int", "size" } }, &ZiPacketExtractor::feed);
    });
    d->settings.mode = mode;
    setProperty("splitMode", static_cast<int>(mode));
    setProperty("timeout", 0.0);
    setProperty("packetSize", 0);
    setProperty("payloadSize", 0);
    setProperty("bufferLimit", defaultBufferLimit);
    setMode(ReadWrite);
}

ZiPacketExtractor::~ZiPacketExtractor()
{
    // Ends incoming handler calls first, because a late one could write and start the thread
    // again. The thread must then be gone before the members it uses are destroyed.
    ziDisconnectAll();
    ZiThread::stop();
    wait();
}

long long ZiPacketExtractor::droppedBytes() const { return d->dropped.load(); }

long long ZiPacketExtractor::packetCount() const { return d->packets.load(); }

int ZiPacketExtractor::bufferedBytes() const { return d->buffered.load(); }

long long ZiPacketExtractor::droppedPackets() const { return d->droppedRuns.load(); }

long long ZiPacketExtractor::writeCount() const { return d->writes.load(); }

void ZiPacketExtractor::drop(std::size_t bytes)
{
    if (bytes == 0)
        return;
    d->dropped.fetch_add(static_cast<long long>(bytes));
    d->droppedRuns.fetch_add(1);
}

ZiString ZiPacketExtractor::splitModeName(int mode)
{
    return mode >= None && mode <= Timeout ? ZiString(modeNames[mode]) : ZiString();
}

bool ZiPacketExtractor::splitModeFromText(const ZiString& text, SplitMode* mode)
{
    // Takes the name or the number, so "Size" and "4" both give Size. The output may be null and
    // is untouched on failure.
    for (int m = None; m <= Timeout; ++m)
        if (text == modeNames[m] || text == ZiString::number(m)) {
            if (mode)
                *mode = static_cast<SplitMode>(m);
            return true;
        }
    return false;
}

void ZiPacketExtractor::setSplitMode(SplitMode mode)
{
    {
        std::lock_guard<std::mutex> guard(d->settingsMutex);
        d->settings.mode = mode;
    }
    setProperty("splitMode", static_cast<int>(mode));
    settingsChanged();
}

ZiPacketExtractor::SplitMode ZiPacketExtractor::splitMode() const
{
    std::lock_guard<std::mutex> guard(d->settingsMutex);
    return d->settings.mode;
}

void ZiPacketExtractor::setHeader(const ZiByteArray& header)
{
    {
        std::lock_guard<std::mutex> guard(d->settingsMutex);
        d->settings.header.assign(header.data(), header.data() + header.size());
    }
    setProperty("header", header.toEscapedString());
    settingsChanged();
}

ZiByteArray ZiPacketExtractor::header() const
{
    std::lock_guard<std::mutex> guard(d->settingsMutex);
    return ZiByteArray(d->settings.header.data(), d->settings.header.size());
}

void ZiPacketExtractor::setFooter(const ZiByteArray& footer)
{
    {
        std::lock_guard<std::mutex> guard(d->settingsMutex);
        d->settings.footer.assign(footer.data(), footer.data() + footer.size());
    }
    setProperty("footer", footer.toEscapedString());
    settingsChanged();
}

ZiByteArray ZiPacketExtractor::footer() const
{
    std::lock_guard<std::mutex> guard(d->settingsMutex);
    return ZiByteArray(d->settings.footer.data(), d->settings.footer.size());
}

double ZiPacketExtractor::timeout() const
{
    std::lock_guard<std::mutex> guard(d->settingsMutex);
    return d->settings.timeout;
}

int ZiPacketExtractor::packetSize() const
{
    std::lock_guard<std::mutex> guard(d->settingsMutex);
    return d->settings.packetSize;
}

void ZiPacketExtractor::setPayloadSize(int size)
{
    {
        std::lock_guard<std::mutex> guard(d->settingsMutex);
        d->settings.payloadSize = size;
    }
    setProperty("payloadSize", size);
    settingsChanged();
}

int ZiPacketExtractor::payloadSize() const
{
    std::lock_guard<std::mutex> guard(d->settingsMutex);
    return d->settings.payloadSize;
}

void ZiPacketExtractor::setBufferLimit(int bytes)
{
    {
        std::lock_guard<std::mutex> guard(d->settingsMutex);
        d->settings.bufferLimit = bytes < 1 ? defaultBufferLimit : bytes;
    }
    setProperty("bufferLimit", bytes < 1 ? defaultBufferLimit : bytes);
    settingsChanged();
}

int ZiPacketExtractor::bufferLimit() const
{
    std::lock_guard<std::mutex> guard(d->settingsMutex);
    return d->settings.bufferLimit;
}

void ZiPacketExtractor::changeProperty(const ZiString& name)
{
    const ZiVariant value = property(name);
    {
        std::lock_guard<std::mutex> guard(d->settingsMutex);
        if (name == "timeout")
            d->settings.timeout = value.toDouble();
        else if (name == "packetSize")
            d->settings.packetSize = value.toInt();
        else
            return;
    }
    settingsChanged();
}

void ZiPacketExtractor::settingsChanged()
{
    d->generation.fetch_add(1);
    // A Timeout thread waiting on a long timeout takes the new one. Without the stream lock: a
    // packet handler may change the settings while the stream is held; a wake-up lost this way
    // costs the Timeout thread no more than its longest wait.
    d->wake.notify_all();
}

// Takes the settings the next bytes are cut with, resolving the modes that empty parameters
// reduce to another one. Called with the stream held.
void ZiPacketExtractor::resetStream()
{
    const unsigned generation = d->generation.load();
    {
        std::lock_guard<std::mutex> guard(d->settingsMutex);
        d->active = d->settings;
    }
    d->activeGeneration = generation;
    SplitMode& mode = d->active.mode;
    const bool noHeader = d->active.header.empty();
    const bool noFooter = d->active.footer.empty();
    if (mode == HeaderAndFooter && noHeader)
        mode = Footer;
    else if (mode == HeaderAndFooter && noFooter)
        mode = Header;
    if ((mode == Header && noHeader) || (mode == Footer && noFooter)
        || (mode == Size && d->active.packetSize <= 0)
        || (mode == Timeout && !(d->active.timeout > 0)) || mode < None || mode > Timeout)
        mode = None;
    // Far beyond any gap a stream can mean, and within the clock's range.
    d->active.timeout = std::min(d->active.timeout, 1e9);
    d->active.bufferLimit = std::max<int>(d->active.bufferLimit,
        static_cast<int>(std::max(d->active.header.size(), d->active.footer.size())));
    drop(d->buffer.size());
    d->buffer.clear();
    d->buffered.store(0);
    d->scan = 0;
    d->inPacket = false;
    d->skip = 0;
    d->skipToFooter = false;
}

int ZiPacketExtractor::write(const void* data, int size)
{
    if (size < 0 || (!data && size > 0))
        return -1;
    if (size == 0)
        return 0;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    d->writes.fetch_add(1);
    countWritten(size);
    std::unique_lock<std::mutex> guard(d->streamMutex);
    if (d->activeGeneration != d->generation.load())
        resetStream();
    const auto length = static_cast<std::size_t>(size);
    switch (d->active.mode) {
    case None:
        raisePacket(bytes, length);
        break;
    case Timeout:
        gatherForTimeout(bytes, length);
        break;
    default:
        cutStream(bytes, length);
    }
    d->buffered.store(static_cast<int>(d->buffer.size()));
    return size;
}

// Bytes are cut where they lie; only the start of a packet that the next write completes is
// copied. To complete it the new bytes go into the buffer a step at a time, and once the
// buffered packet is out, what is left of the step is cut in place again.
void ZiPacketExtractor::cutStream(const std::uint8_t* bytes, std::size_t size)
{
    constexpr std::size_t step = 4096;
    while (size > 0) {
        if (d->buffer.empty()) {
            const std::size_t consumed = cut(bytes, size);
            d->buffer.assign(bytes + consumed, bytes + size);
            size = 0;
        } else {
            const std::size_t taken = std::min(size, step);
            const std::size_t before = d->buffer.size();
            d->buffer.insert(d->buffer.end(), bytes, bytes + taken);
            const std::size_t consumed = cut(d->buffer.data(), d->buffer.size());
            std::size_t used = taken;
            if (consumed >= before) {
                // What is left of the step lies in 'bytes' as well: it is cut there.
                used = consumed - before;
                d->buffer.clear();
            } else {
                d->buffer.erase(
                    d->buffer.begin(), d->buffer.begin() + static_cast<std::ptrdiff_t>(consumed));
            }
            bytes += used;
            size -= used;
        }
        if (d->buffer.size() > static_cast<std::size_t>(d->active.bufferLimit))
            discardOverflow();
    }
}

// The packet being gathered has outgrown the buffer: it goes, and so do the rest of its bytes
// as they arrive, so that the packets that follow do not depend on how the stream was divided
// into writes.
void ZiPacketExtractor::discardOverflow()
{
    const std::size_t buffered = d->buffer.size();
    std::size_t keep = 0;
    switch (d->active.mode) {
    case Size:
        d->skip = static_cast<std::size_t>(d->active.packetSize) - buffered;
        break;
    case Header:
        if (d->active.payloadSize > 0)
            d->skip = d->active.header.size() + static_cast<std::size_t>(d->active.payloadSize)
                - buffered;
        else
            keep = d->active.header.size() - 1; // the packet ends at a header that may begin here
        break;
    default:
        keep = d->active.footer.size() - 1;
        d->skipToFooter = true;
    }
    keep = std::min(keep, buffered);
    drop(buffered - keep);
    d->buffer.erase(d->buffer.begin(), d->buffer.end() - static_cast<std::ptrdiff_t>(keep));
    d->inPacket = false;
    d->scan = 0;
}

void ZiPacketExtractor::gatherForTimeout(const std::uint8_t* bytes, std::size_t size)
{
    const auto limit = static_cast<std::size_t>(d->active.bufferLimit);
    while (size > 0) {
        const std::size_t room = limit - d->buffer.size();
        const std::size_t taken = std::min(room, size);
        d->buffer.insert(d->buffer.end(), bytes, bytes + taken);
        bytes += taken;
        size -= taken;
        if (d->buffer.size() >= limit) {
            raisePacket(d->buffer.data(), d->buffer.size());
            d->buffer.clear();
        }
    }
    d->lastByteNs = nowNs();
    ensureTimeoutThread();
    d->wake.notify_all();
}

std::size_t ZiPacketExtractor::cut(const std::uint8_t* data, std::size_t size)
{
    std::size_t start = 0;
    if (d->skip > 0) {
        start = std::min(d->skip, size);
        d->skip -= start;
        drop(start);
    }
    switch (d->active.mode) {
    case Header:
        return start + cutHeader(data + start, size - start, false);
    case HeaderAndFooter:
        return start + cutHeader(data + start, size - start, true);
    case Footer:
        return start + cutFooter(data + start, size - start);
    case Size:
        return start + cutSize(data + start, size - start);
    default:
        return size;
    }
}

// Drops bytes up to and with the next footer; false while none has come.
bool ZiPacketExtractor::skipToFooter(const std::uint8_t* data, std::size_t size, std::size_t* start)
{
    const std::vector<std::uint8_t>& footer = d->active.footer;
    const std::size_t at = findBytes(data, size, *start + d->scan, footer);
    if (at == size) {
        const std::size_t keep = std::min(size - *start, footer.size() - 1);
        drop(size - *start - keep);
        *start = size - keep;
        d->scan = 0;
        return false;
    }
    drop(at + footer.size() - *start);
    *start = at + footer.size();
    d->scan = 0;
    d->skipToFooter = false;
    return true;
}

std::size_t ZiPacketExtractor::cutHeader(
    const std::uint8_t* data, std::size_t size, bool untilFooter)
{
    const std::vector<std::uint8_t>& header = d->active.header;
    const std::vector<std::uint8_t>& footer = d->active.footer;
    std::size_t start = 0;
    for (;;) {
        if (d->skipToFooter && !skipToFooter(data, size, &start))
            return start;
        std::size_t scan = start + d->scan;
        if (!d->inPacket) {
            const std::size_t at = findBytes(data, size, scan, header);
            if (at == size) {
                // Only the last bytes can still begin a header.
                const std::size_t keep = std::min(size - start, header.size() - 1);
                drop(size - start - keep);
                d->scan = 0;
                return size - keep;
            }
            drop(at - start);
            start = at;
            scan = at + header.size();
            d->inPacket = true;
        }
        std::size_t end = size;
        if (untilFooter) {
            const std::size_t at = findBytes(data, size, scan, footer);
            if (at == size) {
                d->scan = resumeAt(scan, size, footer.size()) - start;
                return start;
            }
            end = at + footer.size();
            d->inPacket = false;
        } else if (d->active.payloadSize > 0) {
            const std::size_t whole
                = header.size() + static_cast<std::size_t>(d->active.payloadSize);
            if (size - start < whole) {
                d->scan = 0;
                return start;
            }
            end = start + whole;
            d->inPacket = false;
        } else {
            const std::size_t at = findBytes(data, size, scan, header);
            if (at == size) {
                d->scan = resumeAt(scan, size, header.size()) - start;
                return start;
            }
            // The next header begins the next packet.
            end = at;
        }
        raisePacket(data + start, end - start);
        start = end;
        d->scan = d->inPacket ? header.size() : 0;
    }
}

std::size_t ZiPacketExtractor::cutFooter(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t>& footer = d->active.footer;
    std::size_t start = 0;
    for (;;) {
        if (d->skipToFooter && !skipToFooter(data, size, &start))
            return start;
        const std::size_t scan = start + d->scan;
        const std::size_t at = findBytes(data, size, scan, footer);
        if (at == size) {
            d->scan = resumeAt(scan, size, footer.size()) - start;
            return start;
        }
        const std::size_t end = at + footer.size();
        raisePacket(data + start, end - start);
        start = end;
        d->scan = 0;
    }
}

std::size_t ZiPacketExtractor::cutSize(const std::uint8_t* data, std::size_t size)
{
    const auto packet = static_cast<std::size_t>(d->active.packetSize);
    std::size_t start = 0;
    while (size - start >= packet) {
        raisePacket(data + start, packet);
        start += packet;
    }
    return start;
}

void ZiPacketExtractor::raisePacket(const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t>(d->active.bufferLimit)) {
        drop(size);
        return;
    }
    d->packets.fetch_add(1);
    countRead(static_cast<long long>(size));
    raise("threadedReadEvent", const_cast<unsigned char*>(data), static_cast<int>(size));
}

// Packets leave through the event, so there is nothing to read.
int ZiPacketExtractor::read(void*, int) { return -1; }

void ZiPacketExtractor::close()
{
    ZiThread::stop();
    wait();
    {
        std::lock_guard<std::mutex> guard(d->streamMutex);
        d->activeGeneration = ~0u;
        d->buffer.clear();
        d->buffered.store(0);
    }
}

// Called with the stream held, so two writers cannot both find the thread missing and start it.
void ZiPacketExtractor::ensureTimeoutThread()
{
    if (!isRunning())
        ZiThread::start(-1);
}

void ZiPacketExtractor::stopRequested()
{
    std::lock_guard<std::mutex> guard(d->streamMutex);
    d->wake.notify_all();
}

void ZiPacketExtractor::run()
{
    std::unique_lock<std::mutex> guard(d->streamMutex);
    while (!isStopRequested()) {
        if (d->activeGeneration != d->generation.load())
            resetStream();
        if (d->active.mode != Timeout)
            return;
        if (d->buffer.empty()) {
            d->wake.wait(guard);
            continue;
        }
        const auto gap
            = std::chrono::nanoseconds(static_cast<std::int64_t>(d->active.timeout * 1e6));
        const std::int64_t due = d->lastByteNs + gap.count();
        const std::int64_t now = nowNs();
        if (now < due) {
            d->wake.wait_for(guard, std::chrono::nanoseconds(std::min(due - now, longestWaitNs)));
            continue;
        }
        raisePacket(d->buffer.data(), d->buffer.size());
        d->buffer.clear();
        d->buffered.store(0);
    }
}
