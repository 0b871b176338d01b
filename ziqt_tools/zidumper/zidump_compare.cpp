#include "zidump_compare.h"

#include "zidump_item.h"

#include <QBrush>
#include <QCoreApplication>
#include <QHash>
#include <QTreeWidgetItem>

#include <algorithm>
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
    const QString name = ZiDumpItem::textOf(item, 0);
    const QString value = ZiDumpItem::textOf(item, 1);
    if (item->childCount() > 0)
        return isCount(value) ? name + QLatin1Char('\x1e') : name + QLatin1Char('\x1e') + value;
    return name.isEmpty() ? QLatin1Char('\x1f') + value : name;
}

struct Level {
    // Null parents stand for the top level, whose lists the caller holds.
    QTreeWidgetItem* after;
    QTreeWidgetItem* before;
};

// The entries of one level: the children of an entry, or the top-level list. Entries marked
// removed by an earlier comparison are left out; without any, the list is not copied.
class Siblings {
public:
    Siblings(QTreeWidgetItem* parent, const QList<QTreeWidgetItem*>* topLevel, bool mayHoldRemoved)
        : m_parent(parent)
        , m_topLevel(topLevel)
    {
        if (!mayHoldRemoved)
            return;
        const qsizetype n = parent ? parent->childCount() : topLevel->size();
        for (qsizetype i = 0; i < n; ++i) {
            if (ZiDumpCompare::markOf(raw(i)) != ZiDumpCompare::Removed)
                continue;
            for (qsizetype k = 0; k < n; ++k)
                if (ZiDumpCompare::markOf(raw(k)) != ZiDumpCompare::Removed)
                    m_kept.append(raw(k));
            m_filtered = true;
            break;
        }
    }
    qsizetype size() const
    {
        return m_filtered ? m_kept.size() : m_parent ? m_parent->childCount() : m_topLevel->size();
    }
    QTreeWidgetItem* operator[](qsizetype i) const { return m_filtered ? m_kept[i] : raw(i); }

private:
    QTreeWidgetItem* raw(qsizetype i) const
    {
        return m_parent ? m_parent->child(static_cast<int>(i)) : m_topLevel->at(i);
    }

    QTreeWidgetItem* m_parent;
    const QList<QTreeWidgetItem*>* m_topLevel;
    QList<QTreeWidgetItem*> m_kept;
    bool m_filtered = false;
};

// Pairs the entries of two sibling lists from 'from' on: matched[i] becomes the index in
// 'before' of after[i], or stays -1. Entries with the same key are paired in their order.
void matchRest(
    const Siblings& after, const Siblings& before, qsizetype from, std::vector<int>& matched)
{
    QHash<QString, QList<int>> byKey;
    for (qsizetype i = before.size() - 1; i >= from; --i)
        byKey[keyOf(before[i])].append(static_cast<int>(i));
    for (qsizetype i = from; i < after.size(); ++i) {
        auto it = byKey.find(keyOf(after[i]));
        if (it != byKey.end() && !it->isEmpty())
            matched[static_cast<std::size_t>(i)] = it->takeLast();
    }
}

} // namespace

