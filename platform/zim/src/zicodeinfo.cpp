/*
 * Keeps the process-wide maps of enum and class descriptions by name and looks enums and their
 * values up in them. init() must have created the maps before anything is registered, and lookups
 * before that find nothing.
 */
#include "zim/zicodeinfo.h"

std::map<ZiString, ZiCodeInfo::EnumInfo*>* ZiCodeInfo::enumsInfo = nullptr;
std::map<ZiString, ZiCodeInfo::ClassInfo*>* ZiCodeInfo::classesInfo = nullptr;

void ZiCodeInfo::init()
{
    // Runs during static initialisation on the loading thread, before any other thread.
    static bool inited = false;
    // A second call must not replace the maps, or the entries registered so far would be lost.
    if (inited)
        return;
    inited = true;
    classesInfo = new std::map<ZiString, ClassInfo*>;
    enumsInfo = new std::map<ZiString, EnumInfo*>;
}

const ZiCodeInfo::EnumInfo* ZiCodeInfo::findEnum(const ZiString& name)
{
    if (!enumsInfo)
        return nullptr;
    auto it = enumsInfo->find(name);
    return it == enumsInfo->end() ? nullptr : it->second;
}

const ZiCodeInfo::EnumeratorInfo* ZiCodeInfo::EnumInfo::byName(const ZiString& enumeratorName) const
{
    for (const EnumeratorInfo& e : enumerators)
        if (e.name == enumeratorName)
            return &e;
    return nullptr;
}

const ZiCodeInfo::EnumeratorInfo* ZiCodeInfo::EnumInfo::byValue(int value) const
{
    // When several names share a value, the first one in the list is returned.
    for (const EnumeratorInfo& e : enumerators)
        if (e.value == value)
            return &e;
    return nullptr;
}
