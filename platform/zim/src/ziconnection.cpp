/*
 * Builds, runs and describes a graph in which devices feed filters and channels, filters feed
 * further filters and channels, and channels and senders write into devices. The parts are linked
 * by named events: addDevice(), addFilter(), addChannel() and addSender() look up the parts they
 * depend on, bind them and record them in vectors with indexes beside them. Devices must therefore
 * exist before what uses them. start() and stop() switch the whole graph, and statistics() copies
 * its figures under the mutex that the add methods hold. makeConfig() writes the graph as text,
 * and fromConfig() rebuilds it through the same add methods.
 */
#include "zim/ziconnection.h"

#include "zim/zicout.h"
#include "zim/zilogfilter.h"

#include "zichannel.h"
#include "ziconfigtext.h"
#include "zilogcategory.h"
#include "zisender.h"
#include "zistreamdevice.h"
#include "zitcpserverdevice.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// NotOpen for a word that names no mode.
ZiIODevice::DeviceMode modeFromWord(const ZiString& word)
{
    // Lower case first, so that the names modeName() writes, such as "ReadOnly", are read back
    // here.
    const ZiString w = word.toLower();
    if (w == "r" || w == "ro" || w == "read" || w == "readonly" || w == "1")
        return ZiIODevice::ReadOnly;
    if (w == "w" || w == "wo" || w == "write" || w == "writeonly" || w == "2")
        return ZiIODevice::WriteOnly;
    if (w == "rw" || w == "wr" || w == "readwrite" || w == "3")
        return ZiIODevice::ReadWrite;
    return ZiIODevice::NotOpen;
}

// Modes other than the first two come out as "ReadWrite". addDevice() keeps no device without a
// read or write bit, so a closed mode does not reach this through writeDevice().
const char* modeName(int mode)
{
    switch (mode) {
    case ZiIODevice::ReadOnly:
        return "ReadOnly";
    case ZiIODevice::WriteOnly:
        return "WriteOnly";
    default:
        return "ReadWrite";
    }
}

// The event and handler names the connection binds its parts with.
constexpr const char* readEvent = "threadedReadEvent";
// Not every device declares this event or "written"; both are checked with declaresEvent() before
// binding, since bind() treats a missing event as a fault.
constexpr const char* connectedEvent = "connected";
constexpr const char* diagnosticsHandler = "dataReceived";
constexpr const char* writtenEvent = "written";
constexpr const char* diagnosticsWriteHandler = "dataWritten";
constexpr const char* extractorHandler = "feed";
constexpr const char* channelDataHandler = "forward";
constexpr const char* channelTargetHandler = "targetOpened";

// The connection's parts are all its own, so a binding that fails is a fault of this file:
// it is told, and stops debug builds at once.
void bind(ZiObject* source, const char* event, ZiObject* receiver, const char* handler)
{
    // With assertions off, a failed binding is told only when the log category is enabled, and the
    // connection goes on without that link.
    const bool bound = ZiObject::ziConnectU(source, event, receiver, receiver, handler);
    if (!bound && ziLogEnabled(ziLogCategory::connection))
        ZiCout(ZiCout::AddSpaces | ZiCout::AddNewLine)
            << "ZiConnection: cannot bind event" << event << "of" << source->debugTag()
            << "to handler" << handler << "of" << receiver->debugTag();
    assert(bound);
    (void)bound;
}

// An object without a meta class declares nothing, so it counts as lacking the event.
bool declaresEvent(const ZiObject& object, const char* event)
{
    return object.metaClass() && object.metaClass()->findEvent(event);
}

// The "tcpserver:" prefix picks the listening device; other paths go to ZiStreamDevice. The caller
// owns the result and must check it for null.
ZiIODevice* createDevice(const ZiString& path)
{
    if (path.startsWith("tcpserver:"))
        return ZiTcpServerDevice::create(path);
    return ZiStreamDevice::create(path);
}

} // namespace

// Holds the graph. Parts are appended and stay until releaseAll(), which keeps the positions in
// the indexes valid. The parts themselves sit behind smart pointers, so raw pointers to them
// survive when a vector grows; pointers to the Device and Filter entries do not.
class ZiConnectionPrivate {
public:
    // 'path' is trimmed and is the key in deviceIndex. 'mode' collects all access asked for so
    // far, and start() opens the device with it.
    struct Device {
        ZiString path;
        std::unique_ptr<ZiIODevice> device;
        int mode;
    };
    // 'sources' holds each bound source once, in the order it was added; feeds() follows it
    // upstream, and writeFilter() writes it out.
    struct Filter {
        ZiString name;
        std::unique_ptr<ZiPacketExtractor> extractor;
        ZiStringList sources;
    };
    // Lets ZiString be a key of an unordered map by hashing its characters, so equal texts get
    // equal hashes.
    struct NameHash {
        std::size_t operator()(const ZiString& text) const
        {
            return std::hash<std::string_view>()(text.view());
        }
    };
    // Name or path -> position in the vectors below, so that building a large connection
    // stays linear.
    using Index = std::unordered_map<ZiString, std::size_t, NameHash>;
    using DeviceNames = std::unordered_map<const ZiIODevice*, std::vector<const ZiString*>>;

