/*
 * Stores the default connection timings as properties of a device and reads them back with a lower
 * limit.
 */
#include "zidevicesettings.h"

#include "zim/ziobject.h"

namespace {

int positiveMs(const ZiObject& device, const char* property)
{
    const int msec = device.property(property).toInt();
    // Both 0 and -20 become 1, while 250 stays 250, so callers never get a zero or negative time.
    return msec < 1 ? 1 : msec;
}

} // namespace

void ZiDeviceSettings::declare(ZiObject& device)
{
    device.setProperty("reconnectInterval", defaultReconnectIntervalMs);
    device.setProperty("sendTimeout", defaultSendTimeoutMs);
}

int ZiDeviceSettings::reconnectInterval(const ZiObject& device)
{
    return positiveMs(device, "reconnectInterval");
}

int ZiDeviceSettings::sendTimeout(const ZiObject& device)
{
    return positiveMs(device, "sendTimeout");
}
