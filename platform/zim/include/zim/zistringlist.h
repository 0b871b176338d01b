/*
 * Holds texts in a vector and gives them back by position, by value or in iteration order. The
 * list speaks in int positions while the vector counts in std::size_t, so each access casts on the
 * way in and size() casts on the way out. Duplicates are kept, and two lists are equal when they
 * hold equal texts in the same order.
 */
#pragma once

#include "zim/zim_export.h"

#include "zim/zistring.h"

#include <initializer_list>
#include <vector>

// An ordered list of texts.
class ZIM_EXPORT ZiStringList {
public:
    ZiStringList() = default;
    ZiStringList(std::initializer_list<ZiString> items);

    static ZiStringList split(const ZiString& text, char separator, bool keepEmpty = true);
    ZiString join(const ZiString& separator) const;

    int size() const { return static_cast<int>(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    void clear() { m_items.clear(); }
    // Checked access: an index outside the list throws std::out_of_range, a negative one too, as
    // the cast turns it into a huge position. The operators below do not check, so their index
    // must lie in 0 to size() - 1.
    const ZiString& at(int i) const { return m_items.at(static_cast<std::size_t>(i)); }
    ZiString& operator[](int i) { return m_items[static_cast<std::size_t>(i)]; }
    const ZiString& operator[](int i) const { return m_items[static_cast<std::size_t>(i)]; }
    void append(const ZiString& item) { m_items.push_back(item); }
    ZiStringList& operator<<(const ZiString& item)
    {
        append(item);
        return *this;
    }
    void removeAt(int i);
    int indexOf(const ZiString& item) const;
    bool contains(const ZiString& item) const { return indexOf(item) >= 0; }

    std::vector<ZiString>::const_iterator begin() const { return m_items.begin(); }
    std::vector<ZiString>::const_iterator end() const { return m_items.end(); }

    bool operator==(const ZiStringList& other) const { return m_items == other.m_items; }
    bool operator!=(const ZiStringList& other) const { return m_items != other.m_items; }

private:
    std::vector<ZiString> m_items;
};
