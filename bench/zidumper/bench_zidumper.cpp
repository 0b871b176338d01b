// The dump viewer's costs, each against its floor or goal:
//  - buildDump on generated dumps of 10 000 and 100 000 objects (service filter on) against
//    creating the same number of entries in the same tree;
//  - a search on a 200 000-entry tree (goal: under 50 ms);
//  - comparing two 100 000-entry dumps against parsing them (goal: at most 1.5 times);
//  - "Custom:" capture of a live process with 100 000 objects (a 700 000-entry dump), from the
//    request to the tree painted, against buildDump of the same text in this process plus the
//    target's own writing time (goal: capture <= 1.3 x build + write);
//  - replacing a shown 700 000-entry tree against building it into an empty one (goal: <= 1).
// Run with QT_QPA_PLATFORM=offscreen. Arguments: [--no-filter] [--no-capture] [objects ...].
// "--target N" makes this program the process whose dump is captured.
#include "zidump_compare.h"
#include "zidump_parser.h"
#include "zidumper.h"

#include <zim/ziapplicationdump.h>
#include <zim/ziobject.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <list>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

ZiString makeDump(int objects, int changedEvery = 0)
{
    std::string text = "application {\n    pid: 4711\n    program: \"/usr/bin/bench\"\n"
                       "    ZiObjects {\n        count: "
        + std::to_string(objects) + "\n";
    for (int i = 0; i < objects; ++i) {
        const bool service = i % 3 == 0;
        const bool changed = changedEvery > 0 && i % changedEvery == 0;
        text += "        class Device(\"device " + std::to_string(i) + "\""
            + (service ? ", __S__" : "")
            + ") {\n"
              "            properties {\n                count: 3\n                debug: \""
            + (changed ? "false" : "true")
            + "\"\n"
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

// Walks the whole tree with the iterator's default flags, so children, collapsed and hidden
// entries count as well.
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
    // The average number of entries per object, after taking off the two pairs and the ZiObjects
    // entry: 130003 entries for 10000 objects give 130000 / 10000 = 13, the object itself and 12
    // children. The division drops a remainder, so the floor tree may be smaller than the measured
    // one by fewer entries than there are objects. objects must not be 0.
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
                QString::fromLocal8Bit("properties"), QString::fromLocal8Bit("0.0.0.0:10000") }));
        objectsItem->addChild(object);
    }
    // The subtree is complete before it joins the list, so the tree sees no insertion per child.
    // The tree owns the items from addTopLevelItems on.
    top.append(objectsItem);
    tree->addTopLevelItems(top);
    return timer.nsecsElapsed() / 1e9;
}

// Returns the shortest of the runs, the one least disturbed by other load. The callback reports
// its own seconds, which lets it do untimed preparation first; whatever state the last run leaves
// stays for the caller. runs must be at least 1, since an empty vector has no minimum to
// dereference.
double best(int runs, const std::function<double()>& once)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(once());
    return *std::min_element(times.begin(), times.end());
}

// Measures elapsed time, not processor time, so waiting inside work counts too.
double seconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

// Handles pending events first, such as a delayed layout, then paints the viewport at once. An
// update() would merely queue the painting, and it would fall outside the caller's clock.
void paint(ZiDumper& window)
{
    QCoreApplication::processEvents();
    window.findChild<QTreeWidget*>("treeDump")->viewport()->repaint();
}

void buildTable(ZiDumper& window, QList<int> sizes)
{
    auto* tree = window.findChild<QTreeWidget*>("treeDump");
    std::printf(
        "%-10s %10s %12s %12s %8s\n", "objects", "entries", "buildDump s", "floor s", "ratio");
    double previous = 0;
    for (int objects : sizes) {
        const ZiString dump = makeDump(objects);
        int entries = 0;
        // The build has to run before the floor, which takes its number of entries from here.
        // Clearing, setting the text and counting stay outside the timer, so the time is that of
        // buildDump alone.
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
        // previous is 0 for the first size, which has nothing to be compared with.
        if (previous > 0)
            std::printf("10x input costs %.2fx the time\n", build / previous);
        previous = build;
    }
    tree->clear();
}

void searchTable(ZiDumper& window)
{
    auto* find = window.findChild<QLineEdit*>("lineDumpFind");
    window.setDumpText(makeDump(20000));
    window.buildDump();
    const int entries = countEntries(window.findChild<QTreeWidget*>("treeDump"));
    std::printf("\nsearch on %d entries (goal: < 50 ms)\n", entries);
    // The first text occurs in one object's title, the second is in capitals while the dump has
    // "debug", and the third begins the path of each object, as the ports run from 10000 to 10999.
    for (const char* needle : { "device 12345", "DEBUG", "0.0.0.0:10" }) {
        const double s = best(5, [&] {
            // The field is emptied before the clock starts. Without this the second run would set
            // the text already there, QLineEdit would emit no textChanged, and the time would be
            // that of doing nothing.
            find->clear();
            return seconds([&] { find->setText(QLatin1String(needle)); });
        });
        std::printf("  %-14s %8.1f ms\n", needle, s * 1e3);
    }
    find->clear();
}

