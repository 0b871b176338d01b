/*
 * Turns configuration text into a tree of entries and answers lookups in it. The constructor
 * checks mode and file type, opens the file and has its bytes collected up to a size limit; the
 * static parser then walks the text line by line. Each line is first classified into a small
 * result object and only then applied to the tree, so an invalid line changes nothing there and
 * ends up as an error text or a count. Names are split by one shared helper, for the file as for
 * lookups. Entries are handed out as pointers into the tree, which lives as long as the reader.
 */
#include "qzi_config.h"

#include "jov_utils_logging_p.h"

#include <algorithm>

// Holds the outcome of one read. After a refusal or a failed open the tree is empty, so lookups
// still work and simply find nothing.
class QZiConfigPrivate {
public:
    int fileType = QZiConfig::TextFile;
    QZiConfigEntry root;
    QStringList parseErrors;
    qsizetype droppedParseErrors = 0;
};

namespace {

// What one line says, without any effect on the tree yet. An Invalid line carries only its error;
// a Section with an empty name means the top level.
struct ParsedLine {
    enum Kind { Blank, Section, Assignment, Invalid };
    Kind kind = Blank;
    QStringList name;
    QString value;
    QString comment;
    QString error;
};

// Starts from a fresh result, so assigning it over a half-filled one also drops the name and
// comment read so far.
ParsedLine invalidLine(const char* reason)
{
    ParsedLine parsed;
    parsed.kind = ParsedLine::Invalid;
    parsed.error = QString::fromLatin1(reason);
    return parsed;
}

// The parts of a dotted name, each trimmed; empty when a part is empty.
QStringList splitName(QStringView text)
{
    QStringList parts;
    // Empty text splits into one empty part, so it gives an empty list just as "a..b" does;
    // callers treat the empty list as a bad name.
    for (QStringView part : text.split(QLatin1Char('.'))) {
        part = part.trimmed();
        if (part.isEmpty())
            return QStringList();
        parts.append(part.toString());
    }
    return parts;
}

// Text that may follow an item: nothing, or a comment. False for anything else.
bool readTrailingComment(QStringView rest, QString* comment)
{
    rest = rest.trimmed();
    if (rest.isEmpty()) {
        comment->clear();
        return true;
    }
    if (!rest.startsWith(QLatin1Char('#')))
        return false;
    *comment = rest.mid(1).trimmed().toString();
    return true;
}

// Maps the character after a backslash. For an unknown one it returns the character itself and
// clears the flag, which tells the caller to keep the backslash too: \d stays \d.
QChar unescaped(QChar c, bool* known)
{
    *known = true;
    switch (c.unicode()) {
    case '"':
    case '\\':
        return c;
    case 'n':
        return QLatin1Char('\n');
    case 't':
        return QLatin1Char('\t');
    default:
        *known = false;
        return c;
    }
}

// Expects text that begins with the opening quote. On success it fills value and comment and
// leaves the name as the caller set it; on failure the whole result becomes an Invalid line.
void readQuotedValue(QStringView text, ParsedLine* parsed)
{
    QString value;
    qsizetype i = 1;
    bool closed = false;
    while (i < text.size()) {
        const QChar c = text.at(i);
        // A backslash that is the last character has nothing to escape and is taken as text; the
        // value then ends without a closing quote and is refused.
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            bool known = false;
            const QChar escaped = unescaped(text.at(i + 1), &known);
            if (!known)
                value.append(c);
            value.append(escaped);
            // Skipping both characters keeps an escaped quote from being seen as the closing one:
            // "a\"b" yields a"b.
            i += 2;
            continue;
        }
        if (c == QLatin1Char('"')) {
            closed = true;
            break;
        }
        value.append(c);
        ++i;
    }
    if (!closed) {
        *parsed = invalidLine("the quoted value has no closing quote");
        return;
    }
    if (!readTrailingComment(text.mid(i + 1), &parsed->comment)) {
        *parsed = invalidLine("text follows the quoted value");
        return;
    }
    parsed->value = value;
}

