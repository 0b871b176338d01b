/*
 * Turns a diagram into readable text, and such text into a byte array with the diagram's name,
 * buses and blocks. Writing gives each block and then each bus a section of "key = value" lines.
 * Reading takes two passes: Reader::parse() splits the text into sections, then build() checks
 * them, fills a temporary item for each block or bus and collects the bytes of its save(). The
 * first error ends the reading with a line number and a reason. The writing and reading helpers
 * form pairs, so a change to one side needs the same change on the other.
 */
#include "ziqt_diagram_text.h"

#include "ziqt_device_item.h"
#include "ziqt_filter_item.h"
#include "ziqt_sender_item.h"

#include <jov_blockview/block_bus_item.h>
#include <jov_blockview/block_view.h>
#include <zim/zibytearray.h>

#include <QDataStream>
#include <QIODevice>
#include <QLocale>
#include <QPolygonF>
#include <QRegularExpression>
#include <QStringList>

#include <memory>

namespace {
// build() accepts this version and lower ones, and refuses a higher one.
constexpr int formatVersion = 1;
// Indexed by "__type", so the order must match the cases of newBlock().
const char* const kindNames[] = { "", "device", "filter", "sender" };

int kindOf(const BlockItem* block)
{
    return block->propertyByName(QStringLiteral("__type")).value.toInt();
}

// The search starts at 1 so that an empty name does not match the empty entry. The result 0 means
// unknown, and newBlock() answers it with null.
int kindByName(const QString& name)
{
    for (int kind = 1; kind <= 3; ++kind)
        if (name == QLatin1String(kindNames[kind]))
            return kind;
    return 0;
}

// The type each property of the editor's blocks is stored with; any other is text.
QMetaType::Type typeOfProperty(const QString& name)
{
    // The text carries no types, so a new numeric property has to be named here, or readBlock()
    // would store it as a string.
    if (name == QLatin1String("mode") || name == QLatin1String("size"))
        return QMetaType::Int;
    if (name == QLatin1String("disconnectTimeout") || name == QLatin1String("timeout")
        || name == QLatin1String("frequency"))
        return QMetaType::Double;
    return QMetaType::QString;
}

// Gives the shortest digits that read back as the same double, so 0.1 is written as "0.1" and
// saving loses no precision.
QString number(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }

// The core library's escapes, and also "#" (which starts a comment) and a blank at either end.
QString escaped(const QString& value)
{
    const QByteArray bytes = value.toUtf8();
    const ZiString text
        = ZiByteArray(bytes.constData(), std::size_t(bytes.size())).toEscapedString();
    QString out = QString::fromLatin1(text.data(), qsizetype(text.size()));
    // This comes after toEscapedString(), which could otherwise escape the backslashes added here.
    // It is needed because parse() cuts a line at the first "#", even inside a value.
    out.replace(QLatin1Char('#'), QLatin1String("\\x23"));
    // Only the outermost blank needs escaping, as trimmed() stops there: two blanks and "a" become
    // "\x20 a".
    if (out.startsWith(QLatin1Char(' ')))
        out.replace(0, 1, QLatin1String("\\x20"));
    if (out.endsWith(QLatin1Char(' ')))
        out.replace(out.size() - 1, 1, QLatin1String("\\x20"));
    return out;
}

QString unescaped(const QString& value)
{
    const QByteArray text = value.toUtf8();
    const ZiByteArray bytes
        = ZiByteArray::fromString(ZiString(text.constData(), std::size_t(text.size())));
    return QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void appendLine(QString& text, const QString& key, const QString& value)
{
    text += key + QLatin1String(" = ") + value + QLatin1Char('\n');
}

// Keys that the line syntax could not give back are left out; the editor makes none.
bool isPlainKey(const QString& key)
{
    // Checked in both directions: writeBlock() skips a key that fails, while readBlock() reports
    // it as an error.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.]+$"));
    return plain.match(key).hasMatch();
}

QString propertyText(const QVariant& value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return number(value.toDouble());
    if (value.typeId() == QMetaType::Int)
        return QString::number(value.toInt());
    return escaped(value.toString());
}

void writeBlock(QString& text, const BlockItem* block)
{
    text += QLatin1String("\n[block]\n");
    // The kind must be 1 to 3 here because it indexes kindNames; write() sees to that. This line
    // stands for "__type", which is therefore left out below and refused by readBlock().
    appendLine(text, QStringLiteral("kind"), QLatin1String(kindNames[kindOf(block)]));
    appendLine(text, QStringLiteral("position"),
        number(block->pos().x()) + QLatin1Char(' ') + number(block->pos().y()));
    for (const PropertyStorage::Property& property : block->properties())
        if (property.name != QLatin1String("__type") && isPlainKey(property.name))
            appendLine(text, property.name, propertyText(property.value));
}

void writeBus(QString& text, const BlockBusItem* bus)
{
    // Gives for example "0 0, 100 0", which readBus() splits at the commas and readPoint() at the
    // blanks.
    QStringList points;
    for (const QPointF& point : bus->points())
        points << number(point.x()) + QLatin1Char(' ') + number(point.y());
    text += QLatin1String("\n[bus]\n");
    appendLine(text, QStringLiteral("points"), points.join(QLatin1String(", ")));
    appendLine(text, QStringLiteral("routed"),
        QString::number(bus->routedAtStart()) + QLatin1Char(' ')
            + QString::number(bus->routedAtEnd()));
}

// Whole finite numbers only: text after a number, or a missing one, makes the list wrong.
bool readNumbers(const QString& text, QList<double>* numbers)
{
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& word : words) {
        bool ok = false;
        const double value = word.toDouble(&ok);
        if (!ok || !qIsFinite(value))
            return false;
        numbers->append(value);
    }
    return true;
}

bool readPoint(const QString& text, QPointF* point)
{
    QList<double> numbers;
    if (!readNumbers(text, &numbers) || numbers.size() != 2)
        return false;
    *point = QPointF(numbers.at(0), numbers.at(1));
    return true;
}

// One entry with its line number, counted from 1 for the error messages. The value is still
// escaped.
struct Line {
    int number;
    QString key;
    QString value;
};

// A heading and its entries in text order, duplicates included; the methods that read them decide
// which one counts.
struct Section {
    int line;
    QString name;
    QList<Line> entries;
};

// Handles one text: parse() first, then build(). parse() adds to m_sections without clearing it,
// so each text needs a Reader of its own.
class Reader {
public:
    bool parse(const QString& text);
    bool build(QByteArray* model);
    QString error;

private:
    bool fail(int line, const QString& reason)
    {
        error = QStringLiteral("line %1: %2").arg(line).arg(reason);
        return false;
    }
    bool readBlock(const Section& section, QByteArray* bytes, int* kind);
    bool readBus(const Section& section, QByteArray* bytes);

