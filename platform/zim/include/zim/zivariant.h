#pragma once

#include "zim/zim_export.h"

#include "zim/zibytearray.h"
#include "zim/zistring.h"
#include "zim/zistringlist.h"

#include <variant>

/// A value of one of the core library's basic types.
class ZIM_EXPORT ZiVariant {
public:
    /// The values are part of the registry of enum names and of stored configurations.
    enum Type {
        Invalid = 0,
        Bool = 1,
        Char = 2,
        UChar = 3,
        Short = 4,
        UShort = 5,
        Int = 6,
        UInt = 7,
        Long = 8,
        ULong = 9,
        LLong = 10,
        ULLong = 11,
        Float = 12,
        Double = 13,
        LDouble = 14,
        Complexd = 15,
        Complexld = 16,
        BitArray = 17,
        ByteArray = 18,
        String = 19,
        StringList = 20,
        Time = 21,
        Date = 22,
        DateTime = 23,
        SystemTime = 24,
        Custom = 255
    };

    ZiVariant() = default;
    /// A Bool value.
    ZiVariant(bool value);
    /// An Int value.
    ZiVariant(int value);
    /// An unsigned value.
    ZiVariant(unsigned int value);
    /// A long long value.
    ZiVariant(long long value);
    /// An unsigned long long value.
    ZiVariant(unsigned long long value);
    /// A Double value.
    ZiVariant(double value);
    /// A String value; null gives an empty string.
    ZiVariant(const char* value);
    /// A String value.
    ZiVariant(const ZiString& value);
    /// A StringList value.
    ZiVariant(const ZiStringList& value);
    /// A ByteArray value.
    ZiVariant(const ZiByteArray& value);

    /// The type of the value held.
    Type type() const { return m_type; }
    /// True unless the variant is Invalid.
    bool isValid() const { return m_type != Invalid; }

    /// The value as a bool; texts are false when empty or "0", "false", "off" or "no".
    bool toBool() const;
    /// Numbers that do not fit the result (a too large value, NaN, infinity) give 0, as text that
    /// is no number does.
    long long toLongLong() const;
    /// The value as an int, by the rules of toLongLong().
    int toInt() const;
    /// The value as a double.
    double toDouble() const;
    /// The value as text.
    ZiString toString() const;
    /// The value as a list of texts.
    ZiStringList toStringList() const;
    /// The value as bytes.
    ZiByteArray toByteArray() const;

    /// True when both hold the same type and value.
    bool operator==(const ZiVariant& other) const;
    /// True when the type or value differs.
    bool operator!=(const ZiVariant& other) const { return !(*this == other); }

private:
    Type m_type = Invalid;
    std::variant<std::monostate, bool, long long, unsigned long long, double, ZiString,
        ZiStringList, ZiByteArray>
        m_value;
};
