#include "zitcpserverdevice.h"

#include "zidevicesettings.h"
#include "zilogcategory.h"
#include "zim/zicout.h"
#include "zidevicepool.h"
#include "zim/zilogfilter.h"
#include "zinet.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::size_t chunkSize = 65536;

} // namespace

ZiTcpServerDevice* ZiTcpServerDevice::create(const ZiString& devicePath)
{
    const ZiString path = devicePath.trimmed();
    ZiString host;
    int port = 0;
    if (!path.startsWith("tcpserver:") || !ziNet::parseHostPort(path.mid(10), &host, &port))
        return nullptr;
    return new ZiTcpServerDevice(path, host, port);
}

ZiTcpServerDevice::ZiTcpServerDevice(const ZiString& devicePath, const ZiString& host, int port)
    : ZiIODevice(devicePath, false)
    , m_host(host)
    , m_port(port)
{
    ziDeclareClass("ZiTcpServerDevice", [](ZiMetaClass& c) {
        c.event<unsigned char*, int>(
            "threadedReadEvent", "void", { { "uchar *", "data" }, { "int", "size" } });
        c.event<int>("clients", "void", { { "int", "count" } });
    });
    setPath(devicePath);
    setProperty("clients", 0);
    setProperty("localPort", 0);
    ZiDeviceSettings::declare(*this);
    ZiDevicePool::instance()->add(this);
}

int ZiTcpServerDevice::sendTimeout() const { return ZiDeviceSettings::sendTimeout(*this); }

int ZiTcpServerDevice::reconnectInterval() const
{
    return ZiDeviceSettings::reconnectInterval(*this);
}

ZiTcpServerDevice::~ZiTcpServerDevice()
{
    close();
    ZiDevicePool::instance()->remove(this);
    ziDisconnectAll();
}

int ZiTcpServerDevice::clientCount() const
{
    std::lock_guard<std::mutex> guard(m_clientsMutex);
    return static_cast<int>(m_clients.size());
}

bool ZiTcpServerDevice::open(int mode)
{
    if (isRunning())
        return true;
    setMode((mode & ReadWrite) ? (mode & ReadWrite) : ReadWrite);
    m_wake.arm();
    return ZiThread::start(-1);
}

void ZiTcpServerDevice::close()
{
    ZiThread::stop();
    wait();
    ZiIODevice::close();
}

void ZiTcpServerDevice::stopRequested()
{
    m_wake.wake();
    // Writers blocked on a client that does not read let go of the list at once.
    std::lock_guard<std::mutex> guard(m_clientsMutex);
    for (int fd : m_clients)
        shutdown(fd, SHUT_RDWR);
}

int ZiTcpServerDevice::write(const void* data, int size)
{
    if (size < 0 || (!data && size > 0) || !(mode() & WriteOnly))
        return -1;
    std::lock_guard<std::mutex> guard(m_clientsMutex);
    for (int fd : m_clients)
        if (ziNet::writeAll(fd, data, size, true) < 0)
            shutdown(fd, SHUT_RDWR); // the reading loop drops it
    return m_clients.empty() ? 0 : size;
}

int ZiTcpServerDevice::read(void*, int) { return -1; }

bool ZiTcpServerDevice::pause(int msec)
{
    m_wake.sleep(msec);
    return !isStopRequested();
}

void ZiTcpServerDevice::run()
{
    while (!isStopRequested()) {
        const int fd = ziNet::listenStream(m_host, m_port).release();
        if (fd < 0) {
            const int error = errno;
            if (isDebug() && ziLogEnabled(ziLogCategory::device))
                ZiCout(ZiCout::AddSpaces | ZiCout::AddNewLine)
                    << "" << debugTag() << "cannot listen, retrying:" << path()
                    << ziNet::errorText(error);
            if (!pause(reconnectInterval()))
                break;
            continue;
        }
        m_listenFd.store(fd);
        m_localPort.store(ziNet::localPort(fd));
        setProperty("localPort", m_localPort.load());
        serve(fd);
        m_listenFd.store(-1);
        ::close(fd);
        dropAllClients();
    }
}

void ZiTcpServerDevice::serve(int listenFd)
{
    std::vector<unsigned char> chunk(chunkSize);
    std::vector<pollfd> polled;
    const bool reading = mode() & ReadOnly;
    while (!isStopRequested()) {
        polled.assign({ { m_wake.fd(), POLLIN, 0 }, { listenFd, POLLIN, 0 } });
        {
            std::lock_guard<std::mutex> guard(m_clientsMutex);
            for (int fd : m_clients)
                polled.push_back({ fd, POLLIN, 0 });
        }
        if (poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (polled[0].revents)
            return;
        if (polled[1].revents & POLLIN)
            acceptClient(listenFd);
        for (std::size_t i = 2; i < polled.size(); ++i) {
            if (!polled[i].revents)
                continue;
            ssize_t n;
            do
                n = recv(polled[i].fd, chunk.data(), chunk.size(), 0);
            while (n < 0 && errno == EINTR);
            if (n > 0 && reading)
                raise("threadedReadEvent", chunk.data(), static_cast<int>(n));
            else if (n == 0 || (n < 0 && errno != EAGAIN))
                dropClient(polled[i].fd);
        }
    }
}

void ZiTcpServerDevice::acceptClient(int listenFd)
{
    const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        // Out of descriptors: the pending client stays queued; wait a little, do not spin.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
            pause(10);
        return;
    }
    ziNet::configureStream(fd, sendTimeout());
    {
        std::lock_guard<std::mutex> guard(m_clientsMutex);
        m_clients.push_back(fd);
    }
    clientsChanged();
}

void ZiTcpServerDevice::dropClient(int fd)
{
    {
        std::lock_guard<std::mutex> guard(m_clientsMutex);
        m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), fd), m_clients.end());
        ::close(fd);
    }
    clientsChanged();
}

void ZiTcpServerDevice::dropAllClients()
{
    {
        std::lock_guard<std::mutex> guard(m_clientsMutex);
        for (int fd : m_clients)
            ::close(fd);
        m_clients.clear();
    }
    clientsChanged();
}

void ZiTcpServerDevice::clientsChanged()
{
    const int count = clientCount();
    setProperty("clients", count);
    raise("clients", count);
}
