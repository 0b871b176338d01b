/*
 * Handles the file in which another process leaves its answer. The calls belong in this order:
 * removeLeftover, markRequest, the request itself, then take, repeated while it returns NotYet.
 * File facts are gathered with lstat, so a link is judged as a link, and compared again after
 * opening, since the path can change hands in between.
 */
#include "zidump_answer_file.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isOwnRegularFile(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_uid == getuid();
}

bool isSameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Equal times count as not before: with a reference of 10 s and 500 ns, 10 s 500 ns passes and 10
// s 499 ns does not.
bool notBefore(const timespec& t, const timespec& reference)
{
    return t.tv_sec > reference.tv_sec
        || (t.tv_sec == reference.tv_sec && t.tv_nsec >= reference.tv_nsec);
}

// A read may deliver less than asked, so it goes on until size bytes are in; an interrupted read
// is repeated, and an early end cuts text to what arrived.
bool readWhole(int fd, std::string& text, std::size_t size)
{
    text.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, text.data() + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    text.resize(done);
    return done == size;
}

} // namespace

ZiDumpAnswerFile::ZiDumpAnswerFile(const QString& path)
    : m_path(path)
    , m_localPath(QFile::encodeName(path))
{
}

ZiDumpAnswerFile::Leftover ZiDumpAnswerFile::removeLeftover() const
{
    struct stat st { };
    if (::lstat(m_localPath.constData(), &st) != 0)
        return Leftover::None;
    if (!isOwnRegularFile(st))
        return Leftover::InTheWay;
    // A file that vanished after the lstat is as good as removed.
    return ::unlink(m_localPath.constData()) == 0 || errno == ENOENT ? Leftover::Removed
                                                                     : Leftover::InTheWay;
}

void ZiDumpAnswerFile::markRequest()
{
    // File times come from the kernel's coarse clock, which may lag the fine one by a tick.
    clock_gettime(CLOCK_REALTIME_COARSE, &m_requested);
}

ZiDumpAnswerFile::Read ZiDumpAnswerFile::take(std::string& text, qint64 maxSize) const
{
    struct stat before { };
    if (::lstat(m_localPath.constData(), &before) != 0 || !isOwnRegularFile(before)
        || !notBefore(before.st_mtim, m_requested))
        return Read::NotYet;
    // O_NOFOLLOW refuses a link put there meanwhile, and O_NONBLOCK keeps the open from hanging on
    // a pipe without a writer.
    const int fd = ::open(m_localPath.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return Read::NotYet;
    struct stat opened { };
    // The path may have been replaced between the look and the opening.
    if (::fstat(fd, &opened) != 0 || !isSameFile(before, opened) || !isOwnRegularFile(opened)) {
        ::close(fd);
        return Read::NotYet;
    }
    const bool tooLarge = opened.st_size > maxSize;
    const bool complete
        = !tooLarge && readWhole(fd, text, static_cast<std::size_t>(opened.st_size));
    ::close(fd);
    struct stat now { };
    // Only the file that was read is removed; a different one now at the path stays.
    if (::lstat(m_localPath.constData(), &now) == 0 && isSameFile(now, opened))
        ::unlink(m_localPath.constData());
    if (tooLarge)
        return Read::TooLarge;
    return complete ? Read::Taken : Read::NotYet;
}
