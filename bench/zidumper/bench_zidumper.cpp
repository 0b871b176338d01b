// Times buildDump on generated dumps of 10 000 and 100 000 objects, with the service filter on,
// against the floor of this design: creating the same number of entries in the same tree.
// Run with QT_QPA_PLATFORM=offscreen. Arguments: [--no-filter] [objects ...].
#include "zidumper.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Every third object, starting with the first, carries the service mark: 3334 of 10000. The port
// cycles from 10000 to 10999, so its text keeps the same length whatever the object's number.
ZiString makeDump(int objects)
{
    std::string text = "application {\n    pid: 4711\n    program: \"/usr/bin/bench\"\n"
                       "    ZiObjects {\n        count: "
        + std::to_string(objects) + "\n";
    for (int i = 0; i < objects; ++i) {
        const bool service = i % 3 == 0;
        // The count lines state how many entries follow in their block (3, 2 and 1), so they have
        // to be changed together with the entries.
        text += "        class Device(\"device " + std::to_string(i) + "\""
            + (service ? ", __S__" : "")
            + ") {\n"
              "            properties {\n                count: 3\n                debug: "
              "\"true\"\n"
              "                path: \"0.0.0.0:"
            + std::to_string(10000 + i % 1000)
            + "\"\n"
              "                mode: \"3\"\n            }\n"
              "            methodsEH {\n                count: 2\n"
              "                readed: void(uchar * data, int size)\n"
              "                closed: event void()\n            }\n"
              "            connections {\n                count: 1\n"
              "                threadedReadEvent -> Client::readed\n            }\n        }\n";
    }
    text += "    }\n}\n";
    return ZiString(std::move(text));
}

// Walks the items of all levels, hidden ones included, since the iterator is given no filter.
int countEntries(QTreeWidget* tree)
{
    int n = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        ++n;
    return n;
}

// The same number of entries, with texts of the same length, built as buildDump builds them:
// detached subtrees added at the top level in one call.
double floorSeconds(QTreeWidget* tree, int objects, int entries)
{
    QElapsedTimer timer;
    timer.start();
    const int topLevelPairs = 2;
    // Takes off the top-level pairs and the ZiObjects item, then spreads the rest evenly: 130003
    // entries for 10000 objects give 13 each. The object's own item is one of them, so the inner
    // loop starts at 1 and adds 12 children. The division drops a remainder, and objects must not
    // be 0.
    const int perObject = (entries - topLevelPairs - 1) / objects;
    QList<QTreeWidgetItem*> top;
    for (int i = 0; i < topLevelPairs; ++i)
        top.append(
            new QTreeWidgetItem(QStringList { QStringLiteral("pid"), QStringLiteral("4711") }));
    auto* objectsItem
        = new QTreeWidgetItem(QStringList { QStringLiteral("ZiObjects"), QStringLiteral("[100]") });
    for (int i = 0; i < objects; ++i) {
        auto* object = new QTreeWidgetItem(QStringList {
            QStringLiteral("class Device"), QString::fromLocal8Bit("\"device 1234\"") });
        for (int k = 1; k < perObject; ++k)
            object->addChild(new QTreeWidgetItem(QStringList {
                // These texts are converted anew for each item, unlike the literals, so the floor
                // also pays for creating strings.
                QString::fromLocal8Bit("properties"), QString::fromLocal8Bit("0.0.0.0:10000") }));
        objectsItem->addChild(object);
    }
    top.append(objectsItem);
    // From here the tree owns the items, and its next clear() deletes them.
    tree->addTopLevelItems(top);
    return timer.nsecsElapsed() / 1e9;
}

// The fastest run is the one least disturbed by other work. At least one run is needed, because
// the minimum of an empty list can't be read.
double best(int runs, const std::function<double()>& once)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(once());
    return *std::min_element(times.begin(), times.end());
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    ZiDumper window;
    auto* tree = window.findChild<QTreeWidget*>("treeDump");
    QList<int> sizes;
    bool filter = true;
    // The program's name is skipped, and arguments that do not convert to a positive number are
    // ignored.
    for (const QString& arg : app.arguments().mid(1)) {
        if (arg == QLatin1String("--no-filter"))
            filter = false;
        else if (arg.toInt() > 0)
            sizes.append(arg.toInt());
    }
    if (sizes.isEmpty())
        sizes = { 10000, 100000 };
    window.findChild<QCheckBox*>("checkDumpHideService")->setChecked(filter);

    std::printf(
        "%-10s %10s %12s %12s %8s\n", "objects", "entries", "buildDump s", "floor s", "ratio");
    double previous = 0;
    for (int objects : sizes) {
        const ZiString dump = makeDump(objects);
        int entries = 0;
        // The lambda returns its own time, so clearing the tree, setting the text and counting the
        // entries are not measured. It also fills in the entry count, so it has to run before the
        // floor, which builds that many items.
        const double build = best(3, [&] {
            tree->clear(); // both sides start from an empty tree
            window.setDumpText(dump);
            QElapsedTimer timer;
            timer.start();
            window.buildDump();
            const double s = timer.nsecsElapsed() / 1e9;
            entries = countEntries(tree);
            return s;
        });
        const double floor = best(3, [&] {
            tree->clear();
            return floorSeconds(tree, objects, entries);
        });
        std::printf(
            "%-10d %10d %12.4f %12.4f %8.2f\n", objects, entries, build, floor, build / floor);
        // The default sizes are a factor of ten apart: a result near 10x means that the time grows
        // linearly, one near 100x that it grows with the square.
        if (previous > 0)
            std::printf("10x input costs %.2fx the time\n", build / previous);
        previous = build;
    }
    tree->clear();
    return 0;
}
