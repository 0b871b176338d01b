/*
 * Watches incoming data and tells when it falls silent and when it returns. dataReceived() stamps
 * each arrival, while run() sleeps until the last stamp plus the timeout and then has
 * reportSilence() decide. m_silent keeps the state last announced, so one silence raises one
 * "disconnected". Where both locks are needed, m_eventMutex is taken before m_mutex.
 */
#include "zim/zidiagnostics.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

ZiDiagnostics::ZiDiagnostics(const ZiString& name)
    : ZiObject(name, false)
{
    ziDeclareClass("ZiDiagnostics", [](ZiMetaClass& c) {
        c.event("disconnected", "void", {});
        c.event("connected", "void", {});
        c.handler("dataReceived", "void", { { "uchar *", "data" }, { "int", "size" } },
            &ZiDiagnostics::dataReceived);
    });
    setProperty("disconnectTimeout", 0.0);
    setProperty("quality", static_cast<int>(Unknown));
}

ZiDiagnostics::~ZiDiagnostics()
{
    ziDisconnectAll();
    // Waits for the thread, which uses members that are about to be destroyed.
    stop();
}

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
    m_timeoutMs.store(msec);
    // run() holds this lock from reading the timeout until it waits, so the wake-up can't slip in
    // between and be lost.
    std::lock_guard<std::mutex> guard(m_mutex);
    m_wake.notify_all();
}

void ZiDiagnostics::start()
{
    if (isRunning())
        return;
    // Counts the silence from the start, not from an older stamp.
    m_lastDataNs.store(nowNs());
    ZiThread::start(-1);
}

void ZiDiagnostics::stop()
{
    ZiThread::stop();
    wait();
}

void ZiDiagnostics::stopRequested()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_wake.notify_all();
}

void ZiDiagnostics::dataReceived(unsigned char*, int size)
{
    m_bytes.fetch_add(size > 0 ? size : 0);
    m_chunks.fetch_add(1);
    m_lastDataNs.store(nowNs());
    if (m_silent.load()) {
        std::lock_guard<std::mutex> guard(m_eventMutex);
        // Tested again under the lock: of several threads that saw the silence, one raises the
        // event.
        if (m_silent.exchange(false)) {
            setQuality(Good);
            raise("connected");
            // The watch for the next silence starts now.
            std::lock_guard<std::mutex> wakeGuard(m_mutex);
            m_wake.notify_all();
        }
    } else if (m_quality.load() != Good) {
        setQuality(Good);
    }
}

void ZiDiagnostics::setQuality(Quality quality)
{
    if (m_quality.exchange(quality) != quality)
        setProperty("quality", static_cast<int>(quality));
}

// The event lock keeps "disconnected" and "connected" in the order of the changes they tell.
void ZiDiagnostics::reportSilence(std::int64_t span)
{
    std::lock_guard<std::mutex> guard(m_eventMutex);
    // Data may have come in since run() found the time was up, so the stamp is read again.
    if (m_silent.load() || nowNs() < m_lastDataNs.load() + span)
        return;
    m_silent.store(true);
    setQuality(Failure);
    raise("disconnected");
}

void ZiDiagnostics::run()
{
    std::unique_lock<std::mutex> guard(m_mutex);
    while (!isStopRequested()) {
        const float timeout = m_timeoutMs.load();
        if (!(timeout > 0) || m_silent.load()) {
            // Data that ends a silence, a new timeout and stop() wake it.
            m_wake.wait(guard);
            continue;
        }
        // Milliseconds to nanoseconds; the 1e11 cap gives 1e17, which fits in 64 bits.
        const auto span = static_cast<std::int64_t>(static_cast<double>(timeout) * 1e6);
        const std::int64_t due = m_lastDataNs.load() + span;
        const std::int64_t now = nowNs();
        if (now < due) {
            // New data doesn't cut this wait short. With a 500 ms timeout and data at 0 and 300
            // ms, it wakes at 500, finds 800 due and sleeps 300 more.
            m_wake.wait_for(guard, std::chrono::nanoseconds(due - now));
            continue;
        }
        // Released because dataReceived() takes m_mutex while holding m_eventMutex; taking them in
        // the opposite order here could deadlock.
        guard.unlock();
        reportSilence(span);
        guard.lock();
    }
}
