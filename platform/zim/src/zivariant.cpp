/*
 * Holds one value of several kinds and converts it on request. The constructors record the
 * declared kind in m_type and the value in m_value, where int shares the storage of long long and
 * unsigned int that of unsigned long long. toInt() and toBool() lean on toLongLong(),
 * toStringList() and toByteArray() on toString(). A number that does not fit the integer asked for
 * gives 0, with no error told.
 */
#include "zim/zivariant.h"

#include <climits>
#include <cmath>

namespace {

// Casting a double outside the range of long long is undefined; such values give 0.
long long doubleToLongLong(double value)
{
    // -2^63 is exact as a double; 2^63 is the first value above the range.
    constexpr double lowest = -9223372036854775808.0;
    constexpr double beyond = 9223372036854775808.0;
    // Written as a negated range check so that NaN, which fails both comparisons, gives 0 as well.
    if (!(value >= lowest && value < beyond))
        return 0;
    return static_cast<long long>(value);
}

} // namespace

ZiVariant::ZiVariant(bool value)
    : m_type(Bool)
    , m_value(value)
{
}

ZiVariant::ZiVariant(int value)
    : m_type(Int)
    , m_value(static_cast<long long>(value))
{
}

ZiVariant::ZiVariant(unsigned int value)
    : m_type(UInt)
    , m_value(static_cast<unsigned long long>(value))
{
}

ZiVariant::ZiVariant(long long value)
    : m_type(LLong)
    , m_value(value)
{
}

ZiVariant::ZiVariant(unsigned long long value)
    : m_type(ULLong)
    , m_value(value)
{
}

ZiVariant::ZiVariant(double value)
    : m_type(Double)
    , m_value(value)
{
}

// Without this overload a string literal would pick the bool constructor, since pointer to bool is
// a built-in conversion and beats the one to ZiString.
ZiVariant::ZiVariant(const char* value)
    : ZiVariant(ZiString(value))
{
}

ZiVariant::ZiVariant(const ZiString& value)
    : m_type(String)
    , m_value(value)
{
}

ZiVariant::ZiVariant(const ZiStringList& value)
    : m_type(StringList)
    , m_value(value)
{
}

ZiVariant::ZiVariant(const ZiByteArray& value)
    : m_type(ByteArray)
    , m_value(value)
{
}

bool ZiVariant::toBool() const
{
    if (const auto* b = std::get_if<bool>(&m_value))
        return *b;
    if (const auto* s = std::get_if<ZiString>(&m_value)) {
        const ZiString text = s->trimmed().toLower();
        return !(text.isEmpty() || text == "0" || text == "false" || text == "off" || text == "no");
    }
    // Compared as a double, because 0.5 counts as true and toLongLong() would cut it to 0.
    if (std::holds_alternative<double>(m_value))
        return std::get<double>(m_value) != 0.0;
    return toLongLong() != 0;
}

long long ZiVariant::toLongLong() const
{
    if (const auto* b = std::get_if<bool>(&m_value))
        return *b ? 1 : 0;
    if (const auto* i = std::get_if<long long>(&m_value))
        return *i;
    if (const auto* u = std::get_if<unsigned long long>(&m_value))
        return *u <= static_cast<unsigned long long>(LLONG_MAX) ? static_cast<long long>(*u) : 0;
    if (const auto* d = std::get_if<double>(&m_value))
        return doubleToLongLong(*d);
    if (const auto* s = std::get_if<ZiString>(&m_value)) {
        bool ok = false;
        const long long value = s->toLongLong(&ok, 0);
        return ok ? value : doubleToLongLong(s->toDouble());
    }
    return 0;
}

int ZiVariant::toInt() const
{
    const long long value = toLongLong();
    // Out of range gives 0, not the nearest limit: 3000000000 becomes 0.
    return value >= INT_MIN && value <= INT_MAX ? static_cast<int>(value) : 0;
}

double ZiVariant::toDouble() const
{
    if (const auto* d = std::get_if<double>(&m_value))
        return *d;
    if (const auto* s = std::get_if<ZiString>(&m_value))
        return s->toDouble();
    // Handled before the fallback, as toLongLong() gives 0 for values above LLONG_MAX.
    if (const auto* u = std::get_if<unsigned long long>(&m_value))
        return static_cast<double>(*u);
    return static_cast<double>(toLongLong());
}

ZiString ZiVariant::toString() const
{
    // The case numbers are the positions of the alternatives in the variant: if their order
    // changes, these must follow, or std::get throws. Position 0, the empty value, ends in the
    // default.
    switch (m_value.index()) {
    case 1:
        return std::get<bool>(m_value) ? "true" : "false";
    case 2:
        return ZiString::number(std::get<long long>(m_value));
    case 3:
        return ZiString::number(std::get<unsigned long long>(m_value));
    case 4:
        return ZiString::number(std::get<double>(m_value), 15);
    case 5:
        return std::get<ZiString>(m_value);
    case 6:
        return std::get<ZiStringList>(m_value).join(",");
    case 7:
        return std::get<ZiByteArray>(m_value).toString();
    default:
        return ZiString();
    }
}

ZiStringList ZiVariant::toStringList() const
{
    if (const auto* l = std::get_if<ZiStringList>(&m_value))
        return *l;
    if (!isValid())
        return ZiStringList();
    return ZiStringList { toString() };
}

ZiByteArray ZiVariant::toByteArray() const
{
    if (const auto* b = std::get_if<ZiByteArray>(&m_value))
        return *b;
    // The text's own bytes: fromString would read escapes in it, and a stored "\n" must not come
    // back as a line feed.
    const ZiString text = toString();
    return ZiByteArray(text.data(), text.size());
}

bool ZiVariant::operator==(const ZiVariant& other) const
{
    // The kinds must match too: an int 5 and a long long 5 are stored alike, yet are not equal.
    return m_type == other.m_type && m_value == other.m_value;
}
