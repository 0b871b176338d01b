/*
 * Describes a class's events and handlers at run time: lookups by name walk from the class through
 * its bases, and a method's signature can be put into text.
 */
#include "zim/zimetaclass.h"

ZiString ZiMethodInfo::signature() const
{
    ZiString text = returnType + "(";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i)
            text += ", ";
        text += arguments[i].type + " " + arguments[i].name;
    }
    return text + ")";
}

ZiMetaClass::ZiMetaClass(const char* name, const ZiMetaClass* base)
    : m_name(name)
    , m_base(base)
{
}

// The nearest class wins, so a handler declared again in a derived class hides the base's; null
// when no class in the chain has the name.
const ZiMethodInfo* ZiMetaClass::findHandler(const ZiString& name) const
{
    for (const ZiMetaClass* c = this; c; c = c->m_base)
        for (const ZiMethodInfo& info : c->m_handlers)
            if (info.name == name)
                return &info;
    return nullptr;
}

const ZiMethodInfo* ZiMetaClass::findEvent(const ZiString& name) const
{
    for (const ZiMetaClass* c = this; c; c = c->m_base)
        for (const ZiMethodInfo& info : c->m_events)
            if (info.name == name)
                return &info;
    return nullptr;
}
