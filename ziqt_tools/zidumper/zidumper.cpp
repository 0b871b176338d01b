#include "zidumper.h"

#include "ui_zidumper.h"
#include "zidump_parser.h"

#include <zim/ziapplicationdump.h>
#include <zim/zicout.h>
#include <zim/zifile.h>
#include <zim/ziglobal.h>
#include <zim/zitimemeasurer.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QStatusBar>
#include <QTreeWidgetItemIterator>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>
#include <utility>

namespace {
constexpr double answerTimeout_s = 5.0;
constexpr unsigned long answerPoll_us = 10000;
// A process's memory map is read up to this size; larger ones are not read to their end.
constexpr qint64 maxMapsSize = 64 * 1024 * 1024;

// The name of the file a line of a memory map names, without its folder. A file replaced
// since it was mapped (a library rebuilt while the process runs) still counts as that file.
QByteArray mappedFileName(QByteArray line)
{
    line = line.trimmed();
    const QByteArray deleted = " (deleted)";
    if (line.endsWith(deleted))
        line.chop(deleted.size());
    const qsizetype slash = line.lastIndexOf('/');
    return slash < 0 ? QByteArray() : line.mid(slash + 1);
}

QString procFile(int pid, const char* name)
{
    return QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name));
}

// The file name of the mapped file that holds 'address' in this process's memory map.
QByteArray mappedFileNameAt(std::uintptr_t address)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return QByteArray();
    // Files under /proc report no size, so they are read until a read gives nothing.
    for (QByteArray line = maps.readLine(); !line.isEmpty() && maps.pos() < maxMapsSize;
         line = maps.readLine()) {
        line = line.trimmed();
        const qsizetype dash = line.indexOf('-');
        const qsizetype blank = line.indexOf(' ');
        if (dash <= 0 || blank <= dash)
            continue;
        const std::uintptr_t start = line.left(dash).toULongLong(nullptr, 16);
        const std::uintptr_t end = line.mid(dash + 1, blank - dash - 1).toULongLong(nullptr, 16);
        if (address >= start && address < end)
            return mappedFileName(line);
    }
    return QByteArray();
}

// The file name of the libzim this program runs with ("libzim.so.1.0"): a process that maps a
// library of that name speaks our dump protocol. Other libraries called libzim do not.
const QByteArray& ourLibzimFileName()
{
    static const QByteArray name
        = mappedFileNameAt(reinterpret_cast<std::uintptr_t>(&ziDumpFilePath));
    return name;
}

bool mapsOurLibzim(int pid)
{
    const QByteArray& ours = ourLibzimFileName();
    QFile maps(procFile(pid, "maps"));
    if (ours.isEmpty() || !maps.open(QIODevice::ReadOnly))
        return false;
    for (QByteArray line = maps.readLine(); !line.isEmpty() && maps.pos() < maxMapsSize;
         line = maps.readLine()) {
        if (mappedFileName(line) == ours)
            return true;
    }
    return false;
}

// The real user id of the process, or -1 when there is no such process.
long long ownerOf(int pid)
{
    QFile status(procFile(pid, "status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(4096); !line.isEmpty(); line = status.readLine(4096)) {
        if (line.startsWith("Uid:")) {
            bool ok = false;
            const long long uid = line.mid(4).simplified().split(' ').value(0).toLongLong(&ok);
            return ok ? uid : -1;
        }
    }
    return -1;
}

} // namespace

ZiDumper::ZiDumper(QWidget* parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::ZiDumper>())
{
    ui->setupUi(this);
    ui->treeDump->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Made now rather than by the first message, so that the tree does not shrink under it.
    statusBar();
}

ZiDumper::~ZiDumper() = default;

void ZiDumper::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

void ZiDumper::on_buttonDumpMake_clicked()
{
    if (ui->radioDumpCurrent->isChecked()) {
        captureCurrentProcess();
        return;
    }
    // Only a single process may be asked: kill takes 0 and negative numbers as whole process
    // groups (-1 is every process of the user).
    const int pid = ui->lineDumpCustom->text().toInt();
    if (pid > 0)
        captureOtherProcess(pid);
    else
        showStatus(tr("\"%1\" is not a process id").arg(ui->lineDumpCustom->text()));
}

void ZiDumper::captureCurrentProcess()
{
    ZiCout::setBufferActive(true, true);
    dumpApplication();
    dumpText = ZiCout::buffer(false);
    ZiCout::setBufferActive(false, false);
    buildDump();
    showStatus(tr("dump of this process"));
}

