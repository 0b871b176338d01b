#include "ccm.h"
#include "zidumper.h"

#include <zim/ziapplicationdump.h>
#include <zim/zicout.h>
#include <zim/zifile.h>
#include <zim/ziobject.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <unistd.h>

// As in the program: the registry is filled before main.
static __ClassInfo_CCM_H_Initializer__ ccmInitializer;

namespace {

class Probe : public ZiObject {
public:
    Probe()
        : ZiObject("capture probe")
    {
        ziDeclareClass("Probe", nullptr);
    }
};

// Every entry's "name|value", depth first.
QStringList entries(const QTreeWidget* tree)
{
    QStringList list;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it)
        list << (*it)->text(0) + QLatin1Char('|') + (*it)->text(1);
    return list;
}

} // namespace

class ZiDumperCaptureTest : public QObject {
    Q_OBJECT

private:
    QTreeWidget* tree() const { return window->findChild<QTreeWidget*>("treeDump"); }
    void requestDumpOf(const QString& pid)
    {
        window->findChild<QRadioButton*>("radioDumpCustom")->click();
        window->findChild<QLineEdit*>("lineDumpCustom")->setText(pid);
        window->findChild<QPushButton*>("buttonDumpMake")->click();
    }
    QString dumpFile(qint64 pid) const
    {
        return home.path() + "/_ZIM_DUMP_" + QString::number(pid);
    }

    QTemporaryDir home;
    ZiDumper* window = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        qputenv("HOME", home.path().toLocal8Bit());
        // A process group of our own: were a negative id ever passed to kill, it could only
        // reach this test.
        setpgid(0, 0);
    }
    void init() { window = new ZiDumper; }
    void cleanup()
    {
        delete window;
        window = nullptr;
    }

    void currentProcess()
    {
        Probe probe;
        window->findChild<QPushButton*>("buttonDumpMake")->click();
        const QStringList list = entries(tree());
        QVERIFY(list.contains("pid|" + QString::number(getpid())));
        QVERIFY(list.contains("class Probe|\"capture probe\""));
        QVERIFY(list.contains("class ZiDevicePool|\"devicePool\", __S__"));
        // The registry that ziqt_utils fills shows in the viewer's own dump.
        QVERIFY(list.contains("ZiIODevice::DeviceMode|[3]"));
        QVERIFY(list.contains("|ReadWrite: 3"));
        QVERIFY(!ZiCout::isBufferActive());
        // Console output reaches the console again, not the buffer.
        const ZiString buffered = ZiCout::buffer(false);
        ZiCout(ZiCout::AddNewLine) << "after the capture";
        QVERIFY(ZiCout::buffer(false) == buffered);
    }

    void otherProcess()
    {
        QProcess target;
        target.start(DUMP_TARGET, QStringList());
        QVERIFY(target.waitForStarted());
        QVERIFY(target.waitForReadyRead(10000));
        QCOMPARE(target.readLine().trimmed(), QByteArray("ready"));

        requestDumpOf(QString::number(target.processId()));
        const QStringList list = entries(tree());
        QVERIFY(list.contains("pid|" + QString::number(target.processId())));
        QVERIFY(list.contains("class Target|\"first target\""));
        QVERIFY(list.contains("class Target|\"second target\""));
        QVERIFY(list.contains("role|dump target"));
        QVERIFY(!QFile::exists(dumpFile(target.processId())));
        QVERIFY(QDir(home.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

        target.closeWriteChannel();
        QVERIFY(target.waitForFinished(10000));
        // A sanitizer report in the target ends it with another code.
        QCOMPARE(target.exitStatus(), QProcess::NormalExit);
        QCOMPARE(target.exitCode(), 0);
    }

    // An answer left over from an earlier request is read without waiting, then deleted.
    void leftOverAnswer()
    {
        QProcess sleeper; // dies of the signal without answering
        sleeper.start("sleep", { "30" });
        QVERIFY(sleeper.waitForStarted());
        const qint64 pid = sleeper.processId();
        QFile old(dumpFile(pid));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("application {\nleft: \"over\"\n}\n");
        old.close();

        QElapsedTimer timer;
        timer.start();
        requestDumpOf(QString::number(pid));
        QVERIFY(timer.elapsed() < 4000);
        QCOMPARE(entries(tree()), QStringList { "left|over" });
        QVERIFY(!QFile::exists(dumpFile(pid)));
        sleeper.kill();
        sleeper.waitForFinished();
    }

    void invalidIdsRunNothing_data()
    {
        QTest::addColumn<QString>("pid");
        QTest::newRow("letters") << "abc";
        QTest::newRow("empty") << "";
        QTest::newRow("zero") << "0";
        QTest::newRow("minus one") << "-1";
        QTest::newRow("beyond any process id") << "99999999999";
        QTest::newRow("own process group") << QString::number(-getpgrp());
    }

    void invalidIdsRunNothing()
    {
        QFETCH(QString, pid);
        window->setDumpText("application {\nkept: 1\n}");
        window->buildDump();
        QElapsedTimer timer;
        timer.start();
        requestDumpOf(pid);
        // Nothing was asked, so nothing was awaited and the tree is unchanged.
        QVERIFY(timer.elapsed() < 4000);
        QCOMPARE(entries(tree()), QStringList { "kept|1" });
        QTest::qWait(200);
        QVERIFY(!QFile::exists(dumpFile(getpid())));
    }

    void clipboard()
    {
        QGuiApplication::clipboard()->setText(
            QString::fromUtf8("application {\n grüße: \"x\"\n}\n"));
        window->findChild<QPushButton*>("buttonDumpClipboard")->click();
        QCOMPARE(entries(tree()), QStringList { QString::fromUtf8("grüße|x") });

        QGuiApplication::clipboard()->setText(QString());
        window->findChild<QPushButton*>("buttonDumpClipboard")->click();
        QCOMPARE(tree()->topLevelItemCount(), 0);
    }

    void languageChangeReappliesTexts()
    {
        auto* check = window->findChild<QCheckBox*>("checkDumpHideService");
        auto* group = window->findChild<QGroupBox*>("groupBox_6");
        check->setText("changed");
        group->setTitle("changed");
        window->setWindowTitle("changed");
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(window, &change);
        QCOMPARE(check->text(), QString("Hide service objects"));
        QCOMPARE(group->title(), QString("Process"));
        QCOMPARE(window->windowTitle(), QString("ZIM dump viewer"));
    }

    void customFieldFollowsTheRadioButtons()
    {
        window->show();
        auto* line = window->findChild<QLineEdit*>("lineDumpCustom");
        QVERIFY(!line->isEnabled());
        window->findChild<QRadioButton*>("radioDumpCustom")->click();
        QVERIFY(line->isEnabled());
        QVERIFY(QTest::qWaitFor([&] { return line->hasFocus(); }));
        window->findChild<QRadioButton*>("radioDumpCurrent")->click();
        QVERIFY(!line->isEnabled());
    }
};

QTEST_MAIN(ZiDumperCaptureTest)
#include "zidumper_capture.moc"
