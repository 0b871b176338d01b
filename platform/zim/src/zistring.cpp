/*
 * Implements a byte string on top of std::string. Positions and lengths are int counts of bytes,
 * -1 means not found, and a negative length means up to the end. Editing methods change the string
 * in place and return it for chaining, while the take methods cut a piece off the front and return
 * it, which lets a caller parse text step by step. Number parsing accepts only a text that is a
 * number as a whole and otherwise returns 0, with the optional flag telling the two apart.
 */
#include "zim/zistring.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

// Numbers are read and written with a '.' whatever the process's locale: a Qt program sets the
// user's locale at start, and in many of them the decimal point is a comma, which would turn
// "2.5" into no number and 2.5 into "2,5".
locale_t cLocale()
{
    // Created at first use and kept for the life of the process; C++ makes this initialization
    // safe across threads.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

} // namespace

bool ziIsSpace(char c)
{
    // A fixed set rather than isspace(), which depends on the locale and is undefined for negative
    // char values.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

ZiString::ZiString(const char* text)
    : m_text(text ? text : "")
{
}

// The size decides, so the text may hold NUL bytes; with a null pointer the size is ignored.
ZiString::ZiString(const char* text, std::size_t size)
    : m_text(text ? std::string(text, size) : std::string())
{
}

ZiString::ZiString(std::string text)
    : m_text(std::move(text))
{
}

ZiString::ZiString(std::string_view text)
    : m_text(text)
{
}

ZiString::ZiString(std::size_t count, char c)
    : m_text(count, c)
{
}

ZiString ZiString::number(long long value, int base)
{
    if (base == 10)
        return ZiString(std::to_string(value));
    const bool negative = value < 0;
    // Negated as unsigned, because the smallest long long has no positive counterpart. The sign is
    // put in front afterwards: -255 in base 16 gives "-ff".
    unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value)
                                            : static_cast<unsigned long long>(value);
    ZiString text = number(magnitude, base);
    return negative ? "-" + text : text;
}

ZiString ZiString::number(unsigned long long value, int base)
{
    if (base < 2 || base > 36)
        base = 10;
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // Enough for the 64 digits of base 2. Digits are filled in from the end, lowest first, and the
    // do loop runs once even for 0, giving "0".
    char buffer[72];
    int pos = sizeof(buffer);
    do {
        buffer[--pos] = digits[value % static_cast<unsigned>(base)];
        value /= static_cast<unsigned>(base);
    } while (value);
    return ZiString(buffer + pos, sizeof(buffer) - pos);
}

ZiString ZiString::number(double value, int precision)
{
    char buffer[64];
    // uselocale changes this thread's locale only, and only until it is put back.
    const locale_t previous = uselocale(cLocale());
    std::snprintf(buffer, sizeof(buffer), "%.*g", precision, value);
    uselocale(previous);
    return ZiString(buffer);
}

char ZiString::at(int pos) const
{
    // Outside the text the result is a NUL, which cannot be told from a NUL byte inside it.
    return pos >= 0 && static_cast<std::size_t>(pos) < m_text.size() ? m_text[pos] : '\0';
}

ZiString& ZiString::appendFromChars(const char* text)
{
    if (text)
        m_text.append(text);
    return *this;
}

ZiString& ZiString::append(const ZiString& text)
{
    m_text.append(text.m_text);
    return *this;
}

ZiString& ZiString::append(char c)
{
    m_text.push_back(c);
    return *this;
}

