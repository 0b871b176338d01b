/*
 * Tests the configuration reader by writing small files into one temporary directory, opening each
 * with a reader and comparing the entries, errors and open state that result. Table-driven cases
 * take their rows from the function of the same name ending in _data. Other cases cover refusals,
 * limits at and just past their edge, input from a FIFO and entries with many children. The
 * directory is shared by the whole run, so cases use file names of their own and the rows of one
 * table overwrite the same file.
 */
#include "qzi_config.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// Returns the path, or an empty string when opening or writing fails. Opening with WriteOnly
// truncates, so a row never sees the remains of a longer file from the row before.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& contents)
{
    const QString path = dir.filePath(name);
    // The local QFile is closed, and its buffer flushed, when the function returns, so the reader
    // opened next sees the full contents.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return QString();
    return path;
}

// Keeps the order that leaves() gives, which lets a test compare order and membership in one step.
QStringList leafPaths(const QZiConfig& config)
{
    QStringList paths;
    for (const QZiConfigEntry* leaf : config.leaves())
        paths.append(leaf->path());
    return paths;
}

} // namespace

// Qt Test runs the private slots and calls a slot ending in _data first to fill the table for the
// slot it is named after.
class TestQZiConfig : public QObject {
    Q_OBJECT

private slots:
    void readsEntry_data();
    void readsEntry();
    void skipsInvalidLinesAndKeepsTheRest();
    void boundsTheErrorTexts_data();
    void boundsTheErrorTexts();
    void getValueFallsBackToDefault();
    void leavesComeInLineOrder();
    void leafNameIsTheLastPart();
    void missingFileStaysClosed();
    void refusesToWrite();
    void refusesUnknownFileType();
    void refusesOversizedFile();
    void readsFileOfTheLimitsSize();
    void readsFromPipe();
    void findsEveryOfManyChildren();
    void limitsNameDepth_data();
    void limitsNameDepth();

private:
    // Removed with its contents when the test object is destroyed.
    QTemporaryDir m_dir;
};

// Each row is a whole file, the name to look up in it and what that entry must hold. The line is
// that of the last definition, counted from 1.
void TestQZiConfig::readsEntry_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<int>("line");

    QTest::newRow("plain") << QByteArray("a = 1") << "a"
                           << "1"
                           << "" << 1;
    QTest::newRow("comment") << QByteArray("a = 1   # the first ") << "a"
                             << "1"
                             << "the first" << 1;
    // Only the first '#' starts the comment; the second is already inside it and stays.
    QTest::newRow("comment keeps later hashes") << QByteArray("a = 1 # see #3") << "a"
                                                << "1"
                                                << "see #3" << 1;
    // The '#' follows a digit rather than a blank, so it belongs to the value and no comment is
    // found.
    QTest::newRow("no blanks") << QByteArray("a=1#c") << "a"
                               << "1#c"
                               << "" << 1;
    QTest::newRow("hash inside a word is text") << QByteArray("pw = a#b") << "pw"
                                                << "a#b"
                                                << "" << 1;
    // After trimming, the value text is "# nothing", so this is the '#' at index 0, with no blank
    // before it to look at.
    QTest::newRow("empty value") << QByteArray("a =   # nothing") << "a"
                                 << ""
                                 << "nothing" << 1;
    // Trimming touches only the ends; the two blanks inside the value survive.
    QTest::newRow("value with blanks") << QByteArray("title = Track  name ") << "title"
                                       << "Track  name"
                                       << "" << 1;
    QTest::newRow("whole-line comments") << QByteArray("# head\n  # indented\n\nb = 2") << "b"
                                         << "2"
                                         << "" << 4;
    QTest::newRow("section") << QByteArray("[db]\nhost = h") << "db.host"
                             << "h"
                             << "" << 2;
    QTest::newRow("dotted name") << QByteArray("x.y.z = 3") << "x.y.z"
                                 << "3"
                                 << "" << 1;
    QTest::newRow("section and dotted name") << QByteArray("[s]\nt.u = v") << "s.t.u"
                                             << "v"
                                             << "" << 2;
    QTest::newRow("dotted section") << QByteArray("[a.b]\nc = d") << "a.b.c"
                                    << "d"
                                    << "" << 2;
    QTest::newRow("back to the top level") << QByteArray("[s]\n[]\na = 1") << "a"
                                           << "1"
                                           << "" << 3;
    // Blanks are dropped around the brackets' content and around each part, so the path is
    // compared in its trimmed form.
    QTest::newRow("blanks around name parts")
        << QByteArray(" [ db . x ]\n  k . m  =  v  ") << "db.x.k.m"
        << "v"
        << "" << 2;
    // A section is an entry too: its value is empty, and its comment and line come from the
    // header.
    QTest::newRow("section comment") << QByteArray("[db] # the server\nk = 1") << "db"
                                     << ""
                                     << "the server" << 1;
    QTest::newRow("quoted value") << QByteArray("pw = \"p #x \\\"q\\\" \\\\ \" # c") << "pw"
                                  << "p #x \"q\" \\ "
                                  << "c" << 1;
    QTest::newRow("quoted escapes") << QByteArray("t = \"a\\tb\\nc\"") << "t"
                                    << "a\tb\nc"
                                    << "" << 1;
    // Neither \d nor \x is a known escape, so both characters of each pair stay and the path comes
    // out unchanged.
    QTest::newRow("unknown escape is kept") << QByteArray("path = \"C:\\dir\\x\"") << "path"
                                            << "C:\\dir\\x"
                                            << "" << 1;
    QTest::newRow("later definition wins")
        << QByteArray("a = 1 # first\nb = 0\na = 2 # later") << "a"
        << "2"
        << "later" << 3;
    QTest::newRow("crlf line ends") << QByteArray("a = 1\r\nb = 2 # c\r\n") << "b"
                                    << "2"
                                    << "c" << 2;
    // The literal is split because a hexadecimal escape takes as many digits as follow: joined,
    // the 'a' would be read as part of \xBF.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF"
                                                   "a = 1")
                                     << "a"
                                     << "1"
                                     << "" << 1;
    // Split for the same reason, since 'e' is a hexadecimal digit too. Both value and comment must
    // be decoded as UTF-8.
    QTest::newRow("utf-8") << QByteArray("name = Gr\xC3\xB6\xC3\x9F"
                                         "e # Gr\xC3\xB6\xC3\x9F"
                                         "e in mm")
                           << "name" << QString::fromUtf8("Gr\u00f6\u00dfe")
                           << QString::fromUtf8("Gr\u00f6\u00dfe in mm") << 1;
    QTest::newRow("names are case-sensitive") << QByteArray("Port = 1\nport = 2") << "Port"
                                              << "1"
                                              << "" << 1;
}

