/*
 * Splits text into a list of strings and joins it again, with int indexes and -1 for an item not
 * found.
 */
#include "zim/zistringlist.h"

ZiStringList::ZiStringList(std::initializer_list<ZiString> items)
    : m_items(items)
{
}

ZiStringList ZiStringList::split(const ZiString& text, char separator, bool keepEmpty)
{
    ZiStringList list;
    int start = 0;
    for (;;) {
        const int pos = text.find(separator, start);
        // "a,,b" gives "a", "" and "b", or just "a" and "b" without keepEmpty; an empty text gives
        // one empty item when empties are kept.
        const ZiString item = text.mid(start, pos < 0 ? -1 : pos - start);
        if (keepEmpty || !item.isEmpty())
            list.append(item);
        if (pos < 0)
            break;
        start = pos + 1;
    }
    return list;
}

ZiString ZiStringList::join(const ZiString& separator) const
{
    ZiString text;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (i)
            text += separator;
        text += m_items[i];
    }
    return text;
}

void ZiStringList::removeAt(int i)
{
    // An index out of range is ignored.
    if (i >= 0 && i < size())
        m_items.erase(m_items.begin() + i);
}

int ZiStringList::indexOf(const ZiString& item) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] == item)
            return static_cast<int>(i);
    return -1;
}