    // The entry pointer is good until the next device is added, as the vector may then move. The
    // path must already be trimmed; device() trims for its callers.
    const Device* findDevice(const ZiString& path) const;
    const Filter* findFilter(const ZiString& name) const;
    ZiSender* findSender(const ZiString& name) const;
    ZiIODevice* device(const ZiString& path) const;
    ZiPacketExtractor* filter(const ZiString& name) const;
    // The device or filter that produces the data named by 'source'.
    ZiIODevice* sourceObject(const ZiString& source) const;
    // Guards addFilter() against loops, so it has to be asked before a source is bound.
    bool feeds(const ZiString& filterName, const ZiString& source) const;
    void watch(ZiIODevice* object, const ZiString& name);
    const ZiDiagnostics* diagnosticsOf(const ZiIODevice* object) const;
    ZiDiagnostics::Quality qualityOf(const ZiIODevice* object) const;
    ZiConnectionStatistics::Device deviceFigures(
        const Device& entry, const DeviceNames& names) const;
    ZiConnectionStatistics::Filter filterFigures(const Filter& entry) const;
    void writeDevice(std::string& text, const Device& device, const DeviceNames& names) const;
    void writeFilter(std::string& text, const Filter& filter) const;
    void releaseAll();

    // Declared in the order they may go: what is fed (senders, channels, diagnostics) before
    // what feeds it; releaseAll() keeps that order explicit.
    std::vector<Device> devices;
    // A new filter is appended once its first source exists, but an older filter may later gain a
    // newer one as a further source.
    std::vector<Filter> filters;
    std::vector<std::unique_ptr<ZiChannel>> channels;
    std::vector<std::unique_ptr<ZiSender>> senders;
    // Owns the watchers; the map below holds plain pointers to the same objects, for callers to
    // look up by device or filter.
    std::unordered_map<const ZiIODevice*, std::unique_ptr<ZiDiagnostics>> ownedDiagnostics;
    ZiMap<ZiIODevice*, ZiDiagnostics*> diagnostics;
    // Several names may stand for one device, which is why readers first turn this map around into
    // DeviceNames.
    ZiMap<ZiString, ZiIODevice*> deviceNames;
    Index deviceIndex;
    Index filterIndex;
    Index senderIndex;
    // Keyed by the source as given and the trimmed target path; the pointers belong to 'channels'.
    std::map<std::pair<ZiString, ZiString>, ZiChannel*> channelIndex;
    int channelBufferLimit = ZiChannel::defaultBufferLimit;
    // Read when a part is added: while true, new devices open, and new watchers and senders start,
    // at once.
    std::atomic<bool> running { false };
    // Held while parts are added or released, and while statistics() looks at them, so that
    // a view may poll from a thread of its own.
    mutable std::mutex partsMutex;
};

// deviceNames and diagnostics are bound to maps inside d, so d has to be initialised before them.
// The order of the members in the class decides that, not the order written here.
ZiConnection::ZiConnection(const ZiString& name)
    : ZiObject(name, false)
    , d(std::make_unique<ZiConnectionPrivate>())
    , deviceNames(d->deviceNames)
    , diagnostics(d->diagnostics)
{
    ziDeclareClass("ZiConnection", nullptr);
}

// Senders are stopped and devices closed while all parts still exist; after that they can be
// destroyed.
ZiConnection::~ZiConnection()
{
    stop();
    d->releaseAll();
}

// Leaves the name indexes filled, so no lookup may follow; the destructor is its one caller here.
void ZiConnectionPrivate::releaseAll()
{
    std::lock_guard<std::mutex> guard(partsMutex);
    // Senders and channels hold plain pointers to their target devices, so they go before the
    // devices do.
    senders.clear();
    channels.clear();
    channelIndex.clear();
    // The borrowed pointers go before their owners, so that the map never holds a pointer to a
    // destroyed watcher.
    diagnostics.clear();
    ownedDiagnostics.clear();
    // Downstream filters first, so that no filter is fed by one already gone.
    while (!filters.empty())
        filters.pop_back();
    // Last of the parts, because senders, channels, watchers and filters are all tied to devices.
    devices.clear();
    deviceNames.clear();
}

// Either output pointer may be null. The outputs are written even when the result is false, which
// means that no path is left: "|r" gives an empty path and ReadOnly.
bool ZiConnection::splitFullPathWithMode(
    const ZiString& fullPath, ZiString* path, ZiIODevice::DeviceMode* mode)
{
    ZiString devicePath = fullPath;
    ZiIODevice::DeviceMode deviceMode = ZiIODevice::ReadWrite;
    const int bar = fullPath.findLast('|');
    // The last bar counts, and only if a mode word follows it. "a|b|r" gives path "a|b" and
    // ReadOnly, while "a|b" keeps the whole text as the path with ReadWrite, because "b" names no
    // mode.
    if (bar >= 0) {
        const ZiIODevice::DeviceMode named = modeFromWord(fullPath.mid(bar + 1).trimmed());
        if (named != ZiIODevice::NotOpen) {
            devicePath = fullPath.left(bar);
            deviceMode = named;
        }
    }
    devicePath.trim();
    if (path)
        *path = devicePath;
    if (mode)
        *mode = deviceMode;
    return !devicePath.isEmpty();
}

const ZiConnectionPrivate::Device* ZiConnectionPrivate::findDevice(const ZiString& path) const
{
    const auto it = deviceIndex.find(path);
    return it == deviceIndex.end() ? nullptr : &devices[it->second];
}

const ZiConnectionPrivate::Filter* ZiConnectionPrivate::findFilter(const ZiString& name) const
{
    const auto it = filterIndex.find(name);
    return it == filterIndex.end() ? nullptr : &filters[it->second];
}

ZiSender* ZiConnectionPrivate::findSender(const ZiString& name) const
{
    const auto it = senderIndex.find(name);
    return it == senderIndex.end() ? nullptr : senders[it->second].get();
}

