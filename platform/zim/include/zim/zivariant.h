#pragma once

#include "zim/zim_export.h"

#include "zim/zibytearray.h"
#include "zim/zistring.h"
#include "zim/zistringlist.h"

#include <variant>

// A value of one of the core library's basic types.
class ZIM_EXPORT ZiVariant {
public:
    // The values are part of the registry of enum names and of stored configurations.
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
    ZiVariant(bool value);
    ZiVariant(int value);
    ZiVariant(unsigned int value);
    ZiVariant(long long value);
    ZiVariant(unsigned long long value);
    ZiVariant(double value);
    ZiVariant(const char* value);
    ZiVariant(const ZiString& value);
    ZiVariant(const ZiStringList& value);
    ZiVariant(const ZiByteArray& value);

    Type type() const { return m_type; }
    bool isValid() const { return m_type != Invalid; }

    bool toBool() const;
    // Numbers that do not fit the result (a too large value, NaN, infinity) give 0, as text that
    // is no number does.
    long long toLongLong() const;
    int toInt() const;
    double toDouble() const;
    ZiString toString() const;
    ZiStringList toStringList() const;
    ZiByteArray toByteArray() const;

    bool operator==(const ZiVariant& other) const;
    bool operator!=(const ZiVariant& other) const { return !(*this == other); }

private:
    Type m_type = Invalid;
    std::variant<std::monostate, bool, long long, unsigned long long, double, ZiString,
        ZiStringList, ZiByteArray>
        m_value;
};
