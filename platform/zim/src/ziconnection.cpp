/*
 * Owns a graph of devices, packet filters, channels and senders, runs it, and turns it into
 * configuration text and back. Data enters through a device's "threadedReadEvent", passes through
 * filters and is written by channels into target devices; senders write data of their own. Each
 * device and filter also has a watcher in diagnostics. The add methods accept only sources and
 * targets that exist already, so the graph grows from the devices outwards. fromConfig() keeps to
 * that order whatever the order of the text, and the destructor takes the graph down the other
 * way.
 */
#include "zim/ziconnection.h"

#include "zichannel.h"
#include "ziconfigtext.h"
#include "zisender.h"
#include "zistreamdevice.h"
#include "zitcpserverdevice.h"

#include <algorithm>

namespace {

// NotOpen for a word that names no mode.
ZiIODevice::DeviceMode modeFromWord(const ZiString& word)
{
    // Case does not matter, which also lets the names written by modeName() be read back:
    // "ReadOnly" becomes "readonly".
    const ZiString w = word.toLower();
    if (w == "r" || w == "ro" || w == "read" || w == "readonly" || w == "1")
        return ZiIODevice::ReadOnly;
    if (w == "w" || w == "wo" || w == "write" || w == "writeonly" || w == "2")
        return ZiIODevice::WriteOnly;
    if (w == "rw" || w == "wr" || w == "readwrite" || w == "3")
        return ZiIODevice::ReadWrite;
    return ZiIODevice::NotOpen;
}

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

ZiIODevice* createDevice(const ZiString& path)
{
    // The prefix alone decides; every other path is left to ZiStreamDevice. Either may give null,
    // which addDevice() passes on.
    if (path.startsWith("tcpserver:"))
        return ZiTcpServerDevice::create(path);
    return ZiStreamDevice::create(path);
}

} // namespace

ZiConnection::ZiConnection(const ZiString& name)
    : ZiObject(name, false)
    , m_channelBufferLimit(ZiChannel::defaultBufferLimit)
{
    ziDeclareClass("ZiConnection", nullptr);
}

ZiConnection::~ZiConnection()
{
    // Stops everything before the first object goes. Senders and channels hold plain pointers to
    // their target devices, so they are deleted before the devices.
    stop();
    for (ZiSender* sender : m_senders)
        delete sender;
    for (ZiChannel* channel : m_channels)
        delete channel;
    for (auto& entry : diagnostics)
        delete entry.second;
    diagnostics.clear();
    // Downstream filters first, so that no filter is fed by one already gone.
    for (auto it = m_filters.rbegin(); it != m_filters.rend(); ++it)
        delete it->extractor;
    // Devices go last because all other parts read from them or write to them.
    for (Device& device : m_devices)
        delete device.device;
    // The names map to the devices just deleted and must not outlive them.
    deviceNames.clear();
}

bool ZiConnection::splitFullPathWithMode(
    const ZiString& fullPath, ZiString* path, ZiIODevice::DeviceMode* mode)
{
    ZiString devicePath = fullPath;
    ZiIODevice::DeviceMode deviceMode = ZiIODevice::ReadWrite;
    // The last bar counts, and only if a mode word follows it. "/dev/ttyS0 | ro" gives the path
    // "/dev/ttyS0" and ReadOnly, while "a|b" stays whole and gets ReadWrite.
    const int bar = fullPath.findLast('|');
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
    // An empty path is the only failure; both results are written even then, and either pointer
    // may be null.
    return !devicePath.isEmpty();
}

const ZiConnection::Device* ZiConnection::findDevice(const ZiString& path) const
{
    // The index holds positions in m_devices, not pointers, so it stays right while devices are
    // only appended. Filters and senders are looked up in the same way.
    const auto it = m_deviceIndex.find(path);
    return it == m_deviceIndex.end() ? nullptr : &m_devices[it->second];
}

const ZiConnection::Filter* ZiConnection::findFilter(const ZiString& name) const
{
    const auto it = m_filterIndex.find(name);
    return it == m_filterIndex.end() ? nullptr : &m_filters[it->second];
}

ZiSender* ZiConnection::findSender(const ZiString& name) const
{
    const auto it = m_senderIndex.find(name);
    return it == m_senderIndex.end() ? nullptr : m_senders[it->second];
}