// Trims before the lookup, as addDevice() does before storing, so " path " finds the same device.
ZiIODevice* ZiConnectionPrivate::device(const ZiString& path) const
{
    const Device* found = findDevice(path.trimmed());
    return found ? found->device.get() : nullptr;
}

ZiPacketExtractor* ZiConnectionPrivate::filter(const ZiString& name) const
{
    const Filter* found = findFilter(name);
    return found ? found->extractor.get() : nullptr;
}

// Must not lock partsMutex: addChannel() and addSender() call it while they hold that mutex, and a
// std::mutex cannot be locked twice by one thread.
ZiIODevice* ZiConnection::device(const ZiString& path) const { return d->device(path); }

ZiPacketExtractor* ZiConnection::filter(const ZiString& name) const { return d->filter(name); }

bool ZiConnection::isRunning() const { return d->running; }

int ZiConnection::channelBufferLimit() const { return d->channelBufferLimit; }

// In the order the devices were added. It takes no lock, so do not call it while another thread
// adds parts.
ZiStringList ZiConnection::devicePaths() const
{
    ZiStringList list;
    for (const ZiConnectionPrivate::Device& device : d->devices)
        list.append(device.path);
    return list;
}

ZiStringList ZiConnection::filterNames() const
{
    ZiStringList list;
    for (const ZiConnectionPrivate::Filter& filter : d->filters)
        list.append(filter.name);
    return list;
}

// An unknown filter gives the same empty list as one without sources would; use filter() to tell
// whether it exists.
ZiStringList ZiConnection::filterSources(const ZiString& name) const
{
    const ZiConnectionPrivate::Filter* f = d->findFilter(name);
    return f ? f->sources : ZiStringList();
}

// A device hides a filter of the same name. feeds() keeps the same precedence, so both see the
// same graph.
ZiIODevice* ZiConnectionPrivate::sourceObject(const ZiString& source) const
{
    if (ZiIODevice* found = device(source))
        return found;
    return filter(source);
}

// True when the packets of filter 'filterName' reach 'source', so that feeding 'source' into
// that filter would make a loop.
// Each filter upstream is looked at once, so that filters fed by many paths (diamonds) do
// not make the search exponential.
bool ZiConnectionPrivate::feeds(const ZiString& filterName, const ZiString& source) const
{
    // Walks upstream from 'source' with a work list instead of recursion. If A reads a device and
    // B reads A, feeds("A", "B") visits B, then A, and answers true, so B may not become a source
    // of A. A filter named as its own source is caught on the first step. The pointers stay valid
    // because no source list changes during the walk.
    std::vector<const ZiString*> work { &source };
    std::set<const Filter*> seen;
    while (!work.empty()) {
        const ZiString& name = *work.back();
        work.pop_back();
        // A device has no upstream, so the path ends here.
        if (findDevice(name))
            continue;
        if (name == filterName)
            return true;
        const Filter* f = findFilter(name);
        // An unknown name ends its path as well, and a filter met before is not expanded again.
        if (!f || !seen.insert(f).second)
            continue;
        for (const ZiString& upstream : f->sources)
            work.push_back(&upstream);
    }
    return false;
}

// Call it once for each object: emplace() keeps an existing owner and would let a second watcher
// go. The callers do so right after storing a new device or filter.
void ZiConnectionPrivate::watch(ZiIODevice* object, const ZiString& name)
{
    auto watcher = std::make_unique<ZiDiagnostics>(name);
    bind(object, readEvent, watcher.get(), diagnosticsHandler);
    if (declaresEvent(*object, writtenEvent))
        bind(object, writtenEvent, watcher.get(), diagnosticsWriteHandler);
    diagnostics.insert(object, watcher.get());
    // On a running connection start() has already passed, so the new watcher has to be started
    // here.
    if (running)
        watcher->start();
    ownedDiagnostics.emplace(object, std::move(watcher));
}

const ZiDiagnostics* ZiConnectionPrivate::diagnosticsOf(const ZiIODevice* object) const
{
    const auto it = ownedDiagnostics.find(object);
    return it == ownedDiagnostics.end() ? nullptr : it->second.get();
}

// A known path yields the device already there, with its access widened. Null means an empty path,
// a mode without a read or write bit, or a path that createDevice() refused.
ZiIODevice* ZiConnection::addDevice(
    const ZiString& path, ZiIODevice::DeviceMode mode, bool startNow)
{
    std::lock_guard<std::mutex> guard(d->partsMutex);
    const ZiString devicePath = path.trimmed();
    // Drops bits other than read and write before they can reach the stored mode.
    const int wanted = mode & ZiIODevice::ReadWrite;
    if (devicePath.isEmpty() || wanted == ZiIODevice::NotOpen)
        return nullptr;
    if (const auto known = d->deviceIndex.find(devicePath); known != d->deviceIndex.end()) {
        ZiConnectionPrivate::Device& entry = d->devices[known->second];
        ZiIODevice* device = entry.device.get();
        // Access adds up and is never narrowed: a device added for reading and later for writing
        // keeps both bits.
        const int widened = entry.mode | wanted;
        // An open device is closed and opened again to gain the new access; a closed one has the
        // wider mode stored for its next opening.
        if (widened != entry.mode && device->isOpen()) {
            device->close();
            device->open(widened);
        }
        entry.mode = widened;
        if (startNow || d->running)
            device->open(entry.mode);
        return device;
    }
    // Created before anything is recorded, so a refused path leaves no entry behind.
    std::unique_ptr<ZiIODevice> created(createDevice(devicePath));
    if (!created)
        return nullptr;
    ZiIODevice* device = created.get();
    // The present size is the position that the next line fills, so the index entry must be made
    // before the push.
    d->deviceIndex.emplace(devicePath, d->devices.size());
    d->devices.push_back({ devicePath, std::move(created), wanted });
    // The watcher is bound before the device opens, so that it does not miss the first data.
    d->watch(device, devicePath);
    if (startNow || d->running)
        device->open(wanted);
    return device;
}

