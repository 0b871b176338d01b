/*
 * Shows an application dump as a tree. The text comes from this process's own output, from the
 * file another process writes when signalled, or from the clipboard; all three routes put it in
 * dumpText and end in buildDump, which parses it, refills the tree and empties dumpText. Service
 * objects are hidden either there, from the parser's list, or by the check box's slot, which walks
 * the tree.
 */
#include "zidumper.h"

#include "zidump_parser.h"

#include <zim/ziapplicationdump.h>
#include <zim/zicout.h>
#include <zim/zifile.h>
#include <zim/ziglobal.h>
#include <zim/zitimemeasurer.h>

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTreeWidgetItemIterator>

#include <cstdlib>

namespace {
constexpr double answerTimeout_s = 5.0;
// At 10000 microseconds a look, the 5 seconds allow about 500 looks.
constexpr unsigned long answerPoll_us = 10000;
}

ZiDumper::ZiDumper(QWidget* parent)
    : QMainWindow(parent)
{
    setupUi(this);
    treeDump->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

void ZiDumper::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateUi(this);
}

void ZiDumper::on_buttonDumpMake_clicked()
{
    if (radioDumpCurrent->isChecked()) {
        captureCurrentProcess();
        return;
    }
    // Only a single process may be asked: kill takes 0 and negative numbers as whole process
    // groups (-1 is every process of the user).
    const int pid = lineDumpCustom->text().toInt();
    // toInt gives 0 for text that is no number or does not fit an int, so such input is dropped
    // here too.
    if (pid > 0)
        captureOtherProcess(pid);
}

void ZiDumper::captureCurrentProcess()
{
    ZiCout::setBufferActive(true, true);
    dumpApplication();
    dumpText = ZiCout::buffer(false);
    ZiCout::setBufferActive(false, false);
    buildDump();
}

void ZiDumper::captureOtherProcess(int pid)
{
    const QString command = QStringLiteral("kill -USR1 %1").arg(pid, 0, 10, QLatin1Char(' '));
    if (std::system(command.toLatin1().constData()) < 0)
        return;

    const ZiString path = ziDumpFilePath(pid);
    ZiTimeMeasurer waited;
    while (waited.elapsed_s() < answerTimeout_s && !ZiFile::isExists(path))
        ziUSleep(answerPoll_us);

    ZiFile file(path, ZiIODevice::ReadOnly);
    // Also reached when the wait ran out without a file; the tree shown before then stays.
    if (!file.isOpen())
        return;
    dumpText = file.readAll(false).toString();
    file.remove();
    buildDump();
}

void ZiDumper::on_buttonDumpClipboard_clicked()
{
    const QByteArray text = QGuiApplication::clipboard()->text(QClipboard::Clipboard).toLocal8Bit();
    dumpText.clear();
    dumpText.appendFromChars(text.constData());
    buildDump();
}

void ZiDumper::buildDump()
{
    // Cleared before parsing, so a text that is no dump leaves an empty tree.
    treeDump->clear();
    ZiDumpParser parser(dumpText);
    QList<QTreeWidgetItem*> topLevel;
    const bool isDump = parser.parseDump(topLevel);
    // The parser reads the text in place; once it is done, the whole text is consumed.
    dumpText.clear();
    if (!isDump)
        return;
    // The tree takes over the entries here. This must come before the hiding, because setHidden
    // has no effect on an item outside a tree.
    treeDump->addTopLevelItems(topLevel);
    // A new tree shows every entry, so only the service objects found while parsing can change.
    if (checkDumpHideService->isChecked())
        for (QTreeWidgetItem* item : parser.serviceObjects())
            item->setHidden(true);
}

void ZiDumper::buildDumpSection(QTreeWidgetItem* item, ZiString& text)
{
    ZiDumpParser parser(text);
    const std::size_t consumed = parser.parseSection(item);
    // The parser reports how much it read, and that much is cut from the front, so the caller can
    // go on with what follows the section.
    text.cutMid(0, static_cast<int>(consumed));
}

void ZiDumper::on_checkDumpHideService_toggled(bool hide)
{
    for (QTreeWidgetItemIterator it(treeDump); *it; ++it) {
        QTreeWidgetItem* item = *it;
        if (!hide) {
            if (item->isHidden())
                item->setHidden(false);
        } else if (item->text(0).startsWith(QLatin1String("class"))) {
            // Sets the state both ways, so a class entry without the mark is shown again if it was
            // hidden.
            item->setHidden(item->text(1).contains(QLatin1String("__S__")));
        }
    }
}
