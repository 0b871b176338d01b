#pragma once

#include <QList>

class QTreeWidgetItem;

// Compares two dump trees entry by entry and marks the differences in the newer one: entries
// added, removed (moved over from the older tree to where they stood) and changed (same entry,
// other value). A mark is a text in the marker column, which screen readers and screenshots
// show, and a row colour.
class ZiDumpCompare {
public:
    enum Mark { Unchanged = 0, Added, Removed, Changed };
    struct Counts {
        int added = 0;
        int removed = 0;
        int changed = 0;
    };
    static constexpr int markColumn = 2;

    // Marks 'after' against 'before'. Entries of 'before' that 'after' lacks are moved into it;
    // what remains of 'before' is the caller's to delete. Entries marked removed by an earlier
    // comparison are not part of 'before' and are left out of both; without an earlier
    // comparison ('beforeMayHoldRemoved' false) they are not looked for.
    static Counts compare(QList<QTreeWidgetItem*>& before, QList<QTreeWidgetItem*>& after,
        bool beforeMayHoldRemoved = true);
    static Mark markOf(const QTreeWidgetItem* item);
    // Marks the entry and its whole subtree.
    static void markSubtree(QTreeWidgetItem* item, Mark mark);
    static void setMark(QTreeWidgetItem* item, Mark mark);
};
