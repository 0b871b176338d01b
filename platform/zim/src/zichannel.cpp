/*
 * Passes data on to a target device and holds it back while the target refuses it. forward()
 * brings new data and targetOpened() retries what is kept; both first empty the queue through
 * writePending(), under one mutex, so older data goes out first. keep() and dropOldest() hold the
 * queue within the limit.
 */
#include "zichannel.h"

ZiChannel::ZiChannel(const ZiString& from, const ZiString& to, ZiIODevice* target)
    : ZiObject(from + " -> " + to, false)
    , m_from(from)
    , m_to(to)
    , m_target(target)
{
    ziDeclareClass("ZiChannel", [](ZiMetaClass& c) {
        c.handler(
            "forward", "void", { { "uchar *", "data" }, { "int", "size" } }, &ZiChannel::forward);
        c.handler("targetOpened", "void", {}, &ZiChannel::targetOpened);
    });
    setProperty("from", from);
    setProperty("to", to);
}

// Unbinds first, while the queue and the mutex that the handlers use still exist.
ZiChannel::~ZiChannel() { ziDisconnectAll(); }

long long ZiChannel::pendingBytes() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return static_cast<long long>(m_pendingBytes);
}

int ZiChannel::bufferLimit() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return static_cast<int>(m_limit);
}

void ZiChannel::setBufferLimit(int bytes)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_limit = bytes < 0 ? 0 : static_cast<std::size_t>(bytes);
    // m_pendingBytes is the sum of the kept chunk sizes, so it is 0 for an empty queue and the
    // loop ends before dropOldest() could meet one.
    while (m_pendingBytes > m_limit)
        dropOldest();
}

void ZiChannel::forward(unsigned char* data, int size)
{
    if (!data || size <= 0)
        return;
    std::lock_guard<std::mutex> guard(m_mutex);
    // New data is tried only when nothing older is left, otherwise it would overtake the queue. A
    // negative result means refused, and the data is kept.
    const int written = writePending() ? m_target->write(data, size) : -1;
    if (written < 0)
        keep(data, size);
    else if (written > 0)
        m_forwarded.fetch_add(size);
}

void ZiChannel::targetOpened()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    writePending();
}

// True when nothing is left kept.
bool ZiChannel::writePending()
{
    while (!m_pending.empty()) {
        const std::vector<unsigned char>& chunk = m_pending.front();
        const int size = static_cast<int>(chunk.size());
        const int written = m_target->write(chunk.data(), size);
        if (written < 0)
            return false;
        if (written > 0)
            m_forwarded.fetch_add(size);
        m_pendingBytes -= chunk.size();
        m_pending.pop_front();
    }
    return true;
}

void ZiChannel::keep(const unsigned char* data, int size)
{
    const auto bytes = static_cast<std::size_t>(size);
    if (bytes > m_limit) {
        m_droppedBytes.fetch_add(size);
        m_droppedChunks.fetch_add(1);
        setProperty("droppedBytes", m_droppedBytes.load());
        return;
    }
    // With a limit of 10 and chunks of 4 and 4 kept, a chunk of 5 makes 13; one chunk goes, and 4
    // + 5 = 9 fits.
    while (m_pendingBytes + bytes > m_limit)
        dropOldest();
    m_pending.emplace_back(data, data + size);
    m_pendingBytes += bytes;
}

void ZiChannel::dropOldest()
{
    // The queue must not be empty here. The size is read before the pop destroys the chunk.
    const std::size_t bytes = m_pending.front().size();
    m_pending.pop_front();
    m_pendingBytes -= bytes;
    m_droppedBytes.fetch_add(static_cast<long long>(bytes));
    m_droppedChunks.fetch_add(1);
    setProperty("droppedBytes", m_droppedBytes.load());
}
