/*
 * Turns the text of an application dump into ZiDumpItem entries. The constructor pairs the
 * unshielded braces, then parseDump or parseSection puts a first Frame on a stack that readFrames
 * works through: a line with an opening brace adds a child section, other lines go to
 * readTopLevelLine or readSectionLine. The positions kept for the next brace and the next line
 * feed only move forward, so one parser object reads its text once. Names and values are passed as
 * views until an entry needs a QString, so the text must stay in place until takeText hands it
 * out.
 */
#include "zidump_parser.h"

#include "zidump_item.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr char shield = '\\';

inline bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Takes at most one quote off each end, each on its own: ""a"" becomes "a", and "a loses its front
// quote although no other closes it. A lone quote leaves an empty value, which is why emptiness is
// tested again before the back is looked at.
std::string_view withoutQuotes(std::string_view value)
{
    if (!value.empty() && value.front() == '"')
        value.remove_prefix(1);
    if (!value.empty() && value.back() == '"')
        value.remove_suffix(1);
    return value;
}

QString text(std::string_view s)
{
    return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}

// The text between the '(' at the front of 'header' and its matching ')'.
std::string_view argumentOf(std::string_view header)
{
    // For (a(b)c) the depth goes 1, 2, 1, 0 and a(b)c is returned. Shielded parentheses do not
    // change the depth.
    int depth = 0;
    for (std::size_t i = 0; i < header.size(); ++i) {
        const char c = header[i];
        if ((c != '(' && c != ')') || (i > 0 && header[i - 1] == shield))
            continue;
        depth += c == '(' ? 1 : -1;
        if (depth == 0)
            return header.substr(1, i - 1);
    }
    // Without a matching ')' everything after the '(' is the argument. The minimum keeps substr in
    // range for an empty header.
    return header.substr(std::min<std::size_t>(1, header.size()));
}

} // namespace

// m_text must view the parser's own m_source, not the argument that was moved from. This relies on
// m_source being declared before m_text in the class.
ZiDumpParser::ZiDumpParser(ZiString text)
    : m_source(std::move(text))
    , m_text(m_source.view())
{
    findMatchingBraces();
}

QTreeWidgetItem* ZiDumpParser::newEntry(std::string_view name, std::string_view value)
{
    auto* entry = new ZiDumpItem(
        sharedText(name, maxSharedLength), sharedText(value, maxSharedValueLength));
    // The service filter looks at pairs as well as sections.
    noteClassEntry(entry, name);
    return entry;
}

QString ZiDumpParser::sharedText(std::string_view s, std::size_t maxLength)
{
    // Short texts repeat across objects ("properties", "debug", "true", class names): one
    // shared copy each saves memory in large trees and most of the time of converting them.
    if (s.size() > maxLength)
        return text(s);
    auto it = m_shared.find(s);
    if (it != m_shared.end())
        return it->second;
    QString converted = text(s);
    // The key is the view itself, so 's' must point into the parser's text. Once maxSharedTexts
    // are held no more are added, but those held are still found.
    if (m_shared.size() < maxSharedTexts)
        m_shared.emplace(s, converted);
    return converted;
}

bool ZiDumpParser::isShielded(std::size_t pos) const
{
    return pos > 0 && m_text[pos - 1] == shield;
}

// Fills m_braces with the positions of the opening braces in ascending order and m_matches, index
// for index, with their closing ones. For a{b{c} the openings are 1 and 3: the '}' at 5 closes the
// inner one, the outer one keeps the text's size, 6, and m_unclosed becomes true.
void ZiDumpParser::findMatchingBraces()
{
    // Braces are rare in a dump's text: memchr skips the rest far faster than a loop would.
    const char* const begin = m_text.data();
    const char* const end = begin + m_text.size();
    const char* nextOpen = static_cast<const char*>(std::memchr(begin, '{', m_text.size()));
    const char* nextClose = static_cast<const char*>(std::memchr(begin, '}', m_text.size()));
    std::vector<std::size_t> open;
    while (nextOpen || nextClose) {
        // The nearer of the two finds is handled and only its search moves on, so braces are met
        // in text order.
        const char c = nextOpen && (!nextClose || nextOpen < nextClose) ? '{' : '}';
        const char*& at = c == '{' ? nextOpen : nextClose;
        const std::size_t i = static_cast<std::size_t>(at - begin);
        at = static_cast<const char*>(
            std::memchr(at + 1, c, static_cast<std::size_t>(end - at - 1)));
        if (isShielded(i))
            continue;
        if (c == '{') {
            open.push_back(m_braces.size());
            m_braces.push_back(i);
            // Without a matching brace a section runs to the end of the text.
            m_matches.push_back(m_text.size());
        } else if (!open.empty()) {
            // The innermost open section is closed first; a '}' with no section open is passed
            // over.
            m_matches[open.back()] = i;
            open.pop_back();
        }
    }
    m_unclosed = !open.empty();
}

