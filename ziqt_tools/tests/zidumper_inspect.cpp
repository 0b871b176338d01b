/*
 * Exercises the ZiDumper window from outside, through its widgets, actions, key presses, clipboard
 * and status bar. A test feeds dump text to the window, lets it build the tree, acts on it, and
 * then compares the tree, flattened to plain text, or a status message with what is expected. The
 * flattening carries values, comparison marks and hidden flags, so one string comparison covers
 * structure and state together. Every test function and every data row gets a fresh window, while
 * files written on the way go to one temporary folder shared by the whole run.
 */
#include "zidump_highlight.h"
#include "zidumper.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <functional>
#include <memory>

namespace {

// One line per entry, "name|value", indented two blanks per level, with the mark of a
// comparison after a second bar and " (hidden)" on entries hidden themselves.
QString entryText(const QTreeWidgetItem* item, int depth)
{
    QString line
        = QString(depth * 2, QLatin1Char(' ')) + item->text(0) + QLatin1Char('|') + item->text(1);
    if (!item->text(2).isEmpty())
        line += QLatin1Char('|') + item->text(2);
    return line + (item->isHidden() ? QStringLiteral(" (hidden)") : QString());
}

// Walks depth first, the entry before its children, and hidden entries are kept in the text. Depth
// counts from the entry passed in, not from the root of the tree, so subtrees taken from different
// levels can be compared directly.
QString subtreeText(const QTreeWidgetItem* item, int depth = 0)
{
    QStringList lines { entryText(item, depth) };
    for (int i = 0; i < item->childCount(); ++i)
        lines << subtreeText(item->child(i), depth + 1);
    return lines.join(QLatin1Char('\n'));
}

// The surrounding "application" section has no entry of its own, so its members appear here
// without indentation. An empty tree gives an empty string.
QString treeText(QTreeWidget* tree)
{
    QStringList lines;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        lines << subtreeText(tree->topLevelItem(i));
    return lines.join(QLatin1Char('\n'));
}

// Several tests depend on details of this text. The word "printer" occurs twice, once as an object
// name and once as a property value inside Pool. Pool is the one object marked __S__, which the
// service filter hides. ZiObjects is the third top-level entry, after pid and program. Changing
// any of these changes expected matches, counts and positions below.
const QByteArray sample = "application {\n"
                          "    pid: 17\n"
                          "    program: \"/usr/bin/device tool\"\n"
                          "    ZiObjects {\n"
                          "        count: 3\n"
                          "        class Device(\"printer\") {\n"
                          "            properties {\n"
                          "                count: 2\n"
                          "                debug: \"true\"\n"
                          "                path: \"/dev/lp0\"\n"
                          "            }\n"
                          "        }\n"
                          "        class Pool(\"devicePool\", __S__) {\n"
                          "            properties {\n"
                          "                device: \"printer\"\n"
                          "            }\n"
                          "        }\n"
                          "        class Device(\"scanner\") {\n"
                          "        }\n"
                          "    }\n"
                          "}\n";

} // namespace