ZiIODevice* ZiConnection::device(const ZiString& path) const
{
    // Paths are trimmed here as in addDevice(), which stores the trimmed form. Filter names are
    // compared exactly as given.
    const Device* d = findDevice(path.trimmed());
    return d ? d->device : nullptr;
}

ZiPacketExtractor* ZiConnection::filter(const ZiString& name) const
{
    const Filter* f = findFilter(name);
    return f ? f->extractor : nullptr;
}

ZiStringList ZiConnection::devicePaths() const
{
    ZiStringList list;
    for (const Device& d : m_devices)
        list.append(d.path);
    return list;
}

ZiStringList ZiConnection::filterNames() const
{
    ZiStringList list;
    for (const Filter& f : m_filters)
        list.append(f.name);
    return list;
}

ZiStringList ZiConnection::filterSources(const ZiString& name) const
{
    const Filter* f = findFilter(name);
    return f ? f->sources : ZiStringList();
}

ZiIODevice* ZiConnection::sourceObject(const ZiString& source) const
{
    // A device wins over a filter of the same name. feeds() follows the same rule, as the two must
    // agree on what a source means.
    if (ZiIODevice* d = device(source))
        return d;
    return filter(source);
}

// True when the packets of filter 'filterName' reach 'source', so that feeding 'source' into
// that filter would make a loop.
// Each filter upstream is looked at once, so that filters fed by many paths (diamonds) do
// not make the search exponential.
bool ZiConnection::feeds(const ZiString& filterName, const ZiString& source) const
{
    // Walks upstream from the source with a work list. If B is fed by A, then for filter A and
    // source B the list goes from B to A and finds the loop; a filter naming itself is found at
    // once. The pointers refer to names in m_filters and to the argument, none of which changes
    // during the search.
    std::vector<const ZiString*> work { &source };
    std::set<const Filter*> seen;
    while (!work.empty()) {
        const ZiString& name = *work.back();
        work.pop_back();
        // A device has no sources of its own, so the path ends here.
        if (findDevice(name))
            continue;
        if (name == filterName)
            return true;
        const Filter* f = findFilter(name);
        if (!f || !seen.insert(f).second)
            continue;
        for (const ZiString& upstream : f->sources)
            work.push_back(&upstream);
    }
    return false;
}

ZiDiagnostics* ZiConnection::watch(ZiIODevice* object, const ZiString& name)
{
    auto* watcher = new ZiDiagnostics(name);
    ZiObject::ziConnectU(object, "threadedReadEvent", watcher, watcher, "dataReceived");
    diagnostics.insert(object, watcher);
    // start() reaches only the watchers that exist when it is called; one added to a running
    // connection has to be started here.
    if (m_running)
        watcher->start();
    return watcher;
}

ZiIODevice* ZiConnection::addDevice(
    const ZiString& path, ZiIODevice::DeviceMode mode, bool startNow)
{
    const ZiString devicePath = path.trimmed();
    // Bits other than reading and writing are dropped. A mode without either of them is refused.
    const int wanted = mode & ZiIODevice::ReadWrite;
    if (devicePath.isEmpty() || wanted == ZiIODevice::NotOpen)
        return nullptr;
    if (const auto known = m_deviceIndex.find(devicePath); known != m_deviceIndex.end()) {
        Device& d = m_devices[known->second];
        // A path has one device, shared by all who ask for it, so modes only widen: asked for
        // ReadOnly and later WriteOnly, it carries both. A device that is open has to be reopened
        // for the wider mode to take effect.
        const int widened = d.mode | wanted;
        if (widened != d.mode && d.device->isOpen()) {
            d.device->close();
            d.device->open(widened);
        }
        d.mode = widened;
        if (startNow || m_running)
            d.device->open(d.mode);
        return d.device;
    }
    ZiIODevice* device = createDevice(devicePath);
    if (!device)
        return nullptr;
    // The size before the push_back is the position that the new device gets, so the index is
    // filled first.
    m_deviceIndex.emplace(devicePath, m_devices.size());
    m_devices.push_back({ devicePath, device, wanted });
    watch(device, devicePath);
    // Opened after watch(), so that the watcher is bound before the first data arrives.
    if (startNow || m_running)
        device->open(wanted);
    return device;
}

