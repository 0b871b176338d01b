#include "zidump_compare.h"

#include <QBrush>
#include <QCoreApplication>
#include <QHash>
#include <QTreeWidgetItem>

#include <vector>

namespace {

constexpr int markRole = Qt::UserRole;

bool isCount(const QString& value)
{
    return value.size() >= 2 && value.startsWith(QLatin1Char('['))
        && value.endsWith(QLatin1Char(']'));
}

// What makes two entries the same entry: the name, and for a section its argument (objects are
// told apart by their names there); for a pair without a name its value.
QString keyOf(const QTreeWidgetItem* item)
{
    const QString name = item->text(0);
    const QString value = item->text(1);
    if (item->childCount() > 0)
        return isCount(value) ? name + QLatin1Char('\x1e') : name + QLatin1Char('\x1e') + value;
    return name.isEmpty() ? QLatin1Char('\x1f') + value : name;
}

bool sameKey(const QTreeWidgetItem* a, const QTreeWidgetItem* b)
{
    const bool sectionA = a->childCount() > 0;
    if (sectionA != (b->childCount() > 0) || a->text(0) != b->text(0))
        return false;
    if (sectionA) {
        const QString va = a->text(1);
        const QString vb = b->text(1);
        return (isCount(va) && isCount(vb)) || va == vb;
    }
    return !a->text(0).isEmpty() || a->text(1) == b->text(1);
}

struct Level {
    // Null parents stand for the top level, whose lists the caller holds.
    QTreeWidgetItem* after;
    QTreeWidgetItem* before;
};

QList<QTreeWidgetItem*> childrenOf(QTreeWidgetItem* item)
{
    QList<QTreeWidgetItem*> children;
    children.reserve(item->childCount());
    for (int i = 0; i < item->childCount(); ++i)
        children.append(item->child(i));
    return children;
}

QList<QTreeWidgetItem*> withoutRemoved(const QList<QTreeWidgetItem*>& items)
{
    QList<QTreeWidgetItem*> kept;
    kept.reserve(items.size());
    for (QTreeWidgetItem* item : items)
        if (ZiDumpCompare::markOf(item) != ZiDumpCompare::Removed)
            kept.append(item);
    return kept;
}

// Pairs the entries of two sibling lists: matched[i] is the index in 'before' of after[i], or -1.
std::vector<int> matchSiblings(
    const QList<QTreeWidgetItem*>& after, const QList<QTreeWidgetItem*>& before)
{
    std::vector<int> matched(static_cast<std::size_t>(after.size()), -1);
    // Mostly the lists agree entry for entry; keys are hashed only from where they part.
    qsizetype same = 0;
    while (same < after.size() && same < before.size() && sameKey(after[same], before[same])) {
        matched[static_cast<std::size_t>(same)] = static_cast<int>(same);
        ++same;
    }
    if (same == after.size() || same == before.size())
        return matched;
    // Entries with the same key are paired in their order.
    QHash<QString, QList<int>> byKey;
    for (qsizetype i = before.size() - 1; i >= same; --i)
        byKey[keyOf(before[i])].append(static_cast<int>(i));
    for (qsizetype i = same; i < after.size(); ++i) {
        auto it = byKey.find(keyOf(after[i]));
        if (it == byKey.end() || it->isEmpty())
            continue;
        matched[static_cast<std::size_t>(i)] = it->takeLast();
    }
    return matched;
}

} // namespace

ZiDumpCompare::Mark ZiDumpCompare::markOf(const QTreeWidgetItem* item)
{
    return static_cast<Mark>(item->data(markColumn, markRole).toInt());
}

