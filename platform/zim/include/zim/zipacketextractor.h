#pragma once

#include "zim/zim_export.h"

#include "zim/zibytearray.h"
#include "zim/ziiodevice.h"
#include "zim/zithread.h"

#include <cstdint>
#include <memory>

class ZiPacketExtractorPrivate;

/// Cuts the byte stream written into it into packets. Bytes go in through write() or the
/// handler "feed" (data, size), from any number of sources and threads; each packet comes out
/// whole through the event "threadedReadEvent" (data, size), the event devices raise for what
/// they read. A packet is raised on the thread whose bytes completed it (Timeout: on the
/// extractor's own thread), while the extractor is held, so packets never overlap or reorder.
/// Handlers must not write into the same extractor; a change of its settings they make applies
/// from the next write on.
///
/// What each split mode cuts out of the stream, across any division of it into writes:
///   None             every write is one packet, as it came.
///   Header           a packet starts at each header and runs up to the next header; with a
///                    payload size above 0 it is the header and that many bytes after it, and
///                    comes out as soon as they are there. Bytes before the first header are
///                    dropped. An empty header makes it None.
///   Footer           a packet runs up to and with each footer; the next starts just after it.
///                    An empty footer makes it None.
///   HeaderAndFooter  a packet runs from a header up to and with the first footer after it;
///                    bytes outside a header..footer range are dropped. An empty header makes
///                    it Footer, an empty footer makes it Header.
///   Size             packets of packetSize() bytes; a packet size of 0 or less makes it None.
///   Timeout          a gap of timeout() milliseconds without new bytes ends a packet; a
///                    timeout of 0 or less makes it None.
/// Memory stays within the buffer limit (1 MiB unless set): a packet that grows past it is
/// dropped and the search starts again from the next header (Header, HeaderAndFooter) or with
/// the next bytes (Footer); in Timeout mode a full buffer comes out as a packet. Dropped bytes
/// are counted. A change of mode, header, footer, size or limit starts the stream anew.
class ZIM_EXPORT ZiPacketExtractor : public ZiIODevice, private ZiThread {
public:
    /// The values are part of the registry of enum names and of stored configurations.
    enum SplitMode { None = 0, Header = 1, Footer = 2, HeaderAndFooter = 3, Size = 4, Timeout = 5 };
    /// The bytes a packet may grow to unless setBufferLimit() says otherwise.
    static constexpr int defaultBufferLimit = 1 << 20;

    /// An extractor 'name' that cuts packets as 'mode' says.
    explicit ZiPacketExtractor(const ZiString& name = ZiString(), SplitMode mode = None);
    ~ZiPacketExtractor() override;

    /// The name of a mode ("HeaderAndFooter"), or empty text.
    static ZiString splitModeName(int mode);
    /// The mode of a name or of a number in decimal; false when the text names none.
    static bool splitModeFromText(const ZiString& text, SplitMode* mode);

    /// Changes how the stream is cut.
    void setSplitMode(SplitMode mode);
    /// How the stream is cut.
    SplitMode splitMode() const;
    /// Sets the bytes that start a packet.
    void setHeader(const ZiByteArray& header);
    /// The bytes that start a packet.
    ZiByteArray header() const;
    /// Sets the bytes that end a packet.
    void setFooter(const ZiByteArray& footer);
    /// The bytes that end a packet.
    ZiByteArray footer() const;
    /// Milliseconds of silence that end a packet in Timeout mode.
    void setTimeout(double msec)
    {
        setProperty("timeout", msec);
        changeProperty("timeout");
    }
    /// Milliseconds of silence that end a packet in Timeout mode.
    double timeout() const;
    /// The size of a packet in Size mode.
    void setPacketSize(int size)
    {
        setProperty("packetSize", size);
        changeProperty("packetSize");
    }
    /// The size of a packet in Size mode.
    int packetSize() const;
    /// The bytes after the header in Header mode; 0 lets the next header end a packet.
    void setPayloadSize(int size);
    /// The bytes after the header in Header mode.
    int payloadSize() const;
    /// At least the header and footer sizes; values below 1 restore the default.
    void setBufferLimit(int bytes);
    /// The bytes a packet may grow to before it is dropped.
    int bufferLimit() const;

    /// Bytes dropped so far: outside packets, or in packets that outgrew the buffer limit.
    long long droppedBytes() const;
    /// Runs of bytes dropped so far: each stretch outside packets, and each packet that
    /// outgrew the buffer limit.
    long long droppedPackets() const;
    /// Packets raised so far.
    long long packetCount() const;
    /// Writes fed in so far (chunks of a device, packets of a filter upstream).
    long long writeCount() const;
    /// Bytes held for a packet not yet complete; never above the buffer limit after a write.
    int bufferedBytes() const;

    /// Feeds bytes into the stream; returns 'size'. An extractor needs no open() for it.
    int write(const void* data, int size) override;
    /// Feeds the bytes of an array.
    using ZiIODevice::write;
    /// Packets come out through "threadedReadEvent"; nothing is read.
    int read(void* data, int size) override;
    /// Drops what is buffered and ends the Timeout thread; the extractor can be fed again.
    void close() override;
    /// Feeds bytes into the stream; the handler of a source's "threadedReadEvent".
    void feed(unsigned char* data, int size) { write(data, size); }

protected:
    /// Takes the value of a property that a setter stored into the extractor.
    void changeProperty(const ZiString& name);

private:
    void run() override;
    void stopRequested() override;
    void settingsChanged();
    void resetStream();
    void ensureTimeoutThread();
    void cutStream(const std::uint8_t* bytes, std::size_t size);
    void gatherForTimeout(const std::uint8_t* bytes, std::size_t size);
    void discardOverflow();
    /// Cut data[0, size) into packets; each returns how many bytes from the front are done with.
    std::size_t cut(const std::uint8_t* data, std::size_t size);
    std::size_t cutHeader(const std::uint8_t* data, std::size_t size, bool untilFooter);
    std::size_t cutFooter(const std::uint8_t* data, std::size_t size);
    std::size_t cutSize(const std::uint8_t* data, std::size_t size);
    bool skipToFooter(const std::uint8_t* data, std::size_t size, std::size_t* start);
    void raisePacket(const std::uint8_t* data, std::size_t size);
    void drop(std::size_t bytes);

    std::unique_ptr<ZiPacketExtractorPrivate> d;
};