// Calling it again with a known name adds another source to that filter and takes over the new
// mode; this is how a filter gets several sources. Null means an empty name, an unknown source or
// a loop.
ZiPacketExtractor* ZiConnection::addFilter(
    const ZiString& name, const ZiString& source, ZiPacketExtractor::SplitMode mode)
{
    std::lock_guard<std::mutex> guard(d->partsMutex);
    // The loop check comes before any change, so a refused call leaves an existing filter with its
    // old mode and sources.
    ZiIODevice* from = d->sourceObject(source);
    if (name.isEmpty() || !from || d->feeds(name, source))
        return nullptr;
    if (const auto known = d->filterIndex.find(name); known != d->filterIndex.end()) {
        ZiConnectionPrivate::Filter& f = d->filters[known->second];
        if (f.extractor->splitMode() != mode)
            f.extractor->setSplitMode(mode);
        // A source already listed is not bound again, so repeating a call does not link it to the
        // filter twice.
        if (!f.sources.contains(source)) {
            f.sources.append(source);
            bind(from, readEvent, f.extractor.get(), extractorHandler);
        }
        return f.extractor.get();
    }
    auto created = std::make_unique<ZiPacketExtractor>(name, mode);
    ZiPacketExtractor* extractor = created.get();
    // As with devices, the size before the push is the new filter's position.
    d->filterIndex.emplace(name, d->filters.size());
    d->filters.push_back({ name, std::move(created), { source } });
    bind(from, readEvent, extractor, extractorHandler);
    d->watch(extractor, name);
    return extractor;
}

// The source may be a device or a filter, but the target has to be a device. Both must exist
// already, or nothing is added and the result is false.
bool ZiConnection::addChannel(const ZiString& from, const ZiString& to)
{
    std::lock_guard<std::mutex> guard(d->partsMutex);
    ZiIODevice* source = d->sourceObject(from);
    ZiIODevice* target = device(to);
    if (!source || !target)
        return false;
    const auto key = std::make_pair(from, to.trimmed());
    // Repeating a channel counts as success but adds no second binding, which would forward the
    // data twice.
    if (d->channelIndex.count(key))
        return true;
    auto channel = std::make_unique<ZiChannel>(from, key.second, target);
    // The limit is set, and the target's opening bound, before the source is bound below. A source
    // that is already running may deliver at once and then finds the channel complete.
    channel->setBufferLimit(d->channelBufferLimit);
    // A server target takes data as soon as it listens: it tells of no opening to wait for.
    if (declaresEvent(*target, connectedEvent))
        bind(target, connectedEvent, channel.get(), channelTargetHandler);
    bind(source, readEvent, channel.get(), channelDataHandler);
    d->channelIndex.emplace(key, channel.get());
    d->channels.push_back(std::move(channel));
    return true;
}

// An unknown pair gives an empty state, not an error. The four figures are read one after another,
// so they need not add up while data flows.
ZiConnection::ChannelState ZiConnection::channelState(
    const ZiString& from, const ZiString& to) const
{
    const auto it = d->channelIndex.find(std::make_pair(from, to.trimmed()));
    if (it == d->channelIndex.end())
        return {};
    const ZiChannel* c = it->second;
    return { c->forwardedBytes(), c->pendingBytes(), c->droppedBytes(), c->droppedChunks() };
}

// The limit holds for each channel by itself, not for their sum. It is stored too, so that
// addChannel() gives it to later channels; a negative value becomes 0, which keeps nothing.
void ZiConnection::setChannelBufferLimit(int bytes)
{
    d->channelBufferLimit = bytes < 0 ? 0 : bytes;
    for (const auto& c : d->channels)
        c->setBufferLimit(d->channelBufferLimit);
}

// A known name redirects the existing sender to the new target and frequency instead of adding a
// second one. Its data is set apart, with setSenderFixedData().
bool ZiConnection::addSender(
    const ZiString& name, const ZiString& target, float frequency, bool startNow)
{
    std::lock_guard<std::mutex> guard(d->partsMutex);
    ZiIODevice* targetDevice = device(target);
    if (name.isEmpty() || !targetDevice)
        return false;
    // Both branches leave 'sender' valid, so the start below serves new and changed senders alike.
    ZiSender* sender = d->findSender(name);
    if (sender) {
        sender->setTarget(target.trimmed(), targetDevice);
        sender->setFrequency(frequency);
    } else {
        auto created = std::make_unique<ZiSender>(name, target.trimmed(), targetDevice, frequency);
        sender = created.get();
        d->senderIndex.emplace(name, d->senders.size());
        d->senders.push_back(std::move(created));
    }
    if (startNow || d->running)
        sender->start();
    return true;
}

// The sender must have been added before; an unknown name gives false and the data is not kept for
// later.
bool ZiConnection::setSenderFixedData(const ZiString& name, const ZiByteArray& data)
{
    ZiSender* sender = d->findSender(name);
    if (!sender)
        return false;
    sender->setData(data);
    return true;
}

// Watchers start before the devices open so that they see the first data, and senders start last,
// after their targets were told to open. Opening need not be finished by then: a device can be
// open but not yet ready, as stateOf() shows.
void ZiConnection::start()
{
    d->running = true;
    for (auto& entry : d->diagnostics)
        entry.second->start();
    for (ZiConnectionPrivate::Device& device : d->devices)
        device.device->open(device.mode);
    for (const auto& s : d->senders)
        s->start();
}

