#pragma once

#include "zim/zim_export.h"

#include "zim/zistring.h"

/// The application dump: the process's data, its live objects with their properties, event
/// handlers and connections, and the registry of enum names, as text:
///
///   application {
///       pid: 4711
///       program: "/usr/bin/ethserver"
///       ...
///       ZiObjects {
///           count: 2
///           class Server("") {               (service objects add ", __S__" to the argument)
///               properties { count: 1  debug: "true" }
///               methodsEH { count: 1  newConnection: void(ZiEthernet * cl) }
///               connections { count: 0 }
///           }
///       }
///       ZiCodeInfo { enums { count: 33  ZiIODevice::DeviceMode { count: 3  ReadOnly: 1 ... } } }
///   }
///
/// Each item stands on its own line. Braces and parentheses inside names and values are
/// shielded with a backslash, and line breaks are written as \n, so that every value stays
/// on its line.
ZIM_EXPORT ZiString dumpApplicationText();

/// Writes the dump of the calling process to the console output (ZiCout).
ZIM_EXPORT void dumpApplication();

/// The file into which this process answers a dump request: the home directory,
/// "/_ZIM_DUMP_" and the process id.
ZIM_EXPORT ZiString ziDumpFilePath(long pid);
