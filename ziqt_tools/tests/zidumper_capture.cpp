/*
 * Drives a ZiDumper window through its own widgets and checks its tree and status bar after dumps
 * of this process, of other processes and of clipboard text, and after requests that must be
 * refused. Child processes started from DUMP_TARGET play the dumped program: they print a line
 * when ready, add an object when told and end when their input closes. HOME is pointed at a
 * temporary folder before a child starts, so the children inherit it and dumpFile can name their
 * answer files. The window is new for each test, but that folder is shared, so a file left there
 * outlives its test. A request returns after its wait is over while events still run, so
 * single-shot timers look at the window in between.
 */
#include "ccm.h"
#include "zidump_answer_file.h"
#include "zidump_process_box.h"
#include "zidump_processes.h"
#include "zidumper.h"

#include <zim/ziapplicationdump.h>
#include <zim/zicout.h>
#include <zim/zifile.h>
#include <zim/ziobject.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <csignal>
#include <unistd.h>

// As in the program: the registry is filled before main.
static __ClassInfo_CCM_H_Initializer__ ccmInitializer;

namespace {

// A ZiObject of the test process itself, with a name that currentProcess can look for in the tree.
class Probe : public ZiObject {
public:
    Probe()
        : ZiObject("capture probe")
    {
        ziDeclareClass("Probe", nullptr);
    }
};

// A second process with libzim that answers dump requests; it ends when the test drops it.
class DumpTarget {
public:
    // Ends the child by closing its input, which makes its read loop return. A test may have left
    // it stopped, and a stopped process would never notice the closed input, so it is continued
    // first. The kill is the last resort after 10 s.
    ~DumpTarget()
    {
        // Must come before the signal: processId() is 0 once the process has ended, and kill with
        // 0 would signal the test's own process group.
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid(), SIGCONT);
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    // Returns true after the child has printed "ready", which it does once its two named objects
    // exist. A dump asked for earlier could miss them.
    bool start()
    {
        m_process.start(DUMP_TARGET, QStringList());
        return m_process.waitForStarted() && m_process.waitForReadyRead(10000)
            && m_process.readLine().trimmed() == "ready";
    }
    int pid() const { return int(m_process.processId()); }
    // Sends one line and waits for the "added" reply, so that the new object exists before the
    // test goes on. A line without the "add " prefix gets no reply, and the call then returns
    // false after 10 s.
    bool send(const QByteArray& line)
    {
        m_process.write(line + '\n');
        return m_process.waitForReadyRead(10000) && m_process.readLine().trimmed() == "added";
    }

private:
    QProcess m_process;
};

// A process id that no process has: one past the largest the kernel gives out.
int unusedPid()
{
    // Returns -1 when the limit cannot be read, so callers have to check for a positive result
    // before they use it.
    QFile max("/proc/sys/kernel/pid_max");
    if (!max.open(QIODevice::ReadOnly))
        return -1;
    return max.readAll().trimmed().toInt() + 1;
}

// Looks through /proc for a process whose real user id differs from the test's. Gives -1 when
// there is none, as can happen where one user runs everything.
int processOfOtherUser()
{
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        // Opening fails for entries that are not processes and for processes that ended since the
        // folder was listed; both are skipped.
        QFile status("/proc/" + entry + "/status");
        if (!isPid || !status.open(QIODevice::ReadOnly))
            continue;
        // The line holds several ids separated by tabs, the real one first:
        // "Uid:\t1000\t1000\t1000\t1000" becomes "1000 1000 1000 1000" and value(0) is "1000".
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Uid:")
                && line.mid(4).simplified().split(' ').value(0).toUInt() != getuid())
                return pid;
    }
    return -1;
}

// A failed check in here records the failure but returns from this helper alone; the calling test
// runs on.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// Compares the first two columns exactly and returns the first match in depth-first order, or
// nullptr. The pointer belongs to the tree, so use it before events run again and a new capture
// can replace the items.
QTreeWidgetItem* find(QTreeWidget* tree, const QString& name, const QString& value)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == name && (*it)->text(1) == value)
            return *it;
    return nullptr;
}