// Senders stop first, so that they do not go on writing into closed devices. The filters close
// after the devices that feed them, and the watchers stop last.
void ZiConnection::stop()
{
    // Cleared first, so that a part added from now on is no longer started by itself.
    d->running = false;
    for (const auto& s : d->senders)
        s->stop();
    for (ZiConnectionPrivate::Device& device : d->devices)
        device.device->close();
    for (ZiConnectionPrivate::Filter& f : d->filters)
        f.extractor->close();
    for (auto& entry : d->diagnostics)
        entry.second->stop();
}

namespace {

// Ready is tested before the error text, so a working device that still holds an old error counts
// as Open. Open but not ready is Failed when there is an error text and Opening when there is
// none.
ZiConnectionStatistics::DeviceState stateOf(const ZiIODevice& device)
{
    if (!device.isOpen())
        return ZiConnectionStatistics::Closed;
    if (device.isReady())
        return ZiConnectionStatistics::Open;
    return device.errorText().isEmpty() ? ZiConnectionStatistics::Opening
                                        : ZiConnectionStatistics::Failed;
}

} // namespace

ZiDiagnostics::Quality ZiConnectionPrivate::qualityOf(const ZiIODevice* object) const
{
    const ZiDiagnostics* watcher = diagnosticsOf(object);
    return watcher ? watcher->quality() : ZiDiagnostics::Unknown;
}

// Expects partsMutex to be held by statistics(), because it reads the entry and its watcher in
// place.
ZiConnectionStatistics::Device ZiConnectionPrivate::deviceFigures(
    const Device& entry, const DeviceNames& names) const
{
    const ZiIODevice& device = *entry.device;
    ZiConnectionStatistics::Device figures;
    figures.path = entry.path;
    // The first name in the map's order is shown. A list in 'names' exists only through a push, so
    // front() is valid; a device without a name keeps the field's default.
    if (const auto named = names.find(&device); named != names.end())
        figures.name = *named->second.front();
    figures.state = stateOf(device);
    figures.quality = qualityOf(&device);
    figures.bytesRead = device.bytesRead();
    figures.bytesWritten = device.bytesWritten();
    figures.error = device.errorText();
    // Client figures exist for listening devices; for others the fields keep their defaults.
    if (const auto* server = dynamic_cast<const ZiTcpServerDevice*>(&device)) {
        figures.clients = server->clientCount();
        figures.droppedClients = server->droppedClients();
    }
    return figures;
}

ZiConnectionStatistics::Filter ZiConnectionPrivate::filterFigures(const Filter& entry) const
{
    const ZiPacketExtractor& e = *entry.extractor;
    ZiConnectionStatistics::Filter figures;
    figures.name = entry.name;
    figures.quality = qualityOf(&e);
    figures.packetsIn = e.writeCount();
    figures.packetsOut = e.packetCount();
    figures.packetsDropped = e.droppedPackets();
    figures.bytesDropped = e.droppedBytes();
    return figures;
}

// The result holds copies, so it stays usable after the lock is released and after the connection
// is gone.
ZiConnectionStatistics ZiConnection::statistics() const
{
    std::lock_guard<std::mutex> guard(d->partsMutex);
    ZiConnectionPrivate::DeviceNames names;
    // Turns name -> device around into device -> names in one pass. With "a" and "b" naming one
    // device, its list holds both. The pointers refer to the map's keys, so 'names' must not
    // outlive the map or a change to it.
    for (const auto& entry : d->deviceNames)
        names[entry.second].push_back(&entry.first);
    ZiConnectionStatistics figures;
    figures.running = d->running;
    figures.devices.reserve(d->devices.size());
    for (const ZiConnectionPrivate::Device& device : d->devices)
        figures.devices.push_back(d->deviceFigures(device, names));
    figures.filters.reserve(d->filters.size());
    for (const ZiConnectionPrivate::Filter& f : d->filters)
        figures.filters.push_back(d->filterFigures(f));
    figures.channels.reserve(d->channels.size());
    for (const auto& c : d->channels)
        figures.channels.push_back(
            { c->from(), c->to(), c->forwardedBytes(), c->pendingBytes(), c->droppedBytes() });
    figures.senders.reserve(d->senders.size());
    for (const auto& s : d->senders)
        figures.senders.push_back({ s->name(), s->target(), s->sentCount() });
    return figures;
}

// Writes one "name" line per name, which reads back because rules() lists that key as repeatable.
// A key written here has to be listed there too, or fromConfig() reports it as unknown.
void ZiConnectionPrivate::writeDevice(
    std::string& text, const Device& device, const DeviceNames& names) const
{
    text += "\n[device]\n";
    ziConfig::appendLine(text, "path", device.path);
    ziConfig::appendLine(text, "mode", modeName(device.mode));
    if (const auto named = names.find(device.device.get()); named != names.end())
        for (const ZiString* name : named->second)
            ziConfig::appendLine(text, "name", *name);
    // The timeout belongs to the watcher, not to the device, so without a watcher the line is left
    // out.
    if (const ZiDiagnostics* watcher = diagnosticsOf(device.device.get()))
        ziConfig::appendLine(
            text, "disconnectTimeout", ziConfig::number(watcher->disconnectTimeout()));
}

