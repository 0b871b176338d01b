#pragma once

#include <unistd.h>
#include <utility>

// Owns one file descriptor and closes it when it goes, so that no early return of the socket
// code can leak one.
class ZiUniqueFd {
public:
    ZiUniqueFd() = default;
    explicit ZiUniqueFd(int fd)
        : m_fd(fd)
    {
    }
    ~ZiUniqueFd() { reset(); }
    ZiUniqueFd(ZiUniqueFd&& other) noexcept
        : m_fd(other.release())
    {
    }
    ZiUniqueFd& operator=(ZiUniqueFd&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    ZiUniqueFd(const ZiUniqueFd&) = delete;
    ZiUniqueFd& operator=(const ZiUniqueFd&) = delete;

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    // Hands the descriptor over to the caller, who closes it.
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};
