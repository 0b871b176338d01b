#include "zistreamdevice.h"

#include "zidevicepool.h"
#include "zidevicesettings.h"
#include "zilogcategory.h"
#include "zim/zicout.h"
#include "zim/zilogfilter.h"
#include "zinet.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int connectTimeoutMs = 3000;
// How often a file read to its end is looked at again.
constexpr int followFileMs = 50;
// Larger than the biggest UDP payload, so one read takes a whole datagram.
constexpr std::size_t chunkSize = 65536;

struct Speed {
    int baud;
    speed_t code;
};

// termios takes the B constants, not plain numbers, so a speed missing here is refused by
// create().
const Speed speeds[] = { { 50, B50 }, { 75, B75 }, { 110, B110 }, { 134, B134 }, { 150, B150 },
    { 200, B200 }, { 300, B300 }, { 600, B600 }, { 1200, B1200 }, { 1800, B1800 }, { 2400, B2400 },
    { 4800, B4800 }, { 9600, B9600 }, { 19200, B19200 }, { 38400, B38400 }, { 57600, B57600 },
    { 115200, B115200 }, { 230400, B230400 }, { 460800, B460800 }, { 500000, B500000 },
    { 576000, B576000 }, { 921600, B921600 }, { 1000000, B1000000 }, { 1152000, B1152000 },
    { 1500000, B1500000 }, { 2000000, B2000000 }, { 2500000, B2500000 }, { 3000000, B3000000 },
    { 3500000, B3500000 }, { 4000000, B4000000 } };

bool speedCode(int baud, speed_t* code)
{
    for (const Speed& s : speeds)
        if (s.baud == baud) {
            *code = s.code;
            return true;
        }
    return false;
}

