/*
 * Cuts a byte stream into packets by header, footer, size or a pause, and raises threadedReadEvent
 * for those within the buffer limit. write() cuts in the caller's thread; a separate thread ends
 * packets in Timeout mode. Setters change m_settings and advance a generation number; the next
 * write or thread pass copies them into m_active and starts the stream afresh. m_streamMutex
 * covers the buffer and cutting state and stays held while handlers run, so a handler may change
 * settings but must not write to or close the same extractor.
 */
#include "zim/zipacketextractor.h"

#include <algorithm>
#include <chrono>
#include <cstring>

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

ZiPacketExtractor::ZiPacketExtractor(const ZiString& name, SplitMode mode)
    : ZiIODevice(name, false)
{
    ziDeclareClass("ZiPacketExtractor", [](ZiMetaClass& c) {
        c.event<unsigned char*, int>(
            "threadedReadEvent", "void", { { "uchar *", "data" }, { "int", "size" } });
        c.handler(
            "feed", "void", { { "uchar *", "data" }, { "int", "size" } }, &ZiPacketExtractor::feed);
    });
    m_settings.mode = mode;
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

// Takes effect with the next write or thread pass, which also discards what is buffered; the other
// setters work in the same way.
void ZiPacketExtractor::setSplitMode(SplitMode mode)
{
    {
        std::lock_guard<std::mutex> guard(m_settingsMutex);
        m_settings.mode = mode;
    }
    setProperty("splitMode", static_cast<int>(mode));
    settingsChanged();
}

ZiPacketExtractor::SplitMode ZiPacketExtractor::splitMode() const
{
    std::lock_guard<std::mutex> guard(m_settingsMutex);
    return m_settings.mode;
}

void ZiPacketExtractor::setHeader(const ZiByteArray& header)
{
    {
        std::lock_guard<std::mutex> guard(m_settingsMutex);
        m_settings.header.assign(header.data(), header.data() + header.size());
    }
    // The property holds the escaped text, while m_settings keeps the raw bytes that are searched
    // for.
    setProperty("header", header.toEscapedString());
    settingsChanged();
}

ZiByteArray ZiPacketExtractor::header() const
{
    std::lock_guard<std::mutex> guard(m_settingsMutex);
    return ZiByteArray(m_settings.header.data(), m_settings.header.size());
}

void ZiPacketExtractor::setFooter(const ZiByteArray& footer)
{
    {
        std::lock_guard<std::mutex> guard(m_settingsMutex);
        m_settings.footer.assign(footer.data(), footer.data() + footer.size());
    }
    setProperty("footer", footer.toEscapedString());
    settingsChanged();
}

ZiByteArray ZiPacketExtractor::footer() const
{
    std::lock_guard<std::mutex> guard(m_settingsMutex);
    return ZiByteArray(m_settings.footer.data(), m_settings.footer.size());
}

double ZiPacketExtractor::timeout() const
{
    std::lock_guard<std::mutex> guard(m_settingsMutex);
    return m_settings.timeout;
}

int ZiPacketExtractor::packetSize() const
{
    std::lock_guard<std::mutex> guard(m_settingsMutex);
    return m_settings.packetSize;
}

void ZiPacketExtractor::setPayloadSize(int size)
{
    {
        std::lock_guard<std::mutex> guard(m_settingsMutex);
        m_settings.payloadSize = size;
    }
    setProperty("payloadSize", size);
    settingsChanged();
}

int ZiPacketExtractor::payloadSize() const
{
    std::lock_guard<std::mutex> guard(m_settingsMutex);
    return m_settings.payloadSize;
}

// A limit below 1 selects the default. It bounds both the buffered bytes and the largest packet
// raised.
void ZiPacketExtractor::setBufferLimit(int bytes)
{
    {
        std::lock_guard<std::mutex> guard(m_settingsMutex);
        m_settings.bufferLimit = bytes < 1 ? defaultBufferLimit : bytes;
    }
    setProperty("bufferLimit", bytes < 1 ? defaultBufferLimit : bytes);
    settingsChanged();
}

int ZiPacketExtractor::bufferLimit() const
{
    std::lock_guard<std::mutex> guard(m_settingsMutex);
    return m_settings.bufferLimit;
}

void ZiPacketExtractor::changeProperty(const ZiString& name)
{
    // Read before m_settingsMutex is taken, so that the object's mutex and this one are not
    // nested.
    const ZiVariant value = property(name);
    {
        std::lock_guard<std::mutex> guard(m_settingsMutex);
        if (name == "timeout")
            m_settings.timeout = value.toDouble();
        else if (name == "packetSize")
            m_settings.packetSize = value.toInt();
        else
            return;
    }
    settingsChanged();
}

void ZiPacketExtractor::settingsChanged()
{
    m_generation.fetch_add(1);
    // A Timeout thread waiting on a long timeout takes the new one. Without the stream lock: a
    // packet handler may change the settings while the stream is held; a wake-up lost this way
    // costs the Timeout thread no more than its longest wait.
    m_wake.notify_all();
}

// Takes the settings the next bytes are cut with, resolving the modes that empty parameters
// reduce to another one. Called with the stream held.
void ZiPacketExtractor::resetStream()
{
    // Read before the settings are copied. A change that slips in between leaves the numbers
    // unequal and causes another reset; read afterwards, it could go unnoticed.
    const unsigned generation = m_generation.load();
    {
        std::lock_guard<std::mutex> guard(m_settingsMutex);
        m_active = m_settings;
    }
    m_activeGeneration = generation;
    SplitMode& mode = m_active.mode;
    const bool noHeader = m_active.header.empty();
    const bool noFooter = m_active.footer.empty();
    if (mode == HeaderAndFooter && noHeader)
        mode = Footer;
    else if (mode == HeaderAndFooter && noFooter)
        mode = Header;
    // Modes that lack their parameter fall back to None, which passes each write on whole. The
    // negated comparison also catches a timeout that is not a number. The cutting code relies on
    // this: a packet size of 0 would loop forever in cutSize.
    if ((mode == Header && noHeader) || (mode == Footer && noFooter)
        || (mode == Size && m_active.packetSize <= 0)
        || (mode == Timeout && !(m_active.timeout > 0)) || mode < None || mode > Timeout)
        mode = None;
    // Far beyond any gap a stream can mean, and within the clock's range.
    m_active.timeout = std::min(m_active.timeout, 1e9);
    // A marker longer than the limit could not be gathered whole, so the limit is raised to the
    // longest one: with a limit of 4 and a footer of 6 bytes it becomes 6.
    m_active.bufferLimit = std::max<int>(m_active.bufferLimit,
        static_cast<int>(std::max(m_active.header.size(), m_active.footer.size())));
    // Bytes gathered under the old settings are discarded and not raised as a packet.
    drop(m_buffer.size());
    m_buffer.clear();
    m_buffered.store(0);
    m_scan = 0;
    m_inPacket = false;
    m_skip = 0;
    m_skipToFooter = false;
}

// Accepts the whole block or nothing: it returns size even when bytes are dropped or wait in the
// buffer, and -1 for a negative size or null data. The data is not needed after the return, as any
// remainder is copied.
int ZiPacketExtractor::write(const void* data, int size)
{
    if (size < 0 || (!data && size > 0))
        return -1;
    if (size == 0)
        return 0;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::unique_lock<std::mutex> guard(m_streamMutex);
    // Settings are compared once per write, so a handler that changes them affects the next write
    // and not the rest of this one.
    if (m_activeGeneration != m_generation.load())
        resetStream();
    const auto length = static_cast<std::size_t>(size);
    switch (m_active.mode) {
    case None:
        raisePacket(bytes, length);
        break;
    case Timeout:
        gatherForTimeout(bytes, length);
        break;
    default:
        cutStream(bytes, length);
    }
    m_buffered.store(static_cast<int>(m_buffer.size()));
    return size;
}

// Bytes are cut where they lie; only the start of a packet that the next write completes is
// copied. To complete it the new bytes go into the buffer a step at a time, and once the
// buffered packet is out, what is left of the step is cut in place again.
void ZiPacketExtractor::cutStream(const std::uint8_t* bytes, std::size_t size)
{
    constexpr std::size_t step = 4096;
    while (size > 0) {
        if (m_buffer.empty()) {
            // cut() returns how many leading bytes are done with. The rest must come first in the
            // next call, because m_scan is counted from there.
            const std::size_t consumed = cut(bytes, size);
            m_buffer.assign(bytes + consumed, bytes + size);
            size = 0;
        } else {
            // Small steps bound the copying: once the buffered packet is complete, the remaining
            // bytes need not pass through the buffer.
            const std::size_t taken = std::min(size, step);
            const std::size_t before = m_buffer.size();
            m_buffer.insert(m_buffer.end(), bytes, bytes + taken);
            const std::size_t consumed = cut(m_buffer.data(), m_buffer.size());
            std::size_t used = taken;
            // With 10 bytes buffered, 4096 added and 50 consumed, 40 new bytes are used up, and
            // the other 4056 are cut again from the caller's memory. If exactly the 10 old bytes
            // were consumed, nothing is used, but the buffer is now empty and the loop still
            // advances.
            if (consumed >= before) {
                // What is left of the step lies in 'bytes' as well: it is cut there.
                used = consumed - before;
                m_buffer.clear();
            } else {
                m_buffer.erase(
                    m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(consumed));
            }
            bytes += used;
            size -= used;
        }
        if (m_buffer.size() > static_cast<std::size_t>(m_active.bufferLimit))
            discardOverflow();
    }
}

// The packet being gathered has outgrown the buffer: it goes, and so do the rest of its bytes
// as they arrive, so that the packets that follow do not depend on how the stream was divided
// into writes.
void ZiPacketExtractor::discardOverflow()
{
    const std::size_t buffered = m_buffer.size();
    std::size_t keep = 0;
    switch (m_active.mode) {
    case Size:
        // Does not wrap, since cutSize leaves less than one packet. With a packet size of 5000, a
        // limit of 1000 and 1200 bytes buffered, the next 3800 are skipped.
        m_skip = static_cast<std::size_t>(m_active.packetSize) - buffered;
        break;
    case Header:
        if (m_active.payloadSize > 0)
            m_skip = m_active.header.size() + static_cast<std::size_t>(m_active.payloadSize)
                - buffered;
        else
            keep = m_active.header.size() - 1; // the packet ends at a header that may begin here
        break;
    default:
        // The last bytes may begin the footer that ends the oversized packet. For a footer of 2
        // bytes one byte is kept.
        keep = m_active.footer.size() - 1;
        m_skipToFooter = true;
    }
    keep = std::min(keep, buffered);
    drop(buffered - keep);
    m_buffer.erase(m_buffer.begin(), m_buffer.end() - static_cast<std::ptrdiff_t>(keep));
    m_inPacket = false;
    m_scan = 0;
}

void ZiPacketExtractor::gatherForTimeout(const std::uint8_t* bytes, std::size_t size)
{
    const auto limit = static_cast<std::size_t>(m_active.bufferLimit);
    while (size > 0) {
        // The buffer is below the limit on entry, because reaching it raises a packet and empties
        // it. With a limit of 1000, 900 buffered and 1250 new bytes, two packets of 1000 go out
        // and 150 stay.
        const std::size_t room = limit - m_buffer.size();
        const std::size_t taken = std::min(room, size);
        m_buffer.insert(m_buffer.end(), bytes, bytes + taken);
        bytes += taken;
        size -= taken;
        if (m_buffer.size() >= limit) {
            raisePacket(m_buffer.data(), m_buffer.size());
            m_buffer.clear();
        }
    }
    // Taken after the handlers have run, so the time they spend does not count as a pause.
    m_lastByteNs = nowNs();
    ensureTimeoutThread();
    m_wake.notify_all();
}

std::size_t ZiPacketExtractor::cut(const std::uint8_t* data, std::size_t size)
{
    std::size_t start = 0;
    // The rest of an oversized packet goes before anything is searched, so a marker inside it
    // cannot begin or end a packet.
    if (m_skip > 0) {
        start = std::min(m_skip, size);
        m_skip -= start;
        drop(start);
    }
    switch (m_active.mode) {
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
    const std::vector<std::uint8_t>& footer = m_active.footer;
    const std::size_t at = findBytes(data, size, *start + m_scan, footer);
    if (at == size) {
        // Keeps the bytes that may begin a footer and drops the others. A footer of 3 bytes keeps
        // the last 2, or fewer if fewer are there.
        const std::size_t keep = std::min(size - *start, footer.size() - 1);
        drop(size - *start - keep);
        *start = size - keep;
        m_scan = 0;
        return false;
    }
    drop(at + footer.size() - *start);
    *start = at + footer.size();
    m_scan = 0;
    m_skipToFooter = false;
    return true;
}

// Cuts as many packets as the data holds and returns where the unfinished rest begins. Bytes
// before a header are dropped. A packet runs up to and with the footer, for payloadSize bytes
// after the header, or else up to the next header.
std::size_t ZiPacketExtractor::cutHeader(
    const std::uint8_t* data, std::size_t size, bool untilFooter)
{
    const std::vector<std::uint8_t>& header = m_active.header;
    const std::vector<std::uint8_t>& footer = m_active.footer;
    std::size_t start = 0;
    for (;;) {
        if (m_skipToFooter && !skipToFooter(data, size, &start))
            return start;
        // m_scan counts from the packet's start, so it stays valid when the caller moves the rest
        // to the front of the buffer.
        std::size_t scan = start + m_scan;
        if (!m_inPacket) {
            const std::size_t at = findBytes(data, size, scan, header);
            if (at == size) {
                // Only the last bytes can still begin a header.
                const std::size_t keep = std::min(size - start, header.size() - 1);
                drop(size - start - keep);
                m_scan = 0;
                return size - keep;
            }
            drop(at - start);
            start = at;
            scan = at + header.size();
            m_inPacket = true;
        }
        std::size_t end = size;
        if (untilFooter) {
            const std::size_t at = findBytes(data, size, scan, footer);
            if (at == size) {
                // With start 20, size 100 and a footer of 2 bytes, the search resumes at 99,
                // stored as 79. Bytes already searched are not read again on each write.
                m_scan = resumeAt(scan, size, footer.size()) - start;
                return start;
            }
            end = at + footer.size();
            m_inPacket = false;
        } else if (m_active.payloadSize > 0) {
            // The length alone decides here: a header inside the payload is not looked for. A
            // header of 2 and a payload of 8 make packets of 10 bytes.
            const std::size_t whole
                = header.size() + static_cast<std::size_t>(m_active.payloadSize);
            if (size - start < whole) {
                m_scan = 0;
                return start;
            }
            end = start + whole;
            m_inPacket = false;
        } else {
            // The last packet stays buffered until another header arrives, since nothing else
            // marks its end.
            const std::size_t at = findBytes(data, size, scan, header);
            if (at == size) {
                m_scan = resumeAt(scan, size, header.size()) - start;
                return start;
            }
            // The next header begins the next packet.
            end = at;
        }
        raisePacket(data + start, end - start);
        start = end;
        // When a header ended the packet, the next one starts with that header. The search must
        // begin behind it, or it would find the same header again and raise an empty packet.
        m_scan = m_inPacket ? header.size() : 0;
    }
}

// Everything since the last footer belongs to the packet, the footer included, so two footers in a
// row give a packet that is just a footer.
std::size_t ZiPacketExtractor::cutFooter(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t>& footer = m_active.footer;
    std::size_t start = 0;
    for (;;) {
        if (m_skipToFooter && !skipToFooter(data, size, &start))
            return start;
        const std::size_t scan = start + m_scan;
        const std::size_t at = findBytes(data, size, scan, footer);
        if (at == size) {
            m_scan = resumeAt(scan, size, footer.size()) - start;
            return start;
        }
        const std::size_t end = at + footer.size();
        raisePacket(data + start, end - start);
        start = end;
        m_scan = 0;
    }
}

std::size_t ZiPacketExtractor::cutSize(const std::uint8_t* data, std::size_t size)
{
    const auto packet = static_cast<std::size_t>(m_active.packetSize);
    std::size_t start = 0;
    // Ten bytes with a packet size of 4 give two packets and return 8; the last two wait for more.
    while (size - start >= packet) {
        raisePacket(data + start, packet);
        start += packet;
    }
    return start;
}

void ZiPacketExtractor::raisePacket(const std::uint8_t* data, std::size_t size)
{
    // Also applies to a packet that lies complete in one write, so the outcome is the same as when
    // it arrives in pieces and overflows the buffer. In None mode this drops a whole write above
    // the limit.
    if (size > static_cast<std::size_t>(m_active.bufferLimit)) {
        drop(size);
        return;
    }
    m_packets.fetch_add(1);
    // The bytes are passed where they lie, in the writer's block or in m_buffer, so a handler that
    // needs them after it returns must copy them.
    raise("threadedReadEvent", const_cast<unsigned char*>(data), static_cast<int>(size));
}

// Packets leave through the event, so there is nothing to read.
int ZiPacketExtractor::read(void*, int) { return -1; }

void ZiPacketExtractor::close()
{
    // The thread is awaited before the stream is locked: it needs m_streamMutex to wake and leave,
    // so waiting with the mutex held would deadlock.
    ZiThread::stop();
    wait();
    {
        std::lock_guard<std::mutex> guard(m_streamMutex);
        // Differs from the generation in use, so the next write takes the settings afresh and
        // resets the scan and skip state.
        m_activeGeneration = ~0u;
        m_buffer.clear();
        m_buffered.store(0);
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
    // With the mutex held, the thread cannot be between its test for a stop and its wait. A
    // notification in that gap would be lost, and the wait on an empty buffer has no time limit.
    std::lock_guard<std::mutex> guard(m_streamMutex);
    m_wake.notify_all();
}

void ZiPacketExtractor::run()
{
    // Held for the whole loop except while waiting, so a write cannot add bytes between the test
    // for a pause and the raise.
    std::unique_lock<std::mutex> guard(m_streamMutex);
    while (!isStopRequested()) {
        if (m_activeGeneration != m_generation.load())
            resetStream();
        if (m_active.mode != Timeout)
            return;
        if (m_buffer.empty()) {
            // Without bytes no pause can end a packet, so the thread sleeps until a write, a
            // settings change or a stop wakes it.
            m_wake.wait(guard);
            continue;
        }
        // Milliseconds to nanoseconds: 2.5 becomes 2500000. The cap set in resetStream keeps the
        // product within 64 bits.
        const auto gap
            = std::chrono::nanoseconds(static_cast<std::int64_t>(m_active.timeout * 1e6));
        // Worked out anew on each pass, so bytes that arrive during the wait move the end of the
        // packet.
        const std::int64_t due = m_lastByteNs + gap.count();
        const std::int64_t now = nowNs();
        if (now < due) {
            // A pause due in 200 ms is waited for in slices of at most 50 ms, which bounds the
            // delay if a notification of new settings is missed.
            m_wake.wait_for(guard, std::chrono::nanoseconds(std::min(due - now, longestWaitNs)));
            continue;
        }
        // Handlers run in this thread here, and writers block on the stream until they return.
        raisePacket(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
        m_buffered.store(0);
    }
}
