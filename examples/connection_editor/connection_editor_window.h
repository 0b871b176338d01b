#pragma once

#include <QMainWindow>

class ConnectionEdit;
class QTimer;
class Ui_ConnectionEditorWindow;
class ZiConnection;

// A host of the connection editor: the editor above, and below it what passed through each
// device and filter while the edited connection runs. Connections are stored in files that
// hold the diagram and its configuration text (ConnectionFile).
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

public slots:
    void run();
    void stop();
    void refreshStatus();

private slots:
    void on_actionOpen_triggered();
    void on_actionSave_triggered();
    void on_actionSaveAs_triggered();
    void on_actionRun_triggered();
    void on_actionStop_triggered();

private:
    void setPath(const QString& path);
    void setRunning(bool running);
    void showProblem(const QString& text);
    void addStatusRow(
        const QString& name, const QString& kind, const QString& state, const QString& passed);

    Ui_ConnectionEditorWindow* ui;
    ConnectionEdit* m_editor;
    ZiConnection* m_running = nullptr;
    QTimer* m_refresh;
    QString m_path;
};
