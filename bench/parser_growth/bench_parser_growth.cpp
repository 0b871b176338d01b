// Growth of the parsers and loaders on inputs made to grow: for each family of inputs the size
// is doubled until one parse takes at least 25 ms (or the input reaches 512 KiB; fast parses are
// then repeated), then the best of several runs at that size n is compared with the best at 2n.
// Linear parsing gives a ratio near 2; the check fails above 2.5. The configuration families also
// report the memory one parse takes, in a child process. Run with QT_QPA_PLATFORM=offscreen. Exits
// 1 when a family grows faster than allowed.
#include "qstring2int.h"
#include "qzi_config.h"
#include "../../jov_sql_table/src/sql_script.h"
#include "zidump_parser.h"
#include "zidumper.h"

#include <jov_blockview/block_item.h>
#include <zim/zistring.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTreeWidgetItem>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr double maxRatio = 2.5;
constexpr double targetSeconds = 0.025;
// Beyond this the machine's memory, not the parser, sets the pace.
constexpr std::size_t maxInputBytes = 1u << 20;
constexpr int runs = 9;
// Parses quicker than this are repeated within one measurement.
constexpr double minMeasuredSeconds = 0.002;

struct Family {
    const char* name;
    std::function<std::string(long)> make;
    std::function<void(const std::string&)> parse;
    bool measureMemory = false;
};

std::string repeated(const std::string& piece, long n)
{
    std::string text;
    text.reserve(piece.size() * std::size_t(n));
    for (long i = 0; i < n; ++i)
        text += piece;
    return text;
}

void parseDump(const std::string& text)
{
    ZiDumpParser parser { ZiString(text) };
    QList<QTreeWidgetItem*> topLevel;
    parser.parseDump(topLevel);
    qDeleteAll(topLevel);
}

void buildDumpInWindow(const std::string& text)
{
    static ZiDumper* window = new ZiDumper;
    window->setDumpText(ZiString(text));
    window->buildDump();
}