ZiPacketExtractor* ZiConnection::addFilter(
    const ZiString& name, const ZiString& source, ZiPacketExtractor::SplitMode mode)
{
    ZiIODevice* from = sourceObject(source);
    // The loop test also covers filters that exist already, since a further source can close a
    // loop as well. Nothing has been changed when null is returned.
    if (name.isEmpty() || !from || feeds(name, source))
        return nullptr;
    // Calling again with a known name adds a source to that filter and sets its mode, which is how
    // a filter gets several sources.
    if (const auto known = m_filterIndex.find(name); known != m_filterIndex.end()) {
        Filter& f = m_filters[known->second];
        if (f.extractor->splitMode() != mode)
            f.extractor->setSplitMode(mode);
        // A source already bound is not bound again, or its data would be fed twice.
        if (!f.sources.contains(source)) {
            f.sources.append(source);
            ZiObject::ziConnectU(from, "threadedReadEvent", f.extractor, f.extractor, "feed");
        }
        return f.extractor;
    }
    auto* extractor = new ZiPacketExtractor(name, mode);
    m_filterIndex.emplace(name, m_filters.size());
    m_filters.push_back({ name, extractor, { source } });
    ZiObject::ziConnectU(from, "threadedReadEvent", extractor, extractor, "feed");
    watch(extractor, name);
    return extractor;
}

bool ZiConnection::addChannel(const ZiString& from, const ZiString& to)
{
    ZiIODevice* source = sourceObject(from);
    ZiIODevice* target = device(to);
    if (!source || !target)
        return false;
    // The target is trimmed as device() does, and channelState() builds its key in the same way.
    const auto key = std::make_pair(from, to.trimmed());
    // A known pair counts as success but gets no second channel, which would write everything
    // twice.
    if (m_channelIndex.count(key))
        return true;
    auto* channel = new ZiChannel(from, key.second, target);
    // The limit and the "connected" binding come before the data binding, so the first chunk
    // already finds the channel fully set up.
    channel->setBufferLimit(m_channelBufferLimit);
    ZiObject::ziConnectU(target, "connected", channel, channel, "targetOpened");
    ZiObject::ziConnectU(source, "threadedReadEvent", channel, channel, "forward");
    m_channelIndex.emplace(key, channel);
    m_channels.push_back(channel);
    return true;
}

ZiConnection::ChannelState ZiConnection::channelState(
    const ZiString& from, const ZiString& to) const
{
    const auto it = m_channelIndex.find(std::make_pair(from, to.trimmed()));
    if (it == m_channelIndex.end())
        return {};
    const ZiChannel* c = it->second;
    return { c->forwardedBytes(), c->pendingBytes(), c->droppedBytes(), c->droppedChunks() };
}

void ZiConnection::setChannelBufferLimit(int bytes)
{
    // Remembered for channels added later as well as handed to the present ones, which drop their
    // oldest chunks if they now hold too much.
    m_channelBufferLimit = bytes < 0 ? 0 : bytes;
    for (ZiChannel* c : m_channels)
        c->setBufferLimit(m_channelBufferLimit);
}

bool ZiConnection::addSender(
    const ZiString& name, const ZiString& target, float frequency, bool startNow)
{
    ZiIODevice* targetDevice = device(target);
    if (name.isEmpty() || !targetDevice)
        return false;
    ZiSender* sender = findSender(name);
    // A known sender is redirected and keeps the data set by setSenderFixedData().
    if (sender) {
        sender->setTarget(target.trimmed(), targetDevice);
        sender->setFrequency(frequency);
    } else {
        sender = new ZiSender(name, target.trimmed(), targetDevice, frequency);
        m_senderIndex.emplace(name, m_senders.size());
        m_senders.push_back(sender);
    }
    if (startNow || m_running)
        sender->start();
    return true;
}

bool ZiConnection::setSenderFixedData(const ZiString& name, const ZiByteArray& data)
{
    ZiSender* sender = findSender(name);
    if (!sender)
        return false;
    sender->setData(data);
    return true;
}

