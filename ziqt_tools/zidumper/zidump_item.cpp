/*
 * A tree item that keeps the texts of its first two columns in plain strings and leaves other
 * columns and roles to QTreeWidgetItem. data and setData must split by the same test, isText.
 */
#include "zidump_item.h"

#include <utility>

namespace {

bool isText(int column, int role)
{
    return (column == 0 || column == 1) && (role == Qt::DisplayRole || role == Qt::EditRole);
}

} // namespace

ZiDumpItem::ZiDumpItem(QString name, QString value)
    : QTreeWidgetItem(0)
    , m_texts { std::move(name), std::move(value) }
{
}

QVariant ZiDumpItem::data(int column, int role) const
{
    if (isText(column, role))
        return m_texts[column];
    return QTreeWidgetItem::data(column, role);
}

void ZiDumpItem::setData(int column, int role, const QVariant& value)
{
    if (!isText(column, role)) {
        QTreeWidgetItem::setData(column, role, value);
        return;
    }
    QString text = value.toString();
    if (text == m_texts[column])
        return;
    m_texts[column] = std::move(text);
    // The base class is bypassed for these texts, so the view must be told here.
    emitDataChanged();
}

QTreeWidgetItem* ZiDumpItem::clone() const
{
    // The copy constructor brings no children along, so they are cloned one by one.
    auto* copy = new ZiDumpItem(*this);
    for (int i = 0; i < childCount(); ++i)
        copy->addChild(child(i)->clone());
    return copy;
}
