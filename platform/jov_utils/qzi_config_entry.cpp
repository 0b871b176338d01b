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
    for (const PathLink* link = m_path.get(); link; link = link->parent.get())
        parts.prepend(link->part);
    return parts.join(QLatin1Char('.'));
}

const QZiConfigEntry* QZiConfigEntry::child(const QString& name) const
{
    const auto found = m_childIndex.constFind(name);
    return found == m_childIndex.constEnd() ? nullptr : &m_children.at(found.value());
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
    const auto found = m_childIndex.constFind(name);
    if (found != m_childIndex.constEnd())
        return m_children[found.value()];
    QZiConfigEntry entry;
    entry.m_name = name;
    entry.m_path = std::make_shared<const PathLink>(PathLink { name, m_path });
    entry.m_line = line;
    m_childIndex.insert(name, m_children.size());
    m_children.append(entry);
    return m_children.last();
}