int ZiString::find(const ZiString& text, int from) const
{
    // A start past the end is no error: std::string finds nothing and the result is -1.
    if (from < 0)
        from = 0;
    const std::size_t pos = m_text.find(text.m_text, static_cast<std::size_t>(from));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int ZiString::find(char c, int from) const
{
    if (from < 0)
        from = 0;
    const std::size_t pos = m_text.find(c, static_cast<std::size_t>(from));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int ZiString::findLast(char c) const
{
    const std::size_t pos = m_text.rfind(c);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

bool ZiString::startsWith(const ZiString& text) const
{
    // compare() shortens the range to what is there, so a text shorter than the prefix simply
    // differs. An empty prefix matches.
    return m_text.compare(0, text.m_text.size(), text.m_text) == 0;
}

bool ZiString::endsWith(const ZiString& text) const
{
    // The size test comes first, since the subtraction would wrap around for a longer suffix.
    return m_text.size() >= text.m_text.size()
        && m_text.compare(m_text.size() - text.m_text.size(), text.m_text.size(), text.m_text) == 0;
}

ZiString ZiString::mid(int pos, int len) const
{
    // The part of the range before the start is cut off, not shifted: mid(-2, 5) on "abcdef"
    // becomes position 0, length 3 and gives "abc".
    if (pos < 0) {
        if (len >= 0)
            len = std::max(0, len + pos);
        pos = 0;
    }
    if (static_cast<std::size_t>(pos) >= m_text.size() || len == 0)
        return ZiString();
    return ZiString(m_text.substr(static_cast<std::size_t>(pos),
        len < 0 ? std::string::npos : static_cast<std::size_t>(len)));
}

ZiString& ZiString::cutMid(int pos, int len)
{
    // Cuts the same range that mid() returns: cutMid(-2, 5) on "abcdef" leaves "def".
    if (pos < 0) {
        if (len >= 0)
            len = std::max(0, len + pos);
        pos = 0;
    }
    if (static_cast<std::size_t>(pos) < m_text.size() && len != 0)
        m_text.erase(static_cast<std::size_t>(pos),
            len < 0 ? std::string::npos : static_cast<std::size_t>(len));
    return *this;
}

ZiString& ZiString::insert(int pos, const ZiString& text)
{
    pos = std::clamp(pos, 0, length());
    m_text.insert(static_cast<std::size_t>(pos), text.m_text);
    return *this;
}

ZiString& ZiString::replace(const ZiString& before, const ZiString& after)
{
    // An empty pattern would match at every position without moving start on, and the loop would
    // not end.
    if (before.isEmpty())
        return *this;
    // Built aside, so inserted text is not searched again: replacing "a" by "aa" in "aba" gives
    // "aabaa". It also lets either argument be this very string, which stays unchanged until the
    // swap.
    std::string result;
    result.reserve(m_text.size());
    std::size_t start = 0;
    for (std::size_t pos; (pos = m_text.find(before.m_text, start)) != std::string::npos;
         start = pos + before.m_text.size()) {
        result.append(m_text, start, pos - start);
        result.append(after.m_text);
    }
    result.append(m_text, start, std::string::npos);
    m_text.swap(result);
    return *this;
}

ZiString& ZiString::trim()
{
    std::size_t end = m_text.size();
    while (end > 0 && ziIsSpace(m_text[end - 1]))
        --end;
    std::size_t begin = 0;
    while (begin < end && ziIsSpace(m_text[begin]))
        ++begin;
    // The tail goes first, as erasing the front would shift the index in end.
    m_text.erase(end);
    m_text.erase(0, begin);
    return *this;
}

ZiString ZiString::trimmed() const
{
    ZiString copy(*this);
    return copy.trim();
}

ZiString ZiString::toLower() const
{
    std::string text(m_text);
    // Only ASCII letters change; the bytes of multibyte UTF-8 characters stay as they are.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ZiString(std::move(text));
}

ZiString ZiString::toUpper() const
{
    std::string text(m_text);
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return ZiString(std::move(text));
}

ZiString ZiString::takeLine()
{
    // "a\nb" returns "a" and leaves "b". An empty result may be an empty line, so callers should
    // test the remaining string to know when to stop.
    const std::size_t pos = m_text.find('\n');
    if (pos == std::string::npos) {
        ZiString line(std::move(m_text));
        // A moved-from std::string has no specified content, so it is emptied explicitly.
        m_text.clear();
        return line;
    }
    ZiString line(m_text.substr(0, pos));
    m_text.erase(0, pos + 1);
    return line;
}

ZiString ZiString::takeWord()
{
    std::size_t begin = 0;
    while (begin < m_text.size() && ziIsSpace(m_text[begin]))
        ++begin;
    std::size_t end = begin;
    while (end < m_text.size() && !ziIsSpace(m_text[end]))
        ++end;
    ZiString word(m_text.substr(begin, end - begin));
    // The space after the word stays for the next call to skip: "  set x" returns "set" and leaves
    // " x". A text of spaces alone returns an empty word and is used up.
    m_text.erase(0, end);
    return word;
}

ZiString ZiString::takeLeft(int n)
{
    if (n <= 0)
        return ZiString();
    // With n beyond the length, both calls stop at the end and the whole text is taken.
    ZiString head(m_text.substr(0, static_cast<std::size_t>(n)));
    m_text.erase(0, static_cast<std::size_t>(n));
    return head;
}

ZiString ZiString::takeRange(char start, char end, char shield)
{
    if (m_text.empty() || m_text[0] != start)
        return ZiString();
    // Counts nesting: "(a(b)c)d" goes to depth 2 at the inner bracket, reaches 0 at position 6,
    // returns "a(b)c" and leaves "d".
    int depth = 1;
    std::size_t pos = 1;
    for (; pos < m_text.size(); ++pos) {
        const char c = m_text[pos];
        if (c != start && c != end)
            continue;
        // A bracket right after the shield character does not count; the shield itself stays in
        // the result.
        if (m_text[pos - 1] == shield)
            continue;
        depth += c == start ? 1 : -1;
        if (depth == 0)
            break;
    }
    // Without a closing character pos is at the end, so everything after the opening one is
    // returned and the string is left empty.
    ZiString inner(m_text.substr(1, pos - 1));
    m_text.erase(0, std::min(pos + 1, m_text.size()));
    return inner;
}

long long ZiString::toLongLong(bool* ok, int base) const
{
    const ZiString text = trimmed();
    // strtoll() sets errno on overflow but does not clear it, so an older error would spoil a good
    // number.
    errno = 0;
    char* end = nullptr;
    const long long value = text.isEmpty() ? 0 : std::strtoll(text.data(), &end, base);
    // The number must take up the whole text: one with a NUL inside is no number.
    const bool valid = !text.isEmpty() && errno == 0 && end == text.data() + text.size();
    if (ok)
        *ok = valid;
    return valid ? value : 0;
}

int ZiString::toInt(bool* ok, int base) const
{
    bool valid = false;
    const long long value = toLongLong(&valid, base);
    // A value can fit a long long and still fail here: "3000000000" gives 0 with ok false.
    valid = valid && value >= INT32_MIN && value <= INT32_MAX;
    if (ok)
        *ok = valid;
    return valid ? static_cast<int>(value) : 0;
}

double ZiString::toDouble(bool* ok) const
{
    const ZiString text = trimmed();
    errno = 0;
    char* end = nullptr;
    const double value = text.isEmpty() ? 0.0 : strtod_l(text.data(), &end, cLocale());
    // Text left over, as in "2.5x", or a value out of range, as in "1e999", gives 0.0 with ok
    // false.
    const bool valid = !text.isEmpty() && errno == 0 && end == text.data() + text.size();
    if (ok)
        *ok = valid;
    return valid ? value : 0.0;
}

ZiString operator+(const ZiString& a, const ZiString& b)
{
    ZiString result(a);
    return result.append(b);
}

ZiString operator+(const ZiString& a, const char* b)
{
    ZiString result(a);
    return result.appendFromChars(b);
}

ZiString operator+(const char* a, const ZiString& b)
{
    ZiString result(a);
    return result.append(b);
}
