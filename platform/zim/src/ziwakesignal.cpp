/*
 * Wakes a polling thread through an eventfd, which stays readable until its counter is read, so
 * that a wake sent before sleep() begins still ends it; before arm(), wake() does nothing.
 */
#include "ziwakesignal.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

ZiWakeSignal::~ZiWakeSignal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void ZiWakeSignal::arm()
{
    if (m_fd < 0)
        m_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    eventfd_t stale;
    eventfd_read(m_fd, &stale);
}

void ZiWakeSignal::wake()
{
    if (m_fd >= 0)
        eventfd_write(m_fd, 1);
}

void ZiWakeSignal::clear()
{
    eventfd_t pending;
    if (m_fd >= 0)
        eventfd_read(m_fd, &pending);
}

void ZiWakeSignal::sleep(int msec) const
{
    pollfd p { m_fd, POLLIN, 0 };
    while (poll(&p, 1, msec) < 0 && errno == EINTR) { }
}