void ZiConnection::start()
{
    // Set first, so that parts added from now on are started by the add methods. Watchers start
    // before the devices deliver data, and senders start once their targets have been asked to
    // open.
    m_running = true;
    for (auto& entry : diagnostics)
        entry.second->start();
    for (Device& d : m_devices)
        d.device->open(d.mode);
    for (ZiSender* s : m_senders)
        s->start();
}

void ZiConnection::stop()
{
    // The reverse of start(): senders stop before their targets close, and the watchers stay until
    // no source is left open.
    m_running = false;
    for (ZiSender* s : m_senders)
        s->stop();
    for (Device& d : m_devices)
        d.device->close();
    for (Filter& f : m_filters)
        f.extractor->close();
    for (auto& entry : diagnostics)
        entry.second->stop();
}

void ZiConnection::writeDevice(
    std::string& text, const Device& device, const DeviceNames& names) const
{
    text += "\n[device]\n";
    ziConfig::appendLine(text, "path", device.path);
    ziConfig::appendLine(text, "mode", modeName(device.mode));
    // A device may have several names or none; each gets a "name" line, which the rules allow to
    // repeat.
    if (const auto named = names.find(device.device); named != names.end())
        for (const ZiString* name : named->second)
            ziConfig::appendLine(text, "name", *name);
    if (const ZiDiagnostics* d = diagnostics.value(device.device))
        ziConfig::appendLine(text, "disconnectTimeout", ziConfig::number(d->disconnectTimeout()));
}

void ZiConnection::writeFilter(std::string& text, const Filter& filter) const
{
    const ZiPacketExtractor* e = filter.extractor;
    text += "\n[filter]\n";
    ziConfig::appendLine(text, "name", filter.name);
    ziConfig::appendLine(text, "mode", ZiPacketExtractor::splitModeName(e->splitMode()));
    for (const ZiString& source : filter.sources)
        ziConfig::appendLine(text, "source", source);
    // The raw bytes are passed on, as appendLine() does the escaping; escaping them here too would
    // double it.
    ziConfig::appendLine(text, "header", e->header().toString());
    ziConfig::appendLine(text, "footer", e->footer().toString());
    ziConfig::appendLine(text, "timeout", ziConfig::number(e->timeout()));
    ziConfig::appendLine(text, "packetSize", ziConfig::number(e->packetSize()));
    ziConfig::appendLine(text, "payloadSize", ziConfig::number(e->payloadSize()));
    ziConfig::appendLine(text, "bufferLimit", ziConfig::number(e->bufferLimit()));
    // The cast only matches the key type of the map; the filter is not changed.
    if (const ZiDiagnostics* d = diagnostics.value(const_cast<ZiPacketExtractor*>(e)))
        ziConfig::appendLine(text, "disconnectTimeout", ziConfig::number(d->disconnectTimeout()));
}

ZiString ZiConnection::makeConfig() const
{
    // Every device's names at once: looking them up per device would make the text quadratic.
    DeviceNames names;
    // Turns name to device into device to names. The pointers refer to the keys of deviceNames, so
    // that map must stay unchanged until the text is done.
    for (const auto& entry : deviceNames)
        names[entry.second].push_back(&entry.first);
    // About what each part takes, so that the text grows without copying itself over and over.
    std::string text;
    // Two devices, one filter and one channel reserve 64 + 192 + 224 + 48 = 528 characters. It is
    // only an estimate, and longer texts still grow.
    text.reserve(64 + 96 * m_devices.size() + 224 * m_filters.size() + 48 * m_channels.size()
        + 80 * m_senders.size());
    text += "# ZIM connection\n[connection]\n";
    ziConfig::appendLine(text, "name", name());
    for (const Device& d : m_devices)
        writeDevice(text, d, names);
    for (const Filter& f : m_filters)
        writeFilter(text, f);
    for (const ZiChannel* c : m_channels) {
        text += "\n[channel]\n";
        ziConfig::appendLine(text, "from", c->from());
        ziConfig::appendLine(text, "to", c->to());
    }
    for (const ZiSender* s : m_senders) {
        text += "\n[sender]\n";
        ziConfig::appendLine(text, "name", s->name());
        ziConfig::appendLine(text, "target", s->target());
        ziConfig::appendLine(text, "frequency", ziConfig::number(s->frequency()));
        ziConfig::appendLine(text, "data", s->data().toString());
    }
    return ZiString(std::move(text));
}

