#pragma once

#include "zim/zim_export.h"

#include "zim/zibytearray.h"
#include "zim/ziconnectionstatistics.h"
#include "zim/zidiagnostics.h"
#include "zim/ziiodevice.h"
#include "zim/zimap.h"
#include "zim/zipacketextractor.h"
#include "zim/zistring.h"
#include "zim/zistringlist.h"

#include <memory>

class ZiConnectionPrivate;

/// A connection routes device data through packet filters, channels and senders:
///   devices   by their device path (below); each gets a ZiDiagnostics;
///   filters   ZiPacketExtractors by name, fed by devices (raw bytes) or other filters
///             (whole packets); each gets a ZiDiagnostics;
///   channels  write what a device reads, or each packet of a filter, into a device;
///   senders   write fixed data into a device at a frequency.
/// A connection is built from one thread and runs between start() and stop(): then every
/// device reads on its own thread and retries in the background while it cannot be opened or
/// has lost its peer, the extractors cut packets, channels and senders write, and diagnostics
/// watch. Devices and senders added with 'startNow' run at once. The destructor stops all and
/// releases all the connection owns. Every object shows in the application dump.
///
/// Full path syntax:
///
///     full-path   = device-path [ "|" mode ]
///     mode        = "r" | "ro" | "read" | "ReadOnly"   | "1"
///                 | "w" | "wo" | "write" | "WriteOnly" | "2"
///                 | "rw" | "wr" | "readwrite" | "ReadWrite" | "3"
///     device-path = a file path               /var/log/gps.log, file:/tmp/x
///                 | "serial:" port [":" speed] serial:/dev/ttyUSB0:115200 (raw 8N1, 9600 unless
///                                             given)
///                 | "tcp:" host ":" port       tcp:192.168.0.5:10001 (client)
///                 | "tcpserver:" host ":" port tcpserver:0.0.0.0:10001 (reads from every
///                                             client, writes to all of them)
///                 | "udp:" host ":" port       udp:127.0.0.1:5000 (ReadOnly receives on it,
///                                             otherwise sends to it)
///
/// Mode words are matched without regard to case; blanks around the device path and the mode
/// are dropped. Only the last "|" can start the mode part, and only when a mode word follows
/// it: otherwise the "|" belongs to the device path (file names may hold one). A full path
/// without a mode part opens the device ReadWrite. Files opened for writing are appended to.
///
/// The devices raise "threadedReadEvent" (uchar* data, int size) for what they read, as the
/// extractors do per packet. Their properties: "reconnectInterval" (ms between attempts to
/// open, 1000 unless set), "sendTimeout" (tcp, tcpserver: ms a peer may stop reading before
/// its connection ends, 5000 unless set), "connected" (file, serial, tcp, udp), "localPort" and
/// "clients" (tcpserver, whose port 0 listens on a free port).
///
/// Configuration text (makeConfig(), fromConfig()): lines of
///     [section]        starts a section: connection, device, filter, channel or sender
///     key = value      the key runs to the first "=", the value to the end of the line or to a
///                      "#"; blanks around both are dropped
///     # comment        from a "#" to the end of the line, also after a value
/// and blank lines. Values are written with the escapes of ZiByteArray::fromString, and every
/// "#", control byte, byte above 126 and blank at either end of a value is escaped (`\x23`,
/// `\x20`, ...), so that any name, path or data comes back exactly. Numbers are written in the
/// shortest form that reads back to the same value; modes by name (numbers are read too).
///     [connection]  name
///     [device]      path, mode, name (once per name in deviceNames), disconnectTimeout
///     [filter]      name, mode, source (once per source, in order), header, footer, timeout,
///                   packetSize, payloadSize, bufferLimit, disconnectTimeout
///     [channel]     from, to
///     [sender]      name, target, frequency, data
/// Devices, filters, channels and senders are written in the order they were added.
class ZIM_EXPORT ZiConnection : public ZiObject {
    /// First, so that the views below can refer to what it holds.
    std::unique_ptr<ZiConnectionPrivate> d;

public:
    /// An empty connection; 'name' shows in the application dump and the configuration.
    explicit ZiConnection(const ZiString& name = ZiString());
    ~ZiConnection() override;

    /// Splits 'fullPath' into its device path and its mode. Both outputs are always set (a
    /// null pointer is skipped). Returns false when the device path is empty.
    static bool splitFullPathWithMode(
        const ZiString& fullPath, ZiString* path, ZiIODevice::DeviceMode* mode);

