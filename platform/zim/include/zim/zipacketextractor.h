#pragma once

#include "zim/zim_export.h"

#include "zim/zibytearray.h"
#include "zim/ziiodevice.h"
#include "zim/zithread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

// Cuts the byte stream written into it into packets. Bytes go in through write() or the
// handler "feed" (data, size), from any number of sources and threads; each packet comes out
// whole through the event "threadedReadEvent" (data, size), the event devices raise for what
// they read. A packet is raised on the thread whose bytes completed it (Timeout: on the
// extractor's own thread), while the extractor is held, so packets never overlap or reorder.
// Handlers must not write into the same extractor; a change of its settings they make applies
// from the next write on.
//
// What each split mode cuts out of the stream, across any division of it into writes:
//   None             every write is one packet, as it came.
//   Header           a packet starts at each header and runs up to the next header; with a
//                    payload size above 0 it is the header and that many bytes after it, and
//                    comes out as soon as they are there. Bytes before the first header are
//                    dropped. An empty header makes it None.
//   Footer           a packet runs up to and with each footer; the next starts just after it.
//                    An empty footer makes it None.
//   HeaderAndFooter  a packet runs from a header up to and with the first footer after it;
//                    bytes outside a header..footer range are dropped. An empty header makes
//                    it Footer, an empty footer makes it Header.
//   Size             packets of packetSize() bytes; a packet size of 0 or less makes it None.
//   Timeout          a gap of timeout() milliseconds without new bytes ends a packet; a
//                    timeout of 0 or less makes it None.
// Memory stays within the buffer limit (1 MiB unless set): a packet that grows past it is
// dropped and the search starts again from the next header (Header, HeaderAndFooter) or with
// the next bytes (Footer); in Timeout mode a full buffer comes out as a packet. Dropped bytes
// are counted. A change of mode, header, footer, size or limit starts the stream anew.
class ZIM_EXPORT ZiPacketExtractor : public ZiIODevice, private ZiThread {
public:
    // The values are part of the registry of enum names and of stored configurations.
    enum SplitMode { None = 0, Header = 1, Footer = 2, HeaderAndFooter = 3, Size = 4, Timeout = 5 };
    static constexpr int defaultBufferLimit = 1 << 20;

    explicit ZiPacketExtractor(const ZiString& name = ZiString(), SplitMode mode = None);
    ~ZiPacketExtractor() override;

    // The name of a mode ("HeaderAndFooter"), or empty text.
    static ZiString splitModeName(int mode);
    // The mode of a name or of a number in decimal; false when the text names none.
    static bool splitModeFromText(const ZiString& text, SplitMode* mode);

    void setSplitMode(SplitMode mode);
    SplitMode splitMode() const;
    void setHeader(const ZiByteArray& header);
    ZiByteArray header() const;
    void setFooter(const ZiByteArray& footer);
    ZiByteArray footer() const;
    // Milliseconds of silence that end a packet in Timeout mode.
    void setTimeout(double msec)
    {
        setProperty("timeout", msec);
        changeProperty("timeout");
    }
    double timeout() const;
    // The size of a packet in Size mode.
    void setPacketSize(int size)
    {
        setProperty("packetSize", size);
        changeProperty("packetSize");
    }
    int packetSize() const;
    // The bytes after the header in Header mode; 0 lets the next header end a packet.
    void setPayloadSize(int size);
    int payloadSize() const;
    // At least the header and footer sizes; values below 1 restore the default.
    void setBufferLimit(int bytes);
    int bufferLimit() const;

    // Bytes dropped so far: outside packets, or in packets that outgrew the buffer limit.
    long long droppedBytes() const { return m_dropped.load(); }
    long long packetCount() const { return m_packets.load(); }
    // Bytes held for a packet not yet complete; never above the buffer limit after a write.
    int bufferedBytes() const { return m_buffered.load(); }

    // Feeds bytes into the stream; returns 'size'. An extractor needs no open() for it.
    int write(const void* data, int size) override;
    using ZiIODevice::write;
    // Packets come out through "threadedReadEvent"; nothing is read.
    int read(void* data, int size) override;
    // Drops what is buffered and ends the Timeout thread; the extractor can be fed again.
    void close() override;
    void feed(unsigned char* data, int size) { write(data, size); }

protected:
    // Takes the value of a property that a setter stored into the extractor.
    void changeProperty(const ZiString& name);

private:
    struct Settings {
        SplitMode mode = None;
        std::vector<std::uint8_t> header;
        std::vector<std::uint8_t> footer;
        double timeout = 0;
        int packetSize = 0;
        int payloadSize = 0;
        int bufferLimit = defaultBufferLimit;
    };

    void run() override;
    void stopRequested() override;
    void settingsChanged();
    void resetStream();
    void ensureTimeoutThread();
    void cutStream(const std::uint8_t* bytes, std::size_t size);
    void gatherForTimeout(const std::uint8_t* bytes, std::size_t size);
    void discardOverflow();
    // Cut data[0, size) into packets; each returns how many bytes from the front are done with.
    std::size_t cut(const std::uint8_t* data, std::size_t size);
    std::size_t cutHeader(const std::uint8_t* data, std::size_t size, bool untilFooter);
    std::size_t cutFooter(const std::uint8_t* data, std::size_t size);
    std::size_t cutSize(const std::uint8_t* data, std::size_t size);
    bool skipToFooter(const std::uint8_t* data, std::size_t size, std::size_t* start);
    void raisePacket(const std::uint8_t* data, std::size_t size);
    void drop(std::size_t bytes) { m_dropped.fetch_add(static_cast<long long>(bytes)); }

    mutable std::mutex m_settingsMutex;
    Settings m_settings;
    // Counts changes of the settings; a write that sees a new count starts the stream anew.
    std::atomic<unsigned> m_generation { 0 };

    // Held while bytes are cut and packets raised; guards everything below.
    std::mutex m_streamMutex;
    std::condition_variable m_wake;
    Settings m_active;
    unsigned m_activeGeneration = ~0u;
    std::vector<std::uint8_t> m_buffer;
    // Where the search resumes, from the start of the buffered bytes, and whether a header
    // has been found for the packet being gathered.
    std::size_t m_scan = 0;
    bool m_inPacket = false;
    // What is left of a packet that outgrew the buffer: a count of bytes, or up to a footer.
    std::size_t m_skip = 0;
    bool m_skipToFooter = false;
    std::int64_t m_lastByteNs = 0;

    std::atomic<long long> m_dropped { 0 };
    std::atomic<long long> m_packets { 0 };
    std::atomic<int> m_buffered { 0 };
};
