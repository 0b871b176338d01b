#include "zim/ziinitializer.h"

#include "zidumpservice.h"
#include "zim/zicodeinfo.h"
#include "zidevicepool.h"

namespace {
// Constructions before main run on one thread; the counter needs no lock.
int initializers = 0;
}

ZiInitializer::ZiInitializer()
{
    if (initializers++ > 0)
        return;
    ZiCodeInfo::init();
    ZiDevicePool::instance();
    ZiDumpService::start();
}

ZiInitializer::~ZiInitializer()
{
    if (--initializers == 0)
        ZiDumpService::stop();
}
