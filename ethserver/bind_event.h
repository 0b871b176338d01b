#pragma once

#include <zim/zicout.h>
#include <zim/ziobject.h>

#include <cassert>

// Binds an event of source to a handler of receiver by their names. A misspelt name would leave
// the server deaf without a word: it is said on the console, and stops a debug build.
inline void bindEvent(ZiObject* source, const char* event, ZiObject* receiver, const char* handler)
{
    const bool bound = ZiObject::ziConnectU(source, event, receiver, receiver, handler);
    if (!bound)
        ZiCout(ZiCout::AddSpaces | ZiCout::AddNewLine)
            << "ethserver: cannot bind event" << event << "to handler" << handler;
    assert(bound);
    (void)bound;
}
