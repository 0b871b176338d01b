#pragma once

#include "zim/zim_export.h"

#include "zim/zistring.h"

#include <initializer_list>
#include <vector>

/// An ordered list of texts.
class ZIM_EXPORT ZiStringList {
public:
    ZiStringList() = default;
    /// A list of the given texts.
    ZiStringList(std::initializer_list<ZiString> items);

    /// The parts of 'text' between the separators; empty parts only with 'keepEmpty'.
    static ZiStringList split(const ZiString& text, char separator, bool keepEmpty = true);
    /// The texts joined by 'separator'.
    ZiString join(const ZiString& separator) const;

    /// The number of texts.
    int size() const { return static_cast<int>(m_items.size()); }
    /// True when the list is empty.
    bool isEmpty() const { return m_items.empty(); }
    /// Removes every text.
    void clear() { m_items.clear(); }
    /// The text at 'i', which must exist.
    const ZiString& at(int i) const { return m_items.at(static_cast<std::size_t>(i)); }
    /// The text at 'i', for changing it; 'i' must exist.
    ZiString& operator[](int i) { return m_items[static_cast<std::size_t>(i)]; }
    /// The text at 'i', which must exist.
    const ZiString& operator[](int i) const { return m_items[static_cast<std::size_t>(i)]; }
    /// Adds a text at the end.
    void append(const ZiString& item) { m_items.push_back(item); }
    /// Adds a text at the end and returns the list.
    ZiStringList& operator<<(const ZiString& item)
    {
        append(item);
        return *this;
    }
    /// Removes the text at 'i'; nothing happens outside the list.
    void removeAt(int i);
    /// The position of the first 'item', or -1.
    int indexOf(const ZiString& item) const;
    /// True when 'item' is in the list.
    bool contains(const ZiString& item) const { return indexOf(item) >= 0; }

    /// The first text.
    std::vector<ZiString>::const_iterator begin() const { return m_items.begin(); }
    /// Past the last text.
    std::vector<ZiString>::const_iterator end() const { return m_items.end(); }

    /// True when both hold the same texts in the same order.
    bool operator==(const ZiStringList& other) const { return m_items == other.m_items; }
    /// True when the lists differ.
    bool operator!=(const ZiStringList& other) const { return m_items != other.m_items; }

private:
    std::vector<ZiString> m_items;
};
