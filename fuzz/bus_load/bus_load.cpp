// BlockBusItem::load on any bytes. What loads must save again to bytes that load to the same bus.
#include "../fuzz_application.h"

#include <jov_blockview/block_bus_item.h>

#include <QApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ziFuzzApplication<QApplication>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    BlockBusItem bus;
    const QByteArray before = bus.save();
    if (!bus.load(bytes)) {
        if (bus.save() != before)
            std::abort();
        return 0;
    }
    const QByteArray saved = bus.save();
    BlockBusItem copy;
    if (!copy.load(saved) || copy.save() != saved)
        std::abort();
    bus.boundingRect();
    bus.shape();
    return 0;
}
