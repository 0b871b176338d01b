// Times ConnectionEdit::recreateConnection() on generated diagrams of about 10, 100 and 1000
// blocks: chains of a device, two filters and the next device, with a sender on each device.
// Prints the median time per rebuild (of an unchanged diagram, and after an edit that changes
// one line of the text), how it grows with ten times the blocks, and where it goes.
// Run with QT_QPA_PLATFORM=offscreen. Arguments: [blocks ...].
#include "../../ziqt_tools/ziqt_utils/src/ziqt_connection_view.h"
#include "../../ziqt_tools/ziqt_utils/src/ziqt_device_item.h"
#include "../../ziqt_tools/ziqt_utils/src/ziqt_filter_item.h"
#include "../../ziqt_tools/ziqt_utils/src/ziqt_sender_item.h"
#include "ziqt_connection_edit.h"

#include <jov_blockview/block_bus_item.h>
#include <jov_blockview/block_pin_item.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void link(
    ConnectionView* view, BlockItem* from, const char* fromPin, BlockItem* to, const char* toPin)
{
    auto* bus = new BlockBusItem(false);
    bus->setPoints(
        QPolygonF() << from->pinByText(fromPin)->scenePos() << to->pinByText(toPin)->scenePos());
    view->addItem(bus);
}

void setProperty(BlockItem* block, const char* name, const QVariant& value)
{
    block->addProperty(PropertyStorage::Property(name, QString(), value, 0));
}

// Groups of four blocks: device i, filters a and b, and a sender into device i; device i's
// "read" feeds a, a feeds b, and b writes into device i + 1.
int buildDiagram(ConnectionEdit* edit, int blocks)
{
    auto* view = edit->findChild<ConnectionView*>(QStringLiteral("blockView"));
    const int groups = std::max(1, blocks / 4);
    std::vector<BlockItem*> devices;
    for (int i = 0; i <= groups; ++i)
        devices.push_back(edit->addDevice(
            QStringLiteral("device%1").arg(i), QStringLiteral("/tmp/bench/device%1").arg(i)));
    for (int i = 0; i < groups; ++i) {
        FilterItem* a = view->addFilter(QStringLiteral("frames%1").arg(i));
        setProperty(a, "mode", 2);
        setProperty(a, "footer", QStringLiteral("\\n"));
        FilterItem* b = view->addFilter(QStringLiteral("packets%1").arg(i));
        setProperty(b, "mode", 4);
        setProperty(b, "size", 16);
        SenderItem* sender = view->addSender(QStringLiteral("poll%1").arg(i));
        setProperty(sender, "data", QStringLiteral("AT\\r"));
        setProperty(sender, "frequency", 10.0);
        link(view, devices[size_t(i)], "read", a, "in");
        link(view, a, "out", b, "in");
        link(view, b, "out", devices[size_t(i) + 1], "write");
        link(view, sender, "out", devices[size_t(i)], "write");
    }
    return int(view->blocks().size());
}

double medianMs(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

template <typename Step> double timeMs(int runs, Step step)
{
    std::vector<double> samples;
    QElapsedTimer timer;
    for (int run = 0; run < runs; ++run) {
        timer.start();
        step();
        samples.push_back(timer.nsecsElapsed() / 1e6);
    }
    return medianMs(samples);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(QByteArray(argv[i]).toInt());
    if (sizes.empty())
        sizes = { 10, 100, 1000 };

    std::printf("%8s %8s %12s %8s %12s %8s %8s\n", "blocks", "buses", "rebuild ms", "growth",
        "1 edit ms", "growth", "x blocks");
    std::vector<QString> breakdown;
    double previousMs = 0;
    double previousEditMs = 0;
    int previousBlocks = 0;
    for (int wanted : sizes) {
        ConnectionEdit edit;
        edit.setName(QStringLiteral("bench"));
        const int blocks = buildDiagram(&edit, wanted);
        auto* view = edit.findChild<ConnectionView*>(QStringLiteral("blockView"));
        const int buses = int(view->buses().size());
        edit.recreateConnection(); // joins the buses once, as a loaded diagram would be
        const int runs = blocks >= 1000 ? 21 : 51;
        const double ms = timeMs(runs, [&] { edit.recreateConnection(); });
        if (qEnvironmentVariableIsSet("BENCH_REBUILD_ONLY")) {
            for (int i = 0; i < 200; ++i)
                edit.recreateConnection();
            continue;
        }
        // As after a user's edit: one filter's footer changes, so one line of the text does.
        BlockItem* first = view->allByType(2).value(0);
        bool flip = false;
        const double editMs = timeMs(runs, [&] {
            flip = !flip;
            setProperty(first, "footer", flip ? QStringLiteral("\\r") : QStringLiteral("\\n"));
            edit.recreateConnection();
        });
        // Where the time goes: joining the buses, the configuration text, and showing a text
        // that is new as a whole (a diagram just loaded), highlighting included.
        auto* text = edit.findChild<QPlainTextEdit*>();
        const int lines = text->document()->blockCount();
        const double joinMs = timeMs(runs, [&] { view->reconnectAll(); });
        QString config;
        const double configMs = timeMs(runs, [&] { config = edit.configuration(); });
        const double showMs = timeMs(runs, [&] { text->setPlainText(config); });
        breakdown.push_back(QStringLiteral("%1 blocks: reconnectAll %2 ms, makeConfig %3 ms, "
                                           "showing all %4 lines anew %5 ms")
                                .arg(blocks)
                                .arg(joinMs, 0, 'f', 3)
                                .arg(configMs, 0, 'f', 3)
                                .arg(lines)
                                .arg(showMs, 0, 'f', 3));
        if (previousMs > 0)
            std::printf("%8d %8d %12.3f %8.2f %12.3f %8.2f %8.1f\n", blocks, buses, ms,
                ms / previousMs, editMs, editMs / previousEditMs, double(blocks) / previousBlocks);
        else
            std::printf(
                "%8d %8d %12.3f %8s %12.3f %8s %8s\n", blocks, buses, ms, "-", editMs, "-", "-");
        previousMs = ms;
        previousEditMs = editMs;
        previousBlocks = blocks;
    }
    for (const QString& line : breakdown)
        std::printf("%s\n", qPrintable(line));
    std::printf("goal: 1000 blocks within 16 ms; ten times the blocks at most 12 times the time\n");
    return 0;
}
