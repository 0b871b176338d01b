#include "zim/ziobject.h"

#include "zim/ziglobal.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <thread>

namespace {

// Guards the bindings of every object and the class registry.
std::shared_mutex& handlerLock()
{
    static auto* lock = new std::shared_mutex;
    return *lock;
}

struct ObjectList {
    std::mutex mutex;
    ZiObject* first = nullptr;
    ZiObject* last = nullptr;
};

// Never destroyed: objects with static storage duration may outlive any other static.
ObjectList& objectList()
{
    static auto* list = new ObjectList;
    return *list;
}

// Found by the name's characters, so that declaring a class allocates nothing.
using MetaClasses = std::map<std::string, ZiMetaClass*, std::less<>>;

MetaClasses& metaClasses()
{
    static auto* classes = new MetaClasses;
    return *classes;
}

const ZiMetaClass* baseMetaClass()
{
    // The constructor comes here before ziDeclareClass can run on the object, so the registry gets
    // its first entry without handlerLock; the static's initialisation admits one thread.
    static const ZiMetaClass* meta = [] {
        auto* m = new ZiMetaClass("ZiObject", nullptr);
        metaClasses()["ZiObject"] = m;
        return m;
    }();
    return meta;
}

} // namespace

// Tracks handler calls in flight on a receiver, so that its destruction can wait for them.
struct ZiObjectLife {
    std::mutex mutex;
    std::condition_variable idle;
    bool alive = true;
    // One entry per call in flight. A thread that re-enters the receiver is listed more than once,
    // and leave() takes out a single entry.
    std::vector<std::thread::id> callers;

    bool enter()
    {
        // Testing alive and adding the caller are one step under the mutex: end() either sees the
        // call and waits for it, or the call is refused.
        std::lock_guard<std::mutex> guard(mutex);
        if (!alive)
            return false;
        callers.push_back(std::this_thread::get_id());
        return true;
    }

    void leave()
    {
        std::lock_guard<std::mutex> guard(mutex);
        callers.erase(std::find(callers.begin(), callers.end(), std::this_thread::get_id()));
        idle.notify_all();
    }

    // Calls of the destroying thread itself (a handler that destroys its receiver) are not
    // waited for: they are below us on this very stack.
    void end()
    {
        // May run twice, when a derived destructor calls ziDisconnectAll before ~ZiObject does;
        // the second run finds no foreign caller and returns.
        std::unique_lock<std::mutex> guard(mutex);
        alive = false;
        const auto self = std::this_thread::get_id();
        idle.wait(guard, [&] {
            return std::all_of(
                callers.begin(), callers.end(), [&](std::thread::id id) { return id == self; });
        });
    }
};

struct ZiObjectBinding {
    ZiString event;
    ZiObject* receiver;
    ZiObject* handlerObject;
    const ZiMethodInfo* handler;
    std::shared_ptr<ZiObjectLife> life;
};

class ZiObjectPrivate {
public:
    using Property = std::pair<ZiString, ZiVariant>;

    ZiObjectPrivate(const ZiString& name, bool service)
        : meta(baseMetaClass())
        , service(service)
        , name(name)
        , life(std::make_shared<ZiObjectLife>())
    {
    }

    // The property 'name', or the end; with the mutex held.
    std::vector<Property>::iterator findProperty(const ZiString& propertyName);
    std::vector<Property>::const_iterator findProperty(const ZiString& propertyName) const;

    std::atomic<const ZiMetaClass*> meta;
    const bool service;
    mutable std::mutex mutex;
    ZiString name;
    // In the order they were set. Objects hold a handful of properties: one block of memory
    // for them all, searched from the front, keeps making and dropping many objects cheap.
    std::vector<Property> properties;
    std::vector<ZiObjectBinding> outgoing;
    std::vector<ZiObject*> incoming;
    std::shared_ptr<ZiObjectLife> life;
    ZiObject* prev = nullptr;
    ZiObject* next = nullptr;
};