// One "source" line per source, in binding order, which readFilters() keeps when it adds them
// again.
void ZiConnectionPrivate::writeFilter(std::string& text, const Filter& filter) const
{
    const ZiPacketExtractor* e = filter.extractor.get();
    text += "\n[filter]\n";
    ziConfig::appendLine(text, "name", filter.name);
    ziConfig::appendLine(text, "mode", ZiPacketExtractor::splitModeName(e->splitMode()));
    for (const ZiString& source : filter.sources)
        ziConfig::appendLine(text, "source", source);
    // Header and footer may hold bytes that are special in the line syntax; appendLine() escapes
    // them so that they read back exactly.
    ziConfig::appendLine(text, "header", e->header().toString());
    ziConfig::appendLine(text, "footer", e->footer().toString());
    ziConfig::appendLine(text, "timeout", ziConfig::number(e->timeout()));
    ziConfig::appendLine(text, "packetSize", ziConfig::number(e->packetSize()));
    ziConfig::appendLine(text, "payloadSize", ziConfig::number(e->payloadSize()));
    ziConfig::appendLine(text, "bufferLimit", ziConfig::number(e->bufferLimit()));
    if (const ZiDiagnostics* watcher = diagnosticsOf(e))
        ziConfig::appendLine(
            text, "disconnectTimeout", ziConfig::number(watcher->disconnectTimeout()));
}

// Describes how the graph is built, not its state: whether it runs, its counts and the channel
// buffer limit are not in the text. It takes no lock, so no other thread may add parts meanwhile.
ZiString ZiConnection::makeConfig() const
{
    // Every device's names at once: looking them up per device would make the text quadratic.
    ZiConnectionPrivate::DeviceNames names;
    for (const auto& entry : d->deviceNames)
        names[entry.second].push_back(&entry.first);
    // About what each part takes, so that the text grows without copying itself over and over.
    std::string text;
    // Only an estimate: two devices, one filter and one channel reserve 64 + 192 + 224 + 48 = 528
    // bytes. Longer names or data just make the string grow.
    text.reserve(64 + 96 * d->devices.size() + 224 * d->filters.size() + 48 * d->channels.size()
        + 80 * d->senders.size());
    text += "# ZIM connection\n[connection]\n";
    ziConfig::appendLine(text, "name", name());
    for (const ZiConnectionPrivate::Device& device : d->devices)
        d->writeDevice(text, device, names);
    for (const ZiConnectionPrivate::Filter& f : d->filters)
        d->writeFilter(text, f);
    for (const auto& c : d->channels) {
        text += "\n[channel]\n";
        ziConfig::appendLine(text, "from", c->from());
        ziConfig::appendLine(text, "to", c->to());
    }
    for (const auto& s : d->senders) {
        text += "\n[sender]\n";
        ziConfig::appendLine(text, "name", s->name());
        ziConfig::appendLine(text, "target", s->target());
        ziConfig::appendLine(text, "frequency", ziConfig::number(s->frequency()));
        ziConfig::appendLine(text, "data", s->data().toString());
    }
    return ZiString(std::move(text));
}

