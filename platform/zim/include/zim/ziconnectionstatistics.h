#pragma once

#include "zim/zidiagnostics.h"
#include "zim/zistring.h"

#include <vector>

/// The figures of a connection at one moment, as ZiConnection::statistics() takes them: one
/// entry per device, filter, channel and sender, in the order they were added. Every count
/// runs from the moment its part was added; a host that wants rates takes two snapshots.
struct ZiConnectionStatistics {
    /// What a device is doing.
    enum DeviceState {
        /// The connection does not run the device.
        Closed,
        /// The device runs but has not reached what it reads from or writes to yet, and no
        /// attempt has failed.
        Opening,
        /// The file or port is open, the peer connected, or the server port listened on.
        Open,
        /// The last attempt to open failed, or the peer went; error tells why. The device
        /// keeps trying.
        Failed
    };

    /// The figures of one device.
    struct Device {
        /// The device path.
        ZiString path;
        /// The first of its names in the device-name table, or empty text.
        ZiString name;
        /// What it is doing now.
        DeviceState state = Closed;
        /// How its data flows (read and written); Unknown before any.
        ZiDiagnostics::Quality quality = ZiDiagnostics::Unknown;
        /// Bytes read from it.
        long long bytesRead = 0;
        /// Bytes written into it (a server device: taken for its clients).
        long long bytesWritten = 0;
        /// The last failure as the operating system tells it ("cannot open /dev/ttyUSB0: No
        /// such file or directory"), also after the device recovered; empty before any.
        ZiString error;
        /// A server device's clients now; 0 for the others.
        int clients = 0;
        /// Clients a server device dropped because they stopped reading.
        long long droppedClients = 0;
    };

    /// The figures of one filter.
    struct Filter {
        /// The filter name.
        ZiString name;
        /// How its packets flow; Unknown before any.
        ZiDiagnostics::Quality quality = ZiDiagnostics::Unknown;
        /// Chunks of data fed into it by its sources.
        long long packetsIn = 0;
        /// Packets it cut out.
        long long packetsOut = 0;
        /// Runs of bytes it dropped: outside packets, or packets that outgrew the buffer.
        long long packetsDropped = 0;
        /// The bytes of those runs.
        long long bytesDropped = 0;
    };

    /// The figures of one channel.
    struct Channel {
        /// The source: a device path or a filter name.
        ZiString from;
        /// The target device path.
        ZiString to;
        /// Bytes written into the target.
        long long forwardedBytes = 0;
        /// Bytes kept while the target cannot take them.
        long long pendingBytes = 0;
        /// Bytes dropped because the buffer limit was reached.
        long long droppedBytes = 0;
    };

    /// The figures of one sender.
    struct Sender {
        /// The sender name.
        ZiString name;
        /// The target device path.
        ZiString target;
        /// Times it wrote its data.
        long long sent = 0;
    };

    /// True while the connection runs.
    bool running = false;
    /// The devices, in the order they were added.
    std::vector<Device> devices;
    /// The filters, in the order they were added.
    std::vector<Filter> filters;
    /// The channels, in the order they were added.
    std::vector<Channel> channels;
    /// The senders, in the order they were added.
    std::vector<Sender> senders;
};
