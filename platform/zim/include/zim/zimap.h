#pragma once

#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

/// An ordered map: iteration runs in the order of the keys. Iterating yields std::pair entries
/// (first is the key, second the value).
template <class K, class V> class ZiMap {
public:
    /// The map type it wraps.
    using Map = std::map<K, V>;
    /// Iterates in the order of the keys.
    using iterator = typename Map::iterator;
    /// Iterates in the order of the keys, read-only.
    using const_iterator = typename Map::const_iterator;

    ZiMap() = default;
    /// A map of the given entries.
    ZiMap(std::initializer_list<std::pair<const K, V>> entries)
        : m_map(entries)
    {
    }

    /// Sets the value of 'key', replacing the one it had.
    void insert(const K& key, const V& value) { m_map[key] = value; }
    /// The value of 'key'; a missing key is added with a default value.
    V& operator[](const K& key) { return m_map[key]; }
    /// The value of 'key', or 'defaultValue' when the key is absent.
    V value(const K& key, const V& defaultValue = V()) const
    {
        const auto it = m_map.find(key);
        return it == m_map.end() ? defaultValue : it->second;
    }
    /// The first key, in key order, whose value equals 'value'.
    K key(const V& value, const K& defaultKey = K()) const
    {
        for (const auto& entry : m_map)
            if (entry.second == value)
                return entry.first;
        return defaultKey;
    }
    /// True when 'key' is in the map.
    bool contains(const K& key) const { return m_map.find(key) != m_map.end(); }
    /// Returns how many entries went (0 or 1).
    int remove(const K& key) { return static_cast<int>(m_map.erase(key)); }
    /// Removes every entry whose value equals 'value'; returns how many went.
    int removeValue(const V& value)
    {
        int removed = 0;
        for (auto it = m_map.begin(); it != m_map.end();)
            if (it->second == value) {
                it = m_map.erase(it);
                ++removed;
            } else {
                ++it;
            }
        return removed;
    }
    /// Removes the entry of 'key' and returns its value, or 'defaultValue'.
    V take(const K& key, const V& defaultValue = V())
    {
        const auto it = m_map.find(key);
        if (it == m_map.end())
            return defaultValue;
        V value = std::move(it->second);
        m_map.erase(it);
        return value;
    }

    /// The number of entries.
    int size() const { return static_cast<int>(m_map.size()); }
    /// True when the map has no entries.
    bool isEmpty() const { return m_map.empty(); }
    /// Removes every entry.
    void clear() { m_map.clear(); }

    /// The keys in their order.
    std::vector<K> keys() const
    {
        std::vector<K> list;
        for (const auto& entry : m_map)
            list.push_back(entry.first);
        return list;
    }
    /// The values in the order of their keys.
    std::vector<V> values() const
    {
        std::vector<V> list;
        for (const auto& entry : m_map)
            list.push_back(entry.second);
        return list;
    }

    /// The entry of 'key', or end().
    iterator find(const K& key) { return m_map.find(key); }
    /// The entry of 'key', or end().
    const_iterator find(const K& key) const { return m_map.find(key); }
    /// The first entry.
    iterator begin() { return m_map.begin(); }
    /// Past the last entry.
    iterator end() { return m_map.end(); }
    /// The first entry.
    const_iterator begin() const { return m_map.begin(); }
    /// Past the last entry.
    const_iterator end() const { return m_map.end(); }

    /// True when both hold the same entries.
    bool operator==(const ZiMap& other) const { return m_map == other.m_map; }
    /// True when the entries differ.
    bool operator!=(const ZiMap& other) const { return m_map != other.m_map; }

private:
    Map m_map;
};