// Every entry's "name|value", depth first.
QStringList entries(const QTreeWidget* tree)
{
    QStringList list;
    // The iterator takes a non-const tree, hence the cast; nothing is changed through it.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it)
        list << (*it)->text(0) + QLatin1Char('|') + (*it)->text(1);
    return list;
}

} // namespace

// Qt Test calls initTestCase once, then init and cleanup around each test function and each of its
// data rows, in the order the slots are declared.
class ZiDumperCaptureTest : public QObject {
    Q_OBJECT

private:
    QTreeWidget* tree() const { return window->findChild<QTreeWidget*>("treeDump"); }
    // Takes the same path as a user: choose the custom process, type the id, press the button. The
    // click returns when the request has been answered, refused or given up, so callers can check
    // tree and status right away.
    void requestDumpOf(const QString& pid)
    {
        window->findChild<QRadioButton*>("radioDumpCustom")->click();
        window->findChild<QLineEdit*>("lineDumpCustom")->setText(pid);
        window->findChild<QPushButton*>("buttonDumpMake")->click();
    }
    QString status() const { return window->statusBar()->currentMessage(); }
    QString dumpFile(qint64 pid) const
    {
        // For process 1234 this is "_ZIM_DUMP_1234" in the temporary home.
        return home.path() + "/_ZIM_DUMP_" + QString::number(pid);
    }

    QTemporaryDir home;
    ZiDumper* window = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        // Has to happen before the first child starts, since children copy the environment at
        // their start.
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
        // No radio button is chosen first: a new window is expected to dump its own process.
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
        // A plain QProcess instead of DumpTarget, because the exit status and code are checked at
        // the end.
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
        // Hidden files count too, so nothing besides the answer may stay behind either. This
        // relies on order: answerPathInTheWay leaves its "linked" file in the shared folder and is
        // declared further down.
        QVERIFY(QDir(home.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

        target.closeWriteChannel();
        QVERIFY(target.waitForFinished(10000));
        // A sanitizer report in the target ends it with another code.
        QCOMPARE(target.exitStatus(), QProcess::NormalExit);
        QCOMPARE(target.exitCode(), 0);
    }

    // An answer left in the home folder (by an earlier request or by hand) is not the answer:
    // it is removed before asking. The target is stopped, so its real answer comes late; that
    // one is discarded when it appears, and the next request gets an answer of its own.
    void staleAndLateAnswersAreNeverShown()
    {
        DumpTarget target;
        QVERIFY(target.start());
        // A stopped process keeps the dump signal pending and handles it when continued. That
        // gives a late answer at a moment the test chooses.
        QCOMPARE(::kill(target.pid(), SIGSTOP), 0);
        writeFile(dumpFile(target.pid()), "application {\nleft: \"over\"\n}\n");

        QString statusWhileWaiting;
        // Fires inside requestDumpOf, during the wait, and so sees the status before the final
        // message replaces it.
        QTimer::singleShot(200, this, [&] { statusWhileWaiting = status(); });
        requestDumpOf(QString::number(target.pid()));
        // The planted file is reported as a late answer, because it was there before the request.
        // Both %1 take the same process id.
        QCOMPARE(statusWhileWaiting,
            QString("late answer from %1 discarded; asked process %1").arg(target.pid()));
        QCOMPARE(tree()->topLevelItemCount(), 0);
        QCOMPARE(status(), QString("no answer from %1 within 5 s").arg(target.pid()));

        // Delivers the pending signal; the target now writes the answer to the request that has
        // already timed out.
        QCOMPARE(::kill(target.pid(), SIGCONT), 0);
        // No new request is made here: the window has to notice the late file and discard it by
        // itself.
        QTRY_COMPARE_WITH_TIMEOUT(
            status(), QString("late answer from %1 discarded").arg(target.pid()), 10000);
        QVERIFY(!QFile::exists(dumpFile(target.pid())));
        QCOMPARE(tree()->topLevelItemCount(), 0);

        requestDumpOf(QString::number(target.pid()));
        QCOMPARE(status(), QString("dump of process %1").arg(target.pid()));
        const QStringList list = entries(tree());
        QVERIFY(list.contains("class Target|\"first target\""));
        // The tree shows a quoted value without its quotes, so the planted left: "over" would
        // appear as left|over.
        QVERIFY(!list.contains("left|over"));
    }

    // Something at the answer path that is not a regular file of the user's own is neither
    // read, followed nor removed, and the process is not asked.
    void answerPathInTheWay_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("symbolic link to a dump") << true;
        QTest::newRow("folder") << false;
    }

