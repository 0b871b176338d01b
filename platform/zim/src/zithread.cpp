#include "zim/zithread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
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

ZiThread::ZiThread() = default;

ZiThread::~ZiThread()
{
    // A thread that destroys its own object has nothing left to wait for; letting it go is
    // all that is left to do (joining itself would throw).
    if (isCurrentThread()) {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_thread.detach();
        return;
    }
    wait();
}

bool ZiThread::start(int priority)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_running.load())
        return false;
    if (m_thread.joinable())
        m_thread.join();
    m_stop.store(false);
    m_running.store(true);
    m_thread = std::thread(&ZiThread::main, this, priority);
    return true;
}

void ZiThread::main(int priority)
{
    m_id.store(std::this_thread::get_id());
    applyPriority(priority);
    run();
    // Thread ids are reused at once by threads created later: an ended thread must not
    // match one of them, or a caller on it would be taken for this thread.
    m_id.store(std::thread::id());
    m_running.store(false);
}

void ZiThread::stop()
{
    m_stop.store(true);
    stopRequested();
}

void ZiThread::wait()
{
    if (isCurrentThread())
        return;
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_thread.joinable())
        m_thread.join();
}

bool ZiThread::isCurrentThread() const { return m_id.load() == std::this_thread::get_id(); }
