#pragma once

#include "ziqt_utils/ziqt_utils_export.h"

/// Fills the core library's registry of enum names (ZiCodeInfo::enumsInfo) with the core
/// library's enums, once per process. The library constructs one instance during its static
/// initialisation; programs that want the registry filled before their own start-up construct
/// another.
class ZIQT_UTILS_EXPORT __ClassInfo_CCM_H_Initializer__ {
public:
    /// Registers every entry the first time in a process; later constructions do nothing.
    __ClassInfo_CCM_H_Initializer__();
    /// True once the registry has been filled in this process.
    static bool _inited_;
};
