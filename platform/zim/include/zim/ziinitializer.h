#pragma once

#include "zim/zim_export.h"

/// The core library's start-up initializer. Every module that includes a core library header
/// constructs one before main (a counter makes only the first do the work): it creates the
/// code-information registry, the device pool, and the answering side of dump requests.
class ZIM_EXPORT ZiInitializer {
public:
    ZiInitializer();
    ~ZiInitializer();
    ZiInitializer(const ZiInitializer&) = delete;
    ZiInitializer& operator=(const ZiInitializer&) = delete;
};

static ZiInitializer ziInitializer;