ZiDumper::Refusal ZiDumper::refusalToAsk(int pid)
{
    // SIGUSR1 ends a process that does not handle it: only a process of ours that runs our
    // libzim, which answers it, is asked.
    const long long owner = ownerOf(pid);
    if (owner < 0)
        return Refusal::NoSuchProcess;
    if (owner != static_cast<long long>(getuid()))
        return Refusal::OtherUser;
    if (!mapsOurLibzim(pid))
        return Refusal::NoLibzim;
    return Refusal::None;
}

void ZiDumper::showRefusal(int pid, Refusal refusal)
{
    switch (refusal) {
    case Refusal::NoSuchProcess:
        showStatus(tr("there is no process %1").arg(pid));
        break;
    case Refusal::OtherUser:
        showStatus(tr("process %1 belongs to another user").arg(pid));
        break;
    case Refusal::NoLibzim:
        showStatus(tr("process %1 does not use libzim").arg(pid));
        break;
    case Refusal::None:
        break;
    }
}

void ZiDumper::captureOtherProcess(int pid)
{
    // Whatever the outcome, the tree must not pass for this process's answer.
    const Refusal refusal = refusalToAsk(pid);
    if (refusal != Refusal::None) {
        ui->treeDump->clear();
        showRefusal(pid, refusal);
        return;
    }
    const QString command = QStringLiteral("kill -USR1 %1").arg(pid, 0, 10, QLatin1Char(' '));
    if (std::system(command.toLatin1().constData()) < 0) {
        showStatus(tr("could not ask process %1").arg(pid));
        return;
    }
    showStatus(tr("asked process %1").arg(pid));

    const ZiString path = ziDumpFilePath(pid);
    if (!waitForAnswer(path)) {
        ui->treeDump->clear();
        showStatus(tr("no answer from %1 within %2 s").arg(pid).arg(answerTimeout_s));
        return;
    }
    ZiFile file(path, ZiIODevice::ReadOnly);
    if (!file.isOpen()) {
        ui->treeDump->clear();
        showStatus(tr("the answer of process %1 cannot be read").arg(pid));
        return;
    }
    dumpText = file.readAll(false).toString();
    file.remove();
    buildDump();
    showStatus(tr("dump of process %1").arg(pid));
}

bool ZiDumper::waitForAnswer(const ZiString& path)
{
    // The window keeps painting, but takes no input: one request at a time.
    setRequestControlsEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ZiTimeMeasurer waited;
    bool answered = ZiFile::isExists(path);
    while (!answered && waited.elapsed_s() < answerTimeout_s) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        ziUSleep(answerPoll_us);
        answered = ZiFile::isExists(path);
    }
    QGuiApplication::restoreOverrideCursor();
    setRequestControlsEnabled(true);
    return answered;
}

void ZiDumper::setRequestControlsEnabled(bool enabled)
{
    ui->buttonDumpMake->setEnabled(enabled);
    ui->buttonDumpClipboard->setEnabled(enabled);
    ui->groupBox_6->setEnabled(enabled);
}

void ZiDumper::showStatus(const QString& text) { statusBar()->showMessage(text); }

void ZiDumper::on_buttonDumpClipboard_clicked()
{
    const QByteArray text = QGuiApplication::clipboard()->text(QClipboard::Clipboard).toLocal8Bit();
    dumpText.clear();
    dumpText.appendFromChars(text.constData());
    buildDump();
    showStatus(tr("dump from the clipboard"));
}

void ZiDumper::buildDump()
{
    ui->treeDump->clear();
    // The parser takes the text over: once it is read, the whole text is consumed.
    ZiDumpParser parser(std::move(dumpText));
    dumpText.clear();
    QList<QTreeWidgetItem*> topLevel;
    const bool isDump = parser.parseDump(topLevel);
    if (!isDump)
        return;
    ui->treeDump->addTopLevelItems(topLevel);
    // A new tree shows every entry, so only the service objects found while parsing can change.
    if (ui->checkDumpHideService->isChecked())
        for (QTreeWidgetItem* item : parser.serviceObjects())
            item->setHidden(true);
}

void ZiDumper::buildDumpSection(QTreeWidgetItem* item, ZiString& text)
{
    ZiDumpParser parser(text);
    const std::size_t consumed = parser.parseSection(item);
    text.cutMid(0, static_cast<int>(consumed));
}

void ZiDumper::on_checkDumpHideService_toggled(bool hide)
{
    for (QTreeWidgetItemIterator it(ui->treeDump); *it; ++it) {
        QTreeWidgetItem* item = *it;
        if (!hide) {
            if (item->isHidden())
                item->setHidden(false);
        } else if (item->text(0).startsWith(QLatin1String("class"))) {
            item->setHidden(item->text(1).contains(QLatin1String("__S__")));
        }
    }
}