std::vector<ZiObjectPrivate::Property>::iterator ZiObjectPrivate::findProperty(
    const ZiString& propertyName)
{
    return std::find_if(properties.begin(), properties.end(),
        [&](const Property& p) { return p.first == propertyName; });
}

std::vector<ZiObjectPrivate::Property>::const_iterator ZiObjectPrivate::findProperty(
    const ZiString& propertyName) const
{
    return std::find_if(properties.begin(), properties.end(),
        [&](const Property& p) { return p.first == propertyName; });
}

ZiObject::ZiObject(const ZiString& name, bool service)
    : d(std::make_unique<ZiObjectPrivate>(name, service))
{
    d->properties.reserve(10);
    d->properties.emplace_back("debug", ZiVariant(true));
    link();
}

ZiObject::~ZiObject()
{
    ziDisconnectAll();
    unlink();
    // Another thread may have read the name or properties just before handing the object over
    // for destruction through a channel the memory model does not see (a socket, a pipe):
    // taking the lock orders those reads before the members are destroyed.
    std::lock_guard<std::mutex> guard(d->mutex);
}

const ZiMetaClass* ZiObject::metaClass() const { return d->meta.load(); }

bool ZiObject::isService() const { return d->service; }

void ZiObject::link()
{
    ObjectList& list = objectList();
    std::lock_guard<std::mutex> guard(list.mutex);
    d->prev = list.last;
    if (list.last)
        list.last->d->next = this;
    else
        list.first = this;
    list.last = this;
}

void ZiObject::unlink()
{
    ObjectList& list = objectList();
    std::lock_guard<std::mutex> guard(list.mutex);
    (d->prev ? d->prev->d->next : list.first) = d->next;
    (d->next ? d->next->d->prev : list.last) = d->prev;
    d->prev = d->next = nullptr;
}

void ZiObject::forEachObject(const std::function<void(const ZiObject&)>& visit)
{
    ObjectList& list = objectList();
    std::lock_guard<std::mutex> guard(list.mutex);
    for (const ZiObject* o = list.first; o; o = o->d->next)
        visit(*o);
}

void ZiObject::ziDeclareClass(const char* name, void (*registerMembers)(ZiMetaClass&))
{
    const std::string_view key(name);
    const ZiMetaClass* meta = nullptr;
    {
        std::shared_lock<std::shared_mutex> read(handlerLock());
        auto it = metaClasses().find(key);
        if (it != metaClasses().end())
            meta = it->second;
    }
    if (!meta) {
        std::unique_lock<std::shared_mutex> write(handlerLock());
        ZiMetaClass*& slot = metaClasses()[std::string(key)];
        if (!slot) {
            slot = new ZiMetaClass(name, d->meta.load());
            if (registerMembers)
                registerMembers(*slot);
        }
        meta = slot;
    }
    d->meta.store(meta);
}

ZiString ZiObject::name() const
{
    std::lock_guard<std::mutex> guard(d->mutex);
    return d->name;
}

void ZiObject::setName(const ZiString& name)
{
    std::lock_guard<std::mutex> guard(d->mutex);
    d->name = name;
}

void ZiObject::setProperty(const ZiString& name, const ZiVariant& value)
{
    std::lock_guard<std::mutex> guard(d->mutex);
    const auto it = d->findProperty(name);
    if (it != d->properties.end())
        it->second = value;
    else
        d->properties.emplace_back(name, value);
}

ZiVariant ZiObject::property(const ZiString& name) const
{
    std::lock_guard<std::mutex> guard(d->mutex);
    const auto it = d->findProperty(name);
    return it != d->properties.end() ? it->second : ZiVariant();
}

bool ZiObject::hasProperty(const ZiString& name) const
{
    std::lock_guard<std::mutex> guard(d->mutex);
    return d->findProperty(name) != d->properties.end();
}