// Deleting a top entry deletes its children with it. The list must be emptied as well, or the next
// parse would add to a list of dangling pointers.
void deleteAll(QList<QTreeWidgetItem*>& items)
{
    qDeleteAll(items);
    items.clear();
}

void compareTable()
{
    const int objects = 10000;
    const ZiString before = makeDump(objects);
    // Differs from before in the debug value of 100 objects: 0, 100, 200 up to 9900.
    const ZiString after = makeDump(objects, 100);
    double parse = 0;
    double compare = 0;
    int entries = 0;
    ZiDumpCompare::Counts counts;
    for (int run = 0; run < 3; ++run) {
        QList<QTreeWidgetItem*> a, b;
        // Times parsing alone. The entries stay outside a tree widget, so this function has to
        // delete them itself.
        const double p = seconds([&] {
            ZiDumpParser(ZiString(before)).parseDump(a);
            ZiDumpParser(ZiString(after)).parseDump(b);
        });
        // Counts the entries of the first dump alone, with a stack of its own instead of
        // recursion, and starts anew in each run.
        entries = 0;
        for (QTreeWidgetItem* top : a) {
            std::vector<QTreeWidgetItem*> stack { top };
            while (!stack.empty()) {
                QTreeWidgetItem* item = stack.back();
                stack.pop_back();
                ++entries;
                for (int i = 0; i < item->childCount(); ++i)
                    stack.push_back(item->child(i));
            }
        }
        deleteAll(a);
        deleteAll(b);
        // Parses both dumps again within the clock, so c is parsing plus comparing. A ratio of 1.5
        // therefore means that comparing took half as long as parsing both.
        const double c = seconds([&] {
            ZiDumpParser(ZiString(before)).parseDump(a);
            ZiDumpParser(ZiString(after)).parseDump(b);
            counts = ZiDumpCompare::compare(a, b, false);
        });
        deleteAll(a);
        deleteAll(b);
        // The first run sets the values; a minimum against the initial 0 would stay 0.
        parse = run == 0 ? p : std::min(parse, p);
        compare = run == 0 ? c : std::min(compare, c);
    }
    std::printf(
        "\ncompare of two %d-entry dumps (%d changed): parse both %.4f s, parse and compare "
        "%.4f s, ratio %.2f (goal <= 1.5)\n",
        entries, counts.changed, parse, compare, compare / parse);
}

// The process whose dump is captured: objects with three properties each, as in a busy program.
int runTarget(int objects)
{
    class Device : public ZiObject {
    public:
        explicit Device(int i)
            : ZiObject(ZiString("device ") + ZiString::number(i))
        {
            ziDeclareClass("Device", nullptr);
            setProperty("path",
                ZiString("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port")
                    + ZiString::number(i));
            setProperty("description",
                ZiString("a serial device that the benchmark made to be listed, with a long text"));
        }
    };
    // A list builds each object in place and never moves it as it grows, whereas a vector would
    // relocate its elements.
    std::list<Device> devices;
    for (int i = 0; i < objects; ++i)
        devices.emplace_back(i);
    // Tells captureTable that the objects exist and signals may come. The flush is needed because
    // output to a pipe is buffered, and the parent would otherwise wait for this line until its
    // timeout.
    std::printf("ready\n");
    std::fflush(stdout);
    char c;
    // Keeps the objects alive until standard input ends, which captureTable brings about by
    // closing its write channel.
    while (read(STDIN_FILENO, &c, 1) > 0) { }
    return 0;
}

