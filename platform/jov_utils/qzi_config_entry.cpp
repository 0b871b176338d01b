/*
 * Builds configuration entries and finds their children by name, keeping each dotted path as a
 * chain of links towards the root. child() and ensureChild() share one lookup, and ensureChild()
 * appends only when that lookup fails, so a name occurs once among an entry's children. The
 * pointer or reference they return points into the child list and may dangle once another child is
 * added.
 */
#include "qzi_config_entry.h"

QZiConfigEntry::QZiConfigEntry(const QString& name, const QString& path)
    : m_name(name)
    , m_path(
          path.isEmpty() ? nullptr : std::make_shared<const PathLink>(PathLink { path, nullptr }))
{
}

QString QZiConfigEntry::path() const
{
    QStringList parts;
    // The walk starts at the last part, hence the prepending: "port", then "database", gives
    // "database.port".
    for (const PathLink* link = m_path.get(); link; link = link->parent.get())
        parts.prepend(link->part);
    return parts.join(QLatin1Char('.'));
}

qsizetype QZiConfigEntry::indexOfChild(const QString& name) const
{
    // An empty index means the list is short enough to scan. Once filled it must hold every child,
    // because a name it lacks is reported as absent.
    if (m_childIndex.isEmpty()) {
        for (qsizetype i = 0; i < m_children.size(); ++i)
            if (m_children.at(i).m_name == name)
                return i;
        return -1;
    }
    return m_childIndex.value(name, -1);
}

const QZiConfigEntry* QZiConfigEntry::child(const QString& name) const
{
    const qsizetype index = indexOfChild(name);
    return index < 0 ? nullptr : &m_children.at(index);
}

void QZiConfigEntry::setValue(const QString& value, const QString& comment, int line)
{
    m_value = value;
    m_comment = comment;
    m_line = line;
    m_hasValue = true;
}

QZiConfigEntry& QZiConfigEntry::ensureChild(const QString& name, int line)
{
    const qsizetype index = indexOfChild(name);
    if (index >= 0)
        return m_children[index];
    QZiConfigEntry entry;
    entry.m_name = name;
    entry.m_path = std::make_shared<const PathLink>(PathLink { name, m_path });
    entry.m_line = line;
    m_children.append(entry);
    // Most entries have a few children, where a hash would take far more memory than they do.
    if (!m_childIndex.isEmpty())
        m_childIndex.insert(name, m_children.size() - 1);
    else if (m_children.size() > maxChildrenWithoutIndex)
        for (qsizetype i = 0; i < m_children.size(); ++i)
            m_childIndex.insert(m_children.at(i).m_name, i);
    return m_children.last();
}
