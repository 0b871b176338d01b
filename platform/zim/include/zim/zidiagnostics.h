#pragma once

#include "zim/zim_export.h"

#include "zim/ziobject.h"
#include "zim/zithread.h"

#include <cstdint>
#include <memory>

class ZiDiagnosticsPrivate;

/// Watches the data of one device or filter: it counts what arrives through its handler
/// "dataReceived" (data, size), bound to the watched object's "threadedReadEvent", and while
/// it watches (between start() and stop()) with a disconnect timeout above 0 it raises
///   "disconnected" ()  once the object has been silent longer than the timeout (counted from
///                      the last data, or from start() before any), on the diagnostics' own
///                      thread;
///   "connected" ()     when data flows again after that, on the thread that brought it.
/// Its handler "dataWritten" (data, size), bound to a device's "written", counts what is
/// written into the device as data that flows too, so that a device only written to is not
/// silent while it is written to. The property "quality" follows: Unknown before any data,
/// Good while data flows, Failure while silent.
class ZIM_EXPORT ZiDiagnostics : public ZiObject, private ZiThread {
public:
    /// The values are part of the registry of enum names.
    enum Quality { Unknown = 1, Failure = 2, Bad = 3, Average = 4, Good = 5 };

    /// A watcher named 'name'; it watches once start() is called.
    explicit ZiDiagnostics(const ZiString& name = ZiString());
    ~ZiDiagnostics() override;

    /// Milliseconds; 0 or less turns the watching of silence off. Stores the property
    /// "disconnectTimeout" and applies it.
    void setDisconnectTimeout(float msec);
    /// The milliseconds of silence that count as a failure; 0 or less when not watched.
    float disconnectTimeout() const;
    /// Applies the "disconnectTimeout" property.
    void changeDisconnectTimeout();

    /// Starts watching for silence.
    void start();
    /// Stops watching.
    void stop();
    /// True between start() and stop().
    bool isWatching() const { return isRunning() && !isStopRequested(); }

    /// How the data flows now.
    Quality quality() const;
    /// True while no data has come for the disconnect timeout.
    bool isSilent() const;
    /// The bytes seen so far.
    long long bytes() const;
    /// The chunks of data seen so far.
    long long chunks() const;

    /// Counts data that arrived; the handler of a device's "threadedReadEvent".
    void dataReceived(unsigned char* data, int size);
    /// Counts data written into the device as flowing; the handler of a device's "written".
    /// It does not add to bytes() and chunks(), which count what arrived.
    void dataWritten(unsigned char* data, int size);

private:
    void run() override;
    void stopRequested() override;
    void setQuality(Quality quality);
    void dataFlowed();
    void reportSilence(std::int64_t spanNs);

    std::unique_ptr<ZiDiagnosticsPrivate> d;
};
