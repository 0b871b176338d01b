/*
 * Reads and writes the line syntax of configuration text. parse() cuts a text into sections and
 * entries, reporting a bad line and going on with the next, and appendLine() writes an entry so
 * that parse() returns the same value. The two depend on each other: whatever parse() would cut
 * off or trim has to be escaped by appendEscaped(). Numbers are converted without a locale, so a
 * file reads the same everywhere.
 */
#include "ziconfigtext.h"

#include "ziescape.h"
#include "zim/zibytearray.h"

#include <charconv>
#include <cmath>

namespace ziConfig {

namespace {

    // The escapes of ZiByteArray::toEscapedString(), and also "#" and a blank at either end.
    void appendEscaped(std::string& text, const ZiString& value)
    {
        const std::size_t size = value.size();
        for (std::size_t i = 0; i < size; ++i) {
            // Each of these would be lost on reading: valueText() cuts at the first plain "#", and
            // trimming takes blanks at the ends. The value " a#b" is written as \x20a\x23b; a
            // blank between other characters stays plain.
            const auto b = static_cast<unsigned char>(value[i]);
            if (b == '#')
                text += "\\x23";
            else if (b == ' ' && (i == 0 || i + 1 == size))
                text += "\\x20";
            else
                ziAppendEscapedByte(text, b);
        }
    }

    // A value ends at a "#": one that belongs to the value is always written escaped.
    ZiString valueText(const ZiString& raw)
    {
        // The comment is cut and the blanks are trimmed before the escapes are resolved. The other
        // way round, an escaped "#" or end blank would be taken for syntax: a\x20 # note gives "a"
        // with one blank behind it.
        const int hash = raw.find('#');
        return ZiByteArray::fromString((hash < 0 ? raw : raw.left(hash)).trimmed()).toString();
    }

    template <class T> ZiString shortest(T value)
    {
        // 64 characters hold the shortest form of the numbers used here; a double needs at most
        // 24, so the result is not checked for an overflow.
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
        return ZiString(buffer, static_cast<std::size_t>(result.ptr - buffer));
    }

    template <class T> bool whole(const ZiString& text, T* value)
    {
        const ZiString t = text.trimmed();
        const char* begin = t.data();
        const char* end = begin + t.size();
        // std::from_chars() accepts a minus sign but no plus sign, so "+5" is read from its second
        // character.
        if (begin != end && *begin == '+')
            ++begin;
        T parsed {};
        const auto result = std::from_chars(begin, end, parsed);
        // Parsing must end at the end of the text, so "12ab" is refused. The caller's value is
        // written only on success and otherwise keeps its default.
        if (t.isEmpty() || result.ec != std::errc() || result.ptr != end)
            return false;
        *value = parsed;
        return true;
    }

} // namespace

void addError(ZiStringList* errors, int line, const ZiString& reason)
{
    // Callers that do not care for the messages pass null.
    if (errors)
        errors->append("line " + ZiString::number(line) + ": " + reason);
}

std::vector<Section> parse(const ZiString& text, ZiStringList* errors)
{
    std::vector<Section> sections;
    const ZiStringList lines = ZiStringList::split(text, '\n');
    int number = 0;
    for (const ZiString& raw : lines) {
        // Counted before any line is skipped, so that the numbers in messages match the text,
        // starting at 1.
        ++number;
        ZiString lineText = raw.trimmed();
        if (lineText.isEmpty() || lineText.startsWith("#"))
            continue;
        if (lineText.startsWith("[")) {
            const int close = lineText.find(']');
            const ZiString rest = close < 0 ? ZiString() : lineText.mid(close + 1).trimmed();
            // Only a comment may follow the bracket: "[device] # left" is a section line,
            // "[device] left" is not.
            if (close < 0 || !(rest.isEmpty() || rest.startsWith("#"))) {
                addError(errors, number, "a section line must be [name]");
                continue;
            }
            sections.push_back({ number, lineText.mid(1, close - 1).trimmed(), {} });
            continue;
        }
        // The first "=" divides the line, so a value may contain further ones.
        const int equals = lineText.find('=');
        if (equals < 0) {
            addError(errors, number, "not a section, key = value or comment line");
            continue;
        }
        const ZiString key = lineText.left(equals).trimmed();
        // A "#" in front of the "=" means that the "=" belongs to a comment, as in "a # b = c",
        // and no key was given.
        if (key.isEmpty() || key.contains('#')) {
            addError(errors, number, "a key is missing before \"=\"");
            continue;
        }
        if (sections.empty()) {
            addError(errors, number, "\"" + key + "\" stands before any section");
            continue;
        }
        sections.back().entries.push_back({ number, key, valueText(lineText.mid(equals + 1)) });
    }
    return sections;
}

ZiString line(const char* key, const ZiString& value)
{
    std::string text;
    appendLine(text, key, value);
    return ZiString(std::move(text));
}

void appendLine(std::string& text, const char* key, const ZiString& value)
{
    text += key;
    // No blank at the end of a line with an empty value.
    if (value.isEmpty()) {
        text += " =\n";
        return;
    }
    text += " = ";
    appendEscaped(text, value);
    text += '\n';
}

ZiString number(double value) { return shortest(value); }
ZiString number(float value) { return shortest(value); }
ZiString number(int value) { return shortest(value); }

bool toDouble(const ZiString& text, double* value) { return whole(text, value); }
bool toFloat(const ZiString& text, float* value) { return whole(text, value); }
bool toInt(const ZiString& text, int* value) { return whole(text, value); }

} // namespace ziConfig
