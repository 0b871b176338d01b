/*
 * Edits a connection as a diagram, stores it in a file and runs it. run() builds a separate
 * connection from the editor's configuration text; a timer then calls refreshStatus(), which takes
 * one snapshot of the statistics and fills the table, the row keys and the marks on the blocks
 * from it. Selecting a block selects its table row, and the selected row decides what the packet
 * monitor watches. The undo stack and a flag for the name together make the modified state, which
 * is asked about before changes are dropped. stop() takes everything that refers to the running
 * connection down before deleting it.
 */
#include "connection_editor_window.h"

#include "connection_file.h"
#include "packet_monitor.h"
#include "ui_connection_editor_window.h"

#include <q2zistring.h>
#include <zim/ziconnection.h>
#include <zim/zidiagnostics.h>
#include <zim/zipacketextractor.h>
#include <zim/zistringlist.h>
#include <ziqt_connection_edit.h>

#include <jov_blockview/block_item.h>
#include <jov_blockview/block_view.h>

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QUndoStack>

namespace {
// Well below BlockStateMarks::flowingMs: about four refreshes fit into the 1000 ms after which a
// part without changes turns silent.
constexpr int refreshMs = 250;

QString toQt(const ZiString& text) { return QString::fromLocal8Bit(text.data()); }

QString flowText(ZiDiagnostics::Quality quality)
{
    switch (quality) {
    case ZiDiagnostics::Unknown:
        return ConnectionEditorWindow::tr("waiting for data");
    case ZiDiagnostics::Failure:
        return ConnectionEditorWindow::tr("silent");
    default:
        return ConnectionEditorWindow::tr("data flowing");
    }
}

// Only an open device tells the quality of its data; the other states return before it is looked
// at.
QString deviceState(const ZiConnectionStatistics::Device& device)
{
    switch (device.state) {
    case ZiConnectionStatistics::Closed:
        return ConnectionEditorWindow::tr("closed");
    case ZiConnectionStatistics::Opening:
        return ConnectionEditorWindow::tr("opening");
    case ZiConnectionStatistics::Failed:
        return ConnectionEditorWindow::tr("failed");
    case ZiConnectionStatistics::Open:
        break;
    }
    return ConnectionEditorWindow::tr("open, %1").arg(flowText(device.quality));
}
}

ConnectionEditorWindow::ConnectionEditorWindow(QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui_ConnectionEditorWindow)
    , m_editor(new ConnectionEdit(this))
    , m_refresh(new QTimer(this))
{
    ui->setupUi(this);
    // The editor lives inside the window: its Ok and Cancel would only hide it.
    m_editor->setWindowFlags(Qt::Widget);
    // Found by its object name and used without a check, as are the other children looked up in
    // the editor: renaming one in the editor's form breaks this window at run time, not at compile
    // time.
    m_editor->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->hide();
    ui->splitter->insertWidget(0, m_editor);
    // Below the editor: the figures of the running connection beside the packets of the part
    // selected among them (or in the diagram), both high enough to read at the start.
    auto* lower = new QSplitter(Qt::Horizontal, ui->splitter);
    // This moves the table out of the outer splitter, which leaves the editor at index 0 and the
    // lower splitter at index 1. The stretch factors and sizes below count on these places.
    lower->addWidget(ui->tableStatus);
    m_monitor = new PacketMonitor(lower);
    lower->addWidget(m_monitor);
    lower->setSizes({ 780, 320 });
    ui->splitter->setStretchFactor(0, 3);
    ui->splitter->setStretchFactor(1, 1);
    ui->splitter->setSizes({ 620, 300 });
    QHeaderView* header = ui->tableStatus->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setStretchLastSection(true);
    ui->tableStatus->verticalHeader()->setDefaultSectionSize(
        ui->tableStatus->fontMetrics().height() + 6);
    connect(ui->tableStatus, &QTableWidget::itemSelectionChanged, this,
        &ConnectionEditorWindow::watchSelectedRow);
    connect(view()->scene(), &QGraphicsScene::selectionChanged, this,
        &ConnectionEditorWindow::selectBlockRow);
    m_editor->setName(tr("connection"));
    m_refresh->setInterval(refreshMs);
    connect(m_refresh, &QTimer::timeout, this, &ConnectionEditorWindow::refreshStatus);
    addEditActions();
    connect(m_editor->undoStack(), &QUndoStack::cleanChanged, this,
        &ConnectionEditorWindow::updateModified);
    // textEdited comes from the user's typing only, not from setText(), so a name set by the
    // program does not count as a change.
    connect(m_editor->findChild<QLineEdit*>(QStringLiteral("lineName")), &QLineEdit::textEdited,
        this, [this] {
            m_nameEdited = true;
            updateModified();
        });
    // Clear asks first while changes are unsaved.
    auto* clear = m_editor->findChild<QPushButton*>(QStringLiteral("buttonClear"));
    // Takes away the button's connections to the editor, so that a click reaches the editor only
    // through clearDiagram().
    clear->disconnect(m_editor);
    connect(clear, &QPushButton::clicked, this, &ConnectionEditorWindow::clearDiagram);
    setPath(QString());
}

