#pragma once

#include <QTreeWidgetItem>

#include <typeinfo>

// A tree entry that holds its two texts itself. A plain QTreeWidgetItem keeps them in lists of
// variants it allocates one by one; with a large dump the allocator then costs more than the
// parse, both when the tree is built and when it is freed. Other data (marks, colours) is kept
// as QTreeWidgetItem keeps it. The item type stays 0.
class ZiDumpItem final : public QTreeWidgetItem {
public:
    ZiDumpItem(QString name, QString value);

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant& value) override;
    QTreeWidgetItem* clone() const override;

    // The text of a column of any entry; without a detour through a variant for our own.
    static QString textOf(const QTreeWidgetItem* item, int column)
    {
        if (column < 2 && typeid(*item) == typeid(ZiDumpItem))
            return static_cast<const ZiDumpItem*>(item)->m_texts[column];
        return item->text(column);
    }

    // As textOf, without touching the text's data for our own entries: 'storage' holds the
    // text of other entries.
    static const QString& textRef(const QTreeWidgetItem* item, int column, QString& storage)
    {
        if (column < 2 && typeid(*item) == typeid(ZiDumpItem))
            return static_cast<const ZiDumpItem*>(item)->m_texts[column];
        storage = item->text(column);
        return storage;
    }

private:
    ZiDumpItem(const ZiDumpItem& other) = default;

    QString m_texts[2];
};