// Qt Test runs the private slots as tests and takes rows for a test from the slot with the same
// name plus "_data". The helpers stay under plain private so that they are not run as tests.
class ZiDumperInspectTest : public QObject {
    Q_OBJECT

private:
    // Widgets are found by object name, so renaming one in the window makes the lookup return null
    // and the test crash rather than fail.
    QTreeWidget* tree() const { return window->findChild<QTreeWidget*>("treeDump"); }
    QString status() const { return window->statusBar()->currentMessage(); }
    QLineEdit* findField() const { return window->findChild<QLineEdit*>("lineDumpFind"); }
    QString findCount() const { return window->findChild<QLabel*>("labelFindCount")->text(); }
    // The text must be set before the tree is built from it. The window is a parameter because
    // some tests fill a second one.
    void build(ZiDumper* w, const QByteArray& text)
    {
        w->setDumpText(ZiString(text.constData(), static_cast<std::size_t>(text.size())));
        w->buildDump();
    }
    void trigger(const char* action) { window->findChild<QAction*>(action)->trigger(); }
    // Returns the first entry in tree order whose name and value both match exactly, or null.
    // Object names keep their quotes in the value column, "\"printer\"", while property values are
    // shown without them, "printer".
    QTreeWidgetItem* item(const QString& name, const QString& value) const
    {
        for (QTreeWidgetItemIterator it(tree()); *it; ++it)
            if ((*it)->text(0) == name && (*it)->text(1) == value)
                return *it;
        return nullptr;
    }
    // Asks the delegate for the style it would paint with, so nothing has to be drawn. A fresh
    // option has no background brush, hence any brush found afterwards means the cell is marked.
    // The cast relies on the tree using a ZiDumpHighlight as its delegate.
    bool highlighted(QTreeWidgetItem* entry, int column) const
    {
        auto* delegate = static_cast<ZiDumpHighlight*>(tree()->itemDelegate());
        QStyleOptionViewItem option;
        // indexOfTopLevelItem gives -1 for nested entries; only then is the parent asked for the
        // row. The order matters, since a top-level entry has no parent to ask.
        const QModelIndex index = tree()->model()->index(tree()->indexOfTopLevelItem(entry) >= 0
                ? tree()->indexOfTopLevelItem(entry)
                : entry->parent()->indexOfChild(entry),
            column, entry->parent() ? indexOf(entry->parent()) : QModelIndex());
        delegate->initStyleOption(&option, index);
        return option.backgroundBrush.style() != Qt::NoBrush;
    }
    // Climbs to the top-level entry and builds the index on the way back. Column 0 is used
    // throughout because children in a tree widget's model hang from the first column of their
    // parent.
    QModelIndex indexOf(QTreeWidgetItem* entry) const
    {
        if (!entry->parent())
            return tree()->model()->index(tree()->indexOfTopLevelItem(entry), 0);
        return tree()->model()->index(
            entry->parent()->indexOfChild(entry), 0, indexOf(entry->parent()));
    }

    ZiDumper* window = nullptr;
    // Lives as long as the test object, so files from earlier rows are still there when the next
    // row runs.
    QTemporaryDir folder;

private slots:
    // Called before each test function and each data row, which keeps filters, searches and
    // comparisons from leaking into the next one.
    void init() { window = new ZiDumper; }
    void cleanup()
    {
        delete window;
        window = nullptr;
    }