// Scans for the first '#' that starts a comment. In "1 # see #3" that is index 2, so the value is
// "1" and the comment "see #3"; in "1#c" the '#' follows a digit and stays in the value.
void readPlainValue(QStringView text, ParsedLine* parsed)
{
    qsizetype commentStart = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The test for index 0 comes first, both because there is no character before it and
        // because "a = # c" arrives here as "# c" and must give an empty value.
        if (text.at(i) == QLatin1Char('#') && (i == 0 || text.at(i - 1).isSpace())) {
            commentStart = i;
            break;
        }
    }
    if (commentStart < 0) {
        parsed->value = text.trimmed().toString();
        return;
    }
    parsed->value = text.left(commentStart).trimmed().toString();
    parsed->comment = text.mid(commentStart + 1).trimmed().toString();
}

// Checks a name together with the depth of its section: 255 parts above and 1 below make 256 and
// pass, 255 and 2 do not.
bool tooDeep(const QStringList& name, qsizetype depthAbove = 0)
{
    return depthAbove + name.size() > QZiConfig::maxNameDepth;
}

// Counted before the name is split, so that a name of a million parts is not split first.
bool hasTooManyParts(QStringView name)
{
    // A name has one part more than it has dots, so 255 dots are the most that pass and 256 dots,
    // or 257 parts, are refused.
    return name.count(QLatin1Char('.')) >= QZiConfig::maxNameDepth;
}

// Expects a trimmed line that begins with '['. The first ']' ends the name, and what follows it
// must be blank or a comment.
ParsedLine parseSection(QStringView line)
{
    const qsizetype close = line.indexOf(QLatin1Char(']'));
    if (close < 0)
        return invalidLine("the section name has no closing ']'");
    ParsedLine parsed;
    parsed.kind = ParsedLine::Section;
    const QStringView inner = line.mid(1, close - 1).trimmed();
    if (hasTooManyParts(inner))
        return invalidLine("the section name has too many parts");
    // Empty brackets must skip the split, whose empty result would otherwise be taken for an empty
    // part; the name stays empty and selects the top level.
    if (!inner.isEmpty()) {
        parsed.name = splitName(inner);
        if (parsed.name.isEmpty())
            return invalidLine("the section name has an empty part");
    }
    if (!readTrailingComment(line.mid(close + 1), &parsed.comment))
        return invalidLine("text follows the section name");
    return parsed;
}

ParsedLine parseAssignment(QStringView line)
{
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    const qsizetype hash = line.indexOf(QLatin1Char('#'));
    // A '#' before the first '=' makes that '=' part of a comment, so "g # h = 1" defines nothing.
    // Later '=' characters belong to the value.
    if (equals < 0 || (hash >= 0 && hash < equals))
        return invalidLine("the line has no '=' before its comment");
    if (hasTooManyParts(line.left(equals)))
        return invalidLine("the name has too many parts");
    ParsedLine parsed;
    parsed.kind = ParsedLine::Assignment;
    parsed.name = splitName(line.left(equals));
    if (parsed.name.isEmpty())
        return invalidLine("the name is empty or has an empty part");
    const QStringView valueText = line.mid(equals + 1).trimmed();
    if (valueText.startsWith(QLatin1Char('"')))
        readQuotedValue(valueText, &parsed);
    else
        readPlainValue(valueText, &parsed);
    return parsed;
}

// Trimming first also removes the carriage return of a CRLF line end, and lets the helpers test
// the first character for the kind of line.
ParsedLine parseLine(QStringView line)
{
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
        return ParsedLine();
    if (line.startsWith(QLatin1Char('[')))
        return parseSection(line);
    return parseAssignment(line);
}

// Walks down from root, making the levels that are missing with the given line; an empty path
// returns root itself. The reference holds only until a list of children along the path grows,
// because entries are stored by value.
QZiConfigEntry& ensurePath(QZiConfigEntry& root, const QStringList& path, int line)
{
    QZiConfigEntry* entry = &root;
    for (const QString& part : path)
        entry = &entry->ensureChild(part, line);
    return *entry;
}

