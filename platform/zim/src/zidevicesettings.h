#pragma once

class ZiObject;

// The settings that every connection device keeps as properties: how long to wait between
// attempts to open, and how long a peer may stop reading before its connection ends.
class ZiDeviceSettings {
public:
    static constexpr int defaultReconnectIntervalMs = 1000;
    static constexpr int defaultSendTimeoutMs = 5000;

    // Sets both properties to their defaults.
    static void declare(ZiObject& device);
    // The properties, at least 1 ms.
    static int reconnectInterval(const ZiObject& device);
    static int sendTimeout(const ZiObject& device);
};
