#pragma once

#include "zim/zim_export.h"

#include "zim/zistring.h"

#include <map>
#include <vector>

/// The process-wide registry of code information: enum names lead to their enumerators.
/// The core library creates the empty maps at start-up; other modules fill them.
/// Entries are never freed.
class ZIM_EXPORT ZiCodeInfo {
public:
    /// One enumerator of a registered enum.
    struct EnumeratorInfo {
        /// An enumerator 'name' of the value 'value'.
        EnumeratorInfo(const ZiString& name, int value)
            : name(name)
            , value(value)
        {
        }
        /// The enumerator's name as written in its class.
        ZiString name;
        /// The enumerator's value.
        int value;
    };

    /// A registered enum and its enumerators.
    struct EnumInfo {
        /// The enum's name as written in its class.
        ZiString name;
        /// In declaration order, which is the order in which they are listed and searched.
        std::vector<EnumeratorInfo> enumerators;

        /// The enumerator of that name, or null.
        const EnumeratorInfo* byName(const ZiString& enumeratorName) const;
        /// The first enumerator in list order with that value.
        const EnumeratorInfo* byValue(int value) const;
    };

    /// A registered class and the enums it declares.
    struct ClassInfo {
        /// The class's name.
        ZiString name;
    };

    /// Sorted by name, so lookups by name bisect the keys.
    static std::map<ZiString, EnumInfo*>* enumsInfo;
    /// Class name -> what is registered for it; filled when the library starts.
    static std::map<ZiString, ClassInfo*>* classesInfo;

    /// Creates the empty maps once; the start-up initializer calls it.
    static void init();
    /// The registered enum of that name, or null.
    static const EnumInfo* findEnum(const ZiString& name);
};
