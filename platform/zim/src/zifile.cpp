#include "zim/zifile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class ZiFilePrivate {
public:
    int fd = -1;
};

ZiFile::ZiFile(const ZiString& path, int mode)
    : ZiIODevice(ZiString(), false)
    , d(std::make_unique<ZiFilePrivate>())
{
    ziDeclareClass("ZiFile", nullptr);
    setPath(path);
    open(mode);
}

ZiFile::~ZiFile() { close(); }

// Follows symbolic links, so a link to a missing target counts as absent.
bool ZiFile::isExists(const ZiString& path)
{
    struct stat info;
    return ::stat(path.data(), &info) == 0;
}

bool ZiFile::open(int mode)
{
    close();
    int flags = O_CLOEXEC;
    switch (mode & ReadWrite) {
    case ReadOnly:
        flags |= O_RDONLY;
        break;
    case WriteOnly:
        flags |= O_WRONLY | O_CREAT;
        break;
    case ReadWrite:
        flags |= O_RDWR | O_CREAT;
        break;
    default:
        return false;
    }
    do
        d->fd = ::open(path().data(), flags, 0644);
    while (d->fd < 0 && errno == EINTR);
    if (d->fd < 0)
        return false;
    setMode(mode & ReadWrite);
    return true;
}

void ZiFile::close()
{
    if (d->fd >= 0) {
        ::close(d->fd);
        d->fd = -1;
    }
    ZiIODevice::close();
}

int ZiFile::write(const void* data, int size)
{
    if (d->fd < 0 || !(mode() & WriteOnly) || size < 0)
        return -1;
    const auto* bytes = static_cast<const char*>(data);
    int done = 0;
    while (done < size) {
        const ssize_t n = ::write(d->fd, bytes + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return done ? done : -1;
        done += static_cast<int>(n);
    }
    return done;
}

int ZiFile::read(void* data, int size)
{
    if (d->fd < 0 || !(mode() & ReadOnly) || size < 0)
        return -1;
    ssize_t n;
    do
        n = ::read(d->fd, data, static_cast<size_t>(size));
    while (n < 0 && errno == EINTR);
    return static_cast<int>(n);
}

ZiByteArray ZiFile::readAll(bool keepPosition)
{
    ZiByteArray bytes;
    if (d->fd < 0 || !(mode() & ReadOnly))
        return bytes;
    const off_t start = ::lseek(d->fd, 0, SEEK_CUR);
    char chunk[65536];
    for (int n; (n = read(chunk, sizeof(chunk))) > 0;)
        bytes.append(chunk, static_cast<std::size_t>(n));
    if (keepPosition && start >= 0)
        ::lseek(d->fd, start, SEEK_SET);
    return bytes;
}

bool ZiFile::remove()
{
    close();
    return ::unlink(path().data()) == 0;
}
