// BlockItem::load on any bytes. What loads must save again to bytes that load to the same block.
#include "../fuzz_application.h"

#include <jov_blockview/block_item.h>

#include <QApplication>

#include <cstdint>
#include <cstdlib>

// libFuzzer calls this before the first input, so the application object exists by the time a
// block is built.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ziFuzzApplication<QApplication>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    BlockItem block;
    // Two pins give the block contents to lose, so a refused load that has already changed
    // something differs from before.
    block.addPin(Qt::AlignLeft, 0, QStringLiteral("in"), true);
    block.addPin(Qt::AlignRight, 0, QStringLiteral("out"), true);
    const QByteArray before = block.save();
    if (!block.load(bytes)) {
        if (block.save() != before)
            std::abort();
        return 0;
    }
    const QByteArray saved = block.save();
    BlockItem copy;
    // The input itself is not compared, since different bytes may load to the same block.
    if (!copy.load(saved) || copy.save() != saved)
        std::abort();
    block.boundingRect();
    return 0;
}