// Keeps the first texts of skipped lines and counts the rest, so that a file made of nothing
// but invalid lines takes no more memory for its errors than a short one.
class ErrorSink {
public:
    ErrorSink(QStringList* texts, qsizetype* dropped)
        : m_texts(texts)
        , m_dropped(dropped)
    {
        if (m_dropped)
            *m_dropped = 0;
    }

    // The limit counts what this sink has kept, not the length of the caller's list, and it counts
    // even when no list was given. With a limit of 100, the 101st skipped line is the first one
    // counted as dropped.
    void add(int lineNumber, QStringView reason)
    {
        if (m_kept < QZiConfig::maxParseErrors) {
            ++m_kept;
            if (m_texts)
                m_texts->append(QStringLiteral("line %1: %2").arg(lineNumber).arg(reason));
        } else if (m_dropped) {
            ++*m_dropped;
        }
    }

private:
    QStringList* m_texts;
    qsizetype* m_dropped;
    int m_kept = 0;
};

// Lists a parent before its children, and an entry with both a value and children appears along
// with them. The entry passed in is not tested itself, so an empty root yields no leaves.
// Recursion is bounded by the limit on name depth.
void collectLeaves(const QZiConfigEntry& entry, QList<const QZiConfigEntry*>* leaves)
{
    for (const QZiConfigEntry& child : entry.children()) {
        if (child.isLeaf())
            leaves->append(&child);
        collectLeaves(child, leaves);
    }
}

} // namespace

QZiConfig::QZiConfig(const QString& path, QIODevice::OpenMode mode, int fileType, QObject* parent)
    : QFile(path, parent)
    , d(std::make_unique<QZiConfigPrivate>())
{
    d->fileType = fileType;
    // ReadWrite contains the WriteOnly bit and is caught as well. Refusing before open() matters,
    // since opening for writing could already truncate the file.
    if (mode & (QIODevice::WriteOnly | QIODevice::Append | QIODevice::Truncate)) {
        qCDebug(lcJovUtils) << "[QZiConfig] Refused to open" << path
                            << "for writing: the reader only reads";
        return;
    }
    if (fileType != TextFile) {
        qCDebug(lcJovUtils) << "[QZiConfig] Unknown file type" << fileType << "for" << path;
        return;
    }
    if (!open(mode | QIODevice::ReadOnly))
        return;
    // Closing here makes isOpen() false for a file that opened but was too large.
    if (!readContents())
        close();
}

// Defined here because destroying the unique_ptr needs the complete private class, which the
// header only declares.
QZiConfig::~QZiConfig() = default;

int QZiConfig::fileType() const { return d->fileType; }

const QZiConfigEntry& QZiConfig::root() const { return d->root; }

QStringList QZiConfig::parseErrors() const { return d->parseErrors; }

qsizetype QZiConfig::droppedParseErrorCount() const { return d->droppedParseErrors; }

// Returns false only for input over the limit, and then leaves the tree untouched.
bool QZiConfig::readContents()
{
    // Read in pieces up to the limit, not in one read of the limit's size (which would take that
    // much memory for any file) nor by size() alone (pipes and devices report none).
    constexpr qint64 piece = 64 * 1024;
    QByteArray bytes;
    // A known size refuses a large file before a byte is read. The check inside the loop covers
    // sequential devices and files that grow meanwhile; the buffer passes the limit by at most one
    // piece.
    bool tooLarge = !isSequential() && size() > maxFileSize;
    while (!tooLarge) {
        const QByteArray chunk = read(piece);
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        tooLarge = bytes.size() > maxFileSize;
    }
    if (tooLarge) {
        qCDebug(lcJovUtils) << "[QZiConfig] Refused" << fileName() << ": larger than" << maxFileSize
                            << "bytes";
        return false;
    }
    // parse() appends to the list it is given, so the list is emptied first.
    d->parseErrors.clear();
    d->root = parse(QString::fromUtf8(bytes), &d->parseErrors, &d->droppedParseErrors);
    return true;
}