void ConnectionEditorWindow::addEditActions()
{
    // The editor's own actions, so that the menu and the keys walk the same history; here
    // the keys work anywhere in the window.
    m_undo = m_editor->findChild<QAction*>(QStringLiteral("actionUndo"));
    m_redo = m_editor->findChild<QAction*>(QStringLiteral("actionRedo"));
    for (QAction* action : { m_undo, m_redo }) {
        m_editor->removeAction(action); // one owner of the keys: the window
        action->setShortcutContext(Qt::WindowShortcut);
        // Each action goes directly before Fit, which gives the order Undo, Redo, separator, Fit.
        ui->menuEdit->insertAction(ui->actionFit, action);
    }
    ui->menuEdit->insertSeparator(ui->actionFit);
}

// The name is outside the undo history: undoing every step makes the stack clean, but the window
// stays modified until markSaved() resets the flag.
void ConnectionEditorWindow::updateModified()
{
    setWindowModified(m_nameEdited || !m_editor->undoStack()->isClean());
}

// The flag is reset first because setClean() may call updateModified() through cleanChanged. The
// call at the end is still needed: a stack that was clean already sends no signal, and a change of
// the name alone would stay marked.
void ConnectionEditorWindow::markSaved()
{
    m_nameEdited = false;
    m_editor->undoStack()->setClean();
    updateModified();
}