int ZiDumpParser::lastLine() const
{
    // Two lines give 2 whether or not the second ends in a line feed; an empty text gives 1.
    const auto breaks = std::count(m_text.begin(), m_text.end(), '\n');
    const bool endsWithBreak = !m_text.empty() && m_text.back() == '\n';
    return static_cast<int>(std::max<std::ptrdiff_t>(1, breaks + (endsWithBreak ? 0 : 1)));
}

ZiString ZiDumpParser::takeText()
{
    // The shared texts are keyed by views into the text.
    m_shared.clear();
    // m_text still views the text given away, so nothing that reads it may be called after this.
    // serviceObjects may, since it looks only at entries.
    return std::move(m_source);
}

std::size_t ZiDumpParser::nextLineFeed(std::size_t from)
{
    // As for braces: one search per line of the text, however many sections share a line.
    if (m_nextLineFeed < from || m_nextLineFeed == std::string_view::npos) {
        const void* found = std::memchr(m_text.data() + from, '\n', m_text.size() - from);
        m_nextLineFeed = found
            ? static_cast<std::size_t>(static_cast<const char*>(found) - m_text.data())
            : m_text.size();
    }
    return m_nextLineFeed;
}

// Returns an index into m_braces and m_matches, not a text position; m_braces.size() means no
// brace is left. 'from' must not go back between calls.
std::size_t ZiDumpParser::nextBrace(std::size_t from)
{
    // The parse only moves forward, so the search resumes where the last one stopped.
    while (m_nextBrace < m_braces.size() && m_braces[m_nextBrace] < from)
        ++m_nextBrace;
    return m_nextBrace;
}

bool ZiDumpParser::parseDump(QList<QTreeWidgetItem*>& topLevel)
{
    if (m_text.find('{') == std::string_view::npos)
        return false;
    std::size_t pos = 0;
    while (pos < m_text.size() && isSpace(m_text[pos]))
        ++pos;
    std::size_t wordEnd = pos;
    while (wordEnd < m_text.size() && !isSpace(m_text[wordEnd]))
        ++wordEnd;
    if (m_text.substr(pos, wordEnd - pos) != "application")
        return false;
    const std::size_t lineEnd = m_text.find('\n', wordEnd);
    // Reading starts on the line after the word, so a '{' on the word's own line opens no entry,
    // and a final '}' on its own line has no colon and is dropped. With no line feed after the
    // word the tree stays empty, yet the text counts as a dump.
    const std::size_t blockStart = lineEnd == std::string_view::npos ? m_text.size() : lineEnd + 1;

    std::vector<Frame> stack { Frame {
        nullptr, blockStart, m_text.size(), Separator::TopLevel, 0, {}, {}, false } };
    readFrames(stack, &topLevel);
    return true;
}

std::size_t ZiDumpParser::parseSection(QTreeWidgetItem* item)
{
    const std::size_t k = nextBrace(0);
    // With no brace the item is left as it was and the whole text is reported as used.
    if (k >= m_braces.size())
        return m_text.size();
    const Header header = readHeader(0, m_braces[k]);
    item->setText(0, sharedText(header.name, maxSharedLength));
    noteClassEntry(item, header.name);
    const std::size_t close = m_matches[k];
    std::vector<Frame> stack { Frame {
        item, m_braces[k] + 1, close, header.separator, 1, header.argument, {}, false } };
    readFrames(stack, nullptr);
    // For an unclosed section 'close' is already the text's size, and one more would lie past the
    // end.
    return std::min(close + 1, m_text.size());
}

void ZiDumpParser::readFrames(std::vector<Frame>& stack, QList<QTreeWidgetItem*>* topLevel)
{
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.cursor >= frame.end) {
            finishSection(frame);
            stack.pop_back();
            continue;
        }
        const std::size_t lineEnd = std::min(nextLineFeed(frame.cursor), frame.end);
        const std::size_t k = nextBrace(frame.cursor);
        if (k < m_braces.size() && m_braces[k] < lineEnd) {
            const Header header = readHeader(frame.cursor, m_braces[k]);
            const std::size_t close = std::min(m_matches[k], frame.end);
            const int depth = frame.depth + 1;
            // The parent is moved past the whole section before the child is pushed, because
            // 'frame' refers into the vector and push_back may move its elements. It also means
            // that a section beyond maxDepth is skipped with all it holds.
            frame.cursor = close + 1;
            // The second column waits for the section's count line, if it has one.
            auto* section = new ZiDumpItem(sharedText(header.name, maxSharedLength), QString());
            noteClassEntry(section, header.name);
            if (frame.item)
                frame.item->addChild(section);
            else
                topLevel->append(section);
            Frame child { section, m_braces[k] + 1, close, header.separator, depth, header.argument,
                {}, false };
            if (depth <= maxDepth)
                stack.push_back(child);
            else
                finishSection(child);
            continue;
        }
        const std::string_view line = m_text.substr(frame.cursor, lineEnd - frame.cursor);
        if (frame.item)
            readSectionLine(line, frame);
        else
            readTopLevelLine(line, *topLevel);
        frame.cursor = lineEnd + 1;
    }
}