ZiDumpCompare::Mark ZiDumpCompare::markOf(const QTreeWidgetItem* item)
{
    // An entry never marked has no marker column: no need to ask for its data.
    if (item->columnCount() <= markColumn)
        return Unchanged;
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
    QList<QTreeWidgetItem*>& before, QList<QTreeWidgetItem*>& after, bool beforeMayHoldRemoved)
{
    Counts counts;
    std::vector<Level> levels { { nullptr, nullptr } };
    while (!levels.empty()) {
        const Level level = levels.back();
        levels.pop_back();
        // A copy of the top-level list: 'after' is replaced below while this is read.
        const QList<QTreeWidgetItem*> afterTop = level.after ? QList<QTreeWidgetItem*>() : after;
        const Siblings afterItems(level.after, &afterTop, false);
        const Siblings beforeItems(level.before, &before, beforeMayHoldRemoved);

        // Mostly the lists agree entry for entry: each text is read once, and keys are hashed
        // only from where the lists part.
        qsizetype same = 0;
        for (; same < afterItems.size() && same < beforeItems.size(); ++same) {
            QTreeWidgetItem* a = afterItems[same];
            QTreeWidgetItem* b = beforeItems[same];
            QString s1, s2, s3, s4;
            const QString& nameA = ZiDumpItem::textRef(a, 0, s1);
            if (nameA != ZiDumpItem::textRef(b, 0, s2))
                break;
            const int childrenA = a->childCount();
            const int childrenB = b->childCount();
            if ((childrenA > 0) != (childrenB > 0))
                break;
            const QString& valueA = ZiDumpItem::textRef(a, 1, s3);
            const QString& valueB = ZiDumpItem::textRef(b, 1, s4);
            const bool sameValue = valueA == valueB;
            const bool sameEntry = childrenA > 0 ? sameValue || (isCount(valueA) && isCount(valueB))
                                                 : !nameA.isEmpty() || sameValue;
            if (!sameEntry)
                break;
            if (!sameValue) {
                setMark(a, Changed);
                ++counts.changed;
            }
            if (childrenA > 0 || childrenB > 0)
                levels.push_back({ a, b });
        }
        if (same == afterItems.size() && same == beforeItems.size())
            continue;

        std::vector<int> matched(static_cast<std::size_t>(afterItems.size()), -1);
        std::vector<bool> kept(static_cast<std::size_t>(beforeItems.size()), false);
        for (qsizetype i = 0; i < same; ++i) {
            matched[static_cast<std::size_t>(i)] = static_cast<int>(i);
            kept[static_cast<std::size_t>(i)] = true;
        }
        matchRest(afterItems, beforeItems, same, matched);
        for (qsizetype i = same; i < afterItems.size(); ++i) {
            const int b = matched[static_cast<std::size_t>(i)];
            QTreeWidgetItem* a = afterItems[i];
            if (b < 0) {
                markSubtree(a, Added);
                ++counts.added;
                continue;
            }
            kept[static_cast<std::size_t>(b)] = true;
            if (ZiDumpItem::textOf(a, 1) != ZiDumpItem::textOf(beforeItems[b], 1)) {
                setMark(a, Changed);
                ++counts.changed;
            }
            if (a->childCount() > 0 || beforeItems[b]->childCount() > 0)
                levels.push_back({ a, beforeItems[b] });
        }
        if (std::find(kept.begin(), kept.end(), false) == kept.end())
            continue;

        // Each entry only in 'before' goes in after the entry its nearest kept predecessor
        // became, or first.
        std::vector<qsizetype> position(static_cast<std::size_t>(beforeItems.size()), -1);
        for (qsizetype i = 0; i < afterItems.size(); ++i)
            if (matched[static_cast<std::size_t>(i)] >= 0)
                position[static_cast<std::size_t>(matched[static_cast<std::size_t>(i)])] = i;
        std::vector<std::vector<QTreeWidgetItem*>> following(
            static_cast<std::size_t>(afterItems.size()) + 1);
        qsizetype anchor = 0;
        for (std::size_t b = 0; b < kept.size(); ++b) {
            if (kept[b]) {
                anchor = position[b] + 1;
                continue;
            }
            following[static_cast<std::size_t>(anchor)].push_back(
                beforeItems[static_cast<qsizetype>(b)]);
        }
        QList<QTreeWidgetItem*> afterList;
        for (qsizetype i = 0; i < afterItems.size(); ++i)
            afterList.append(afterItems[i]);
        for (const auto& removedHere : following) {
            for (QTreeWidgetItem* removed : removedHere) {
                if (removed->parent())
                    removed->parent()->removeChild(removed);
                else
                    before.removeOne(removed);
                markSubtree(removed, Removed);
                ++counts.removed;
            }
        }
        QList<QTreeWidgetItem*> merged;
        for (qsizetype i = 0; i <= afterList.size(); ++i) {
            for (QTreeWidgetItem* removed : following[static_cast<std::size_t>(i)])
                merged.append(removed);
            if (i < afterList.size())
                merged.append(afterList[i]);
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
