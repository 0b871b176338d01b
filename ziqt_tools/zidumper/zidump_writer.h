#pragma once

#include <QString>

class QTreeWidgetItem;

// Writes tree entries back as dump text that the parser reads into the same entries: an
// "application" block holding the entry and its whole subtree.
class ZiDumpWriter {
public:
    static QString subtreeText(const QTreeWidgetItem* item);

private:
    static void writeEntry(QString& out, const QTreeWidgetItem* item, const QString& parentName,
        bool topLevel, int depth);
    static void writeSection(QString& out, const QTreeWidgetItem* item, int depth);
    // The pair line of 'item' in a section named 'parentName'; empty when the entry cannot be
    // written as a pair there and must be written as a section.
    static QString pairLine(const QTreeWidgetItem* item, const QString& parentName, bool topLevel);
};