namespace {

// What a section may contain. A repeatable key must be listed in keys too, because checkSection()
// looks there first.
struct Rule {
    const char* section;
    std::vector<const char*> keys;
    std::vector<const char*> repeatable;
};

const std::vector<Rule>& rules()
{
    // The order matters: fromConfig() uses the position of a rule as the index into byKind, with
    // connection at 0 and sender at 4. A new kind goes at the end and needs a larger byKind. The
    // list is built once, so pointers into it stay valid.
    static const std::vector<Rule> all = {
        { "connection", { "name" }, {} },
        { "device", { "path", "mode", "name", "disconnectTimeout" }, { "name" } },
        { "filter",
            { "name", "mode", "source", "header", "footer", "timeout", "packetSize", "payloadSize",
                "bufferLimit", "disconnectTimeout" },
            { "source" } },
        { "channel", { "from", "to" }, {} },
        { "sender", { "name", "target", "frequency", "data" }, {} },
    };
    return all;
}

bool listed(const std::vector<const char*>& names, const ZiString& name)
{
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

// The entries of a section that its kind knows; the others are reported. A key given twice
// keeps its last value, unless it may be repeated.
const Rule* checkSection(ziConfig::Section& section, ZiStringList* errors)
{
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
        // The later entry takes the place of the earlier one, line number included: "mode = r"
        // followed by "mode = w" leaves one entry with w. Repeatable keys are all kept, in their
        // order.
        if (earlier != kept.end() && !listed(rule->repeatable, e.key)) {
            ziConfig::addError(errors, e.line, "\"" + e.key + "\" given twice; the last counts");
            *earlier = e;
            continue;
        }
        kept.push_back(e);
    }
    section.entries = kept;
    // Points into the static list of rules, not into a copy, so that the caller can work out the
    // position.
    return &*rule;
}

const ziConfig::Entry* entry(const ziConfig::Section& section, const char* key)
{
    // Gives the first match only; the readers of repeatable keys go through the entries
    // themselves.
    for (const ziConfig::Entry& e : section.entries)
        if (e.key == key)
            return &e;
    return nullptr;
}

ZiString text(const ziConfig::Section& section, const char* key)
{
    const ziConfig::Entry* e = entry(section, key);
    // A missing key and an empty value look the same here; entry() tells them apart.
    return e ? e->value : ZiString();
}

bool required(const ziConfig::Section& section, const char* key, ZiStringList* errors)
{
    const ziConfig::Entry* e = entry(section, key);
    // A key with an empty value is as good as missing. The error names the section's line, as
    // there may be no entry to point at.
    if (e && !e->value.isEmpty())
        return true;
    ziConfig::addError(
        errors, section.line, "[" + section.name + "] needs a " + ZiString(key) + " value");
    return false;
}

// Returns true only when a number was read. A missing key is no error, and in both failing cases
// the value stays as the caller set it, so callers apply a setting only on true.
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
        // Borrows the mode words of full paths by putting a dummy path in front. "x|ro" splits
        // into "x" and ReadOnly; an unknown word is left in the path, "x|abc", and shows up as a
        // path other than "x".
        if (!ZiConnection::splitFullPathWithMode("x|" + e->value, &path, &mode) || path != "x") {
            ziConfig::addError(errors, e->line, "unknown device mode \"" + e->value + "\"");
            mode = ZiIODevice::ReadWrite;
        }
    }
    // Only created, not opened: reading a configuration starts nothing.
    ZiIODevice* device = c.addDevice(text(s, "path"), mode, false);
    if (!device) {
        ziConfig::addError(
            errors, entry(s, "path")->line, "cannot use device path \"" + text(s, "path") + "\"");
        return;
    }
    for (const ziConfig::Entry& e : s.entries)
        if (e.key == "name") {
            // The first device keeps a name. The same device giving its name again is no error.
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

void configureFilter(
    ZiConnection& c, ZiPacketExtractor* e, const ziConfig::Section& s, ZiStringList* errors)
{
    // Built from pointer and length, so that a NUL byte in a header or footer does not end it. A
    // missing key sets an empty one.
    e->setHeader(ZiByteArray(text(s, "header").data(), text(s, "header").size()));
    e->setFooter(ZiByteArray(text(s, "footer").data(), text(s, "footer").size()));
    double timeout = 0;
    if (readNumber(s, "timeout", &timeout, errors, ziConfig::toDouble))
        e->setTimeout(timeout);
    // Shared by the three settings below; each is applied only when its own key was read, so a
    // value left from the one before is not used.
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

// A filter section on its way into the connection. "added" counts the sources already bound and is
// thus the index of the next one to try; the extractor stays null until the first source is
// accepted. The pointers refer to the sections held by fromConfig().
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
        // A section without a name or a source is reported and left out, and the others are still
        // read.
        if (!required(*s, "name", errors) || !required(*s, "source", errors))
            continue;
        PendingFilter p { s, ZiPacketExtractor::None, {} };
        if (const ziConfig::Entry* e = entry(*s, "mode"))
            if (!ZiPacketExtractor::splitModeFromText(e->value, &p.mode))
                ziConfig::addError(errors, e->line, "unknown split mode \"" + e->value + "\"");
        for (const ziConfig::Entry& e : s->entries)
            if (e.key == "source")
                p.sources.push_back(&e);
        pending.push_back(p);
    }
    // With A fed by B and B fed by a device, the first round fails for A and adds B, the second
    // adds A, and the third adds nothing and ends the loop. Each further round needs at least one
    // newly bound source, so the number of rounds is bounded.
    for (bool progress = true; progress;) {
        progress = false;
        for (PendingFilter& p : pending)
            while (p.added < p.sources.size()) {
                const ZiString& source = p.sources[p.added]->value;
                // Null means that the source does not exist yet or would close a loop. The filter
                // then waits for the next round, so its sources are bound in the order written.
                ZiPacketExtractor* e = c.addFilter(text(*p.section, "name"), source, p.mode);
                if (!e)
                    break;
                // Configured once, when the first source is bound; further sources bring back the
                // same extractor. The test must come before the assignment below.
                if (!p.extractor)
                    configureFilter(c, e, *p.section, errors);
                p.extractor = e;
                ++p.added;
                progress = true;
            }
    }
    // Whatever is still unbound is reported at its own line. Two filters that name only each other
    // are never made, so both appear as unknown sources.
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
    // The result is not needed: a missing or unreadable frequency leaves 0, and the sender is
    // added all the same.
    readNumber(s, "frequency", &frequency, errors, ziConfig::toFloat);
    if (!c.addSender(text(s, "name"), text(s, "target"), frequency, false)) {
        ziConfig::addError(errors, s.line, "no device \"" + text(s, "target") + "\"");
        return;
    }
    const ZiString data = text(s, "data");
    // Sets the data by pointer and length, NUL bytes included; without a "data" key the sender
    // gets an empty array.
    c.setSenderFixedData(text(s, "name"), ZiByteArray(data.data(), data.size()));
}

} // namespace