namespace {

// The kinds of section, in the order of rules() and of reading.
enum class SectionKind { Connection, Device, Filter, Channel, Sender, Count };

// 'keys' lists every key a section may have; 'repeatable' names those among them that may occur
// more than once.
struct Rule {
    SectionKind kind;
    const char* section;
    std::vector<const char*> keys;
    std::vector<const char*> repeatable;
};

// Readers go by 'kind', not by position. A new kind of section needs an enumerator before Count, a
// rule here and a reading step in fromConfig().
const std::vector<Rule>& rules()
{
    static const std::vector<Rule> all = {
        { SectionKind::Connection, "connection", { "name" }, {} },
        { SectionKind::Device, "device", { "path", "mode", "name", "disconnectTimeout" },
            { "name" } },
        { SectionKind::Filter, "filter",
            { "name", "mode", "source", "header", "footer", "timeout", "packetSize", "payloadSize",
                "bufferLimit", "disconnectTimeout" },
            { "source" } },
        { SectionKind::Channel, "channel", { "from", "to" }, {} },
        { SectionKind::Sender, "sender", { "name", "target", "frequency", "data" }, {} },
    };
    return all;
}

bool listed(const std::vector<const char*>& names, const ZiString& name)
{
    // Compares the text with each name through ZiString, not the pointers.
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

// The entries of a section that its kind knows; the others are reported. A key given twice
// keeps its last value, unless it may be repeated.
const Rule* checkSection(ziConfig::Section& section, ZiStringList* errors)
{
    // Edits the section in place, so it has to run before the readers, which rely on unknown keys
    // being gone and on single keys occurring once.
    const auto& all = rules();
    const auto rule = std::find_if(
        all.begin(), all.end(), [&](const Rule& r) { return section.name == r.section; });
    if (rule == all.end()) {
        ziConfig::addError(errors, section.line, "unknown section [" + section.name + "]");
        return nullptr;
    }
    std::vector<ziConfig::Entry> kept;
    for (const ziConfig::Entry& e : section.entries) {
        if (!listed(rule->keys, e.key)) {
            ziConfig::addError(
                errors, e.line, "unknown key \"" + e.key + "\" in [" + section.name + "]");
            continue;
        }
        const auto earlier = std::find_if(
            kept.begin(), kept.end(), [&](const ziConfig::Entry& k) { return k.key == e.key; });
        // With "mode = r" followed by "mode = w", one entry remains, with the value "w" and the
        // line number of the second, and the repetition is reported. Repeated "source" lines are
        // all kept.
        if (earlier != kept.end() && !listed(rule->repeatable, e.key)) {
            ziConfig::addError(errors, e.line, "\"" + e.key + "\" given twice; the last counts");
            *earlier = e;
            continue;
        }
        kept.push_back(e);
    }
    section.entries = kept;
    // Points into the static table, so it stays valid after the call.
    return &*rule;
}

// Gives the first match. For a repeatable key the callers go through section.entries themselves.
// The pointer is good as long as the section's entries are not changed.
const ziConfig::Entry* entry(const ziConfig::Section& section, const char* key)
{
    for (const ziConfig::Entry& e : section.entries)
        if (e.key == key)
            return &e;
    return nullptr;
}

// A missing key and an empty value look alike here; use entry() where the difference matters.
ZiString text(const ziConfig::Section& section, const char* key)
{
    const ziConfig::Entry* e = entry(section, key);
    return e ? e->value : ZiString();
}

// An empty value counts as missing. The error names the section's line, since there may be no
// entry to point to. After true, entry() with the same key is not null.
bool required(const ziConfig::Section& section, const char* key, ZiStringList* errors)
{
    const ziConfig::Entry* e = entry(section, key);
    if (e && !e->value.isEmpty())
        return true;
    ziConfig::addError(
        errors, section.line, "[" + section.name + "] needs a " + ZiString(key) + " value");
    return false;
}

// False for a missing key and for a bad number, but only the bad number is reported, so optional
// keys can be left out silently. Callers set a value only after true and otherwise keep the
// default.
template <class T>
bool readNumber(const ziConfig::Section& section, const char* key, T* value, ZiStringList* errors,
    bool (*convert)(const ZiString&, T*))
{
    const ziConfig::Entry* e = entry(section, key);
    if (!e)
        return false;
    if (convert(e->value, value))
        return true;
    ziConfig::addError(errors, e->line, "\"" + e->value + "\" is not a number for " + key);
    return false;
}

void readDevice(ZiConnection& c, const ziConfig::Section& s, ZiStringList* errors)
{
    if (!required(s, "path", errors))
        return;
    ZiIODevice::DeviceMode mode = ZiIODevice::ReadWrite;
    if (const ziConfig::Entry* e = entry(s, "mode")) {
        ZiString path;
        // Borrows the path syntax to read a lone mode word: "r" becomes "x|r", which splits into
        // "x" and ReadOnly. An unknown word leaves the bar in the path, so the path is no longer
        // "x".
        if (!ZiConnection::splitFullPathWithMode("x|" + e->value, &path, &mode) || path != "x") {
            ziConfig::addError(errors, e->line, "unknown device mode \"" + e->value + "\"");
            // The reset is needed for a value such as "a|r": "x|a|r" splits into "x|a" and
            // ReadOnly, so the mode has been changed although the value is refused.
            mode = ZiIODevice::ReadWrite;
        }
    }
    // Not opened here; start() does that. A second section with the same path reaches the same
    // device and widens its mode.
    ZiIODevice* device = c.addDevice(text(s, "path"), mode, false);
    if (!device) {
        // entry() cannot be null here, because required() has found the path above.
        ziConfig::addError(
            errors, entry(s, "path")->line, "cannot use device path \"" + text(s, "path") + "\"");
        return;
    }
    for (const ziConfig::Entry& e : s.entries)
        if (e.key == "name") {
            // The first device keeps a disputed name. The same name given again for the same
            // device is no error.
            if (c.deviceNames.contains(e.value) && c.deviceNames.value(e.value) != device)
                ziConfig::addError(errors, e.line, "device name \"" + e.value + "\" taken");
            else
                c.deviceNames.insert(e.value, device);
        }
    float timeout = 0;
    if (readNumber(s, "disconnectTimeout", &timeout, errors, ziConfig::toFloat))
        if (ZiDiagnostics* d = c.diagnostics.value(device))
            d->setDisconnectTimeout(timeout);
}

// A missing number leaves the extractor's own setting, while a missing header or footer is set to
// empty.
void configureFilter(
    ZiConnection& c, ZiPacketExtractor* e, const ziConfig::Section& s, ZiStringList* errors)
{
    // Built from pointer and size, so zero bytes inside the value are kept. Both temporary strings
    // live until the end of the statement.
    e->setHeader(ZiByteArray(text(s, "header").data(), text(s, "header").size()));
    e->setFooter(ZiByteArray(text(s, "footer").data(), text(s, "footer").size()));
    double timeout = 0;
    if (readNumber(s, "timeout", &timeout, errors, ziConfig::toDouble))
        e->setTimeout(timeout);
    // Shared by the three reads below. Each setter runs only after its own key was converted, so a
    // value from an earlier key is not passed on.
    int size = 0;
    if (readNumber(s, "packetSize", &size, errors, ziConfig::toInt))
        e->setPacketSize(size);
    if (readNumber(s, "payloadSize", &size, errors, ziConfig::toInt))
        e->setPayloadSize(size);
    if (readNumber(s, "bufferLimit", &size, errors, ziConfig::toInt))
        e->setBufferLimit(size);
    float disconnect = 0;
    if (readNumber(s, "disconnectTimeout", &disconnect, errors, ziConfig::toFloat))
        if (ZiDiagnostics* d = c.diagnostics.value(e))
            d->setDisconnectTimeout(disconnect);
}

// 'added' counts the sources at the front of the list that are already bound, so it is also the
// position of the next one to try. 'extractor' stays null until the first source succeeds.
struct PendingFilter {
    const ziConfig::Section* section;
    ZiPacketExtractor::SplitMode mode;
    std::vector<const ziConfig::Entry*> sources;
    std::size_t added = 0;
    ZiPacketExtractor* extractor = nullptr;
};

// A filter's sources may be filters written after it: each round adds, filter by filter and
// in their order, the sources that exist by then, until a round adds none.
void readFilters(
    ZiConnection& c, const std::vector<const ziConfig::Section*>& sections, ZiStringList* errors)
{
    std::vector<PendingFilter> pending;
    for (const ziConfig::Section* s : sections) {
        if (!required(*s, "name", errors) || !required(*s, "source", errors))
            continue;
        // Without a "mode" line the filter keeps the mode None.
        PendingFilter p { s, ZiPacketExtractor::None, {} };
        if (const ziConfig::Entry* e = entry(*s, "mode"))
            if (!ZiPacketExtractor::splitModeFromText(e->value, &p.mode))
                ziConfig::addError(errors, e->line, "unknown split mode \"" + e->value + "\"");
        for (const ziConfig::Entry& e : s->entries)
            if (e.key == "source")
                p.sources.push_back(&e);
        pending.push_back(p);
    }
    // Say B reads A and A reads a device, with B written first. Round one leaves B waiting and
    // adds A, round two adds B, and round three adds nothing and ends the loop. Each further round
    // needs at least one added source, so the loop is finite even when filters refer to each other
    // in a circle.
    for (bool progress = true; progress;) {
        progress = false;
        for (PendingFilter& p : pending)
            while (p.added < p.sources.size()) {
                const ZiString& source = p.sources[p.added]->value;
                // Null can mean a source that does not exist yet. The filter then waits for the
                // next round, and its later sources wait with it, which keeps their order as
                // written.
                ZiPacketExtractor* e = c.addFilter(text(*p.section, "name"), source, p.mode);
                if (!e)
                    break;
                // The filter exists from its first source on, so it is configured then, once per
                // section, and not again for further sources.
                if (!p.extractor)
                    configureFilter(c, e, *p.section, errors);
                p.extractor = e;
                ++p.added;
                progress = true;
            }
    }
    // What no round could add is reported at its own line. A filter that got none of its sources
    // does not exist, so channels from it will fail as well.
    for (const PendingFilter& p : pending)
        for (std::size_t i = p.added; i < p.sources.size(); ++i) {
            const ZiString& source = p.sources[i]->value;
            const bool known = c.device(source) || c.filter(source);
            ziConfig::addError(errors, p.sources[i]->line,
                (known ? "source \"" + source + "\" would feed the filter its own packets"
                       : "unknown source \"" + source + "\""));
        }
}

void readChannel(ZiConnection& c, const ziConfig::Section& s, ZiStringList* errors)
{
    if (!required(s, "from", errors) || !required(s, "to", errors))
        return;
    // addChannel() does not tell which end is missing, so the message names both.
    if (!c.addChannel(text(s, "from"), text(s, "to")))
        ziConfig::addError(errors, s.line,
            "no device or filter \"" + text(s, "from") + "\" or no device \"" + text(s, "to")
                + "\"");
}

void readSender(ZiConnection& c, const ziConfig::Section& s, ZiStringList* errors)
{
    if (!required(s, "name", errors) || !required(s, "target", errors))
        return;
    float frequency = 0;
    // The result is not needed: a sender without a "frequency" line is added with 0.
    readNumber(s, "frequency", &frequency, errors, ziConfig::toFloat);
    // Name and target are known not to be empty here, so false means that the target is no device
    // of this connection.
    if (!c.addSender(text(s, "name"), text(s, "target"), frequency, false)) {
        ziConfig::addError(errors, s.line, "no device \"" + text(s, "target") + "\"");
        return;
    }
    // Has to follow addSender(), which makes the name known. Without a "data" line the sender gets
    // empty data.
    const ZiString data = text(s, "data");
    c.setSenderFixedData(text(s, "name"), ZiByteArray(data.data(), data.size()));
}

} // namespace

// Gives a connection even when the text has errors: faulty lines are reported and the rest is
// built, so the caller has to look at 'errors' to judge the result. The connection is not started.
std::unique_ptr<ZiConnection> ZiConnection::fromConfig(
    const ZiString& configText, ZiStringList* errors)
{
    // Owns the sections that 'byKind' and the readers point into, so it must not grow or shrink
    // after this.
    std::vector<ziConfig::Section> sections = ziConfig::parse(configText, errors);
    // Sorting by kind frees the text from a fixed order: a channel may be written before its
    // devices, yet the devices are read first, then filters, then channels and senders, each
    // finding what it refers to.
    std::vector<const ziConfig::Section*> byKind[static_cast<int>(SectionKind::Count)];
    for (ziConfig::Section& s : sections)
        if (const Rule* rule = checkSection(s, errors))
            byKind[static_cast<int>(rule->kind)].push_back(&s);
    const auto sectionsOf = [&](SectionKind kind) -> const std::vector<const ziConfig::Section*>& {
        return byKind[static_cast<int>(kind)];
    };
    auto c = std::make_unique<ZiConnection>();
    // If several [connection] sections are given, the last one names the connection.
    if (!sectionsOf(SectionKind::Connection).empty())
        c->setName(text(*sectionsOf(SectionKind::Connection).back(), "name"));
    for (const ziConfig::Section* s : sectionsOf(SectionKind::Device))
        readDevice(*c, *s, errors);
    // All filters go in one call, because a filter may have to wait for another one written later.
    readFilters(*c, sectionsOf(SectionKind::Filter), errors);
    for (const ziConfig::Section* s : sectionsOf(SectionKind::Channel))
        readChannel(*c, *s, errors);
    for (const ziConfig::Section* s : sectionsOf(SectionKind::Sender))
        readSender(*c, *s, errors);
    return c;
}
