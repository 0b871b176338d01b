// The connection editor's device, filter and sender blocks loading any bytes, the first byte
// choosing the kind, then showing what they loaded as the editor does.
#include "../fuzz_application.h"

#include "../../ziqt_tools/ziqt_utils/src/ziqt_device_item.h"
#include "../../ziqt_tools/ziqt_utils/src/ziqt_filter_item.h"
#include "../../ziqt_tools/ziqt_utils/src/ziqt_sender_item.h"

#include <QApplication>

#include <cstdint>
#include <cstdlib>

namespace {

template <class Block> void loadAndShow(const QByteArray& bytes)
{
    Block block;
    const int kind = block.kind();
    if (!block.load(bytes))
        return;
    if (block.kind() != kind)
        std::abort(); // a block must refuse the bytes of another kind
    block.rename();
    block.name();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ziFuzzApplication<QApplication>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0:
        loadAndShow<DeviceItem>(bytes);
        break;
    case 1:
        loadAndShow<FilterItem>(bytes);
        break;
    default:
        loadAndShow<SenderItem>(bytes);
        break;
    }
    return 0;
}
