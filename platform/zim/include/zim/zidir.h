#pragma once

#include "zim/zistring.h"

// Directories of the file system.
class ZiDir {
public:
    // The current user's home directory, without a trailing slash.
    static ZiString home();
};
