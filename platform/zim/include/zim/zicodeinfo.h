#pragma once

#include "zim/zim_export.h"

#include "zim/zistring.h"

#include <map>
#include <vector>

// The process-wide registry of code information: enum names lead to their enumerators.
// The core library creates the empty maps at start-up; other modules fill them.
// Entries are never freed.
class ZIM_EXPORT ZiCodeInfo {
public:
    struct EnumeratorInfo {
        EnumeratorInfo(const ZiString& name, int value)
            : name(name)
            , value(value)
        {
        }
        ZiString name;
        int value;
    };

    struct EnumInfo {
        ZiString name;
        // In declaration order, which is the order in which they are listed and searched.
        std::vector<EnumeratorInfo> enumerators;

        const EnumeratorInfo* byName(const ZiString& enumeratorName) const;
        // The first enumerator in list order with that value.
        const EnumeratorInfo* byValue(int value) const;
    };

    struct ClassInfo {
        ZiString name;
    };

    // Sorted by name, so lookups by name bisect the keys.
    static std::map<ZiString, EnumInfo*>* enumsInfo;
    static std::map<ZiString, ClassInfo*>* classesInfo;

    // Creates the empty maps once; the start-up initializer calls it.
    static void init();
    static const EnumInfo* findEnum(const ZiString& name);
};