// The error list is checked before the entry, so a row whose text is partly skipped fails even
// when the entry itself is right.
void TestQZiConfig::readsEntry()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, comment);
    QFETCH(int, line);

    const QString path = writeFile(m_dir, QStringLiteral("entry.conf"), contents);
    QVERIFY(!path.isEmpty());
    QZiConfig config(path, QIODevice::ReadOnly, QZiConfig::TextFile);
    QVERIFY(config.isOpen());
    QCOMPARE(config.parseErrors(), QStringList());
    const QZiConfigEntry* entry = config.find(name);
    QVERIFY(entry);
    QCOMPARE(entry->path(), name);
    QCOMPARE(entry->value(), value);
    QCOMPARE(entry->comment(), comment);
    QCOMPARE(entry->line(), line);
}

// Each bad line breaks a different rule: no '=', no ']', an open quote, an empty part, an empty
// name, text after a section, text after a quoted value, and a '#' before the '='.
void TestQZiConfig::skipsInvalidLinesAndKeepsTheRest()
{
    const QByteArray contents = "a = 1\n"
                                "not a pair\n"
                                "b = 2\n"
                                "[broken\n"
                                "c = \"open\n"
                                "d..e = 1\n"
                                "= x\n"
                                "[s] junk\n"
                                "f = \"x\" junk\n"
                                "g # h = 1\n"
                                "last = 3\n";
    QZiConfig config(writeFile(m_dir, QStringLiteral("invalid.conf"), contents));
    QVERIFY(config.isOpen());
    const QStringList errors = config.parseErrors();
    QCOMPARE(errors.size(), 8);
    const int expectedLines[] = { 2, 4, 5, 6, 7, 8, 9, 10 };
    for (int i = 0; i < 8; ++i)
        QVERIFY2(errors.at(i).startsWith(QStringLiteral("line %1:").arg(expectedLines[i])),
            qPrintable(errors.at(i)));
    QCOMPARE(leafPaths(config), QStringList({ "a", "b", "last" }));
    QCOMPARE(config.getValue("last").value(), QStringLiteral("3"));
}