void parseConfig(const std::string& text)
{
    QZiConfig::parse(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

void splitScript(const std::string& text)
{
    SQLScript::statements(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

std::string blockWithProperties(long n)
{
    BlockItem block;
    for (long i = 0; i < n; ++i)
        block.addProperty(PropertyStorage::Property(QString::number(i), QString(), int(i), 0));
    const QByteArray bytes = block.save();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

void loadBlock(const std::string& bytes)
{
    BlockItem block;
    block.load(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

std::vector<Family> families()
{
    return {
        { "dump: sections sharing one line",
            [](long n) { return "application {\nproperties {" + repeated("a{x: 1}", n) + "}\n"; },
            parseDump },
        { "dump: sections sharing one line, in the window",
            [](long n) { return "application {\nproperties {" + repeated("a{x: 1}", n) + "}\n"; },
            buildDumpInWindow },
        { "dump: objects of a real dump",
            [](long n) {
                return "application {\nZiObjects {\n"
                    + repeated("class Device(\"dev\", __S__) {\nproperties {\ncount: 2\n"
                               "debug: \"true\"\npath: \"/dev/ttyS0\"\n}\n"
                               "methodsEH {\nreaded: void(uchar * data, int size)\n}\n"
                               "connections {\nthreadedReadEvent -> Client::readed\n}\n}\n",
                        n)
                    + "}\n}\n";
            },
            parseDump },
        { "dump: nesting", [](long n) { return "application {\n" + repeated("a{\n", n); },
            parseDump },
        { "config: dotted name depth", [](long n) { return repeated("a.", n) + "a = 1\n"; },
            parseConfig, true },
        { "config: deep section, many lines",
            [](long n) { return "[" + repeated("a.", 255) + "a]\n" + repeated("x = 1\n", n); },
            parseConfig, true },
        { "config: many keys",
            [](long n) {
                std::string text = "[section]\n";
                for (long i = 0; i < n; ++i)
                    text += "key" + std::to_string(i) + " = \"value " + std::to_string(i) + "\"\n";
                return text;
            },
            parseConfig, true },
        { "config: many sections",
            [](long n) {
                std::string text;
                for (long i = 0; i < n; ++i)
                    text += "[s" + std::to_string(i) + ".sub]\nk = 1\n";
                return text;
            },
            parseConfig, true },
        { "sql: statements with comments",
            [](long n) { return repeated("insert into t values (1, 'a;b'); -- c\n/* d */\n", n); },
            splitScript },
        { "sql: one long quoted text",
            [](long n) {
                return "insert into t values ('" + std::string(std::size_t(n) * 8, 'q') + "');";
            },
            splitScript },
        { "sql: unclosed block comment",
            [](long n) { return "select 1; /*" + repeated("x;\n", n); }, splitScript },
        { "QString2int: leading zeros",
            [](long n) { return std::string(std::size_t(n) * 8, '0') + "1"; },
            [](const std::string& s) {
                QString2int(QString::fromLatin1(s.data(), qsizetype(s.size())));
            } },
        { "ZiString::toLongLong: leading zeros",
            [](long n) { return std::string(std::size_t(n) * 8, '0') + "1"; },
            [](const std::string& s) { ZiString(s).toLongLong(); } },
        { "block load: properties", blockWithProperties, loadBlock },
    };
}

// The best of several runs, each of 'repetitions' parses in a row.
double bestSeconds(
    const Family& family, const std::string& input, int repetitions = 1, int tries = runs)
{
    double best = 1e30;
    for (int i = 0; i < tries; ++i) {
        QElapsedTimer timer;
        timer.start();
        for (int k = 0; k < repetitions; ++k)
            family.parse(input);
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) { }

// The peak resident memory of a fresh run of this program that parses one input of the family
// at size n ("--parse F N" prints its own peak, which a new process's memory starts anew).
long childPeakKilobytes(int familyIndex, long n)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--parse"), QString::number(familyIndex), QString::number(n) });
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return -1;
    return child.readAllStandardOutput().trimmed().toLong();
}

long ownPeakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The peak memory one parse adds over a parse of the smallest input of the same family.
long peakKilobytes(int familyIndex, long n)
{
    return childPeakKilobytes(familyIndex, n) - childPeakKilobytes(familyIndex, 1);
}

} // namespace

int main(int argc, char* argv[])
{
    // Freed memory stays with the allocator: otherwise every parse of a large input pays again
    // for fresh pages, and the timing measures the kernel more than the parser.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20); // the largest glibc takes
    QApplication application(argc, argv);
    // The scanner's notes about unclosed comments would fill the table.
    qInstallMessageHandler(quiet);
    if (argc == 4 && std::string(argv[1]) == "--parse") {
        const Family family = families().at(std::size_t(std::atoi(argv[2])));
        family.parse(family.make(std::atol(argv[3])));
        std::printf("%ld\n", ownPeakKilobytes());
        return 0;
    }
    // --scan F N: family F at sizes N, 2N, ... 64N, to see where a ratio settles.
    if (argc == 4 && std::string(argv[1]) == "--scan") {
        const Family family = families().at(std::size_t(std::atoi(argv[2])));
        for (long n = std::atol(argv[3]), k = 0; k < 7; n *= 2, ++k) {
            const std::string input = family.make(n);
            std::printf("%-48s %10zu bytes %9.2f ms\n", family.name, input.size(),
                bestSeconds(family, input) * 1000);
        }
        return 0;
    }
    std::printf("Each family: size doubled until a parse takes %.0f ms, best of %d runs at n and "
                "2n; linear gives about 2, the limit is %.1f.\n\n",
        targetSeconds * 1000, runs, maxRatio);
    std::printf("%-48s %10s %10s %10s %10s %7s %12s\n", "family", "bytes n", "bytes 2n", "time n",
        "time 2n", "ratio", "memory 2n");
    int failures = 0;
    const std::vector<Family> all = families();
    for (std::size_t index = 0; index < all.size(); ++index) {
        const Family& family = all[index];
        long n = 16;
        std::string input = family.make(n);
        while (input.size() < maxInputBytes / 2 && bestSeconds(family, input) < targetSeconds) {
            n *= 2;
            input = family.make(n);
        }
        const std::string doubled = family.make(2 * n);
        // Fast parses are repeated, so that no measurement is short enough for noise to rule.
        const int repetitions = std::max(1, int(minMeasuredSeconds / bestSeconds(family, input)));
        // Runs at n and 2n take turns, so that a busy moment of the machine hits both alike.
        double once = 1e30;
        double twice = 1e30;
        for (int turn = 0; turn < runs; ++turn) {
            once = std::min(once, bestSeconds(family, input, repetitions, 1) / repetitions);
            twice = std::min(twice, bestSeconds(family, doubled, repetitions, 1) / repetitions);
        }
        const double ratio = twice / once;
        const bool ok = ratio <= maxRatio;
        failures += ok ? 0 : 1;
        char memory[32] = "";
        if (family.measureMemory)
            std::snprintf(memory, sizeof memory, "%ld KB", peakKilobytes(int(index), 2 * n));
        std::printf("%-48s %10zu %10zu %8.1fms %8.1fms %7.2f %12s%s\n", family.name, input.size(),
            doubled.size(), once * 1000, twice * 1000, ratio, memory,
            ok ? "" : "  TOO FAST GROWTH");
        std::fflush(stdout);
    }
    std::printf("\nA 100 KB configuration of one dotted name takes %ld KB to parse.\n",
        peakKilobytes(4, 50000));
    std::printf("%d of the families grow faster than linear.\n", failures);
    return failures ? 1 : 0;
}