std::vector<std::pair<ZiString, ZiVariant>> ZiObject::properties() const
{
    std::lock_guard<std::mutex> guard(d->mutex);
    using Property = ZiObjectPrivate::Property;
    std::vector<Property> sorted = d->properties;
    std::sort(sorted.begin(), sorted.end(),
        [](const Property& a, const Property& b) { return a.first < b.first; });
    return sorted;
}

bool ZiObject::isDebug() const
{
    // The global switch is tested first, which spares the mutex and the property search while
    // debugging is off.
    return ziDebug.load(std::memory_order_relaxed) && property("debug").toBool();
}

ZiString ZiObject::debugTag() const { return "[" + className() + " \"" + name() + "\"]"; }

bool ZiObject::ziConnectU(ZiObject* source, const ZiString& event, ZiObject* receiver,
    ZiObject* handlerObject, const ZiString& handler)
{
    if (!source || !receiver || !handlerObject)
        return false;
    const ZiMethodInfo* eventInfo = source->metaClass()->findEvent(event);
    const ZiMethodInfo* handlerInfo = handlerObject->metaClass()->findHandler(handler);
    if (!eventInfo || !handlerInfo || eventInfo->types != handlerInfo->types)
        return false;
    std::unique_lock<std::shared_mutex> write(handlerLock());
    source->d->outgoing.push_back(
        ZiObjectBinding { event, receiver, handlerObject, handlerInfo, handlerObject->d->life });
    for (ZiObject* end : { receiver, handlerObject })
        if (end != source)
            end->d->incoming.push_back(source);
    return true;
}

bool ZiObject::ziDisconnectU(
    ZiObject* source, const ZiString& event, ZiObject* receiver, const ZiString& handler)
{
    if (!source)
        return false;
    std::unique_lock<std::shared_mutex> write(handlerLock());
    auto& out = source->d->outgoing;
    const auto before = out.size();
    out.erase(std::remove_if(out.begin(), out.end(),
                  [&](const ZiObjectBinding& b) {
                      return b.event == event && b.receiver == receiver
                          && b.handler->name == handler;
                  }),
        out.end());
    return out.size() != before;
}

std::vector<ZiObject::Connection> ZiObject::connections() const
{
    std::shared_lock<std::shared_mutex> read(handlerLock());
    std::vector<Connection> list;
    for (const ZiObjectBinding& b : d->outgoing)
        list.push_back(
            { b.event, b.handlerObject->className(), b.handlerObject->name(), b.handler->name });
    return list;
}

void ZiObject::ziDisconnectAll()
{
    {
        std::unique_lock<std::shared_mutex> write(handlerLock());
        for (ZiObject* source : d->incoming) {
            auto& out = source->d->outgoing;
            out.erase(std::remove_if(out.begin(), out.end(),
                          [this](const ZiObjectBinding& b) {
                              return b.receiver == this || b.handlerObject == this;
                          }),
                out.end());
        }
        d->incoming.clear();
        for (const ZiObjectBinding& b : d->outgoing)
            for (ZiObject* end : { b.receiver, b.handlerObject }) {
                auto& in = end->d->incoming;
                auto it = std::find(in.begin(), in.end(), this);
                if (it != in.end())
                    in.erase(it);
            }
        d->outgoing.clear();
    }
    d->life->end();
}

int ZiObject::raiseEvent(
    const ZiString& event, void** argv, const std::type_index* types, std::size_t count)
{
    std::vector<ZiObjectBinding> targets;
    {
        std::shared_lock<std::shared_mutex> read(handlerLock());
        for (const ZiObjectBinding& b : d->outgoing)
            if (b.event == event)
                targets.push_back(b);
    }
    int ran = 0;
    for (const ZiObjectBinding& b : targets) {
        if (b.handler->types.size() != count
            || !std::equal(b.handler->types.begin(), b.handler->types.end(), types))
            continue;
        if (!b.life->enter())
            continue;
        b.handler->call(b.handlerObject, argv);
        b.life->leave();
        ++ran;
    }
    return ran;
}
