#pragma once

#include "zim/zim_export.h"

#include <cstddef>
#include <string>
#include <string_view>

/// Text of the core library: 8-bit characters in the local encoding. Positions and lengths
/// are byte offsets; operations that take text off the front return what they removed.
class ZIM_EXPORT ZiString {
public:
    ZiString() = default;
    /// A copy of a zero-terminated text; null gives an empty string.
    ZiString(const char* text);
    /// A copy of 'size' characters from 'text'.
    ZiString(const char* text, std::size_t size);
    /// Takes over a standard string.
    ZiString(std::string text);
    /// A copy of a string view.
    ZiString(std::string_view text);
    /// 'count' times the character 'c'.
    ZiString(std::size_t count, char c);

    /// A number written in 'base'.
    static ZiString number(long long value, int base = 10);
    /// A number written in 'base'.
    static ZiString number(unsigned long long value, int base = 10);
    /// A number written in 'base'.
    static ZiString number(int value, int base = 10)
    {
        return number(static_cast<long long>(value), base);
    }
    /// A number with at most 'precision' significant digits.
    static ZiString number(double value, int precision = 6);

    /// The characters, zero-terminated; valid until the string changes.
    const char* data() const { return m_text.c_str(); }
    /// The number of characters.
    std::size_t size() const { return m_text.size(); }
    /// The number of characters, as an int.
    int length() const { return static_cast<int>(m_text.size()); }
    /// True when it has no characters.
    bool isEmpty() const { return m_text.empty(); }
    /// Drops every character.
    void clear() { m_text.clear(); }
    /// The text as a standard string.
    const std::string& toStdString() const { return m_text; }
    /// The text as a string view; valid until the string changes.
    std::string_view view() const { return m_text; }
    /// The character at 'pos', or 0 outside the text.
    char at(int pos) const;
    /// The character at 'pos', which must be below size().
    char operator[](std::size_t pos) const { return m_text[pos]; }

    /// Appends a NUL-terminated text.
    ZiString& appendFromChars(const char* text);
    /// Appends a text.
    ZiString& append(const ZiString& text);
    /// Appends a character.
    ZiString& append(char c);
    /// Appends a text.
    ZiString& operator+=(const ZiString& text) { return append(text); }
    /// Appends a zero-terminated text.
    ZiString& operator+=(const char* text) { return appendFromChars(text); }
    /// Appends a character.
    ZiString& operator+=(char c) { return append(c); }

    /// Position of the first occurrence at or after 'from', or -1.
    int find(const ZiString& text, int from = 0) const;
    /// The position of 'c' from 'from' on, or -1.
    int find(char c, int from = 0) const;
    /// The position of the last 'c', or -1.
    int findLast(char c) const;
    /// True when 'text' occurs in the string.
    bool contains(const ZiString& text) const { return find(text) >= 0; }
    /// True when 'c' occurs in the string.
    bool contains(char c) const { return find(c) >= 0; }
    /// True when the string starts with 'text'.
    bool startsWith(const ZiString& text) const;
    /// True when the string ends with 'text'.
    bool endsWith(const ZiString& text) const;

    /// At most 'len' characters from 'pos' on; all the rest for a negative 'len'.
    ZiString mid(int pos, int len = -1) const;
    /// The first 'len' characters.
    ZiString left(int len) const { return mid(0, len); }
    /// Removes 'len' characters at 'pos' (all to the end for len < 0); returns the string itself.
    ZiString& cutMid(int pos, int len = -1);
    /// Inserts 'text' before 'pos'.
    ZiString& insert(int pos, const ZiString& text);
    /// Replaces every 'before' by 'after'.
    ZiString& replace(const ZiString& before, const ZiString& after);
    /// Removes white space at both ends; returns the string itself.
    ZiString& trim();
    /// A copy without blanks at either end.
    ZiString trimmed() const;
    /// A copy in lower case (ASCII letters).
    ZiString toLower() const;
    /// A copy in upper case (ASCII letters).
    ZiString toUpper() const;

    /// Removes and returns the text up to the first line feed (the line feed is dropped);
    /// without a line feed, the whole text.
    ZiString takeLine();
    /// Removes and returns the first word; leading white space is skipped and dropped.
    ZiString takeWord();
    /// For n <= 0 returns empty text; otherwise removes and returns the first n characters.
    ZiString takeLeft(int n);
    /// The text must begin with 'start': removes the balanced range through the matching 'end'
    /// (nesting counted, delimiters preceded by 'shield' not counted) and returns what lies
    /// between the two delimiters. Without a matching end the range runs to the end of the text.
    ZiString takeRange(char start, char end, char shield);

    /// The text as a number in 'base'; 0 and 'ok' false when it is none.
    long long toLongLong(bool* ok = nullptr, int base = 10) const;
    /// The text as a number in 'base'; 0 and 'ok' false when it is none or out of range.
    int toInt(bool* ok = nullptr, int base = 10) const;
    /// The text as a floating-point number; 0 and 'ok' false when it is none.
    double toDouble(bool* ok = nullptr) const;

    /// True when both hold the same characters.
    bool operator==(const ZiString& other) const { return m_text == other.m_text; }
    /// True when the characters differ.
    bool operator!=(const ZiString& other) const { return m_text != other.m_text; }
    /// Orders by the bytes of the characters.
    bool operator<(const ZiString& other) const { return m_text < other.m_text; }
    /// Orders by the bytes of the characters.
    bool operator>(const ZiString& other) const { return m_text > other.m_text; }
    /// True when the string equals a zero-terminated text.
    bool operator==(const char* other) const { return m_text == other; }
    /// True when the string differs from a zero-terminated text.
    bool operator!=(const char* other) const { return m_text != other; }

private:
    std::string m_text;
};

ZIM_EXPORT ZiString operator+(const ZiString& a, const ZiString& b);
ZIM_EXPORT ZiString operator+(const ZiString& a, const char* b);
ZIM_EXPORT ZiString operator+(const char* a, const ZiString& b);

ZIM_EXPORT bool ziIsSpace(char c);