// Rows lie just below, at and just above the limit, where an off-by-one would show, and at the
// largest count a file can hold.
void TestQZiConfig::boundsTheErrorTexts_data()
{
    QTest::addColumn<int>("invalidLines");
    const int cap = QZiConfig::maxParseErrors;
    QTest::newRow("below the cap") << cap - 1;
    QTest::newRow("at the cap") << cap;
    QTest::newRow("one beyond the cap") << cap + 1;
    // Four bytes a line: as many invalid lines as fit in a file of the size limit beside the
    // valid last line.
    QTest::newRow("file of the size limit") << int(QZiConfig::maxFileSize / 4) - 3;
}

// Checks the same text twice, through a file and through the static parser, which must agree on
// how many errors are kept and how many are only counted.
void TestQZiConfig::boundsTheErrorTexts()
{
    QFETCH(int, invalidLines);
    const QByteArray contents = QByteArray("bad\n").repeated(invalidLines) + "last = 1\n";
    const int kept = qMin(invalidLines, int(QZiConfig::maxParseErrors));

    QZiConfig config(writeFile(m_dir, QStringLiteral("many-errors.conf"), contents));
    QVERIFY(config.isOpen());
    const QStringList errors = config.parseErrors();
    QCOMPARE(errors.size(), kept);
    QCOMPARE(config.droppedParseErrorCount(), qsizetype(invalidLines - kept));
    // The texts kept are those of the first lines, and the lines after the cap are still read.
    QVERIFY2(
        errors.last().startsWith(QStringLiteral("line %1:").arg(kept)), qPrintable(errors.last()));
    // The valid line comes after all bad ones, so its number shows that counting goes on past the
    // limit.
    QCOMPARE(config.getValue(QStringLiteral("last")).line(), invalidLines + 1);

    // The list starts with a text and the counter at -1 to show how the parser treats its outputs:
    // it appends to the list, the earlier text not counting towards the limit, but sets the
    // counter anew.
    QStringList parsed { QStringLiteral("earlier text") };
    qsizetype dropped = -1;
    QZiConfig::parse(QString::fromLatin1(contents), &parsed, &dropped);
    QCOMPARE(parsed.size(), 1 + kept);
    QCOMPARE(parsed.first(), QStringLiteral("earlier text"));
    QCOMPARE(dropped, qsizetype(invalidLines - kept));
}

// Walks through the cases that decide whether the default is used: a value, an empty value, a
// missing entry, a section, and names that do not split.
void TestQZiConfig::getValueFallsBackToDefault()
{
    QZiConfig config(
        writeFile(m_dir, QStringLiteral("default.conf"), "[db] # server\nport = -1\nempty =\n"));
    QVERIFY(config.isOpen());

    const QZiConfigEntry port = config.getValue(QStringLiteral("db.port"), "3306");
    QCOMPARE(port.value(), QStringLiteral("-1"));
    QVERIFY(port.hasValue());

    // An empty value set by a line still counts as a value, so the default must not replace it.
    const QZiConfigEntry empty = config.getValue(QStringLiteral("db.empty"), "x");
    QCOMPARE(empty.value(), QString());
    QVERIFY(empty.hasValue());

    const QZiConfigEntry missing = config.getValue(QStringLiteral("db.host"), "localhost");
    QCOMPARE(missing.value(), QStringLiteral("localhost"));
    QVERIFY(!missing.hasValue());
    QCOMPARE(missing.path(), QStringLiteral("db.host"));
    QCOMPARE(missing.line(), 0);

    // The section exists but has no value of its own, so it receives the default and still keeps
    // its header's comment.
    const QZiConfigEntry section = config.getValue(QStringLiteral("db"), "none");
    QCOMPARE(section.value(), QStringLiteral("none"));
    QVERIFY(!section.hasValue());
    QCOMPARE(section.comment(), QStringLiteral("server"));

    QCOMPARE(config.getValue(QStringLiteral(" db . port ")).value(), QStringLiteral("-1"));
    // An empty part or an empty name finds nothing and ends in the default, not in an error.
    QCOMPARE(config.getValue(QStringLiteral("db..port"), "d").value(), QStringLiteral("d"));
    QCOMPARE(config.getValue(QString(), "d").value(), QStringLiteral("d"));
}