    void findMatchesNamesAndValues()
    {
        window->show();
        // Shortcuts and keyboard focus work only in an active window.
        QVERIFY(QTest::qWaitForWindowActive(window));
        build(window, sample);
        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(findField()->hasFocus());
        QTest::keyClicks(findField(), "PRINTER");
        // Case does not matter; the service object's property counts as a match.
        QCOMPARE(findCount(), QString("2 matches"));
        QTreeWidgetItem* printer = item("class Device", "\"printer\"");
        QTreeWidgetItem* device = item("device", "printer");
        // Marks are per cell: the match is in the value, so the name cell beside it stays plain.
        QVERIFY(highlighted(printer, 1));
        QVERIFY(!highlighted(printer, 0));
        QVERIFY(highlighted(device, 1));
        QVERIFY(!highlighted(item("pid", "17"), 1));

        // The first F3 goes to the first match, not past it, and the count switches from a total
        // to a position. Sections above the match are opened so that it can be seen.
        QTest::keyClick(window, Qt::Key_F3);
        QCOMPARE(tree()->currentItem(), printer);
        QCOMPARE(findCount(), QString("1 of 2"));
        QVERIFY(printer->parent()->isExpanded());
        QTest::keyClick(window, Qt::Key_F3);
        QCOMPARE(tree()->currentItem(), device);
        QVERIFY(device->parent()->isExpanded() && device->parent()->parent()->isExpanded());
        // Past the last match the search wraps to the first, and Shift+F3 from the first wraps
        // back to the last.
        QTest::keyClick(window, Qt::Key_F3);
        QCOMPARE(tree()->currentItem(), printer);
        QTest::keyClick(window, Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(tree()->currentItem(), device);
        QCOMPARE(findCount(), QString("2 of 2"));

        // What the filter hides is not found.
        window->findChild<QCheckBox*>("checkDumpHideService")->setChecked(true);
        // The match inside Pool disappears with its object, which leaves only the printer itself.
        QCOMPARE(findCount(), QString("1 match"));
        findField()->setText("nothing like it");
        QCOMPARE(findCount(), QString("no match"));
        QVERIFY(!highlighted(printer, 1));
        // An empty search shows no count at all, unlike a search without results.
        findField()->clear();
        QCOMPARE(findCount(), QString());
    }

    void copyRows()
    {
        build(window, sample);
        QCOMPARE(tree()->selectionMode(), QAbstractItemView::ExtendedSelection);
        tree()->expandAll();
        // Selected from the bottom up, copied in tree order.
        item("path", "/dev/lp0")->setSelected(true);
        item("pid", "17")->setSelected(true);
        trigger("actionCopy");
        // Each row becomes name, tab, value and newline; the nesting of path is not reproduced.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("pid\t17\npath\t/dev/lp0\n"));
        // Ctrl+C in the tree does the same.
        QGuiApplication::clipboard()->clear();
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window));
        tree()->setFocus();
        // The clipboard was emptied before, so the text can only come from this key press.
        QTest::keyClick(tree(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("pid\t17\npath\t/dev/lp0\n"));

        tree()->setCurrentItem(item("program", "/usr/bin/device tool"));
        trigger("actionCopyValue");
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("/usr/bin/device tool"));
        trigger("actionCopyName");
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("program"));
        // With ActionsContextMenu the tree's own actions, in this order, make up its context menu.
        const QStringList menu { "Copy", "Copy value", "Copy name", "Copy subtree as dump text" };
        QStringList texts;
        for (QAction* action : tree()->actions())
            texts << action->text();
        QCOMPARE(texts, menu);
        QCOMPARE(tree()->contextMenuPolicy(), Qt::ActionsContextMenu);
    }

    // The subtree of every entry, copied as dump text, reads back into the same entries.
    void subtreeTextReadsBack_data()
    {
        // The rows hold text that is easy to lose on the way out and back: names and values with
        // quotes, colons or nothing in them, "count" used as something other than a number, and
        // headers with nested brackets or escaped braces.
        QTest::addColumn<QByteArray>("dump");
        QTest::newRow("objects") << sample;
        QTest::newRow("handlers and connections")
            << QByteArray("application {\nclass S(\"s\") {\nmethodsEH {\ncount: 3\n"
                          "readed: void(uchar * data, int size)\na:: x\ncount void()\n}\n"
                          "connections {\na -> b\nk: -> v\ncount -> \"x:y\"\n}\n}\n}\n");
        QTest::newRow("quotes, colons and empty values")
            << QByteArray("application {\na: \"\"quoted\"\"\nb:\n: v\nproperties {\nk: \"x\n"
                          "u: a: b\ncount:\n}\n}\n");
        QTest::newRow("other sections and odd headers")
            << QByteArray("application {\nenums(E) {\nA: 1\n\"count: 2\"\n}\n"
                          "class X(\"n\" (inner) \\) tail) {\n}\nkey: value {\nz: 1\n}\n"
                          "properties { a: \\}x\\{ }\nx(abc {\n}\nenums {\n{\n}\n}\n}\n");
        QTest::newRow("counts that are not numbers")
            << QByteArray("application {\nZiObjects {\ncount: (\nproperties {\ncount: [x]\n"
                          "}\n}\n}\n");
    }

    void subtreeTextReadsBack()
    {
        QFETCH(QByteArray, dump);
        build(window, dump);
        // A second window does the reading, so the tree being iterated is not rebuilt under the
        // iterator.
        ZiDumper reader;
        auto* readTree = reader.findChild<QTreeWidget*>("treeDump");
        int checked = 0;
        for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
            // Tells the copy action which entry to take.
            tree()->setCurrentItem(*it);
            trigger("actionCopySubtree");
            build(&reader, QGuiApplication::clipboard()->text().toLocal8Bit());
            QCOMPARE(readTree->topLevelItemCount(), 1);
            QCOMPARE(subtreeText(readTree->topLevelItem(0)), subtreeText(*it));
            ++checked;
        }
        // Without this, a dump that yields an empty tree would pass without comparing anything.
        QVERIFY(checked > 0);
    }

    void saveThenOpen()
    {
        // Written as it came, white space and all.
        const QByteArray dump = sample + "\n\n  trailing  \n";
        build(window, dump);
        const QString expected = treeText(tree());
        const QString path = folder.filePath("kept.zimdump");
        QVERIFY(window->saveDump(path));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The saved bytes equal the input, trailing blanks included, so saving writes the original
        // text and not one regenerated from the tree.
        QCOMPARE(saved.readAll(), dump);

        ZiDumper other;
        QVERIFY(other.openDump(path));
        QCOMPARE(treeText(other.findChild<QTreeWidget*>("treeDump")), expected);
        QCOMPARE(other.statusBar()->currentMessage(), QString("dump from kept.zimdump"));

        // A file dropped on the window is opened the same way.
        build(window, "application {\nother: 1\n}");
        QMimeData mime;
        mime.setUrls({ QUrl::fromLocalFile(path) });
        QDragEnterEvent enter(
            QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // The events are sent directly, without a real drag. The enter event has to be accepted
        // first, as a drop would otherwise not be offered to the window.
        QApplication::sendEvent(window, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &drop);
        // The window held a different dump just before, so this tree must come from the dropped
        // file.
        QCOMPARE(treeText(tree()), expected);
    }

    void openWhatIsNoDump()
    {
        build(window, sample);
        const QString path = folder.filePath("notes.txt");
        QFile notes(path);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("just { some notes }\n");
        // Closing flushes the text to disk before the window reads it.
        notes.close();
        QVERIFY(!window->openDump(path));
        QCOMPARE(status(), QString("notes.txt holds no dump"));
        // Failing to open a file as a dump leaves an empty tree, not the previous dump.
        QCOMPARE(tree()->topLevelItemCount(), 0);
        QVERIFY(!window->openDump(folder.filePath("missing")));
        // This message carries the path as given, while the one above has just the file name.
        QCOMPARE(status(), QString("%1 cannot be read").arg(folder.filePath("missing")));
    }

    void compare_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("counts");

        QTest::newRow("same") << QByteArray("application {\na: 1\nproperties {\nb: 2\n}\n}")
                              << QByteArray("application {\na: 1\nproperties {\nb: 2\n}\n}")
                              << "a|1\nproperties|\n  b|2"
                              << "0 added, 0 removed, 0 changed";
        QTest::newRow("value changed")
            << QByteArray("application {\na: 1\nb: 2\n}")
            << QByteArray("application {\na: 1\nb: 3\n}") << "a|1\nb|3|changed"
            << "0 added, 0 removed, 1 changed";
        // A removed entry is shown where it stood in the older dump, here b between a and c.
        QTest::newRow("pair added and removed, in their places")
            << QByteArray("application {\nproperties {\na: 1\nb: 2\nc: 3\n}\n}")
            << QByteArray("application {\nproperties {\na: 1\nc: 3\nd: 4\n}\n}")
            << "properties|\n  a|1\n  b|2|removed\n  c|3\n  d|4|added"
            << "1 added, 1 removed, 0 changed";
        // An added object counts once, however many entries its subtree has: three rows are marked
        // as added, yet the total says 1. The section's count is compared too, and 1 becoming 2 is
        // the one change.
        QTest::newRow("object added with its subtree, count changed")
            << QByteArray("application {\nZiObjects {\ncount: 1\nclass A(\"a\") {\nproperties {\n"
                          "x: 1\n}\n}\n}\n}")
            << QByteArray("application {\nZiObjects {\ncount: 2\nclass A(\"a\") {\nproperties {\n"
                          "x: 1\n}\n}\nclass A(\"b\") {\nproperties {\nx: 1\n}\n}\n}\n}")
            << "ZiObjects|[2]|changed\n  class A|\"a\"\n    properties|\n      x|1\n"
               "  class A|\"b\"|added\n    properties||added\n      x|1|added"
            << "1 added, 0 removed, 1 changed";
        // Object a is gone and counts as one removal, its v included. In b, v: 2 becomes v: 3, but
        // outside a properties section such a line has an empty name and its whole text as value.
        // It therefore shows as one removal plus one addition, giving 2 removed, 1 added and 0
        // changed.
        QTest::newRow("object removed, objects told apart by name")
            << QByteArray("application {\nclass A(\"a\") {\nv: 1\n}\nclass A(\"b\") {\nv: 2\n}\n}")
            << QByteArray("application {\nclass A(\"b\") {\nv: 3\n}\n}")
            << "class A|\"a\"|removed\n  |v: 1|removed\nclass A|\"b\"\n  |v: 2|removed\n"
               "  |v: 3|added"
            << "1 added, 2 removed, 0 changed";
        // Repeated names are paired by position: 1 with 1, then 2 with 5 as a change, and the 3
        // left over is an addition.
        QTest::newRow("same names paired in order")
            << QByteArray("application {\nproperties {\nx: 1\nx: 2\n}\n}")
            << QByteArray("application {\nproperties {\nx: 1\nx: 5\nx: 3\n}\n}")
            << "properties|\n  x|1\n  x|5|changed\n  x|3|added"
            << "1 added, 0 removed, 1 changed";
    }

    void compare()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QString, tree);
        QFETCH(QString, counts);
        build(window, before);
        const QString path = folder.filePath("after");
        QFile file(path);
        // All rows write to the same file, so what an earlier row left must be cut off.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(after);
        file.close();
        QVERIFY(window->compareWithFile(path));
        // The fetched column "tree" hides the member function of that name, hence the explicit
        // this.
        QCOMPARE(treeText(this->tree()), tree);
        QCOMPARE(status(), "compared with after: " + counts);
        // What is saved now is the newer dump.
        QCOMPARE(QByteArray(window->shownText().data()), after);
    }

    // Removed entries of one comparison are not part of the next; "only differences" shows
    // the marked entries and the sections that lead to them.
    void compareAgainAndShowOnlyDifferences()
    {
        build(window, "application {\na: 1\nb: 2\nproperties {\nc: 3\nd: 4\n}\n}");
        QGuiApplication::clipboard()->setText(
            "application {\na: 1\nproperties {\nc: 3\nd: 5\n}\n}");
        QVERIFY(window->compareWithClipboard());
        QCOMPARE(status(), QString("compared with the clipboard: 0 added, 1 removed, 1 changed"));
        window->findChild<QCheckBox*>("checkDumpOnlyDifferences")->setChecked(true);
        // The properties section carries no mark itself but stays visible because d below it
        // changed; a and c are unchanged and hidden.
        QCOMPARE(treeText(tree()),
            QString("a|1 (hidden)\nb|2|removed\nproperties|\n  c|3 (hidden)\n  d|5|changed"));
        window->findChild<QCheckBox*>("checkDumpOnlyDifferences")->setChecked(false);

        // The first comparison made the clipboard's dump the current one, so the same text now
        // shows no differences, and the removed b is gone from the tree.
        QVERIFY(window->compareWithClipboard());
        QCOMPARE(status(), QString("compared with the clipboard: 0 added, 0 removed, 0 changed"));
        QCOMPARE(treeText(tree()), QString("a|1\nproperties|\n  c|3\n  d|5"));

        QGuiApplication::clipboard()->setText("no dump at all");
        QVERIFY(!window->compareWithClipboard());
        QCOMPARE(status(), QString("the clipboard holds no dump"));
        // Unlike a failed open, a failed comparison keeps the tree that was there.
        QCOMPARE(treeText(tree()), QString("a|1\nproperties|\n  c|3\n  d|5"));
    }

    // The count of a section tells how many entries the service filter leaves.
    void countsFollowTheFilter()
    {
        auto* hide = window->findChild<QCheckBox*>("checkDumpHideService");
        build(window, sample);
        QTreeWidgetItem* objects = tree()->topLevelItem(2);
        // The "count" line is no entry of its own; its number appears in brackets as the section's
        // value.
        QCOMPARE(objects->text(1), QString("[3]"));
        hide->setChecked(true);
        QCOMPARE(objects->text(1), QString("[2 of 3]"));
        hide->setChecked(false);
        QCOMPARE(objects->text(1), QString("[3]"));
        hide->setChecked(true);
        // Building with the filter already on must give the reduced count at once, without the box
        // being toggled. The entry is then fetched again, since the earlier pointer belongs to the
        // previous tree.
        build(window, sample);
        QCOMPARE(tree()->topLevelItem(2)->text(1), QString("[2 of 3]"));
    }
};

// Supplies a main function with the application object that widgets need. The moc output is
// included below because the class with Q_OBJECT is declared in a source file.
QTEST_MAIN(ZiDumperInspectTest)
#include "zidumper_inspect.moc"