ZiConnection* ZiConnection::fromConfig(const ZiString& configText, ZiStringList* errors)
{
    std::vector<ziConfig::Section> sections = ziConfig::parse(configText, errors);
    // Sorted by kind, so a channel may stand in the text before the devices it joins. The pointers
    // refer to elements of "sections", which must not grow or shrink from here on.
    std::vector<const ziConfig::Section*> byKind[5];
    for (ziConfig::Section& s : sections)
        if (const Rule* rule = checkSection(s, errors))
            byKind[rule - rules().data()].push_back(&s);
    // The caller owns the result. It is returned even when errors were reported, with all parts
    // that could be read, and nothing is opened before start().
    auto* c = new ZiConnection;
    // With several [connection] sections the last one gives the name.
    if (!byKind[0].empty())
        c->setName(text(*byKind[0].back(), "name"));
    // Devices come first and filters second, as channels may read from both; channels and senders
    // need their target devices to exist.
    for (const ziConfig::Section* s : byKind[1])
        readDevice(*c, *s, errors);
    readFilters(*c, byKind[2], errors);
    for (const ziConfig::Section* s : byKind[3])
        readChannel(*c, *s, errors);
    for (const ziConfig::Section* s : byKind[4])
        readSender(*c, *s, errors);
    return c;
}
