/*
 * A combo box whose first row is a prompt with process id 0 and whose other rows carry a process
 * id as item data; choosing such a row emits processChosen.
 */
#include "zidump_process_box.h"

#include "zidump_processes.h"

#include <QEvent>

ZiDumpProcessBox::ZiDumpProcessBox(QWidget* parent)
    : QComboBox(parent)
{
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    refresh();
    connect(this, &QComboBox::activated, this, &ZiDumpProcessBox::emitChosen);
}

void ZiDumpProcessBox::refresh()
{
    clear();
    addItem(tr("Processes with libzim"), 0);
    for (const ZiDumpProcesses::Process& process : ZiDumpProcesses::list())
        addItem(QStringLiteral("%1 %2").arg(process.pid).arg(process.program), process.pid);
}

void ZiDumpProcessBox::showPopup()
{
    refresh();
    QComboBox::showPopup();
}

void ZiDumpProcessBox::changeEvent(QEvent* event)
{
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && count() > 0)
        setItemText(0, tr("Processes with libzim"));
}

void ZiDumpProcessBox::emitChosen(int index)
{
    const int pid = itemData(index).toInt();
    if (pid > 0)
        emit processChosen(pid);
    // The box returns to its prompt after a choice. The activated signal comes only from the user,
    // so this does not call emitChosen again.
    setCurrentIndex(0);
}