    QList<Section> m_sections;
};

bool Reader::parse(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // The comment is cut before trimming, so that the blanks in front of it go too: "mode = 3
        // # both" leaves "mode = 3". Trimming also removes the carriage return of a CRLF line end.
        const qsizetype hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            m_sections.append({ i + 1, line.mid(1, line.size() - 2).trimmed(), {} });
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // -1 means there is no "=", and 0 means the key is empty. Only the first "=" separates, so
        // "name = a=b" has the value "a=b".
        if (equals <= 0)
            return fail(i + 1, QStringLiteral("neither a section nor \"key = value\""));
        if (m_sections.isEmpty())
            return fail(i + 1, QStringLiteral("a value before the first section"));
        m_sections.last().entries.append(
            { i + 1, line.left(equals).trimmed(), line.mid(equals + 1).trimmed() });
    }
    return true;
}

bool Reader::build(QByteArray* model)
{
    if (m_sections.isEmpty() || m_sections.first().name != QLatin1String("diagram"))
        return fail(m_sections.isEmpty() ? 1 : m_sections.first().line,
            QStringLiteral("the text does not start with a [diagram] section"));
    // A version that is absent or no number counts as 0 and passes. Other unknown keys of this
    // section are ignored.
    QString name;
    for (const Line& line : m_sections.first().entries) {
        if (line.key == QLatin1String("name"))
            name = unescaped(line.value);
        else if (line.key == QLatin1String("version") && line.value.toInt() > formatVersion)
            return fail(line.number, QStringLiteral("written by a newer program"));
    }
    // Buses and blocks are gathered apart, because the result holds all buses first, whatever
    // their order in the text, and each count precedes its items.
    QList<QByteArray> buses;
    QList<QPair<int, QByteArray>> blocks;
    for (int i = 1; i < m_sections.size(); ++i) {
        const Section& section = m_sections.at(i);
        QByteArray bytes;
        int kind = 0;
        if (section.name == QLatin1String("block")) {
            if (!readBlock(section, &bytes, &kind))
                return false;
            blocks.append({ kind, bytes });
        } else if (section.name == QLatin1String("bus")) {
            if (!readBus(section, &bytes))
                return false;
            buses.append(bytes);
        } else {
            return fail(section.line, QStringLiteral("unknown section [%1]").arg(section.name));
        }
    }
    // The caller's bytes are not touched before this point, so a failed read leaves them as they
    // were.
    model->clear();
    QDataStream stream(model, QIODevice::WriteOnly);
    stream << name << qint32(buses.size());
    for (const QByteArray& bus : qAsConst(buses))
        stream << bus;
    stream << qint32(blocks.size());
    for (const auto& [kind, bytes] : qAsConst(blocks))
        stream << qint32(kind) << bytes;
    return true;
}

