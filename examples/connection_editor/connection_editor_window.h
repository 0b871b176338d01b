#pragma once

#include "block_state_marks.h"

#include <QMainWindow>
#include <QStringList>

class BlockItem;
class BlockView;
class ConnectionEdit;
class PacketMonitor;
class QAction;
class QTimer;
class Ui_ConnectionEditorWindow;
class ZiConnection;

// A host of the connection editor: the editor above, and below it what passed through each
// device and filter while the edited connection runs. Connections are stored in text files
// that hold the configuration text and the diagram (ConnectionFile); binary files of the first
// layout still open. The title marks unsaved changes, and New, Open, Clear and closing ask
// before they drop them. While the connection runs, each block shows what its part does, and
// the monitor pane shows the packets of the part selected in the table or the diagram.
class ConnectionEditorWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ConnectionEditorWindow(QWidget* parent = nullptr);
    ~ConnectionEditorWindow() override;

    ConnectionEdit* editor() const { return m_editor; }
    // The connection started by run(), made from the editor's configuration text; null while
    // stopped.
    ZiConnection* running() const { return m_running; }

    // Each reports a failure in a message box and returns false.
    bool open(const QString& path);
    bool save(const QString& path);
    // An empty diagram with no file.
    void newConnection();

public slots:
    void run();
    void stop();
    void refreshStatus();

protected:
    // Asks before unsaved changes are dropped; Cancel keeps the window open.
    void closeEvent(QCloseEvent* event) override;

private slots:
    void on_actionNew_triggered();
    void on_actionOpen_triggered();
    void on_actionSave_triggered();
    void on_actionSaveAs_triggered();
    void on_actionRun_triggered();
    void on_actionStop_triggered();
    void on_actionFit_triggered();
    void clearDiagram();
    void updateModified();
    void selectBlockRow();
    void watchSelectedRow();

private:
    void setPath(const QString& path);
    void setRunning(bool running);
    void showProblem(const QString& text);
    void addEditActions();
    // True when there are no unsaved changes, or the user saved them or chose to drop them.
    bool mayDropChanges();
    bool saveOrAsk();
    void markSaved();
    void setStatusRows(const QList<QStringList>& rows);
    BlockView* view() const;
    static QString keyOfBlock(const BlockItem* block);

    Ui_ConnectionEditorWindow* ui;
    ConnectionEdit* m_editor;
    ZiConnection* m_running = nullptr;
    QTimer* m_refresh;
    QString m_path;
    PacketMonitor* m_monitor = nullptr;
    BlockStateMarks m_marks;
    // The part of each row of the status table ("d:" path, "f:" or "s:" name).
    QStringList m_keys;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    // The connection's name was edited since the last save (it is no edit of the diagram).
    bool m_nameEdited = false;
};