bool ConnectionEditorWindow::mayDropChanges()
{
    if (!isWindowModified())
        return true;
    const auto answer = QMessageBox::question(this, tr("Connection editor"),
        tr("The connection has changes that are not saved. Save them?"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    // Choosing Save is not enough: if the file dialog is then cancelled or the write fails, the
    // result is false and the caller keeps the changes.
    if (answer == QMessageBox::Save)
        return saveOrAsk();
    return answer == QMessageBox::Discard;
}

bool ConnectionEditorWindow::saveOrAsk()
{
    if (!m_path.isEmpty())
        return save(m_path);
    on_actionSaveAs_triggered();
    // The slot returns nothing, so the modified state tells the outcome: a successful save clears
    // it, while a cancelled dialog or a failed write leaves it set.
    return !isWindowModified();
}

void ConnectionEditorWindow::closeEvent(QCloseEvent* event)
{
    if (mayDropChanges())
        event->accept();
    else
        event->ignore();
}

void ConnectionEditorWindow::clearDiagram()
{
    if (isWindowModified()
        && QMessageBox::question(this, tr("Connection editor"),
               tr("The connection has changes that are not saved. Clear the diagram all the "
                  "same? (Undo brings it back.)"))
            != QMessageBox::Yes)
        return;
    // Unlike newConnection(), this keeps the path, so a later Save writes to the same file.
    m_editor->clear();
}

void ConnectionEditorWindow::newConnection()
{
    stop();
    m_editor->setModel(QByteArray());
    m_editor->setName(tr("connection"));
    setPath(QString());
    // Comes last, so that the empty diagram is the clean state whatever the calls above did to the
    // undo stack.
    markSaved();
}

ConnectionEditorWindow::~ConnectionEditorWindow()
{
    // Needs the table, the monitor and the diagram, which all still exist at this point.
    stop();
    // The children go after this destructor and report their selection's end as they go: no
    // slot of this half-destroyed window may run then.
    disconnect(view()->scene(), nullptr, this, nullptr);
    disconnect(ui->tableStatus, nullptr, this, nullptr);
    delete ui;
}

void ConnectionEditorWindow::setPath(const QString& path)
{
    m_path = path;
    const QString file = path.isEmpty() ? tr("new connection") : QFileInfo(path).fileName();
    // Qt shows the [*] as an asterisk while the window is modified and as nothing otherwise;
    // without it, setWindowModified() would have no place to mark in the title.
    setWindowTitle(file + QStringLiteral("[*] - ") + tr("Connection editor"));
}

void ConnectionEditorWindow::showProblem(const QString& text)
{
    QMessageBox::warning(this, tr("Connection editor"), text);
}

// False does not always mean that nothing was opened: a binary file read only in part also gives
// false, yet its diagram is in the editor and its path is the current one.
bool ConnectionEditorWindow::open(const QString& path)
{
    ConnectionFile::Contents contents;
    QString error;
    if (!ConnectionFile::read(path, &contents, &error)) {
        showProblem(tr("Cannot open %1: %2").arg(path, error));
        return false;
    }
    bool whole = true;
    if (contents.binary) {
        whole = m_editor->setModel(contents.model);
    } else {
        // A text that is no diagram leaves the editor as it is.
        if (!m_editor->setLayoutText(contents.layout, &error)) {
            showProblem(tr("Cannot open %1: %2").arg(path, error));
            return false;
        }
    }
    // Only after the load, so that a file that cannot be read leaves the running connection, the
    // path and the modified state as they were.
    stop();
    setPath(path);
    markSaved();
    if (!whole)
        showProblem(tr("Only part of the diagram in %1 could be read.").arg(path));
    else if (contents.configuration != m_editor->configuration())
        statusBar()->showMessage(
            tr("The stored configuration text differs from the diagram's; the diagram's is used."));
    return whole;
}

bool ConnectionEditorWindow::save(const QString& path)
{
    QString error;
    if (!ConnectionFile::write(path, m_editor->configuration(), m_editor->layoutText(), &error)) {
        showProblem(tr("Cannot save %1: %2").arg(path, error));
        return false;
    }
    // The path and the saved state change only after a successful write. A failed Save As
    // therefore keeps the former file as the current one, with the changes still marked.
    setPath(path);
    markSaved();
    statusBar()->showMessage(tr("Saved %1").arg(path), 3000);
    return true;
}

void ConnectionEditorWindow::run()
{
    // m_running is an owning plain pointer, so a connection still running has to be stopped and
    // deleted before the pointer is set anew.
    stop();
    // What runs is built from the configuration text, just as a program given the text would
    // build it; the editor's own connection keeps being replaced while one edits.
    ZiStringList errors;
    // release() hands the ownership to this window; stop() is where the connection is deleted.
    m_running = ZiConnection::fromConfig(Q2ZiString(m_editor->configuration()), &errors).release();
    if (!m_running) {
        showProblem(tr("The configuration cannot be run."));
        return;
    }
    // Problems in the text do not prevent the run as long as a connection came out of it; they are
    // only listed in the status bar.
    QStringList problems;
    for (const ZiString& problem : errors)
        problems << toQt(problem);
    if (!problems.isEmpty())
        statusBar()->showMessage(problems.join(QStringLiteral("; ")));
    m_running->start();
    setRunning(true);
    // Fills the table and the keys at once instead of after the first 250 ms, since the two calls
    // below look parts up in them. watchSelectedRow() is called directly as well: a row still
    // selected from the run before sends no new selection signal, and the monitor would stay
    // empty.
    refreshStatus();
    selectBlockRow();
    watchSelectedRow();
}

// The order matters. The last refresh needs m_running still set and puts marks on the blocks, so
// the marks are cleared after it. The monitor has to let go of its device or filter before the
// connection is deleted. With the keys gone, the rows that stay in the table lead to no part any
// more. A second call does nothing.
void ConnectionEditorWindow::stop()
{
    if (!m_running)
        return;
    m_running->stop();
    refreshStatus(); // the last figures stay in the table
    m_monitor->watch(nullptr, QString());
    m_marks.clear();
    delete m_running;
    m_running = nullptr;
    m_keys.clear();
    setRunning(false);
}

void ConnectionEditorWindow::setRunning(bool running)
{
    // The diagram is not edited while it runs, so that what is shown is what runs.
    m_editor->setEnabled(!running);
    if (running) {
        // Out of the menu, the actions are out of reach of their keys too.
        ui->menuEdit->removeAction(m_undo);
        ui->menuEdit->removeAction(m_redo);
    } else if (!ui->menuEdit->actions().contains(m_undo)) {
        // Before the first action of the menu; for an empty menu value(0) is null and the actions
        // are appended.
        ui->menuEdit->insertActions(ui->menuEdit->actions().value(0), { m_undo, m_redo });
    }
    ui->actionRun->setEnabled(!running);
    ui->actionStop->setEnabled(running);
    ui->actionOpen->setEnabled(!running);
    if (running)
        m_refresh->start();
    else
        m_refresh->stop();
}

// Expects the same number of columns in each row: cells beyond a shorter row would keep the text
// of the row shown there before. The table owns the items made here.
void ConnectionEditorWindow::setStatusRows(const QList<QStringList>& rows)
{
    // Updated in place, so that the selected row (the one the monitor shows) stays selected.
    QTableWidget* table = ui->tableStatus;
    if (table->rowCount() != rows.size())
        table->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row)
        for (int column = 0; column < rows.at(row).size(); ++column) {
            const QString& text = rows.at(row).at(column);
            QTableWidgetItem* item = table->item(row, column);
            if (!item) {
                item = new QTableWidgetItem;
                table->setItem(row, column, item);
            }
            if (item->text() != text) {
                item->setText(text);
                item->setToolTip(text); // for a text the column's width cuts
            }
        }
}

void ConnectionEditorWindow::refreshStatus()
{
    if (!m_running)
        return;
    // One snapshot serves the rows, the keys and the marks, so that they cannot disagree about
    // which parts there are.
    const ZiConnectionStatistics statistics = m_running->statistics();
    // The first column holds the key that finds the part again: "d:" path, "f:" or "s:" name.
    QList<QStringList> rows;
    for (const auto& device : statistics.devices)
        rows.append({ toQt(device.name.isEmpty() ? device.path : device.name),
            tr("device %1").arg(toQt(device.path)), deviceState(device),
            tr("%1 bytes").arg(device.bytesRead), tr("%1 bytes").arg(device.bytesWritten),
            toQt(device.error) });
    for (const auto& filter : statistics.filters)
        rows.append({ toQt(filter.name), tr("filter"), flowText(filter.quality),
            tr("%1 chunks").arg(filter.packetsIn), tr("%1 packets").arg(filter.packetsOut),
            filter.packetsDropped
                ? tr("%1 dropped (%2 bytes)").arg(filter.packetsDropped).arg(filter.bytesDropped)
                : QString() });
    for (const auto& sender : statistics.senders)
        rows.append({ toQt(sender.name), tr("sender to %1").arg(toQt(sender.target)),
            statistics.running ? tr("running") : tr("stopped"), QString(),
            tr("%1 times").arg(sender.sent), QString() });
    setStatusRows(rows);
    // Must follow the order of the rows above: devices, filters, senders. With two devices, one
    // filter and one sender, row 2 is the filter and row 3 the sender. The key of a device is its
    // path even where the row shows its name.
    m_keys.clear();
    for (const auto& device : statistics.devices)
        m_keys.append(QStringLiteral("d:") + toQt(device.path));
    for (const auto& filter : statistics.filters)
        m_keys.append(QStringLiteral("f:") + toQt(filter.name));
    for (const auto& sender : statistics.senders)
        m_keys.append(QStringLiteral("s:") + toQt(sender.name));
    m_marks.update(view(), statistics, QDateTime::currentMSecsSinceEpoch());
}

BlockView* ConnectionEditorWindow::view() const
{
    return m_editor->findChild<BlockView*>(QStringLiteral("blockView"));
}

// Has to build the keys exactly as refreshStatus() does, or a block no longer finds its row. The
// empty key of other block types matches no row, because each key there has a prefix.
QString ConnectionEditorWindow::keyOfBlock(const BlockItem* block)
{
    const auto text = [block](const char* name) {
        return block->propertyByName(QLatin1String(name)).value.toString();
    };
    switch (block->propertyByName(QStringLiteral("__type")).value.toInt()) {
    case 1:
        return QStringLiteral("d:") + text("device");
    case 2:
        return QStringLiteral("f:") + text("name");
    case 3:
        return QStringLiteral("s:") + text("name");
    default:
        return QString();
    }
}

void ConnectionEditorWindow::selectBlockRow()
{
    const QList<BlockItem*> selected = view()->selectedBlocks();
    if (!m_running || selected.size() != 1)
        return;
    const int row = int(m_keys.indexOf(keyOfBlock(selected.first())));
    // Selecting the row triggers watchSelectedRow(), which switches the monitor. A block without a
    // row leaves the selection as it is.
    if (row >= 0)
        ui->tableStatus->selectRow(row);
}

void ConnectionEditorWindow::watchSelectedRow()
{
    const QList<QTableWidgetItem*> selected = ui->tableStatus->selectedItems();
    const int row = selected.isEmpty() ? -1 : selected.first()->row();
    // Without a selection the row is -1, for which value() gives an empty key; so does a stopped
    // connection. An empty key matches neither prefix below, so m_running is not used while it is
    // null.
    const QString key = m_running ? m_keys.value(row) : QString();
    ZiObject* source = nullptr;
    // Cuts the prefix off: "f:abc" becomes "abc". A sender's key matches neither branch, so the
    // monitor gets no source for it.
    const ZiString name = Q2ZiString(key.mid(2));
    if (key.startsWith(QLatin1String("d:")))
        source = m_running->device(name);
    else if (key.startsWith(QLatin1String("f:")))
        source = m_running->filter(name);
    // The cell is read only with a source found, which implies a valid row.
    m_monitor->watch(source, source ? ui->tableStatus->item(row, 0)->text() : QString());
}

// setupUi() connects the on_..._triggered slots by their names; renaming a slot or its action cuts
// the connection without a compile error.
void ConnectionEditorWindow::on_actionNew_triggered()
{
    if (mayDropChanges())
        newConnection();
}

void ConnectionEditorWindow::on_actionFit_triggered()
{
    m_editor->findChild<BlockView*>(QStringLiteral("blockView"))->fitDiagram();
}

void ConnectionEditorWindow::on_actionOpen_triggered()
{
    if (!mayDropChanges())
        return;
    // The question comes before this dialog, but Discard drops nothing yet: if the dialog is
    // cancelled, the diagram and its unsaved changes are still there.
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open connection"), m_path, tr("Connections (*.zicn);;All files (*)"));
    if (!path.isEmpty())
        open(path);
}

void ConnectionEditorWindow::on_actionSave_triggered()
{
    if (m_path.isEmpty())
        on_actionSaveAs_triggered();
    else
        save(m_path);
}

void ConnectionEditorWindow::on_actionSaveAs_triggered()
{
    QString path = QFileDialog::getSaveFileName(
        this, tr("Save connection"), m_path, tr("Connections (*.zicn);;All files (*)"));
    if (path.isEmpty())
        return;
    // A name without a suffix gets one: "plant" becomes "plant.zicn", while "plant.txt" stays as
    // typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".zicn");
    save(path);
}

void ConnectionEditorWindow::on_actionRun_triggered() { run(); }

void ConnectionEditorWindow::on_actionStop_triggered() { stop(); }
