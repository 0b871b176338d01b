#include "connection_editor_window.h"

#include "connection_file.h"
#include "ui_connection_editor_window.h"

#include <q2zistring.h>
#include <zim/ziconnection.h>
#include <zim/zidiagnostics.h>
#include <zim/zipacketextractor.h>
#include <zim/zistringlist.h>
#include <ziqt_connection_edit.h>

#include <jov_blockview/block_view.h>

#include <QAction>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUndoStack>

namespace {
constexpr int refreshMs = 250;

QString toQt(const ZiString& text) { return QString::fromLocal8Bit(text.data()); }

QString stateOf(const ZiDiagnostics* diagnostics)
{
    if (!diagnostics)
        return ConnectionEditorWindow::tr("not watched");
    switch (diagnostics->quality()) {
    case ZiDiagnostics::Unknown:
        return ConnectionEditorWindow::tr("waiting for data");
    case ZiDiagnostics::Failure:
        return ConnectionEditorWindow::tr("disconnected");
    default:
        return ConnectionEditorWindow::tr("connected");
    }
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
    m_editor->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->hide();
    ui->splitter->insertWidget(0, m_editor);
    ui->splitter->setStretchFactor(0, 4);
    ui->splitter->setStretchFactor(1, 1);
    m_editor->setName(tr("connection"));
    m_refresh->setInterval(refreshMs);
    connect(m_refresh, &QTimer::timeout, this, &ConnectionEditorWindow::refreshStatus);
    addEditActions();
    connect(m_editor->undoStack(), &QUndoStack::cleanChanged, this,
        &ConnectionEditorWindow::updateModified);
    connect(m_editor->findChild<QLineEdit*>(QStringLiteral("lineName")), &QLineEdit::textEdited,
        this, [this] {
            m_nameEdited = true;
            updateModified();
        });
    // Clear asks first while changes are unsaved.
    auto* clear = m_editor->findChild<QPushButton*>(QStringLiteral("buttonClear"));
    clear->disconnect(m_editor);
    connect(clear, &QPushButton::clicked, this, &ConnectionEditorWindow::clearDiagram);
    setPath(QString());
}

void ConnectionEditorWindow::addEditActions()
{
    // The editor's own actions, so that the menu and the keys walk the same history; here
    // the keys work anywhere in the window.
    for (const char* name : { "actionUndo", "actionRedo" }) {
        auto* action = m_editor->findChild<QAction*>(QLatin1String(name));
        action->setShortcutContext(Qt::WindowShortcut);
        ui->menuEdit->insertAction(ui->actionFit, action);
    }
    ui->menuEdit->insertSeparator(ui->actionFit);
}

void ConnectionEditorWindow::updateModified()
{
    setWindowModified(m_nameEdited || !m_editor->undoStack()->isClean());
}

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
    if (answer == QMessageBox::Save)
        return saveOrAsk();
    return answer == QMessageBox::Discard;
}

bool ConnectionEditorWindow::saveOrAsk()
{
    if (!m_path.isEmpty())
        return save(m_path);
    on_actionSaveAs_triggered();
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
    m_editor->clear();
}

void ConnectionEditorWindow::newConnection()
{
    stop();
    m_editor->setModel(QByteArray());
    m_editor->setName(tr("connection"));
    setPath(QString());
    markSaved();
}

ConnectionEditorWindow::~ConnectionEditorWindow()
{
    stop();
    delete ui;
}

void ConnectionEditorWindow::setPath(const QString& path)
{
    m_path = path;
    const QString file = path.isEmpty() ? tr("new connection") : QFileInfo(path).fileName();
    setWindowTitle(file + QStringLiteral("[*] - ") + tr("Connection editor"));
}

void ConnectionEditorWindow::showProblem(const QString& text)
{
    QMessageBox::warning(this, tr("Connection editor"), text);
}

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
    setPath(path);
    markSaved();
    statusBar()->showMessage(tr("Saved %1").arg(path), 3000);
    return true;
}

void ConnectionEditorWindow::run()
{
    stop();
    // What runs is built from the configuration text, just as a program given the text would
    // build it; the editor's own connection keeps being replaced while one edits.
    ZiStringList errors;
    m_running = ZiConnection::fromConfig(Q2ZiString(m_editor->configuration()), &errors).release();
    if (!m_running) {
        showProblem(tr("The configuration cannot be run."));
        return;
    }
    QStringList problems;
    for (const ZiString& problem : errors)
        problems << toQt(problem);
    if (!problems.isEmpty())
        statusBar()->showMessage(problems.join(QStringLiteral("; ")));
    m_running->start();
    setRunning(true);
    refreshStatus();
}

void ConnectionEditorWindow::stop()
{
    if (!m_running)
        return;
    m_running->stop();
    refreshStatus(); // the last figures stay in the table
    delete m_running;
    m_running = nullptr;
    setRunning(false);
}

void ConnectionEditorWindow::setRunning(bool running)
{
    // The diagram is not edited while it runs, so that what is shown is what runs.
    m_editor->setEnabled(!running);
    ui->actionRun->setEnabled(!running);
    ui->actionStop->setEnabled(running);
    ui->actionOpen->setEnabled(!running);
    if (running)
        m_refresh->start();
    else
        m_refresh->stop();
}

void ConnectionEditorWindow::addStatusRow(
    const QString& name, const QString& kind, const QString& state, const QString& passed)
{
    const int row = ui->tableStatus->rowCount();
    ui->tableStatus->insertRow(row);
    const QStringList texts { name, kind, state, passed };
    for (int column = 0; column < texts.size(); ++column)
        ui->tableStatus->setItem(row, column, new QTableWidgetItem(texts.at(column)));
}

void ConnectionEditorWindow::refreshStatus()
{
    if (!m_running)
        return;
    ui->tableStatus->setRowCount(0);
    for (const ZiString& path : m_running->devicePaths()) {
        ZiIODevice* device = m_running->device(path);
        const ZiString name = m_running->deviceNames.key(device);
        const ZiDiagnostics* diagnostics = m_running->diagnostics.value(device);
        QString state = stateOf(diagnostics);
        if (device && !device->isOpen())
            state += tr(", not open");
        addStatusRow(toQt(name.isEmpty() ? path : name), tr("device %1").arg(toQt(path)), state,
            tr("%1 bytes").arg(diagnostics ? diagnostics->bytes() : 0));
    }
    for (const ZiString& name : m_running->filterNames()) {
        ZiPacketExtractor* filter = m_running->filter(name);
        const ZiDiagnostics* diagnostics = m_running->diagnostics.value(filter);
        addStatusRow(toQt(name), tr("filter"), stateOf(diagnostics),
            tr("%1 packets").arg(filter ? filter->packetCount() : 0));
    }
}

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
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".zicn");
    save(path);
}

void ConnectionEditorWindow::on_actionRun_triggered() { run(); }

void ConnectionEditorWindow::on_actionStop_triggered() { stop(); }
