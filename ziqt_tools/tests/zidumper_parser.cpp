/*
 * Checks how dump texts become tree entries, most often through the window: a text is set,
 * buildDump parses it, and treeText flattens the resulting tree into lines that can be compared as
 * one string. Two tests go round buildDump, one by calling buildDumpSection on a loose item, the
 * other by driving ZiDumpParser directly to see whose text it reads. The window is made anew for
 * each test and data row, so the state of the hide box does not carry over.
 */
#include "zidump_parser.h"
#include "zidumper.h"

#include <functional>
#include <memory>
#include <string>

#include <QCheckBox>
#include <QTest>
#include <QTreeWidget>

// The tree as text: one line per entry, "name|value", indented two blanks per level, with
// " (hidden)" on entries hidden themselves.
static QString treeText(const QTreeWidget* tree)
{
    QStringList lines;
    // A std::function rather than auto, because the lambda calls itself and needs a name with a
    // known type to capture.
    std::function<void(const QTreeWidgetItem*, int)> visit = [&](const QTreeWidgetItem* item,
                                                                 int depth) {
        lines << QString(depth * 2, QLatin1Char(' ')) + item->text(0) + QLatin1Char('|')
                + item->text(1) + (item->isHidden() ? QStringLiteral(" (hidden)") : QString());
        for (int i = 0; i < item->childCount(); ++i)
            visit(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        visit(tree->topLevelItem(i), 0);
    // No line break follows the last entry, and an empty tree gives an empty string, which is what
    // the rows for refused texts expect.
    return lines.join(QLatin1Char('\n'));
}

class ZiDumperParserTest : public QObject {
    Q_OBJECT

private:
    // Found by object name, so renaming the widget in the form makes this null and the tests
    // crash.
    QTreeWidget* tree() const { return window->findChild<QTreeWidget*>("treeDump"); }
    QCheckBox* hideService() const { return window->findChild<QCheckBox*>("checkDumpHideService"); }
    void build(const QByteArray& text)
    {
        // The length is passed along, so the text need not end at a null byte. buildDump empties
        // the window's text, which is why it is set again before each build.
        window->setDumpText(ZiString(text.constData(), static_cast<std::size_t>(text.size())));
        window->buildDump();
    }

    ZiDumper* window = nullptr;

private slots:
    // Qt Test calls this before each test function and each data row, and cleanup after it, also
    // when the test failed.
    void init() { window = new ZiDumper; }
    void cleanup()
    {
        delete window;
        window = nullptr;
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("dump");
        QTest::addColumn<QString>("tree");

        QTest::newRow("one quoted pair")
            << QByteArray("application {\n  name: \"value\"\n}\n") << "name|value";
        QTest::newRow("not a dump: no brace") << QByteArray("application\n name: value\n") << "";
        QTest::newRow("not a dump: first word") << QByteArray("app {\n name: value\n}") << "";
        QTest::newRow("empty text") << QByteArray() << "";
        // Neither the white space before the first word nor the words between it and the brace
        // reach the tree.
        QTest::newRow("first word after white space")
            << QByteArray("\n\t application ignored rest {\na: 1\n}") << "a|1";
        // The same line ":" is read by two rules: at the top level it becomes an entry with empty
        // name and value, inside properties it is dropped.
        QTest::newRow("lone colon: top level gives an entry, a section nothing")
            << QByteArray("application {\n:\nproperties {\n:\n}\n}") << "|\nproperties|";
        // "count: 2" adds no child of its own. It turns the section's value from "arg" into "[2]",
        // leaving a and b as the only children.
        QTest::newRow("count line replaces the argument")
            << QByteArray("application {\nproperties(arg) {\ncount: 2\na: \"1\"\nb: 2\n}\n}")
            << "properties|[2]\n  a|1\n  b|2";
        QTest::newRow("empty count")
            << QByteArray("application {\nproperties {\ncount:\n}\n}") << "properties|[]";
        QTest::newRow("colon first is not a count")
            << QByteArray("application {\nproperties {\n:count\n}\n}") << "properties|\n  |count";
        // Only the first blank splits, so the blanks inside "void(ZiEthernet * cl)" stay in the
        // value.
        QTest::newRow("methodsEH splits at the blank, drops the key's colon")
            << QByteArray("application {\nmethodsEH {\nnewConnection: void(ZiEthernet * cl)\n}\n}")
            << "methodsEH|\n  newConnection|void(ZiEthernet * cl)";
        QTest::newRow("connections with and without blanks")
            << QByteArray("application {\nconnections {\na -> b\nc->d\n}\n}")
            << "connections|\n  a|b\n  c|d";
        // The inner pair of parentheses is counted and "\)" does not close anything, so the
        // argument ends at the parenthesis after "tail". Its quotes and the backslash are kept.
        QTest::newRow("argument with nested parentheses, text after it ignored")
            << QByteArray("application {\nclass X(\"n\" (inner) \\) tail) after {\n}\n}")
            << "class X|\"n\" (inner) \\) tail";
        // Each end loses at most one quote, whether or not the other end has one: three quotes
        // leave one, and x" becomes x.
        QTest::newRow("quotes stripped once at each end")
            << QByteArray("application {\na: \"open\nb: \"\"\nc: \"\"\"\nd: x\"\n}")
            << "a|open\nb|\nc|\"\nd|x";
        // The brace wins over the colon: all of "key: value" becomes the section's name, and its
        // line "z: 1" is kept whole under an empty key.
        QTest::newRow("a pair line with a brace opens a section")
            << QByteArray("application {\nkey: value {\nz: 1\n}\n}") << "key: value|\n  |z: 1";
        QTest::newRow("text after a closing brace is the next line") << QByteArray(
            "application {\nproperties { a: 1 } top: 2\n}") << "properties|\n  a|1\ntop|2";
        // Were the shielded braces counted, "\}" would end the section early and "b: 2" would land
        // elsewhere. The backslashes stay in the value.
        QTest::newRow("shielded braces do not nest")
            << QByteArray("application {\nproperties {\na: \\}x\\{\n}\nb: 2\n}")
            << "properties|\n  a|\\}x\\{\nb|2";
        QTest::newRow("nested sections in text order")
            << QByteArray("application {\nZiObjects {\ncount: 1\nclass A(\"a\") {\nproperties {\n"
                          "count: 1\ndebug: \"true\"\n}\n}\n}\nafter: 1\n}")
            << "ZiObjects|[1]\n  class A|\"a\"\n    properties|[1]\n      debug|true\nafter|1";
        QTest::newRow("other sections: empty key, whole line as value")
            << QByteArray("application {\nenum(E) {\nA: 1\n\"x\"\n}\n}") << "enum|E\n  |A: 1\n  |x";
        // Both closing braces are absent here; the end of the text closes whatever is still open,
        // and the last line counts without a line break.
        QTest::newRow("unterminated section runs to the end")
            << QByteArray("application {\nproperties {\na: 1\nb: 2") << "properties|\n  a|1\n  b|2";
        QTest::newRow("sections sharing one line")
            << QByteArray("application {\nZiObjects {properties {x: 1}properties {y: 2}} z: 3\n}")
            << "ZiObjects|\n  properties|\n    x|1\n  properties|\n    y|2\nz|3";
        // With no closing parenthesis the argument stops before the brace, which still opens the
        // section.
        QTest::newRow("unterminated argument")
            << QByteArray("application {\nx(abc {\n}\n}") << "x|abc";
    }

    void parse()
    {
        QFETCH(QByteArray, dump);
        QFETCH(QString, tree);
        build(dump);
        // The fetched variable tree hides the method of the same name, hence this->.
        QCOMPARE(treeText(this->tree()), tree);
        // This holds for the refused texts too, since buildDump clears the text before it looks at
        // the parser's result.
        QVERIFY(window->capturedText().isEmpty());
    }

    // Covers a marked class, an unmarked one, "classy", which matches by its prefix alone, and x,
    // which holds the mark but has no class name and so must stay visible.
    void serviceFilter()
    {
        const QByteArray dump = "application {\nZiObjects {\nclass Pool(\"p\", __S__) {\n"
                                "properties {\na: 1\n}\n}\nclass Server(\"s\") {\n}\n"
                                "classy(__S__) {\n}\n}\nx: __S__\n}";
        build(dump);
        const QString visible
            = "ZiObjects|\n  class Pool|\"p\", __S__\n    properties|\n      a|1\n"
              "  class Server|\"s\"\n  classy|__S__\nx|__S__";
        QCOMPARE(treeText(tree()), visible);

        // Changing the box runs the toggle slot, which walks the finished tree; the build further
        // down takes the other route, through the parser's list of service objects.
        hideService()->setChecked(true);
        QString hidden = visible;
        // The next line is part of the pattern so that only the Pool entry matches, not the other
        // two values that hold __S__.
        hidden.replace("__S__\n    properties", "__S__ (hidden)\n    properties");
        hidden.replace("classy|__S__", "classy|__S__ (hidden)");
        QCOMPARE(treeText(tree()), hidden);
        QVERIFY(!tree()->topLevelItem(0)->child(0)->child(0)->isHidden()); // hidden with its parent

        hideService()->setChecked(false);
        QCOMPARE(treeText(tree()), visible);

        // A new dump is filtered as soon as it is built.
        hideService()->setChecked(true);
        build(dump);
        QCOMPARE(treeText(tree()), hidden);
    }

    // Pairs whose key starts with "class" are filtered as sections are: a fresh tree must look
    // exactly as toggling the box makes it.
    void newDumpFiltersPairEntries()
    {
        hideService()->setChecked(true);
        build("application {\nclass Device: \"printer __S__\"\nproperties {\n"
              "class name: \"__S__ helper\"\nclassic: plain\n}\n}");
        const QString built = treeText(tree());
        QCOMPARE(built,
            QString("class Device|printer __S__ (hidden)\nproperties|\n"
                    "  class name|__S__ helper (hidden)\n  classic|plain"));
        // The box is already checked, and checking it again would emit no signal. It has to go off
        // first for the slot to filter the whole tree.
        hideService()->setChecked(false);
        hideService()->setChecked(true);
        QCOMPARE(treeText(tree()), built);
    }

    void buildDumpSectionLeavesTheRest()
    {
        ZiString text("properties(arg) {\ncount: 1\na: 1\n} rest\nmore");
        QTreeWidgetItem item;
        // The item belongs to no tree, so name, value and children must be filled in without a
        // view. Only the text up to the closing brace is used up; the blank after it remains.
        window->buildDumpSection(&item, text);
        QCOMPARE(item.text(0), QString("properties"));
        QCOMPARE(item.text(1), QString("[1]"));
        QCOMPARE(item.childCount(), 1);
        QCOMPARE(text.toStdString(), std::string(" rest\nmore"));
    }

    // The parser keeps its own text: neither a temporary gone before the parse nor the caller's
    // text overwritten after handing it over may change what is read.
    void parserKeepsItsText_data()
    {
        QTest::addColumn<bool>("temporary");
        QTest::newRow("temporary") << true;
        QTest::newRow("caller's text overwritten") << false;
    }

    void parserKeepsItsText()
    {
        QFETCH(bool, temporary);
        // Long enough to live on the heap, so that a stale read is one of freed memory.
        const std::string value(200, 'v');
        const std::string dump = "application {\nproperties {\nkey: \"" + value + "\"\n}\n}";
        std::unique_ptr<ZiDumpParser> parser;
        if (temporary) {
            // The ZiString dies at the end of this statement, well before parseDump runs.
            parser = std::make_unique<ZiDumpParser>(ZiString(dump));
        } else {
            ZiString text(dump);
            parser = std::make_unique<ZiDumpParser>(text);
            // Overwritten in place, in the same buffer.
            text.clear();
            // As many x as the dump had bytes, so a parser still looking at this buffer would find
            // no "application" and fail.
            text.appendFromChars(std::string(dump.size(), 'x').c_str());
        }
        QList<QTreeWidgetItem*> topLevel;
        QVERIFY(parser->parseDump(topLevel));
        // Takes ownership before the checks, as a failing QCOMPARE returns at once. value(0) gives
        // null on an empty list, and the size is compared before the pointer is used.
        const std::unique_ptr<QTreeWidgetItem> properties(topLevel.value(0));
        QCOMPARE(topLevel.size(), 1);
        QCOMPARE(properties->text(0), QString("properties"));
        QCOMPARE(properties->childCount(), 1);
        QCOMPARE(properties->child(0)->text(0), QString("key"));
        QCOMPARE(properties->child(0)->text(1), QString::fromStdString(value));
    }

    // A million nested braces must neither exhaust the stack nor build an unusable tree.
    void deepNestingIsBounded()
    {
        QByteArray dump = "application {\n";
        // None of these sections is closed, so the parser has to cope with the depth and the
        // missing ends together.
        dump += QByteArray("a{\n").repeated(1000000);
        dump += "b: 1\n";
        build(dump);
        // Walks down by a loop, as treeText would recurse once per level.
        int depth = 0;
        for (QTreeWidgetItem* item = tree()->topLevelItem(0); item;
             item = item->childCount() ? item->child(0) : nullptr)
            ++depth;
        // The deepest section read keeps the entry of its first child, unread.
        QCOMPARE(depth, ZiDumpParser::maxDepth + 1);

        // Braces without the first word are no dump, and the deep tree of the previous build must
        // be gone as well.
        build(QByteArray(1000000, '{'));
        QCOMPARE(tree()->topLevelItemCount(), 0);
    }
};

// Supplies a main with the application object that widgets need before they can be created.
QTEST_MAIN(ZiDumperParserTest)
#include "zidumper_parser.moc"