bool Reader::readBlock(const Section& section, QByteArray* bytes, int* kind)
{
    // The block must exist before it can take properties, so its kind is looked up first and may
    // stand anywhere in the section. Of several kind lines the first counts.
    const auto kindLine = std::find_if(section.entries.begin(), section.entries.end(),
        [](const Line& line) { return line.key == QLatin1String("kind"); });
    if (kindLine == section.entries.end())
        return fail(section.line, QStringLiteral("[block] needs a kind"));
    *kind = kindByName(kindLine->value);
    // Owned here, so that each early return frees the block; only the bytes from save() leave the
    // method.
    std::unique_ptr<BlockItem> block(DiagramText::newBlock(*kind));
    if (!block)
        return fail(kindLine->number, QStringLiteral("unknown kind \"%1\"").arg(kindLine->value));
    for (const Line& line : section.entries) {
        if (line.key == QLatin1String("kind"))
            continue;
        if (line.key == QLatin1String("position")) {
            QPointF position;
            if (!readPoint(line.value, &position))
                return fail(line.number, QStringLiteral("a position is two numbers"));
            block->setPos(position);
            continue;
        }
        if (!isPlainKey(line.key) || line.key == QLatin1String("__type"))
            return fail(line.number, QStringLiteral("\"%1\" is no property name").arg(line.key));
        QVariant value;
        bool ok = true;
        switch (typeOfProperty(line.key)) {
        case QMetaType::Int:
            value = line.value.toInt(&ok);
            break;
        // The braces end the scope of the local number, since C++ forbids a jump to the default
        // case past its initialization.
        case QMetaType::Double: {
            const double number = line.value.toDouble(&ok);
            ok = ok && qIsFinite(number);
            value = number;
            break;
        }
        default:
            value = unescaped(line.value);
        }
        if (!ok)
            return fail(line.number, QStringLiteral("\"%1\" is not a number").arg(line.value));
        block->addProperty(PropertyStorage::Property(line.key, QString(), value, 0));
    }
    *bytes = block->save();
    return true;
}

bool Reader::readBus(const Section& section, QByteArray* bytes)
{
    QPolygonF points;
    // A bus without a "routed" line keeps these zeros.
    int routed[2] = { 0, 0 };
    for (const Line& line : section.entries) {
        if (line.key == QLatin1String("points")) {
            // An empty value or a trailing comma yields an empty piece, which readPoint() refuses.
            // A second "points" line adds to the first.
            for (const QString& text : line.value.split(QLatin1Char(','))) {
                QPointF point;
                if (!readPoint(text, &point))
                    return fail(line.number, QStringLiteral("a point is two numbers"));
                points << point;
            }
        } else if (line.key == QLatin1String("routed")) {
            const QStringList counts = line.value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // The size is tested first, so that at() stays within the list.
            bool ok = counts.size() == 2;
            for (int i = 0; ok && i < 2; ++i)
                routed[i] = counts.at(i).toInt(&ok);
            if (!ok)
                return fail(line.number, QStringLiteral("\"routed\" is two counts"));
        } else {
            return fail(line.number, QStringLiteral("unknown key \"%1\" in [bus]").arg(line.key));
        }
    }
    // Also catches a section with no "points" line, which is why the error names the heading's
    // line.
    if (points.size() < 2)
        return fail(section.line, QStringLiteral("a bus needs two points or more"));
    BlockBusItem bus(false);
    bus.setPoints(points, routed[0], routed[1]);
    *bytes = bus.save();
    return true;
}
}

QString DiagramText::write(const QString& name, const BlockView* view)
{
    // This section has to come first, as build() insists on it. Blocks of a kind outside 1 to 3
    // are skipped below, since the format has no name for them.
    QString text = QStringLiteral("[diagram]\n");
    appendLine(text, QStringLiteral("name"), escaped(name));
    appendLine(text, QStringLiteral("version"), QString::number(formatVersion));
    for (const BlockItem* block : view->blocks())
        if (kindOf(block) >= 1 && kindOf(block) <= 3)
            writeBlock(text, block);
    for (const BlockBusItem* bus : view->buses())
        writeBus(text, bus);
    return text;
}

bool DiagramText::read(const QString& text, QByteArray* model, QString* error)
{
    // The error text is set only on failure, and the model is changed only on success.
    Reader reader;
    if (reader.parse(text) && reader.build(model))
        return true;
    *error = reader.error;
    return false;
}

// The caller owns the new block. An unknown kind gives null, which readBlock() turns into an
// error.
BlockItem* DiagramText::newBlock(int kind)
{
    switch (kind) {
    case 1:
        return new DeviceItem;
    case 2:
        return new FilterItem;
    case 3:
        return new SenderItem;
    default:
        return nullptr;
    }
}
