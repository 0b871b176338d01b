#pragma once

#include "zim/zistring.h"
#include "zim/zistringlist.h"

#include <string>
#include <vector>

// The line syntax of connection configuration text: "[section]" lines, "key = value" lines,
// "#" comments and blank lines (the syntax is told in zim/ziconnection.h).
namespace ziConfig {

struct Entry {
    int line;
    ZiString key;
    // Escapes already resolved.
    ZiString value;
};

struct Section {
    int line;
    ZiString name;
    std::vector<Entry> entries;
};

// The sections of a text; lines that are none of the above go into 'errors' as
// "line N: reason", and entries before the first section too.
std::vector<Section> parse(const ZiString& text, ZiStringList* errors);
void addError(ZiStringList* errors, int line, const ZiString& reason);

// "key = value\n", the value escaped so that parse() gives it back exactly.
ZiString line(const char* key, const ZiString& value);
// The same line, appended to 'text'.
void appendLine(std::string& text, const char* key, const ZiString& value);
// The shortest text that reads back to the same value.
ZiString number(double value);
ZiString number(float value);
ZiString number(int value);
// Whole text only; no locale applies.
bool toDouble(const ZiString& text, double* value);
bool toFloat(const ZiString& text, float* value);
bool toInt(const ZiString& text, int* value);

} // namespace ziConfig
