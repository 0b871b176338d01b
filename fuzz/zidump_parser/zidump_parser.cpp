// The dump viewer's parser on any text, through the window as a capture drives it: buildDump
// with the service filter on, then the section reader on the same text. A fresh tree must be
// filtered exactly as toggling the check box filters it, and comparing a dump with itself must
// find no difference.
#include "../fuzz_application.h"

#include "zidump_compare.h"
#include "zidump_parser.h"
#include "zidumper.h"

#include <QApplication>
#include <QCheckBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

std::vector<bool> hiddenStates(QTreeWidget* tree)
{
    std::vector<bool> states;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        states.push_back((*it)->isHidden());
    return states;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ziFuzzApplication<QApplication>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static ZiDumper* window = new ZiDumper;
    auto* hide = window->findChild<QCheckBox*>(QStringLiteral("checkDumpHideService"));
    auto* tree = window->findChild<QTreeWidget*>(QStringLiteral("treeDump"));
    const ZiString text(reinterpret_cast<const char*>(data), size);

    hide->setChecked(true);
    window->setDumpText(text);
    window->buildDump();
    const std::vector<bool> built = hiddenStates(tree);
    hide->setChecked(false);
    hide->setChecked(true);
    if (hiddenStates(tree) != built)
        std::abort();

    QList<QTreeWidgetItem*> before, after;
    ZiDumpParser(ZiString(text)).parseDump(before);
    ZiDumpParser(ZiString(text)).parseDump(after);
    const ZiDumpCompare::Counts counts = ZiDumpCompare::compare(before, after);
    qDeleteAll(before);
    qDeleteAll(after);
    if (counts.added || counts.removed || counts.changed)
        std::abort();

    ZiString rest = text;
    const auto item = std::make_unique<QTreeWidgetItem>();
    if (rest.contains('{'))
        window->buildDumpSection(item.get(), rest);
    if (rest.size() > text.size())
        std::abort();
    return 0;
}
