#include "zidump_writer.h"

#include <QTreeWidgetItem>

#include <vector>

namespace {

QString quoted(const QString& value)
{
    // The parser strips one quote at each end, so a value that has quotes of its own keeps them.
    return QLatin1Char('"') + value + QLatin1Char('"');
}

bool isColonSection(const QString& name)
{
    return name == QLatin1String("ZiObjects") || name == QLatin1String("properties");
}

bool isCount(const QString& value)
{
    return value.size() >= 2 && value.startsWith(QLatin1Char('['))
        && value.endsWith(QLatin1Char(']'));
}

} // namespace

QString ZiDumpWriter::subtreeText(const QTreeWidgetItem* item)
{
    QString out = QStringLiteral("application {\n");
    if (item)
        writeEntry(out, item, QString(), true, 1);
    out += QLatin1String("}\n");
    return out;
}

QString ZiDumpWriter::pairLine(
    const QTreeWidgetItem* item, const QString& parentName, bool topLevel)
{
    const QString key = item->text(0);
    const QString value = quoted(item->text(1));
    if (key.contains(QLatin1Char('\n')) || key.trimmed() != key)
        return QString();
    if (topLevel || isColonSection(parentName)) {
        // The key ends at the first colon; in a section a key "count" is read as its count.
        if (key.contains(QLatin1Char(':')) || (!topLevel && key == QLatin1String("count")))
            return QString();
        return key + QLatin1String(": ") + value;
    }
    if (parentName == QLatin1String("methodsEH")) {
        if (key.isEmpty() || key.contains(QLatin1Char(' ')))
            return QString();
        // One trailing colon of the key is dropped when read, so a key ending in one gets another.
        return key + (key.endsWith(QLatin1Char(':')) ? QLatin1String(": ") : QLatin1String(" "))
            + value;
    }
    if (parentName == QLatin1String("connections")) {
        if (key.isEmpty() || key.contains(QLatin1String("->")))
            return QString();
        return key
            + (key.endsWith(QLatin1Char(':')) ? QLatin1String(": -> ") : QLatin1String(" -> "))
            + value;
    }
    // Other sections hold whole lines as values, with no key; an empty line would be dropped.
    return key.isEmpty() && !item->text(1).isEmpty() ? value : QString();
}

void ZiDumpWriter::writeEntry(
    QString& out, const QTreeWidgetItem* item, const QString& parentName, bool topLevel, int depth)
{
    if (item->childCount() == 0) {
        const QString line = pairLine(item, parentName, topLevel);
        if (!line.isEmpty()) {
            out += QString(depth * 4, QLatin1Char(' ')) + line + QLatin1Char('\n');
            return;
        }
    }
    writeSection(out, item, depth);
}

void ZiDumpWriter::writeSection(QString& out, const QTreeWidgetItem* item, int depth)
{
    // Iterative, so that the deepest tree the parser builds is written without deep recursion.
    struct Step {
        const QTreeWidgetItem* item;
        int next;
        int depth;
    };
    auto open = [&out](const QTreeWidgetItem* section, int indent) {
        const QString value = section->text(1);
        out += QString(indent * 4, QLatin1Char(' ')) + section->text(0);
        // A count is written as the count line it came from: its text need not be balanced as
        // an argument must.
        if (isCount(value)) {
            out += QLatin1String(" {\n") + QString((indent + 1) * 4, QLatin1Char(' '))
                + QLatin1String("count: ") + value.mid(1, value.size() - 2) + QLatin1Char('\n');
            return;
        }
        if (!value.isEmpty())
            out += QLatin1Char('(') + value + QLatin1Char(')');
        out += QLatin1String(" {\n");
    };
    std::vector<Step> stack { { item, 0, depth } };
    open(item, depth);
    while (!stack.empty()) {
        Step& step = stack.back();
        if (step.next >= step.item->childCount()) {
            out += QString(step.depth * 4, QLatin1Char(' ')) + QLatin1String("}\n");
            stack.pop_back();
            continue;
        }
        const QTreeWidgetItem* child = step.item->child(step.next++);
        const int childDepth = step.depth + 1;
        const QString line
            = child->childCount() ? QString() : pairLine(child, step.item->text(0), false);
        if (!line.isEmpty()) {
            out += QString(childDepth * 4, QLatin1Char(' ')) + line + QLatin1Char('\n');
            continue;
        }
        open(child, childDepth);
        stack.push_back({ child, 0, childDepth });
    }
}