void TestQZiConfig::leavesComeInLineOrder()
{
    const QByteArray contents = "[b]\n"
                                "x = 1\n"
                                "[a]\n"
                                "y = 2\n"
                                "[b]\n"
                                "z = 3\n"
                                "[]\n"
                                "a.y = 4 # redefined\n"
                                "node = 5\n"
                                "node.child = 6\n"
                                "[empty]\n";
    QZiConfig config(writeFile(m_dir, QStringLiteral("leaves.conf"), contents));
    QVERIFY(config.isOpen());
    // "node" has both a value and a child and is listed beside its child. "empty" has neither and
    // still counts as a leaf, while "a" and "b" only hold children and are left out.
    QCOMPARE(
        leafPaths(config), QStringList({ "b.x", "b.z", "a.y", "node", "node.child", "empty" }));
    QCOMPARE(config.find("a.y")->comment(), QStringLiteral("redefined"));
    QVERIFY(!config.find("b")->isLeaf());
}

// Only a dot separates parts, so the underscore stays in the name, and the blank inside the value
// does not end it.
void TestQZiConfig::leafNameIsTheLastPart()
{
    QZiConfig config(writeFile(
        m_dir, QStringLiteral("names.conf"), "[columns]\nfirst_name = First name # Given name\n"));
    QCOMPARE(config.leaves().size(), 1);
    const QZiConfigEntry* leaf = config.leaves().first();
    QCOMPARE(leaf->name(), QStringLiteral("first_name"));
    QCOMPARE(leaf->value(), QStringLiteral("First name"));
    QCOMPARE(leaf->comment(), QStringLiteral("Given name"));
}

// A reader that never opened can still be asked: it has no leaves and answers with the defaults.
void TestQZiConfig::missingFileStaysClosed()
{
    QZiConfig config(m_dir.filePath(QStringLiteral("absent.conf")));
    QVERIFY(!config.isOpen());
    QVERIFY(config.leaves().isEmpty());
    QCOMPARE(config.getValue(QStringLiteral("driver"), "QMYSQL").value(), QStringLiteral("QMYSQL"));
}

// Either mode would empty the file if it reached open(), so the unchanged contents at the end show
// that the refusal comes earlier.
void TestQZiConfig::refusesToWrite()
{
    const QString path = writeFile(m_dir, QStringLiteral("keep.conf"), "a = 1\n");
    {
        QZiConfig config(path, QIODevice::WriteOnly);
        QVERIFY(!config.isOpen());
        QZiConfig appending(path, QIODevice::ReadWrite | QIODevice::Truncate);
        QVERIFY(!appending.isOpen());
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("a = 1\n"));
}

// The file itself is valid, so the closed reader and the missing entry can only be due to the type
// 7.
void TestQZiConfig::refusesUnknownFileType()
{
    QZiConfig config(
        writeFile(m_dir, QStringLiteral("type.conf"), "a = 1\n"), QIODevice::ReadOnly, 7);
    QVERIFY(!config.isOpen());
    QVERIFY(!config.find("a"));
}

// One byte over the limit, the smallest size that is refused. The file begins with a valid line,
// so a missing "a" shows that nothing was parsed, not even the part below the limit.
void TestQZiConfig::refusesOversizedFile()
{
    const QString path = writeFile(m_dir, QStringLiteral("big.conf"), "a = 1\n");
    QFile file(path);
    // Resizing a larger size onto a short file extends it, which avoids building 16 MiB in memory.
    QVERIFY(file.resize(QZiConfig::maxFileSize + 1));
    QZiConfig config(path);
    QVERIFY(!config.isOpen());
    QVERIFY(!config.find("a"));
}

void TestQZiConfig::readsFileOfTheLimitsSize()
{
    const QString path = writeFile(m_dir, QStringLiteral("limit.conf"), "a = 1\n#");
    QFile file(path);
    QVERIFY(file.resize(QZiConfig::maxFileSize));
    QZiConfig config(path);
    QVERIFY(config.isOpen());
    QCOMPARE(config.getValue("a").value(), QStringLiteral("1"));
}

void TestQZiConfig::readsFromPipe()
{
    const QByteArray path = m_dir.filePath(QStringLiteral("pipe.conf")).toLocal8Bit();
    QCOMPARE(mkfifo(path.constData(), 0600), 0);
    // Opening a FIFO blocks until its other end is opened as well, so the writer needs its own
    // thread while this one is inside the reader's constructor.
    std::thread writer([&path] {
        const int fd = ::open(path.constData(), O_WRONLY);
        const char text[] = "[db]\nport = 3306\n";
        // The size less one leaves out the terminating null character. Closing the writing end is
        // what lets the reader see the end of the data.
        if (fd >= 0 && ::write(fd, text, sizeof text - 1) == qsizetype(sizeof text - 1))
            ::close(fd);
    });
    QZiConfig config(QString::fromLocal8Bit(path));
    // The thread uses path by reference, so it has to be joined before the function leaves; an
    // unjoined std::thread would also end the program when destroyed.
    writer.join();
    QVERIFY(config.isOpen());
    QCOMPARE(config.getValue("db.port").value(), QStringLiteral("3306"));
}

