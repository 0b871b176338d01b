#pragma once

#include <zim/zicout.h>
#include <zim/ziethernet.h>

#include <cstdint>

// Starts a debug line of the test server: an empty first item, the object's tag and the
// identity of its socket; the caller adds the texts.
inline ZiCout& debugLine(ZiCout& out, const ZiObject& object, const ZiEthernet* socket)
{
    return out << "" << object.debugTag()
               << static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(socket));
}