    void answerPathInTheWay()
    {
        QFETCH(bool, link);
        DumpTarget target;
        QVERIFY(target.start());
        const QString path = dumpFile(target.pid());
        const QString linked = home.path() + "/linked";
        writeFile(linked, "application {\nsecret: 1\n}\n");
        // The link leads to a well-formed dump, so following it would fill the tree and show up in
        // the checks below.
        QVERIFY(link ? QFile::link(linked, path) : QDir().mkdir(path));

        QElapsedTimer timer;
        timer.start();
        requestDumpOf(QString::number(target.pid()));
        // An unanswered request takes 5 s, so less than 4 s shows that no answer was awaited.
        QVERIFY(timer.elapsed() < 4000);
        QCOMPARE(tree()->topLevelItemCount(), 0);
        QCOMPARE(status(),
            QString("%1 is not a file of yours: left alone, process %2 not asked")
                .arg(path)
                .arg(target.pid()));
        // isSymLink looks at the path itself, while opening "linked" below checks that the file
        // behind the link kept its content.
        const QFileInfo info(path);
        QVERIFY(link ? info.isSymLink() : info.isDir());
        QFile kept(linked);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("application {\nsecret: 1\n}\n"));
        if (link)
            QVERIFY(QFile::remove(path));
        else
            QVERIFY(QDir().rmdir(path));
    }

    // Only a file written after the request is an answer; one written before stays unread.
    void answerFileTakesOnlyWhatCameAfterTheRequest()
    {
        const QString path = home.path() + "/answer";
        writeFile(path, "before");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Sets the file a minute back, so that its time lies clearly before the mark whatever the
        // resolution of file times.
        QVERIFY(file.setFileTime(
            QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        file.close();
        ZiDumpAnswerFile answer(path);
        answer.markRequest();
        std::string text;
        // A file from before the mark gives NotYet and stays on disk; take removes what it
        // accepts.
        QCOMPARE(answer.take(text, 1000), ZiDumpAnswerFile::Read::NotYet);
        QVERIFY(QFile::exists(path));

        writeFile(path, "after");
        QCOMPARE(answer.take(text, 1000), ZiDumpAnswerFile::Read::Taken);
        QCOMPARE(text, std::string("after"));
        QVERIFY(!QFile::exists(path));

        // The text has 13 bytes and the limit is 4. A file that is too large is removed as well,
        // so it cannot be met again by the next request. The mark set above still counts for this
        // third file.
        writeFile(path, "much too long");
        QCOMPARE(answer.take(text, 4), ZiDumpAnswerFile::Read::TooLarge);
        QVERIFY(!QFile::exists(path));
    }

    // Enter in the process id field asks, as the button does.
    void enterInTheCustomFieldAsks()
    {
        DumpTarget target;
        QVERIFY(target.start());
        window->findChild<QRadioButton*>("radioDumpCustom")->click();
        auto* line = window->findChild<QLineEdit*>("lineDumpCustom");
        line->setText(QString::number(target.pid()));
        // The status is checked as soon as this returns, so the whole request has to run within
        // the key event.
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(status(), QString("dump of process %1").arg(target.pid()));
        QVERIFY(entries(tree()).contains("class Target|\"second target\""));
    }

    // The list beside the field holds the user's processes that run our libzim.
    void processList()
    {
        // The list is read again when it opens: a process started after the window shows.
        auto* box = window->findChild<ZiDumpProcessBox*>("comboDumpProcess");
        DumpTarget target;
        QVERIFY(target.start());
        window->show();
        box->showPopup();
        // findData gives -1 for a missing entry. Index 0 is refused too: a process is expected
        // after the first entry of the box.
        QVERIFY(box->findData(target.pid()) > 0);
        box->hidePopup();
        // A process of the same user that does not use libzim, to show that the list filters by
        // library and not just by user.
        QProcess sleeper;
        sleeper.start("sleep", { "30" });
        QVERIFY(sleeper.waitForStarted());

        bool targetListed = false;
        for (const ZiDumpProcesses::Process& process : ZiDumpProcesses::list()) {
            QVERIFY(process.pid != sleeper.processId());
            QVERIFY(process.pid != getpid());
            if (process.pid == target.pid()) {
                QCOMPARE(process.program, QString("zim_dump_target"));
                targetListed = true;
            }
        }
        QVERIFY(targetListed);

        box->refresh();
        const int index = box->findData(target.pid());
        QVERIFY(index > 0);
        QCOMPARE(box->itemText(index), QString("%1 zim_dump_target").arg(target.pid()));
        QVERIFY(box->findData(int(sleeper.processId())) < 0);
        // Qt emits activated for a choice by the user, not for setCurrentIndex, so the test emits
        // it itself.
        emit box->activated(index);
        QVERIFY(window->findChild<QRadioButton*>("radioDumpCustom")->isChecked());
        QCOMPARE(
            window->findChild<QLineEdit*>("lineDumpCustom")->text(), QString::number(target.pid()));
        sleeper.kill();
        sleeper.waitForFinished();
    }

    // Every period the chosen process is asked again and the tree marks what changed.
    void periodicCapture()
    {
        DumpTarget target;
        QVERIFY(target.start());
        auto* periodic = window->findChild<QCheckBox*>("checkDumpPeriodic");
        QVERIFY(!periodic->isChecked());
        // The first dump gives the periodic captures something to compare with; without it there
        // would be no older tree for the third target to be new against.
        requestDumpOf(QString::number(target.pid()));
        QCOMPARE(status(), QString("dump of process %1").arg(target.pid()));

        window->findChild<QSpinBox*>("spinDumpPeriod")->setValue(1);
        periodic->setChecked(true);
        QVERIFY(target.send("add third target"));
        auto* added = static_cast<QTreeWidgetItem*>(nullptr);
        // The assignment inside the condition keeps the item that was found. No events run between
        // the successful try and the next line, so the tree cannot change before the item is read.
        // Further down the item is looked up anew on each try, since captures go on.
        QTRY_VERIFY_WITH_TIMEOUT((added = find(tree(), "class Target", "\"third target\"")), 10000);
        QCOMPARE(added->text(2), QString("added"));
        QVERIFY(status().startsWith(
            QString("compared with a new dump of process %1: ").arg(target.pid())));
        // The next capture marks only what changed since this one.
        QTRY_VERIFY_WITH_TIMEOUT(
            find(tree(), "class Target", "\"third target\"")->text(2).isEmpty(), 10000);
        periodic->setChecked(false);
    }

    // A stopped target cannot answer: after the 5 s the old tree is gone and the window says
    // why. Meanwhile the window goes on handling events but takes no second request.
    void noAnswerWithinTheTime()
    {
        DumpTarget target;
        QVERIFY(target.start());
        QCOMPARE(::kill(target.pid(), SIGSTOP), 0);
        // Fills the tree beforehand, so that the count of 0 at the end proves it was cleared and
        // not merely empty from the start.
        window->setDumpText("application {\nkept: 1\n}");
        window->buildDump();

        bool handledWhileWaiting = false;
        bool requestsBlocked = false;
        QString statusWhileWaiting;
        // The lambda holds references to local variables. That works because it runs while
        // requestDumpOf below is still waiting, before this function can return.
        QTimer::singleShot(200, this, [&] {
            handledWhileWaiting = true;
            requestsBlocked = !window->findChild<QPushButton*>("buttonDumpMake")->isEnabled()
                && !window->findChild<QPushButton*>("buttonDumpClipboard")->isEnabled();
            statusWhileWaiting = status();
        });
        QElapsedTimer timer;
        timer.start();
        requestDumpOf(QString::number(target.pid()));
        // A little under 5 s, to leave room for timers that fire slightly early.
        QVERIFY(timer.elapsed() >= 4900);
        QVERIFY(handledWhileWaiting);
        QVERIFY(requestsBlocked);
        // No old file was in the way here, so the status lacks the part about a discarded answer
        // seen in staleAndLateAnswersAreNeverShown.
        QCOMPARE(statusWhileWaiting, QString("asked process %1").arg(target.pid()));
        QCOMPARE(tree()->topLevelItemCount(), 0);
        QCOMPARE(status(), QString("no answer from %1 within 5 s").arg(target.pid()));
        QVERIFY(window->findChild<QPushButton*>("buttonDumpMake")->isEnabled());

        QCOMPARE(::kill(target.pid(), SIGCONT), 0);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dumpFile(target.pid())), 10000);
        QVERIFY(QFile::remove(dumpFile(target.pid())));
    }

    // SIGUSR1 ends a process that does not handle it: such a process is not signalled at all.
    void processWithoutLibzimIsNotSignalled()
    {
        QProcess sleeper;
        sleeper.start("sleep", { "30" });
        QVERIFY(sleeper.waitForStarted());
        window->setDumpText("application {\nkept: 1\n}");
        window->buildDump();

        QElapsedTimer timer;
        timer.start();
        requestDumpOf(QString::number(sleeper.processId()));
        QVERIFY(timer.elapsed() < 4000);
        QCOMPARE(status(), QString("process %1 does not use libzim").arg(sleeper.processId()));
        QCOMPARE(tree()->topLevelItemCount(), 0);
        // waitForFinished returns false when the time runs out, so this gives a wrongly sent
        // signal half a second to show its effect.
        QVERIFY(!sleeper.waitForFinished(500));
        QCOMPARE(sleeper.state(), QProcess::Running);
        sleeper.kill();
        sleeper.waitForFinished();
    }

    void processThatDoesNotExist()
    {
        window->setDumpText("application {\nkept: 1\n}");
        window->buildDump();
        const int pid = unusedPid();
        // unusedPid gives -1 when it cannot read the limit, which would test an invalid id instead
        // of a missing process.
        QVERIFY(pid > 0);
        QElapsedTimer timer;
        timer.start();
        requestDumpOf(QString::number(pid));
        QVERIFY(timer.elapsed() < 4000);
        QCOMPARE(status(), QString("there is no process %1").arg(pid));
        QCOMPARE(tree()->topLevelItemCount(), 0);
    }

    void processOfAnotherUser()
    {
        const int pid = processOfOtherUser();
        if (pid <= 0)
            QSKIP("no process of another user runs here");
        requestDumpOf(QString::number(pid));
        QCOMPARE(status(), QString("process %1 belongs to another user").arg(pid));
    }

    void invalidIdsRunNothing_data()
    {
        // For kill, 0 means the caller's own process group, -1 every process it may signal, and
        // another negative number the group of that id. 99999999999 does not fit into a 32-bit
        // int, whose largest value is 2147483647. The last row names the group made in
        // initTestCase, which exists by the time this function runs.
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
        // An invalid id leaves the old tree in place, unlike a valid id that gets no dump, where
        // the tree is emptied.
        QCOMPARE(entries(tree()), QStringList { "kept|1" });
        // A signal sent to the test's own group would arrive here, and its dump could take a
        // moment to appear; hence the wait before looking for the file.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(dumpFile(getpid())));
    }

    // Every text source says what it held.
    void clipboardStatus_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("entries");
        QTest::newRow("a dump") << "application {\na: 1\n}\n"
                                << "dump from the clipboard" << 1;
        QTest::newRow("not a dump") << "hello {\na: 1\n}"
                                    << "the clipboard holds no dump" << 0;
        QTest::newRow("empty") << ""
                               << "the clipboard holds no dump" << 0;
        // The text breaks off after its fifth line; the newline at its end does not start a sixth.
        // Of the entries, a and ZiObjects are at the top level, which makes 2, while count and
        // class A lie deeper and are not counted.
        QTest::newRow("cut off inside a section")
            << "application {\na: 1\nZiObjects {\ncount: 2\nclass A(\"a\") {\n"
            << "dump from the clipboard; dump ends early at line 5" << 2;
        QTest::newRow("cut off before the last brace")
            << "application {\na: 1\nb: 2"
            << "dump from the clipboard; dump ends early at line 3" << 2;
    }

    void clipboardStatus()
    {
        QFETCH(QString, text);
        QFETCH(QString, status);
        QFETCH(int, entries);
        window->setDumpText("application {\nkept: 1\n}");
        window->buildDump();
        QGuiApplication::clipboard()->setText(text);
        window->findChild<QPushButton*>("buttonDumpClipboard")->click();
        // QFETCH has declared a local variable named status, which hides the member function,
        // hence this->.
        QCOMPARE(this->status(), status);
        QCOMPARE(tree()->topLevelItemCount(), entries);
    }

    void clipboard()
    {
        QGuiApplication::clipboard()->setText(
            QString::fromUtf8("application {\n grüße: \"x\"\n}\n"));
        window->findChild<QPushButton*>("buttonDumpClipboard")->click();
        // The space before the name and the quotes around the value are gone, and the letters
        // outside ASCII survive the way from the clipboard to the tree.
        QCOMPARE(entries(tree()), QStringList { QString::fromUtf8("grüße|x") });

        QGuiApplication::clipboard()->setText(QString());
        window->findChild<QPushButton*>("buttonDumpClipboard")->click();
        QCOMPARE(tree()->topLevelItemCount(), 0);
    }

    void languageChangeReappliesTexts()
    {
        auto* check = window->findChild<QCheckBox*>("checkDumpHideService");
        auto* group = window->findChild<QGroupBox*>("groupBox_6");
        // Texts that no translation contains, so that finding the right ones afterwards proves
        // they were set again by the event.
        check->setText("changed");
        group->setTitle("changed");
        window->setWindowTitle("changed");
        QEvent change(QEvent::LanguageChange);
        // sendEvent delivers at once and does not take ownership, so the event may live on the
        // stack and the texts can be checked on the next line.
        QApplication::sendEvent(window, &change);
        QCOMPARE(check->text(), QString("Hide service objects"));
        QCOMPARE(group->title(), QString("Process"));
        QCOMPARE(window->windowTitle(), QString("ZIM dump viewer"));
    }

    void customFieldFollowsTheRadioButtons()
    {
        // A widget in a hidden window cannot get the keyboard focus that is checked below.
        window->show();
        auto* line = window->findChild<QLineEdit*>("lineDumpCustom");
        QVERIFY(!line->isEnabled());
        window->findChild<QRadioButton*>("radioDumpCustom")->click();
        QVERIFY(line->isEnabled());
        // The window system may activate the window some time after show, so the focus is waited
        // for and not checked once.
        QVERIFY(QTest::qWaitFor([&] { return line->hasFocus(); }));
        window->findChild<QRadioButton*>("radioDumpCurrent")->click();
        QVERIFY(!line->isEnabled());
    }
};

// Creates the QApplication that the widgets need and runs the slots. The moc output is included
// after it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(ZiDumperCaptureTest)
#include "zidumper_capture.moc"
