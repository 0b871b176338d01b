// The dump viewer asks the running ethserver for its dump by process id.
#include "ethserver_process.h"
#include "test_client.h"
#include "zidumper.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <sys/wait.h>

namespace {

// Every entry as "name|value" with the names of its ancestors, depth first.
QStringList entries(const QTreeWidget* tree, bool visibleOnly)
{
    // The iterator goes depth first and also visits collapsed branches, so nothing depends on what
    // is expanded on screen.
    QStringList list;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it) {
        // Only the entry's own flag counts here: the children of a hidden entry are still listed.
        if (visibleOnly && (*it)->isHidden())
            continue;
        QString path;
        for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            path.prepend(p->text(0) + QLatin1Char('/'));
        list << path + (*it)->text(0) + QLatin1Char('|') + (*it)->text(1);
    }
    return list;
}

// A pattern may match anywhere in an entry, so callers anchor it with ^ and $ where the whole path
// or value matters.
int countMatching(const QStringList& list, const QString& pattern)
{
    return list.filter(QRegularExpression(pattern)).size();
}

} // namespace

class EthServerDumpTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        // The server inherits it and answers into it.
        qputenv("HOME", home.path().toLocal8Bit());
    }

    void dumpShowsBothServersTheirSocketsAndClients()
    {
        // Checked before the start, because a foreign listener would make the later port checks
        // succeed without the server.
        QVERIFY2(!EthServerProcess::portAccepts(10001) && !EthServerProcess::portAccepts(10002),
            "another program already listens on port 10001 or 10002");
        EthServerProcess server;
        QVERIFY(server.start());
        QVERIFY2(server.waitForPorts(), server.output().c_str());
        QVERIFY(server.waitForRawTerminal());
        TestClient client;
        QVERIFY(client.connect(10002));
        // A TCP connect can complete before the program accepts it. The echoed byte shows that the
        // server has taken the client on, which the counts below rely on.
        QVERIFY(client.send({ 1 }));
        QCOMPARE(client.receive(1), Bytes { 1 });

        ZiDumper window;
        window.findChild<QRadioButton*>("radioDumpCustom")->click();
        window.findChild<QLineEdit*>("lineDumpCustom")->setText(QString::number(server.pid()));
        window.findChild<QPushButton*>("buttonDumpMake")->click();
        auto* tree = window.findChild<QTreeWidget*>("treeDump");
        const QStringList all = entries(tree, false);
        const QString shown = all.join('\n');

        QVERIFY2(all.contains("pid|" + QString::number(server.pid())), qPrintable(shown));
        // The value is two quote characters: a section's argument keeps its quotes, while the
        // value of a pair loses them.
        QCOMPARE(countMatching(all, "^ZiObjects/class Server\\|\"\"$"), 2);
        QCOMPARE(countMatching(all, "^ZiObjects/class Client\\|\"\"$"), 1);
        // The listening sockets belong to the servers; the accepted one is the library's.
        QCOMPARE(countMatching(all, "^ZiObjects/class ZiEthernet\\|\"\"$"), 2);
        // The end anchors separate this socket from the two above, whose argument stops after the
        // quotes.
        QCOMPARE(countMatching(all, "^ZiObjects/class ZiEthernet\\|\"\", __S__$"), 1);
        QCOMPARE(countMatching(
                     all, "^ZiObjects/class ZiEthernet/properties/path\\|0\\.0\\.0\\.0:10001$"),
            1);
        QCOMPARE(countMatching(
                     all, "^ZiObjects/class ZiEthernet/properties/path\\|0\\.0\\.0\\.0:10002$"),
            1);
        QCOMPARE(countMatching(all, "^ZiObjects/class Server/methodsEH/newConnection\\|"), 2);
        QCOMPARE(
            countMatching(all,
                "^ZiObjects/class ZiEthernet/connections/newConnection\\|Server::newConnection$"),
            2);
        QVERIFY(countMatching(all, "^ZiObjects/class (ZiKbdListener|ZiTimer)\\|") == 2);

        // The filter works on the tree already built; no second request is made.
        window.findChild<QCheckBox*>("checkDumpHideService")->setChecked(true);
        const QStringList visible = entries(tree, true);
        QCOMPARE(countMatching(visible, "^ZiObjects/class Server\\|"), 2);
        QCOMPARE(countMatching(visible, "__S__"), 0);
        QVERIFY(QDir(home.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

        // The terminal had to be raw before this, so that the key arrives without Enter.
        server.pressKey('Q');
        // This is a wait status and not an exit code: WEXITSTATUS means something only once
        // WIFEXITED holds.
        const int status = server.waitForExit();
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, server.output().c_str());
    }

private:
    QTemporaryDir home;
};

QTEST_MAIN(EthServerDumpTest)
#include "ethserver_dump.moc"
