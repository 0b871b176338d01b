#pragma once

#include <dlfcn.h>
#include <initializer_list>

// Mesa unloads its driver at exit, before the leak check, which then cannot tell the driver's
// own allocations by name; keeping the driver loaded lets the suppressions for it apply.
inline void keepGLDriverLoaded()
{
    for (const char* driver : { "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libGLX_mesa.so.0" })
        dlopen(driver, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
}
