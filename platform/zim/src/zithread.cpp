#include "zim/zithread.h"

#include <atomic>
#include <mutex>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// Scheduling priorities other than the normal one need privileges that a test tool seldom
// has; the nice value is what an unprivileged thread may lower, and raising it fails quietly.
void applyPriority(int priority)
{
    static const int niceValues[] = { 19, 10, 0, -5, -10 };
    if (priority < ZiThread::ziLowerst || priority > ZiThread::ziHighest)
        return;
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    setpriority(PRIO_PROCESS, tid, niceValues[priority]);
}

} // namespace

class ZiThreadPrivate {
public:
    std::mutex mutex;
    std::thread thread;
    std::atomic<std::thread::id> id {};
    std::atomic<bool> running { false };
    std::atomic<bool> stop { false };
};

ZiThread::ZiThread()
    : d(std::make_unique<ZiThreadPrivate>())
{
}

ZiThread::~ZiThread()
{
    // A thread that destroys its own object has nothing left to wait for; letting it go is
    // all that is left to do (joining itself would throw).
    if (isCurrentThread()) {
        std::lock_guard<std::mutex> guard(d->mutex);
        d->thread.detach();
        return;
    }
    wait();
}

bool ZiThread::start(int priority)
{
    std::lock_guard<std::mutex> guard(d->mutex);
    if (d->running.load())
        return false;
    if (d->thread.joinable())
        d->thread.join();
    d->stop.store(false);
    d->running.store(true);
    d->thread = std::thread(&ZiThread::main, this, priority);
    return true;
}

void ZiThread::main(int priority)
{
    d->id.store(std::this_thread::get_id());
    applyPriority(priority);
    run();
    // Thread ids are reused at once by threads created later: an ended thread must not
    // match one of them, or a caller on it would be taken for this thread.
    d->id.store(std::thread::id());
    d->running.store(false);
}

void ZiThread::stop()
{
    d->stop.store(true);
    stopRequested();
}

void ZiThread::wait()
{
    if (isCurrentThread())
        return;
    std::lock_guard<std::mutex> guard(d->mutex);
    if (d->thread.joinable())
        d->thread.join();
}

bool ZiThread::isRunning() const { return d->running.load(); }

bool ZiThread::isStopRequested() const { return d->stop.load(); }

bool ZiThread::isCurrentThread() const { return d->id.load() == std::this_thread::get_id(); }