// Entries with many children find them through an index made once they have more than a few.
void TestQZiConfig::findsEveryOfManyChildren()
{
    QByteArray contents = "[s]\n";
    for (int i = 0; i < 40; ++i)
        contents += "k" + QByteArray::number(i) + " = " + QByteArray::number(i) + "\n";
    // Covers an early child, k5, and a late one, k39, being redefined, and k40 being added.
    // Redefinitions must find the existing entry, so 40 children become 41 and not 43.
    contents += "k5 = five\nk39 = last\nk40 = new\n";
    QZiConfig config(writeFile(m_dir, QStringLiteral("many.conf"), contents));
    QVERIFY(config.isOpen());
    QCOMPARE(config.find("s")->children().size(), 41);
    for (int i = 0; i < 41; ++i) {
        const QString expected = i == 5 ? "five"
            : i == 39                   ? "last"
            : i == 40                   ? "new"
                                        : QString::number(i);
        QCOMPARE(config.getValue(QStringLiteral("s.k%1").arg(i)).value(), expected);
    }
    // A name that is not there must give null for a parent with many children too.
    QVERIFY(!config.find("s.k41"));
}

// Every entry of a deep name is one level of the tree; past the limit the line is skipped, so a
// file of dotted names cannot make a tree deep enough to exhaust time, memory or the stack.
void TestQZiConfig::limitsNameDepth_data()
{
    // Builds a name of the given number of parts, at least one: 3 gives "a.a.a".
    const auto dotted = [](int parts) {
        QByteArray name = "a";
        for (int i = 1; i < parts; ++i)
            name += ".a";
        return name;
    };
    const int limit = QZiConfig::maxNameDepth;
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("errors");
    // The levels below the root that remain when the last child is followed each time; 0 means
    // that the file left no entry.
    QTest::addColumn<int>("depth");

    QTest::newRow("name at the limit") << dotted(limit) + " = 1" << 0 << limit;
    QTest::newRow("name beyond the limit") << dotted(limit + 1) + " = 1" << 1 << 0;
    QTest::newRow("section at the limit") << "[" + dotted(limit) + "]" << 0 << limit;
    QTest::newRow("section beyond the limit") << "[" + dotted(limit + 1) + "]" << 1 << 0;
    // The section has 255 parts, so b.c would reach 257 and is the one error, while d reaches
    // exactly 256 and is kept.
    QTest::newRow("section and name beyond the limit")
        << "[" + dotted(limit - 1) + "]\nb.c = 1\nd = 2" << 1 << limit;
    QTest::newRow("64000 parts") << dotted(64000) + " = 1" << 1 << 0;
    // The header is refused, so all 8000 lines set the same top-level entry x: one error for the
    // header and a tree one level deep.
    QTest::newRow("deep section and many lines")
        << "[" + dotted(8000) + "]\n" + QByteArray("x = 1\n").repeated(8000) << 1 << 1;
}

void TestQZiConfig::limitsNameDepth()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, errors);
    QFETCH(int, depth);

    QZiConfig config(writeFile(m_dir, QStringLiteral("deep.conf"), contents));
    QVERIFY(config.isOpen());
    QCOMPARE(config.parseErrors().size(), errors);
    int levels = 0;
    const QZiConfigEntry* entry = &config.root();
    // Goes down without recursion and counts the steps; the root itself is not counted.
    while (!entry->children().isEmpty()) {
        entry = &entry->children().last();
        ++levels;
    }
    QCOMPARE(levels, depth);
    // A path has one dot fewer than it has parts, so this checks that the full path can be rebuilt
    // at the deepest level.
    if (depth > 0)
        QCOMPARE(entry->path().count(QLatin1Char('.')), depth - 1);
}

// Runs the slots without creating an application object, so nothing in these tests may depend on
// an event loop.
QTEST_APPLESS_MAIN(TestQZiConfig)
#include "tst_qzi_config.moc"
