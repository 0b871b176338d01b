#pragma once

#include "zim/zim_export.h"

#include <cstddef>
#include <string>
#include <string_view>

// Text of the core library: 8-bit characters in the local encoding. Positions and lengths
// are byte offsets; operations that take text off the front return what they removed.
class ZIM_EXPORT ZiString {
public:
    ZiString() = default;
    ZiString(const char* text);
    ZiString(const char* text, std::size_t size);
    ZiString(std::string text);
    ZiString(std::string_view text);
    ZiString(std::size_t count, char c);

    static ZiString number(long long value, int base = 10);
    static ZiString number(unsigned long long value, int base = 10);
    static ZiString number(int value, int base = 10)
    {
        return number(static_cast<long long>(value), base);
    }
    static ZiString number(double value, int precision = 6);

    const char* data() const { return m_text.c_str(); }
    std::size_t size() const { return m_text.size(); }
    int length() const { return static_cast<int>(m_text.size()); }
    bool isEmpty() const { return m_text.empty(); }
    void clear() { m_text.clear(); }
    const std::string& toStdString() const { return m_text; }
    std::string_view view() const { return m_text; }
    char at(int pos) const;
    char operator[](std::size_t pos) const { return m_text[pos]; }

    // Appends a NUL-terminated text.
    ZiString& appendFromChars(const char* text);
    ZiString& append(const ZiString& text);
    ZiString& append(char c);
    ZiString& operator+=(const ZiString& text) { return append(text); }
    ZiString& operator+=(const char* text) { return appendFromChars(text); }
    ZiString& operator+=(char c) { return append(c); }

    // Position of the first occurrence at or after 'from', or -1.
    int find(const ZiString& text, int from = 0) const;
    int find(char c, int from = 0) const;
    int findLast(char c) const;
    bool contains(const ZiString& text) const { return find(text) >= 0; }
    bool contains(char c) const { return find(c) >= 0; }
    bool startsWith(const ZiString& text) const;
    bool endsWith(const ZiString& text) const;

    ZiString mid(int pos, int len = -1) const;
    ZiString left(int len) const { return mid(0, len); }
    // Removes 'len' characters at 'pos' (all to the end for len < 0); returns the string itself.
    ZiString& cutMid(int pos, int len = -1);
    ZiString& insert(int pos, const ZiString& text);
    ZiString& replace(const ZiString& before, const ZiString& after);
    // Removes white space at both ends; returns the string itself.
    ZiString& trim();
    ZiString trimmed() const;
    ZiString toLower() const;
    ZiString toUpper() const;

    // Removes and returns the text up to the first line feed (the line feed is dropped);
    // without a line feed, the whole text.
    ZiString takeLine();
    // Removes and returns the first word; leading white space is skipped and dropped.
    ZiString takeWord();
    // For n <= 0 returns empty text; otherwise removes and returns the first n characters.
    ZiString takeLeft(int n);
    // The text must begin with 'start': removes the balanced range through the matching 'end'
    // (nesting counted, delimiters preceded by 'shield' not counted) and returns what lies
    // between the two delimiters. Without a matching end the range runs to the end of the text.
    ZiString takeRange(char start, char end, char shield);

    long long toLongLong(bool* ok = nullptr, int base = 10) const;
    int toInt(bool* ok = nullptr, int base = 10) const;
    double toDouble(bool* ok = nullptr) const;

    bool operator==(const ZiString& other) const { return m_text == other.m_text; }
    bool operator!=(const ZiString& other) const { return m_text != other.m_text; }
    bool operator<(const ZiString& other) const { return m_text < other.m_text; }
    bool operator>(const ZiString& other) const { return m_text > other.m_text; }
    bool operator==(const char* other) const { return m_text == other; }
    bool operator!=(const char* other) const { return m_text != other; }

private:
    std::string m_text;
};

ZIM_EXPORT ZiString operator+(const ZiString& a, const ZiString& b);
ZIM_EXPORT ZiString operator+(const ZiString& a, const char* b);
ZIM_EXPORT ZiString operator+(const char* a, const ZiString& b);

ZIM_EXPORT bool ziIsSpace(char c);
