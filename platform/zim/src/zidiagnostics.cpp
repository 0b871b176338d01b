/*
 * Watches a data stream for silence. Each data call stamps the time, and the thread in run() waits
 * until the stamp is older than the timeout, then raises "disconnected"; the next data raises
 * "connected". The data calls and the thread share their state through atomics, while one mutex
 * serves the thread's sleep and another orders the events.
 */
#include "zim/zidiagnostics.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace {

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

class ZiDiagnosticsPrivate {
public:
    std::atomic<float> timeoutMs { 0 };
    std::atomic<int> quality { ZiDiagnostics::Unknown };
    std::atomic<bool> silent { false };
    std::atomic<long long> bytes { 0 };
    std::atomic<long long> chunks { 0 };
    std::atomic<std::int64_t> lastDataNs { 0 };
    // Notifying under this mutex ensures that run() cannot miss a wake-up between its checks and
    // its wait.
    std::mutex mutex;
    // Where both locks are needed, this one is taken first, as in dataFlowed().
    std::mutex eventMutex;
    std::condition_variable wake;
};

ZiDiagnostics::ZiDiagnostics(const ZiString& name)
    : ZiObject(name, false)
    , d(std::make_unique<ZiDiagnosticsPrivate>())
{
    ziDeclareClass("ZiDiagnostics", [](ZiMetaClass& c) {
        c.event("disconnected", "void", {});
        c.event("connected", "void", {});
        c.handler("dataReceived", "void", { { "uchar *", "data" }, { "int", "size" } },
            &ZiDiagnostics::dataReceived);
        c.handler("dataWritten", "void", { { "uchar *", "data" }, { "int", "size" } },
            &ZiDiagnostics::dataWritten);
    });
    setProperty("disconnectTimeout", 0.0);
    setProperty("quality", static_cast<int>(Unknown));
}

ZiDiagnostics::~ZiDiagnostics()
{
    ziDisconnectAll();
    // The thread uses d, so it must have ended before d is destroyed.
    stop();
}

float ZiDiagnostics::disconnectTimeout() const { return d->timeoutMs.load(); }

ZiDiagnostics::Quality ZiDiagnostics::quality() const
{
    return static_cast<Quality>(d->quality.load());
}

bool ZiDiagnostics::isSilent() const { return d->silent.load(); }

long long ZiDiagnostics::bytes() const { return d->bytes.load(); }

long long ZiDiagnostics::chunks() const { return d->chunks.load(); }

void ZiDiagnostics::setDisconnectTimeout(float msec)
{
    setProperty("disconnectTimeout", static_cast<double>(msec));
    changeDisconnectTimeout();
}

void ZiDiagnostics::changeDisconnectTimeout()
{
    const double value = property("disconnectTimeout").toDouble();
    // Not a number watches nothing; beyond a day and a half the clock's range is safe.
    const float msec
        = std::isnan(value) || value <= 0 ? 0.0f : static_cast<float>(std::min(value, 1e11));
    d->timeoutMs.store(msec);
    std::lock_guard<std::mutex> guard(d->mutex);
    d->wake.notify_all();
}

void ZiDiagnostics::start()
{
    if (isRunning())
        return;
    // Stamped before the thread starts, so the first timeout counts from now and not from 0 or an
    // earlier run.
    d->lastDataNs.store(nowNs());
    ZiThread::start(-1);
}

void ZiDiagnostics::stop()
{
    ZiThread::stop();
    wait();
}

void ZiDiagnostics::stopRequested()
{
    std::lock_guard<std::mutex> guard(d->mutex);
    // Without this, run() could sleep on with no end when no timeout is set.
    d->wake.notify_all();
}

void ZiDiagnostics::dataReceived(unsigned char*, int size)
{
    // A negative size adds no bytes, but the call still counts as a chunk.
    d->bytes.fetch_add(size > 0 ? size : 0);
    d->chunks.fetch_add(1);
    dataFlowed();
}

// Written data also ends a silence, but is left out of the byte and chunk counts.
void ZiDiagnostics::dataWritten(unsigned char*, int) { dataFlowed(); }

void ZiDiagnostics::dataFlowed()
{
    d->lastDataNs.store(nowNs());
    if (d->silent.load()) {
        std::lock_guard<std::mutex> guard(d->eventMutex);
        // The test above avoids the lock in the usual case; the exchange lets only one of several
        // threads raise "connected".
        if (d->silent.exchange(false)) {
            setQuality(Good);
            raise("connected");
            // The watch for the next silence starts now.
            std::lock_guard<std::mutex> wakeGuard(d->mutex);
            d->wake.notify_all();
        }
    } else if (d->quality.load() != Good) {
        setQuality(Good);
    }
}

void ZiDiagnostics::setQuality(Quality quality)
{
    if (d->quality.exchange(quality) != quality)
        setProperty("quality", static_cast<int>(quality));
}

// The event lock keeps "disconnected" and "connected" in the order of the changes they tell.
void ZiDiagnostics::reportSilence(std::int64_t span)
{
    std::lock_guard<std::mutex> guard(d->eventMutex);
    // Data may have arrived since run() looked, so the deadline is checked again under the event
    // lock.
    if (d->silent.load() || nowNs() < d->lastDataNs.load() + span)
        return;
    d->silent.store(true);
    setQuality(Failure);
    raise("disconnected");
}

void ZiDiagnostics::run()
{
    std::unique_lock<std::mutex> guard(d->mutex);
    while (!isStopRequested()) {
        const float timeout = d->timeoutMs.load();
        if (!(timeout > 0) || d->silent.load()) {
            // Data that ends a silence, a new timeout and stop() wake it.
            d->wake.wait(guard);
            continue;
        }
        const auto span = static_cast<std::int64_t>(static_cast<double>(timeout) * 1e6);
        // Data does not wake the thread while it waits for a deadline. With a 100 ms timeout and
        // data at 60 ms, it wakes at 100, finds the new deadline 160 and sleeps 60 ms more.
        const std::int64_t due = d->lastDataNs.load() + span;
        const std::int64_t now = nowNs();
        if (now < due) {
            d->wake.wait_for(guard, std::chrono::nanoseconds(due - now));
            continue;
        }
        // Released because dataFlowed() takes the event lock first and then this one; holding it
        // here could deadlock.
        guard.unlock();
        reportSilence(span);
        guard.lock();
    }
}