void captureTable(ZiDumper& window, int objects)
{
    QProcess target;
    target.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--target"), QString::number(objects) });
    if (!target.waitForStarted() || !target.waitForReadyRead(60000)) {
        std::printf("\nthe capture target did not start\n");
        return;
    }
    target.readAll();
    const int pid = static_cast<int>(target.processId());
    const QString path = QString::fromLocal8Bit(ziDumpFilePath(pid).data());
    auto* tree = window.findChild<QTreeWidget*>("treeDump");
    window.findChild<QRadioButton*>("radioDumpCustom")->setChecked(true);
    window.findChild<QLineEdit*>("lineDumpCustom")->setText(QString::number(pid));

    // The target's own part: from the signal to its answer in place.
    const double write = best(3, [&] {
        // The loop below takes the file's existence as the answer, so one left from an earlier run
        // would end it at once.
        QFile::remove(path);
        QElapsedTimer timer;
        timer.start();
        ::kill(pid, SIGUSR1);
        // The pause keeps polling from taking a whole core and adds about 0.2 ms at most to the
        // result, plus scheduling delay.
        while (!QFile::exists(path))
            QThread::usleep(200);
        return timer.nsecsElapsed() / 1e9;
    });
    // Reads the answer that the last timed run left, so the in-process builds work on the same
    // kind of text as the captures.
    QFile answer(path);
    answer.open(QIODevice::ReadOnly);
    const QByteArray bytes = answer.readAll();
    answer.close();
    QFile::remove(path);
    const ZiString text(bytes.constData(), static_cast<std::size_t>(bytes.size()));

    // Clearing and freeing old entries come before the clock. Unlike in buildTable, setDumpText
    // and painting are inside it, to match what a capture up to the painted tree includes.
    auto buildEmpty = [&] {
        tree->clear();
        window.releaseOldEntries();
        return seconds([&] {
            window.setDumpText(text);
            window.buildDump();
            paint(window);
        });
    };
    const double build = best(3, buildEmpty);
    const int entries = countEntries(tree);
    // The tree is not cleared here: the first run replaces the one left by buildEmpty, later runs
    // the one before. Entries set aside by the previous run are freed untimed.
    const double replace = best(3, [&] {
        window.releaseOldEntries();
        return seconds([&] {
            window.setDumpText(text);
            window.buildDump();
            paint(window);
        });
    });
    // Must follow the replacing runs directly, since it times freeing what the last of them left
    // behind.
    const double release = seconds([&] { window.releaseOldEntries(); });
    // The clock covers what the click does until it returns, then one forced painting.
    const double capture = best(3, [&] {
        tree->clear();
        window.releaseOldEntries();
        return seconds([&] {
            window.findChild<QPushButton*>("buttonDumpMake")->click();
            paint(window);
        });
    });
    // As above but without clearing, so each run captures over the tree of the previous one.
    const double replaceCapture = best(3, [&] {
        window.releaseOldEntries();
        return seconds([&] {
            window.findChild<QPushButton*>("buttonDumpMake")->click();
            paint(window);
        });
    });
    std::printf("\ncapture of a live process: %d objects, %.1f MB, %d entries\n", objects,
        bytes.size() / 1e6, entries);
    std::printf("  target writes its answer  %8.3f s\n", write);
    std::printf("  buildDump in-process      %8.3f s (into an empty tree, painted)\n", build);
    std::printf("  capture, request->painted %8.3f s (into an empty tree)\n", capture);
    std::printf("  capture over a shown tree %8.3f s\n", replaceCapture);
    // The second figure is the goal itself. With build 1.0 s, write 0.5 s and capture 1.62 s, the
    // first is 1.62 / 1.5 = 1.08 and the second 1.62 / 1.8 = 0.90, which meets it.
    std::printf(
        "  capture / (build + write) %8.2f, capture / (1.3 build + write) %.2f (goal <= 1)\n",
        capture / (build + write), capture / (1.3 * build + write));
    std::printf("  replace a shown tree      %8.3f s, %.2f x building it (goal <= 1); the old tree "
                "is then freed while idle in %.3f s\n",
        replace, replace / build, release);
    // The end of its input lets the target leave its read loop and exit by itself.
    target.closeWriteChannel();
    target.waitForFinished(10000);
}

} // namespace

int main(int argc, char* argv[])
{
    // Comes before the QApplication, so the captured process runs without a window or an event
    // loop.
    if (argc == 3 && std::string(argv[1]) == "--target")
        return runTarget(std::atoi(argv[2]));
    // As the program does.
    ZiDumper::shareOneAllocatorArena();
    QApplication app(argc, argv);
    ZiDumper window;
    // The window must be shown, because repaint() does nothing on a hidden widget.
    window.show();
    QList<int> sizes;
    bool filter = true;
    bool capture = true;
    bool onlyCapture = false;
    // Numbers above 0 are object counts for buildTable; other unknown arguments are ignored, as
    // toInt() gives 0 for them.
    for (const QString& arg : app.arguments().mid(1)) {
        if (arg == QLatin1String("--no-filter"))
            filter = false;
        else if (arg == QLatin1String("--no-capture"))
            capture = false;
        else if (arg == QLatin1String("--only-capture"))
            onlyCapture = true;
        else if (arg.toInt() > 0)
            sizes.append(arg.toInt());
    }
    if (sizes.isEmpty())
        sizes = { 10000, 100000 };
    // Set before the first build, so the choice holds for all the tables that use the window.
    window.findChild<QCheckBox*>("checkDumpHideService")->setChecked(filter);

    if (!onlyCapture) {
        buildTable(window, sizes);
        searchTable(window);
        compareTable();
    }
    // The capture has a fixed size, whatever counts were given as arguments.
    if (capture)
        captureTable(window, 100000);
    window.findChild<QTreeWidget*>("treeDump")->clear();
    window.releaseOldEntries();
    return 0;
}
