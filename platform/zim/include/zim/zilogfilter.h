#pragma once

#include "zim/zim_export.h"

#include "zim/zistring.h"

/// @file
/// Filtering of the core library's debug lines by category.
///
/// Every debug line of the library belongs to a category named "zim.<area>": "zim.net" (the
/// TCP sockets of ZiEthernet), "zim.device" (the devices of a ZiConnection) and
/// "zim.connection" (a connection's own wiring). A line is written only while the global
/// switch ziDebug, the object's "debug" property and its category are all on; every category
/// is on until a filter turns it off.

/// Sets the rules that turn categories on and off, replacing the rules set before. Rules are
/// separated by ';' or line feeds and read "category=true" or "category=false"; a category
/// ending in '*' matches every category that starts with what comes before it. The last rule
/// that matches a category decides; blanks around names and values are dropped, and rules
/// that cannot be read are ignored. An empty text turns every category on again.
///
///     ziSetLogFilter("zim.*=false; zim.net=true");
ZIM_EXPORT void ziSetLogFilter(const ZiString& rules);

/// True when the current rules let the debug lines of 'category' through.
ZIM_EXPORT bool ziLogEnabled(const char* category);
