#pragma once

#include "zim/zim_export.h"

#include "zim/ziiodevice.h"
#include "zim/zistring.h"

// A connection routes device data through packet filters, channels and senders. For now it
// offers the reading of full device paths.
//
// Full path syntax:
//
//     full-path   = device-path [ "|" mode ]
//     mode        = "r" | "ro" | "read" | "ReadOnly"   | "1"
//                 | "w" | "wo" | "write" | "WriteOnly" | "2"
//                 | "rw" | "wr" | "readwrite" | "ReadWrite" | "3"
//     device-path = a file path               /var/log/gps.log, file:/tmp/x
//                 | "serial:" port [":" speed] serial:/dev/ttyUSB0:115200
//                 | "tcp:" host ":" port       tcp:192.168.0.5:10001 (client)
//                 | "tcpserver:" host ":" port tcpserver:0.0.0.0:10001
//                 | "udp:" host ":" port       udp:127.0.0.1:5000
//
// Mode words are matched without regard to case; blanks around the device path and the mode
// are dropped. Only the last "|" can start the mode part, and only when a mode word follows
// it: otherwise the "|" belongs to the device path (file names may hold one). A full path
// without a mode part opens the device ReadWrite.
class ZIM_EXPORT ZiConnection {
public:
    // Splits 'fullPath' into its device path and its mode. Both outputs are always set (a
    // null pointer is skipped). Returns false when the device path is empty.
    static bool splitFullPathWithMode(
        const ZiString& fullPath, ZiString* path, ZiIODevice::DeviceMode* mode);
};