ZiDumpParser::Header ZiDumpParser::readHeader(std::size_t headerStart, std::size_t brace) const
{
    Header h;
    const std::string_view header = trimmed(m_text.substr(headerStart, brace - headerStart));
    const std::size_t paren = header.find('(');
    h.name = paren == std::string_view::npos ? header : header.substr(0, paren);
    if (paren != std::string_view::npos)
        h.argument = argumentOf(header.substr(paren));

    if (h.name == "ZiObjects" || h.name == "properties")
        h.separator = Separator::Colon;
    else if (h.name == "methodsEH")
        h.separator = Separator::Blank;
    else if (h.name == "connections")
        h.separator = Separator::Arrow;
    else
        h.separator = Separator::Empty;
    return h;
}

// A section is noted before its second column is set, so the argument can only be tested later, in
// serviceObjects.
void ZiDumpParser::noteClassEntry(QTreeWidgetItem* entry, std::string_view name)
{
    if (name.substr(0, 5) == "class")
        m_classEntries.append(entry);
}

void ZiDumpParser::readTopLevelLine(std::string_view line, QList<QTreeWidgetItem*>& topLevel)
{
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return;
    const std::string_view name = trimmed(line.substr(0, colon));
    const std::string_view value = withoutQuotes(trimmed(line.substr(colon + 1)));
    topLevel.append(newEntry(name, value));
}

void ZiDumpParser::finishSection(const Frame& frame)
{
    if (!frame.item)
        return;
    frame.item->setText(1,
        frame.counted ? countText(frame.count) : sharedText(frame.argument, maxSharedValueLength));
}

QString ZiDumpParser::countText(std::string_view count)
{
    // Counts are few and repeat: "[3]" is made once.
    std::string key(count);
    auto it = m_counts.find(key);
    if (it != m_counts.end())
        return it->second;
    QString converted = QLatin1Char('[') + text(count) + QLatin1Char(']');
    if (m_counts.size() < maxSharedTexts)
        m_counts.emplace(std::move(key), converted);
    return converted;
}

void ZiDumpParser::readSectionLine(std::string_view line, Frame& frame)
{
    line = trimmed(line);
    const std::size_t colon = line.find(':');
    // Tested before the separator is chosen, so a count line gives no child entry in any kind of
    // section.
    if (colon != std::string_view::npos && trimmed(line.substr(0, colon)) == "count") {
        // The last count line of a section gives its second column, in place of the argument.
        frame.count = trimmed(line.substr(colon + 1));
        frame.counted = true;
        return;
    }
    QTreeWidgetItem* const section = frame.item;
    const Separator separator = frame.separator;
    std::string_view mark;
    switch (separator) {
    case Separator::TopLevel:
    case Separator::Colon:
        mark = ":";
        break;
    case Separator::Blank:
        mark = " ";
        break;
    case Separator::Arrow:
        mark = "->";
        break;
    case Separator::Empty:
        break;
    }
    // An empty mark is found at 0, so with Separator::Empty the key is empty and the whole line is
    // the value. With Separator::Arrow, a -> "b" gives the key a and the value b.
    const std::size_t pos = line.find(mark);
    if (pos == std::string_view::npos)
        return;
    std::string_view key = trimmed(line.substr(0, pos));
    const std::string_view value = withoutQuotes(trimmed(line.substr(pos + mark.size())));
    // With Separator::Blank, the line name: "x" is split at the blank and leaves name: as the key;
    // the colon is dropped here.
    if (!key.empty() && key.back() == ':')
        key.remove_suffix(1);
    if (key.empty() && value.empty())
        return;
    section->addChild(newEntry(key, value));
}

// Valid once the parse is done, since a section's second column is set only when its body has been
// read. A section with a count line shows the count there instead of its argument.
QList<QTreeWidgetItem*> ZiDumpParser::serviceObjects() const
{
    QList<QTreeWidgetItem*> services;
    for (QTreeWidgetItem* entry : m_classEntries)
        if (entry->text(1).contains(QLatin1String("__S__")))
            services.append(entry);
    return services;
}
