#pragma once

#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

// An ordered map: iteration runs in the order of the keys. Iterating yields std::pair entries
// (first is the key, second the value).
template <class K, class V> class ZiMap {
public:
    using Map = std::map<K, V>;
    using iterator = typename Map::iterator;
    using const_iterator = typename Map::const_iterator;

    ZiMap() = default;
    ZiMap(std::initializer_list<std::pair<const K, V>> entries)
        : m_map(entries)
    {
    }

    // Sets the value of 'key', replacing the one it had.
    void insert(const K& key, const V& value) { m_map[key] = value; }
    // The value of 'key'; a missing key is added with a default value.
    V& operator[](const K& key) { return m_map[key]; }
    V value(const K& key, const V& defaultValue = V()) const
    {
        const auto it = m_map.find(key);
        return it == m_map.end() ? defaultValue : it->second;
    }
    // The first key, in key order, whose value equals 'value'.
    K key(const V& value, const K& defaultKey = K()) const
    {
        for (const auto& entry : m_map)
            if (entry.second == value)
                return entry.first;
        return defaultKey;
    }
    bool contains(const K& key) const { return m_map.find(key) != m_map.end(); }
    // Returns how many entries went (0 or 1).
    int remove(const K& key) { return static_cast<int>(m_map.erase(key)); }
    // Removes every entry whose value equals 'value'; returns how many went.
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
    V take(const K& key, const V& defaultValue = V())
    {
        const auto it = m_map.find(key);
        if (it == m_map.end())
            return defaultValue;
        V value = std::move(it->second);
        m_map.erase(it);
        return value;
    }

    int size() const { return static_cast<int>(m_map.size()); }
    bool isEmpty() const { return m_map.empty(); }
    void clear() { m_map.clear(); }

    std::vector<K> keys() const
    {
        std::vector<K> list;
        for (const auto& entry : m_map)
            list.push_back(entry.first);
        return list;
    }
    std::vector<V> values() const
    {
        std::vector<V> list;
        for (const auto& entry : m_map)
            list.push_back(entry.second);
        return list;
    }

    iterator find(const K& key) { return m_map.find(key); }
    const_iterator find(const K& key) const { return m_map.find(key); }
    iterator begin() { return m_map.begin(); }
    iterator end() { return m_map.end(); }
    const_iterator begin() const { return m_map.begin(); }
    const_iterator end() const { return m_map.end(); }

    bool operator==(const ZiMap& other) const { return m_map == other.m_map; }
    bool operator!=(const ZiMap& other) const { return m_map != other.m_map; }

private:
    Map m_map;
};
