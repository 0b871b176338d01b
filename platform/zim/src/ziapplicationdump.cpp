/*
 * Builds a plain-text report of the running process as nested "name {" sections with "key: value"
 * lines. Process facts come from /proc, objects from ZiObject::forEachObject() and enums from the
 * registry in ZiCodeInfo. Texts pass through shielded() or quoted() where they could break the
 * section structure, and a Writer indents and collects the lines. dumpApplicationText() fills
 * three Writers and joins them, because a section's count stands before entries that are counted
 * while they are written. dumpApplication() prints the result, and ziDumpFilePath() gives the
 * per-process file name for a dump.
 */
#include "zim/ziapplicationdump.h"

#include "zim/zicodeinfo.h"
#include "zim/zicout.h"
#include "zidir.h"
#include "zim/ziobject.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// Set while this library's static objects are initialised, so it lies slightly after the real
// start of the process, or at load time if the library is loaded later.
const auto processStart = std::chrono::system_clock::now();

// Keeps a text on its line and out of the section structure: braces are shielded everywhere,
// parentheses and the shield itself where the text stands in a section header.
ZiString shielded(const ZiString& text, bool inHeader = false)
{
    // With inHeader, "a(b)" becomes "a\(b\)"; without it the text stays as it is. Braces get their
    // shield in both cases, and a line break becomes the two characters "\n", so one value stays
    // on one line.
    ZiString out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '(':
        case ')':
        case '\\':
            if (inHeader)
                out += '\\';
            out += c;
            break;
        case '{':
        case '}':
            out += '\\';
            out += c;
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

ZiString quoted(const ZiString& text, bool inHeader = false)
{
    return "\"" + shielded(text, inHeader) + "\"";
}

// Reads through the stream buffer up to the end, because files in /proc report a size of 0 and
// cannot be read by size. A file that cannot be opened gives an empty text.
std::string readProcFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Takes what stands between "field:" and the end of that line: "VmRSS:\t  1234 kB\n" gives "1234
// kB". A field that is not there gives an empty string.
ZiString statusField(const std::string& status, const char* field)
{
    const std::string key = std::string(field) + ":";
    const std::size_t pos = status.find(key);
    if (pos == std::string::npos)
        return ZiString();
    // Without a closing line break 'end' is npos, and substr() then cuts the huge length down to
    // the rest of the text.
    const std::size_t end = status.find('\n', pos);
    return ZiString(status.substr(pos + key.size(), end - pos - key.size())).trim();
}

// The kernel ends each argument with a zero byte. The trailing ones go first so that they do not
// turn into spaces: "app\0-v\0" becomes "app -v".
ZiString commandLine()
{
    std::string raw = readProcFile("/proc/self/cmdline");
    while (!raw.empty() && raw.back() == '\0')
        raw.pop_back();
    for (char& c : raw)
        if (c == '\0')
            c = ' ';
    return ZiString(raw);
}

ZiString program()
{
    char path[4096];
    // readlink() writes no terminating zero, so the length it returns is what bounds the string.
    // Failure returns -1 and gives an empty path.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return n > 0 ? ZiString(path, static_cast<std::size_t>(n)) : ZiString();
}

ZiString startTime()
{
    const std::time_t t = std::chrono::system_clock::to_time_t(processStart);
    std::tm local {};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Collects indented lines, four spaces per depth level. Callers keep the depth themselves and must
// write the closing brace at the depth of its header.
class Writer {
public:
    void line(int depth, const ZiString& text)
    {
        m_text.append(ZiString(static_cast<std::size_t>(depth) * 4, ' '));
        m_text += text;
        m_text += '\n';
    }
    void pair(int depth, const ZiString& key, const ZiString& value)
    {
        line(depth, key + ": " + value);
    }
    // Moves the text out, so take it once, when the writer is finished.
    ZiString take() { return std::move(m_text); }

private:
    ZiString m_text;
};

void writeObject(Writer& w, int depth, const ZiObject& object)
{
    // The object's name stands inside the parentheses of the section header, so parentheses in it
    // are shielded too; otherwise they would end the header early.
    ZiString argument = quoted(object.name(), true);
    if (object.isService())
        argument += ", __S__";
    w.line(depth, "class " + shielded(object.className(), true) + "(" + argument + ") {");

    const auto properties = object.properties();
    w.line(depth + 1, "properties {");
    w.pair(depth + 2, "count", ZiString::number(static_cast<int>(properties.size())));
    for (const auto& [name, value] : properties)
        w.pair(depth + 2, shielded(name), quoted(value.toString()));
    w.line(depth + 1, "}");

    // Handlers and events are spread over the class chain, from the object's own class up to its
    // bases. The loop that writes the lines walks the same chain, so this count matches them; an
    // object without a meta class gets 0.
    int handlers = 0;
    for (const ZiMetaClass* c = object.metaClass(); c; c = c->base())
        handlers += static_cast<int>(c->handlers().size() + c->events().size());
    w.line(depth + 1, "methodsEH {");
    w.pair(depth + 2, "count", ZiString::number(handlers));
    for (const ZiMetaClass* c = object.metaClass(); c; c = c->base()) {
        for (const ZiMethodInfo& h : c->handlers())
            w.line(depth + 2, shielded(h.name) + ": " + shielded(h.signature()));
        for (const ZiMethodInfo& e : c->events())
            w.line(depth + 2, shielded(e.name) + ": event " + shielded(e.signature()));
    }
    w.line(depth + 1, "}");

    const auto connections = object.connections();
    w.line(depth + 1, "connections {");
    w.pair(depth + 2, "count", ZiString::number(static_cast<int>(connections.size())));
    for (const auto& c : connections)
        w.line(depth + 2,
            shielded(c.event) + " -> " + shielded(c.receiverClass) + "::" + shielded(c.handler));
    w.line(depth + 1, "}");
    w.line(depth, "}");
}

// A missing registry is written as an "enums" section with count 0, so the section is there in
// either case.
void writeEnums(Writer& w, int depth)
{
    w.line(depth, "ZiCodeInfo {");
    w.line(depth + 1, "enums {");
    const auto* enums = ZiCodeInfo::enumsInfo;
    w.pair(depth + 2, "count", ZiString::number(enums ? static_cast<int>(enums->size()) : 0));
    if (enums) {
        for (const auto& [name, info] : *enums) {
            w.line(depth + 2, shielded(name, true) + " {");
            w.pair(
                depth + 3, "count", ZiString::number(static_cast<int>(info->enumerators.size())));
            for (const auto& e : info->enumerators)
                w.pair(depth + 3, shielded(e.name), ZiString::number(e.value));
            w.line(depth + 2, "}");
        }
    }
    w.line(depth + 1, "}");
    w.line(depth, "}");
}

} // namespace

ZiString dumpApplicationText()
{
    Writer w;
    // Read once, so that the thread count and both memory figures come from the same reading.
    const std::string status = readProcFile("/proc/self/status");
    w.line(0, "application {");
    w.pair(1, "pid", ZiString::number(static_cast<long long>(getpid())));
    w.pair(1, "program", quoted(program()));
    w.pair(1, "commandLine", quoted(commandLine()));
    w.pair(1, "started", quoted(startTime()));
    w.pair(1, "threads", statusField(status, "Threads"));
    w.pair(1, "memory", quoted(statusField(status, "VmRSS")));
    w.pair(1, "memoryPeak", quoted(statusField(status, "VmHWM")));

    // The count has to precede the objects but is known only after the visit, so the objects go
    // into a writer of their own and are appended afterwards.
    int count = 0;
    Writer body;
    ZiObject::forEachObject([&](const ZiObject& object) {
        writeObject(body, 2, object);
        ++count;
    });
    w.line(1, "ZiObjects {");
    w.pair(2, "count", ZiString::number(count));
    ZiString text = w.take();
    text += body.take();
    // Closes the "ZiObjects" section opened in the first writer, adds the enums beside it and
    // closes "application".
    Writer tail;
    tail.line(1, "}");
    writeEnums(tail, 1);
    tail.line(0, "}");
    text += tail.take();
    return text;
}

void dumpApplication() { ZiCout() << dumpApplicationText(); }

// The process id keeps dumps of several processes apart: home "/home/u" and pid 42 give
// "/home/u/_ZIM_DUMP_42".
ZiString ziDumpFilePath(long pid)
{
    return ZiDir::home() + "/_ZIM_DUMP_" + ZiString::number(static_cast<long long>(pid));
}