QZiConfigEntry QZiConfig::parse(const QString& text, QStringList* errors, qsizetype* droppedErrors)
{
    ErrorSink sink(errors, droppedErrors);
    QZiConfigEntry root;
    QStringList section;
    // Lines below a section header only ever add entries inside that section's entry, never
    // next to it or above it, so its address holds until the next header; looking it up once
    // per header keeps the time linear however deep the section is.
    QZiConfigEntry* sectionEntry = &root;
    QStringView rest(text);
    // A byte order mark is not white space to trimmed(), so left in place it would become part of
    // the first name.
    if (rest.startsWith(QChar(0xFEFF)))
        rest = rest.mid(1);
    int lineNumber = 0;
    while (!rest.isEmpty()) {
        ++lineNumber;
        const qsizetype end = rest.indexOf(QLatin1Char('\n'));
        const QStringView line = end < 0 ? rest : rest.left(end);
        // An empty view ends the loop after a last line without a line end, and a final line end
        // adds no extra line to the count.
        rest = end < 0 ? QStringView() : rest.mid(end + 1);
        const ParsedLine parsed = parseLine(line);
        switch (parsed.kind) {
        case ParsedLine::Blank:
            break;
        // A header makes its entry even when no names follow. A refused header never gets here, so
        // the lines below it go to the section that was current before.
        case ParsedLine::Section:
            section = parsed.name;
            sectionEntry = &ensurePath(root, section, lineNumber);
            // A repeated header without a comment keeps the earlier one.
            if (!parsed.comment.isEmpty())
                sectionEntry->setComment(parsed.comment);
            break;
        case ParsedLine::Assignment:
            // The line's own parts were counted while parsing; only here is the section's depth
            // known. The check precedes ensurePath so that a refused name leaves no partial branch
            // behind.
            if (tooDeep(parsed.name, section.size())) {
                sink.add(lineNumber, u"the name has too many parts");
                break;
            }
            ensurePath(*sectionEntry, parsed.name, lineNumber)
                .setValue(parsed.value, parsed.comment, lineNumber);
            break;
        case ParsedLine::Invalid:
            sink.add(lineNumber, parsed.error);
            break;
        }
    }
    return root;
}

// Trims the parts like the parser, so " db . port " finds "db.port". An empty name or part gives
// null, which means the root cannot be reached this way.
const QZiConfigEntry* QZiConfig::find(const QString& name) const
{
    const QStringList path = splitName(name);
    if (path.isEmpty())
        return nullptr;
    const QZiConfigEntry* entry = &d->root;
    for (const QString& part : path) {
        entry = entry->child(part);
        if (!entry)
            return nullptr;
    }
    return entry;
}

// Returns a copy, so putting in the default does not alter the tree. A section without a value
// keeps its comment, line and children in the copy; a missing name gets a new entry with the
// trimmed path.
QZiConfigEntry QZiConfig::getValue(const QString& name, const QString& defaultValue) const
{
    const QZiConfigEntry* entry = find(name);
    if (entry && entry->hasValue())
        return *entry;
    const QStringList path = splitName(name);
    QZiConfigEntry result = entry
        ? *entry
        : QZiConfigEntry(path.isEmpty() ? QString() : path.last(), path.join(QLatin1Char('.')));
    result.setValueText(defaultValue);
    return result;
}

QList<const QZiConfigEntry*> QZiConfig::leaves() const
{
    QList<const QZiConfigEntry*> result;
    collectLeaves(d->root, &result);
    // The tree is ordered by first definition while a redefinition moves an entry's line, so the
    // walk alone would not give line order.
    std::stable_sort(result.begin(), result.end(),
        [](const QZiConfigEntry* a, const QZiConfigEntry* b) { return a->line() < b->line(); });
    return result;
}
