#pragma once

#include "zim/zim_export.h"

#include "zim/zistring.h"

#include <functional>
#include <initializer_list>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

class ZiObject;

/// One declared argument of an event or event handler: its type and name as written.
struct ZIM_EXPORT ZiArgument {
    /// The argument's type.
    ZiString type;
    /// The argument's name.
    ZiString name;
};

/// An event or event handler of a class, as the class registered it.
struct ZIM_EXPORT ZiMethodInfo {
    /// The name it is bound by.
    ZiString name;
    /// The return type as written.
    ZiString returnType;
    /// The declared arguments.
    std::vector<ZiArgument> arguments;
    /// The argument types that a binding must match.
    std::vector<std::type_index> types;
    /// Calls the handler on a receiver; empty for events.
    std::function<void(ZiObject*, void**)> call;

    /// "void(ZiEthernet * cl)"
    ZiString signature() const;
};

/// What a ZiObject class declares about itself: its name, its base class, and the events it
/// raises and the handlers it offers by name. Filled once per class, then only read.
class ZIM_EXPORT ZiMetaClass {
public:
    /// The class 'name', derived from 'base' (null for the root class).
    ZiMetaClass(const char* name, const ZiMetaClass* base);

    /// The class name.
    const ZiString& name() const { return m_name; }
    /// The base class, or null.
    const ZiMetaClass* base() const { return m_base; }
    /// The handlers this class registered itself, without its bases'.
    const std::vector<ZiMethodInfo>& handlers() const { return m_handlers; }
    /// The events this class registered itself, without its bases'.
    const std::vector<ZiMethodInfo>& events() const { return m_events; }

    /// Searches this class and then its bases.
    const ZiMethodInfo* findHandler(const ZiString& name) const;
    /// The event of that name in this class or its bases, or null.
    const ZiMethodInfo* findEvent(const ZiString& name) const;

    template <class C, class... A>
    /// Registers 'method' of class C as the handler 'name'.
    void handler(const char* name, const char* returnType, std::initializer_list<ZiArgument> args,
        void (C::*method)(A...))
    {
        ZiMethodInfo info { name, returnType, args, { std::type_index(typeid(std::decay_t<A>))... },
            [method](ZiObject* receiver, void** argv) {
                invoke(static_cast<C*>(receiver), method, argv, std::index_sequence_for<A...> {});
            } };
        m_handlers.push_back(std::move(info));
    }

    template <class... A>
    /// Registers the event 'name' with arguments of the types A.
    void event(const char* name, const char* returnType, std::initializer_list<ZiArgument> args)
    {
        m_events.push_back(ZiMethodInfo {
            name, returnType, args, { std::type_index(typeid(std::decay_t<A>))... }, {} });
    }

private:
    template <class C, class... A, std::size_t... I>
    static void invoke(C* receiver, void (C::*method)(A...), void** argv, std::index_sequence<I...>)
    {
        (receiver->*method)(*static_cast<std::decay_t<A>*>(argv[I])...);
    }

    ZiString m_name;
    const ZiMetaClass* m_base;
    std::vector<ZiMethodInfo> m_handlers;
    std::vector<ZiMethodInfo> m_events;
};
