#pragma once

#include <zim/zistring.h>

#include <QList>
#include <QString>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QTreeWidgetItem;

// Reads the text of an application dump into tree entries: pairs become (key, value) entries,
// sections become entries whose children are their contents.
//
// The parse runs in one pass over the text, in time linear in its size: the matching brace of
// every section is found up front, and nested sections are read with an explicit stack rather
// than by recursion. Sections nested deeper than maxDepth keep their entry but are not read
// into it, so that no input can exhaust the stack or build a tree too deep to handle.
class ZiDumpParser {
public:
    static constexpr int maxDepth = 256;

    // The parser keeps its own text, so a temporary may be given; pass an rvalue to move a
    // large dump in instead of copying it.
    explicit ZiDumpParser(ZiString text);
    // Entries and shared texts point into the text this parser holds.
    ZiDumpParser(const ZiDumpParser&) = delete;
    ZiDumpParser& operator=(const ZiDumpParser&) = delete;

    // Reads a whole dump ("application" first, then its block) into new top-level entries.
    // Returns false, creating nothing, when the text is not a dump.
    bool parseDump(QList<QTreeWidgetItem*>& topLevel);
    // Reads the section at the front of the text into 'item'; returns how many characters
    // the section took up, header and closing brace included.
    std::size_t parseSection(QTreeWidgetItem* item);

    // The entries of service objects: "class..." entries whose argument holds "__S__".
    QList<QTreeWidgetItem*> serviceObjects() const;

    // Whether a section of the text (the application block included) has no closing brace.
    bool endsEarly() const { return m_unclosed; }
    // The number of the text's last line, counted from 1.
    int lastLine() const;
    // Gives the text back once the entries are made; the parser is done with it then.
    ZiString takeText();

private:
    enum class Separator { TopLevel, Colon, Blank, Arrow, Empty };

    struct Frame {
        QTreeWidgetItem* item;
        std::size_t cursor;
        std::size_t end;
        Separator separator;
        int depth;
        std::string_view argument;
        std::string_view count;
        bool counted;
    };

    void findMatchingBraces();
    bool isShielded(std::size_t pos) const;
    std::size_t nextBrace(std::size_t from);
    // The first line feed at or after 'from', or the text's size.
    std::size_t nextLineFeed(std::size_t from);
    static constexpr std::size_t maxSharedTexts = 4096;
    static constexpr std::size_t maxSharedLength = 40;
    // Values are mostly unique; only the short ones ("true", "3") repeat often.
    static constexpr std::size_t maxSharedValueLength = 8;

    QTreeWidgetItem* newEntry(std::string_view name, std::string_view value);
    QString sharedText(std::string_view s, std::size_t maxLength);
    void readFrames(std::vector<Frame>& stack, QList<QTreeWidgetItem*>* topLevel);
    struct Header {
        std::string_view name;
        std::string_view argument;
        Separator separator = Separator::Empty;
    };

    // The name, argument and pair separator of the section whose opening brace is 'brace'.
    Header readHeader(std::size_t headerStart, std::size_t brace) const;
    void noteClassEntry(QTreeWidgetItem* entry, std::string_view name);
    void readTopLevelLine(std::string_view line, QList<QTreeWidgetItem*>& topLevel);
    void readSectionLine(std::string_view line, Frame& frame);
    // Sets the section's second column once its body is read: the count, or the argument.
    void finishSection(const Frame& frame);
    QString countText(std::string_view count);

    ZiString m_source;
    const std::string_view m_text;
    std::vector<std::size_t> m_braces;
    std::vector<std::size_t> m_matches;
    std::size_t m_nextBrace = 0;
    bool m_unclosed = false;
    std::size_t m_nextLineFeed = std::string_view::npos;
    QList<QTreeWidgetItem*> m_classEntries;
    std::unordered_map<std::string_view, QString> m_shared;
    std::unordered_map<std::string, QString> m_counts;
};