void ZiDumpCompare::setMark(QTreeWidgetItem* item, Mark mark)
{
    static const char* const texts[] = { "", QT_TRANSLATE_NOOP("ZiDumpCompare", "added"),
        QT_TRANSLATE_NOOP("ZiDumpCompare", "removed"),
        QT_TRANSLATE_NOOP("ZiDumpCompare", "changed") };
    static const QBrush colours[] = { QBrush(), QBrush(QColor(0xc8, 0xf0, 0xc8)),
        QBrush(QColor(0xf4, 0xc4, 0xc4)), QBrush(QColor(0xf4, 0xe8, 0xa8)) };
    if (mark == Unchanged && markOf(item) == Unchanged)
        return;
    item->setData(markColumn, markRole, mark == Unchanged ? QVariant() : QVariant(int(mark)));
    item->setText(markColumn,
        mark == Unchanged ? QString() : QCoreApplication::translate("ZiDumpCompare", texts[mark]));
    for (int column = 0; column <= markColumn; ++column) {
        item->setBackground(column, colours[mark]);
        // Dark text on the light marks, whatever the palette.
        item->setForeground(column, mark == Unchanged ? QBrush() : QBrush(Qt::black));
    }
}

void ZiDumpCompare::markSubtree(QTreeWidgetItem* item, Mark mark)
{
    std::vector<QTreeWidgetItem*> stack { item };
    while (!stack.empty()) {
        QTreeWidgetItem* entry = stack.back();
        stack.pop_back();
        setMark(entry, mark);
        for (int i = 0; i < entry->childCount(); ++i)
            stack.push_back(entry->child(i));
    }
}

ZiDumpCompare::Counts ZiDumpCompare::compare(
    QList<QTreeWidgetItem*>& before, QList<QTreeWidgetItem*>& after)
{
    Counts counts;
    std::vector<Level> levels { { nullptr, nullptr } };
    while (!levels.empty()) {
        const Level level = levels.back();
        levels.pop_back();
        QList<QTreeWidgetItem*> afterItems = level.after ? childrenOf(level.after) : after;
        QList<QTreeWidgetItem*> beforeItems
            = withoutRemoved(level.before ? childrenOf(level.before) : before);
        const std::vector<int> matched = matchSiblings(afterItems, beforeItems);

        std::vector<bool> kept(static_cast<std::size_t>(beforeItems.size()), false);
        for (qsizetype i = 0; i < afterItems.size(); ++i) {
            const int b = matched[static_cast<std::size_t>(i)];
            QTreeWidgetItem* a = afterItems[i];
            if (b < 0) {
                markSubtree(a, Added);
                ++counts.added;
                continue;
            }
            kept[static_cast<std::size_t>(b)] = true;
            if (a->text(1) != beforeItems[b]->text(1)) {
                setMark(a, Changed);
                ++counts.changed;
            }
            if (a->childCount() > 0 || beforeItems[b]->childCount() > 0)
                levels.push_back({ a, beforeItems[b] });
        }

        // Entries only in 'before' go in after the entry that followed the one before them.
        QList<QTreeWidgetItem*> merged;
        bool anyRemoved = false;
        std::vector<qsizetype> position(static_cast<std::size_t>(beforeItems.size()), -1);
        for (qsizetype i = 0; i < afterItems.size(); ++i)
            if (matched[static_cast<std::size_t>(i)] >= 0)
                position[static_cast<std::size_t>(matched[static_cast<std::size_t>(i)])] = i;
        for (std::size_t b = 0; b < kept.size(); ++b)
            anyRemoved |= !kept[b];
        if (!anyRemoved)
            continue;
        // Each removed entry follows the after-entry of its nearest kept predecessor.
        std::vector<std::vector<QTreeWidgetItem*>> following(
            static_cast<std::size_t>(afterItems.size()) + 1);
        qsizetype anchor = 0;
        for (std::size_t b = 0; b < kept.size(); ++b) {
            if (kept[b]) {
                anchor = position[b] + 1;
                continue;
            }
            QTreeWidgetItem* removed = beforeItems[static_cast<qsizetype>(b)];
            if (removed->parent())
                removed->parent()->removeChild(removed);
            else
                before.removeOne(removed);
            markSubtree(removed, Removed);
            ++counts.removed;
            following[static_cast<std::size_t>(anchor)].push_back(removed);
        }
        for (qsizetype i = 0; i <= afterItems.size(); ++i) {
            for (QTreeWidgetItem* removed : following[static_cast<std::size_t>(i)])
                merged.append(removed);
            if (i < afterItems.size())
                merged.append(afterItems[i]);
        }
        if (level.after) {
            level.after->takeChildren();
            level.after->addChildren(merged);
        } else {
            after = merged;
        }
    }
    return counts;
}
