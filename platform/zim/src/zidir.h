#pragma once

#include "zim/zim_export.h"

#include "zim/zistring.h"

/// Directories of the file system.
class ZIM_TEST_EXPORT ZiDir {
public:
    /// The current user's home directory, without a trailing slash.
    static ZiString home();
};
