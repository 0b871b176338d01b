#pragma once

#include "zim/zim_export.h"

#include "zim/ziinitializer.h"
#include "zim/zimetaclass.h"
#include "zim/zistring.h"
#include "zim/zivariant.h"

#include <functional>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

class ZiObjectPrivate;

/// The base object of the core library: a name, named properties, and events bound by name
/// to the event handlers of other objects.
///
/// A class declares itself in its constructor with ziDeclareClass(), giving its name and a
/// function that registers its events and handlers; that function runs once per class, under
/// the library's handler lock. Raising an event runs every bound handler at once, in the
/// raising thread. A handler may destroy its own receiver; the receiver's destructor waits
/// for calls running on other threads to finish, and no call starts once it has begun.
class ZIM_EXPORT ZiObject {
public:
    /// One binding of an event of this object, as connections() lists it.
    struct Connection {
        /// The event's name.
        ZiString event;
        /// The class of the object whose handler runs.
        ZiString receiverClass;
        /// The name of the object whose handler runs.
        ZiString receiverName;
        /// The handler's name.
        ZiString handler;
    };

    /// An object called 'name'; service objects are the ones the library makes for itself.
    explicit ZiObject(const ZiString& name = ZiString(), bool service = false);
    virtual ~ZiObject();
    ZiObject(const ZiObject&) = delete;
    ZiObject& operator=(const ZiObject&) = delete;

    /// What the object's class declared about itself.
    const ZiMetaClass* metaClass() const;
    /// The name of the object's class.
    ZiString className() const { return metaClass()->name(); }
    /// The object's name.
    ZiString name() const;
    /// Renames the object.
    void setName(const ZiString& name);
    /// Service objects are the ones the library creates for its own work.
    bool isService() const;

    /// Sets the property 'name', adding it when it is new.
    void setProperty(const ZiString& name, const ZiVariant& value);
    /// The value of the property 'name', or an invalid variant.
    ZiVariant property(const ZiString& name) const;
    /// True when the property 'name' is set.
    bool hasProperty(const ZiString& name) const;
    /// In the order of their names.
    std::vector<std::pair<ZiString, ZiVariant>> properties() const;

    /// True while the global switch ziDebug and this object's "debug" property are on.
    bool isDebug() const;
    /// [ClassName "object name"]
    ZiString debugTag() const;

    /// Binds 'event' of 'source' to the handler named 'handler' of 'handlerObject', which is
    /// 'receiver' itself or an object the receiver owns; the binding ends when either object
    /// is destroyed. Fails when the event or handler is unknown or their arguments differ.
    static bool ziConnectU(ZiObject* source, const ZiString& event, ZiObject* receiver,
        ZiObject* handlerObject, const ZiString& handler);
    /// Ends the binding of 'event' of 'source' to 'handler' of 'receiver'; false when there was
    /// none.
    static bool ziDisconnectU(
        ZiObject* source, const ZiString& event, ZiObject* receiver, const ZiString& handler);
    /// The bindings of this object's events, in the order they were made.
    std::vector<Connection> connections() const;

    /// Runs every handler bound to 'event' with the given arguments; returns how many ran.
    template <class... A> int raise(const ZiString& event, A... args)
    {
        void* argv[sizeof...(A) + 1] = { static_cast<void*>(&args)..., nullptr };
        const std::type_index types[sizeof...(A) + 1]
            = { std::type_index(typeid(std::decay_t<A>))..., std::type_index(typeid(void)) };
        return raiseEvent(event, argv, types, sizeof...(A));
    }

    /// Calls 'visit' for every live object in order of creation, with the list locked.
    static void forEachObject(const std::function<void(const ZiObject&)>& visit);

protected:
    /// Declares the class of this object. 'registerMembers' runs once for the class.
    void ziDeclareClass(const char* name, void (*registerMembers)(ZiMetaClass&));
    /// Ends every binding to and from this object and waits for handler calls on it running
    /// in other threads. Destructors of classes with handlers call it first, so that no handler
    /// runs on a half-destroyed object.
    void ziDisconnectAll();

private:
    int raiseEvent(
        const ZiString& event, void** argv, const std::type_index* types, std::size_t count);
    void link();
    void unlink();

    std::unique_ptr<ZiObjectPrivate> d;
};