    /// The device of a device path, opened in 'mode' when the connection runs (at once with
    /// 'startNow'); a device that cannot be opened yet is still added and retries. A path
    /// added again gives the same device, its mode widened by the new one. Null when the path
    /// cannot be parsed or the mode is NotOpen.
    ZiIODevice* addDevice(const ZiString& path, ZiIODevice::DeviceMode mode, bool startNow = false);
    /// The filter 'name', reading from 'source' (a device path, else a filter name). A filter
    /// whose name exists gets the new source added (and the mode) and is returned again. Null
    /// for an empty name, an unknown source, or a source that would feed the filter its own
    /// packets (A -> B -> A): such a loop would never end.
    ZiPacketExtractor* addFilter(
        const ZiString& name, const ZiString& source, ZiPacketExtractor::SplitMode mode);
    /// Writes the data of 'from' (a device path, else a filter name) into the device 'to'.
    /// False when either is unknown; a channel that exists already is not added twice.
    /// What 'to' cannot take yet (still opening, or reopening after it lost its peer) is kept
    /// in the channel's buffer, up to channelBufferLimit() bytes, and written in order once
    /// 'to' is open: a device's data does not get lost just because it was read first. Beyond
    /// the limit the oldest chunks (reads of a device, packets of a filter) go and are counted
    /// in ChannelState::droppedBytes; a chunk larger than the whole limit is not kept. A
    /// "tcpserver:" target without clients takes data for nobody, as when it has clients.
    bool addChannel(const ZiString& from, const ZiString& to);
    /// Adds a sender, or changes the target and frequency of the sender of that name; it sends
    /// its fixed data into the device 'target' while the connection runs (at once with
    /// 'startNow'). False for an empty name or an unknown target.
    bool addSender(
        const ZiString& name, const ZiString& target, float frequency, bool startNow = false);
    /// Sets the fixed data that sender 'name' writes; false when there is no such sender.
    bool setSenderFixedData(const ZiString& name, const ZiByteArray& data);

    /// The configuration text of the whole connection (see the class description).
    ZiString makeConfig() const;
    /// A new connection, owned by the caller, built from configuration text. What cannot be
    /// read is left out and told in 'errors', one entry per problem: "line N: reason".
    static std::unique_ptr<ZiConnection> fromConfig(
        const ZiString& text, ZiStringList* errors = nullptr);

    /// Opens every device and starts senders and diagnostics.
    void start();
    /// Stops senders and diagnostics and closes every device and filter.
    void stop();
    /// True between start() and stop().
    bool isRunning() const;

    /// The device of a device path, or null.
    ZiIODevice* device(const ZiString& path) const;
    /// The filter of that name, or null.
    ZiPacketExtractor* filter(const ZiString& name) const;
    /// What a channel has passed on, kept and dropped.
    struct ChannelState {
        /// Bytes written into the target.
        long long forwardedBytes = 0;
        /// Kept while the target cannot take it.
        long long pendingBytes = 0;
        /// Bytes dropped because the buffer limit was reached.
        long long droppedBytes = 0;
        /// Chunks dropped because the buffer limit was reached.
        long long droppedChunks = 0;
    };
    /// Zeros for a channel that does not exist.
    ChannelState channelState(const ZiString& from, const ZiString& to) const;
    /// Bytes a channel keeps for a target that is not open (1 MiB unless set), for every
    /// channel, those already added too.
    void setChannelBufferLimit(int bytes);
    /// The bytes each channel keeps for a target that is not open.
    int channelBufferLimit() const;

    /// The figures of every device, filter, channel and sender (see ZiConnectionStatistics).
    /// Cheap enough for a view to poll several times a second, and safe from any thread,
    /// while the connection runs and while it is being built.
    ZiConnectionStatistics statistics() const;

    /// Device paths and filter names in the order they were added.
    ZiStringList devicePaths() const;
    /// The filter names in the order they were added.
    ZiStringList filterNames() const;
    /// The sources of a filter, in the order they were added.
    ZiStringList filterSources(const ZiString& name) const;

    /// Device name -> device; the connection's owner keeps it (the editor enters its names).
    ZiMap<ZiString, ZiIODevice*>& deviceNames;
    /// Device or filter -> its diagnostics, which the connection owns and keeps while the
    /// device or filter exists.
    const ZiMap<ZiIODevice*, ZiDiagnostics*>& diagnostics;
};
