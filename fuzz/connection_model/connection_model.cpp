// The connection editor's diagram blob on any bytes, as a host gives a stored one back:
// setModel loads what it can and rebuilds the connection; then the loaded diagram must store
// and load again to the same diagram, and the dialog must still take a new device.
#include "../fuzz_application.h"

#include "../../ziqt_tools/ziqt_utils/src/ziqt_connection_view.h"
#include "ziqt_connection_edit.h"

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
    static ConnectionEdit* edit = new ConnectionEdit;
    static ConnectionEdit* again = new ConnectionEdit;
    edit->setModel(QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size)));
    const QByteArray stored = edit->model();
    if (!again->setModel(stored) || again->model() != stored)
        std::abort(); // what the dialog holds must always store and load back whole
    if (!edit->addDevice(QStringLiteral("fuzz device"), QStringLiteral("/dev/null")))
        std::abort();
    return 0;
}