bool allDigits(const ZiString& text)
{
    // Nine digits at most keep the value below 1,000,000,000, which fits an int, so the later
    // toInt() cannot overflow.
    if (text.isEmpty() || text.length() > 9)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// Raw 8N1 at the given speed, reads returning whatever has arrived.
bool makeRaw(int fd, int baud)
{
    termios t {};
    speed_t code = B9600;
    if (tcgetattr(fd, &t) != 0 || !speedCode(baud, &code))
        return false;
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    // CLOCAL ignores the modem control lines, and CREAD turns the receiver on.
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // A read waits for at least one byte and has no timer, so an idle line does not return 0,
    // which readUntilEnd() would take for the end.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, code);
    cfsetospeed(&t, code);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

int openFlags(int mode)
{
    switch (mode & ZiIODevice::ReadWrite) {
    case ZiIODevice::ReadOnly:
        return O_RDONLY;
    case ZiIODevice::WriteOnly:
        return O_WRONLY;
    default:
        return O_RDWR;
    }
}

} // namespace

ZiStreamDevice* ZiStreamDevice::create(const ZiString& devicePath)
{
    const ZiString path = devicePath.trimmed();
    if (path.startsWith("serial:")) {
        ZiString port = path.mid(7);
        int speed = 9600;
        // Only an all-digit tail after the last colon is a speed: "serial:/dev/ttyUSB0:115200"
        // gives port "/dev/ttyUSB0" at 115200. Any other tail stays part of the port name, and the
        // speed stays 9600.
        const int colon = port.findLast(':');
        if (colon >= 0 && allDigits(port.mid(colon + 1))) {
            speed = port.mid(colon + 1).toInt();
            port = port.left(colon);
        }
        speed_t code;
        if (port.isEmpty() || !speedCode(speed, &code))
            return nullptr;
        return new ZiStreamDevice(Serial, path, port, speed);
    }
    const bool tcp = path.startsWith("tcp:");
    if (tcp || path.startsWith("udp:")) {
        // The address is only checked here; openDescriptor() parses the same text again at each
        // attempt. Port 0 is refused because it names no peer.
        int port = 0;
        if (!ziNet::parseHostPort(path.mid(4), nullptr, &port) || port == 0)
            return nullptr;
        return new ZiStreamDevice(tcp ? TcpClient : Udp, path, path.mid(4), 0);
    }
    // Any path without a known prefix is a file name. "tcpserver:" is turned away so that it does
    // not end up as a file of that name.
    const ZiString file = path.startsWith("file:") ? path.mid(5) : path;
    if (file.isEmpty() || path.startsWith("tcpserver:"))
        return nullptr;
    return new ZiStreamDevice(File, path, file, 0);
}

ZiStreamDevice::ZiStreamDevice(
    Kind kind, const ZiString& devicePath, const ZiString& target, int speed)
    : ZiIODevice(devicePath, false)
    , m_kind(kind)
    , m_target(target)
    , m_speed(speed)
{
    ziDeclareClass("ZiStreamDevice", [](ZiMetaClass& c) {
        c.event<unsigned char*, int>(
            "threadedReadEvent", "void", { { "uchar *", "data" }, { "int", "size" } });
        c.event("connected", "void", {});
        c.event<bool>("disconnected", "void", { { "bool", "withError" } });
        c.event<unsigned char*, int>(
            "written", "void", { { "uchar *", "data" }, { "int", "size" } });
    });
    static const char* const kinds[] = { "file", "serial", "tcp", "udp" };
    setPath(devicePath);
    setProperty("kind", kinds[kind]);
    if (kind == Serial)
        setProperty("speed", speed);
    setProperty("connected", false);
    ZiDeviceSettings::declare(*this);
    ZiDevicePool::instance()->add(this);
}

int ZiStreamDevice::sendTimeout() const { return ZiDeviceSettings::sendTimeout(*this); }

int ZiStreamDevice::reconnectInterval() const { return ZiDeviceSettings::reconnectInterval(*this); }

ZiStreamDevice::~ZiStreamDevice()
{
    close();
    ZiDevicePool::instance()->remove(this);
    ziDisconnectAll();
}

bool ZiStreamDevice::open(int mode)
{
    // A running device keeps its mode; the one passed here is ignored until it has been closed.
    if (isRunning())
        return true;
    setMode((mode & ReadWrite) ? (mode & ReadWrite) : ReadWrite);
    // Comes before the thread starts, because the thread waits on m_wake from its first connect or
    // sleep on.
    m_wake.arm();
    return ZiThread::start(-1);
}

void ZiStreamDevice::close()
{
    ZiThread::stop();
    wait();
    releaseDescriptor();
    ZiIODevice::close();
}

void ZiStreamDevice::stopRequested()
{
    m_wake.wake();
    // A write blocked on a peer that does not read ends too.
    std::lock_guard<std::mutex> guard(m_descriptorMutex);
    const int fd = m_fd.load();
    if (fd >= 0 && (m_kind == TcpClient || m_kind == Udp))
        shutdown(fd, SHUT_RDWR);
}

int ZiStreamDevice::write(const void* data, int size)
{
    if (size < 0 || (!data && size > 0) || !(mode() & WriteOnly))
        return -1;
    std::lock_guard<std::mutex> guard(m_writeMutex);
    const int fd = m_fd.load();
    if (fd < 0)
        return -1;
    const bool socket = m_kind == TcpClient || m_kind == Udp;
    const int written = ziNet::writeAll(fd, data, size, socket);
    if (written < 0) {
        const int error = errno;
        if (m_kind == TcpClient && (error == EAGAIN || error == EWOULDBLOCK)) {
            // The peer has not read for the whole send timeout: rather than leave a gap in its
            // stream, the connection ends, and the reading thread makes a new one.
            setErrorText(m_target + " stopped reading for the send timeout");
            shutdown(fd, SHUT_RDWR);
        } else {
            setErrorText("cannot write to " + m_target + ": " + ziNet::errorText(error));
        }
        errno = error;
        return written;
    }
    countWritten(written);
    raise("written", static_cast<unsigned char*>(const_cast<void*>(data)), written);
    return written;
}

int ZiStreamDevice::read(void*, int) { return -1; }

int ZiStreamDevice::openDescriptor()
{
    ZiString host;
    int port = 0;
    switch (m_kind) {
    case File: {
        const int writing = (mode() & WriteOnly) ? O_CREAT | O_APPEND : 0;
        int fd;
        do
            fd = ::open(m_target.data(), openFlags(mode()) | writing | O_CLOEXEC, 0644);
        while (fd < 0 && errno == EINTR);
        return fd;
    }
    case Serial: {
        const int fd = ::open(m_target.data(), openFlags(mode()) | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0 && !makeRaw(fd, m_speed)) {
            const int error = errno;
            ::close(fd);
            errno = error ? error : ENOTTY;
            return -1;
        }
        return fd;
    }
    case TcpClient: {
        ziNet::parseHostPort(m_target, &host, &port);
        ZiUniqueFd fd = ziNet::connectStream(host, port, connectTimeoutMs, m_wake.fd());
        if (fd.isValid())
            ziNet::configureStream(fd.get(), sendTimeout());
        return fd.release();
    }
    case Udp:
        ziNet::parseHostPort(m_target, &host, &port);
        return ziNet::openDatagram(host, port, mode() == ReadOnly).release();
    }
    return -1;
}

// Sleeps up to 'msec', or less when the device is being stopped; false then.
bool ZiStreamDevice::pause(int msec)
{
    m_wake.sleep(msec);
    return !isStopRequested();
}

void ZiStreamDevice::run()
{
    while (!isStopRequested()) {
        const int fd = openDescriptor();
        if (fd < 0) {
            const int error = errno;
            if (!isStopRequested())
                setErrorText(openFailure(error));
            debugFailure("cannot open, retrying:", error);
            if (!pause(reconnectInterval()))
                break;
            continue;
        }
        {
            std::lock_guard<std::mutex> guard(m_writeMutex);
            m_fd.store(fd);
        }
        setReady(true);
        setProperty("connected", true);
        raise("connected");
        readUntilEnd(fd);
        const int error = errno;
        releaseDescriptor();
        setReady(false);
        if (error != 0 && !isStopRequested())
            setErrorText("lost " + m_target + ": " + ziNet::errorText(error));
        else if (m_kind == TcpClient && !isStopRequested())
            setErrorText(m_target + " closed the connection");
        setProperty("connected", false);
        const bool stopping = isStopRequested();
        raise("disconnected", !stopping && error != 0);
        if (stopping || !pause(reconnectInterval()))
            break;
    }
}

// Returns when the descriptor ends or the device is stopped; errno tells an error, or is 0.
void ZiStreamDevice::readUntilEnd(int fd)
{
    std::vector<unsigned char> chunk(chunkSize);
    const bool reading = mode() & ReadOnly;
    if (m_kind == File && !reading) {
        // Nothing to read in a file open only for writing; it stays until the device stops.
        while (pause(-1)) { }
        errno = 0;
        return;
    }
    while (!isStopRequested()) {
        if (m_kind != File && !ziNet::waitReadable(fd, m_wake.fd(), -1)) {
            if (isStopRequested())
                break;
            continue;
        }
        ssize_t n;
        do
            n = ::read(fd, chunk.data(), chunk.size());
        while (n < 0 && errno == EINTR);
        if (n > 0) {
            if (reading) {
                countRead(n);
                raise("threadedReadEvent", chunk.data(), static_cast<int>(n));
            }
            continue;
        }
        if (n == 0 && m_kind == File) {
            if (!pause(followFileMs))
                break;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || (m_kind == Udp && errno == ECONNREFUSED)))
            continue; // no answer to a datagram yet: the peer may still come
        if (n == 0)
            errno = 0;
        return;
    }
    errno = 0;
}

void ZiStreamDevice::releaseDescriptor()
{
    // Waits for a write in progress to finish before the descriptor is closed.
    std::lock_guard<std::mutex> writeGuard(m_writeMutex);
    std::lock_guard<std::mutex> guard(m_descriptorMutex);
    // The exchange hands the number to one caller only, so the second call, from close() after
    // run() has ended, closes nothing.
    const int fd = m_fd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

ZiString ZiStreamDevice::openFailure(int error) const
{
    const char* what = m_kind == TcpClient ? "cannot connect to " : "cannot open ";
    return what + m_target + ": " + ziNet::errorText(error);
}

void ZiStreamDevice::debugFailure(const char* what, int error)
{
    if (isDebug() && ziLogEnabled(ziLogCategory::device))
        ZiCout(ZiCout::AddSpaces | ZiCout::AddNewLine)
            << "" << debugTag() << what << path() << ziNet::errorText(error);
}
