#pragma once

#include <zim/zistring.h>

#include <QMainWindow>

#include <memory>

class QTreeWidgetItem;

namespace Ui {
class ZiDumper;
}

// The dump viewer's main window: captures the application dump of this process, of another
// process (asked by SIGUSR1, answering through a file in the home directory) or from the
// clipboard, and shows it as a two-column tree.
class ZiDumper : public QMainWindow {
    Q_OBJECT

public:
    explicit ZiDumper(QWidget* parent = nullptr);
    ~ZiDumper() override;

    // Clears the tree and fills it from the captured text, consuming the text; then applies the
    // service-object filter.
    void buildDump();
    // Fills 'item' from the section at the front of 'text' and removes that section (header
    // and braced body) from the text.
    void buildDumpSection(QTreeWidgetItem* item, ZiString& text);

    const ZiString& capturedText() const { return dumpText; }
    void setDumpText(const ZiString& text) { dumpText = text; }

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_buttonDumpMake_clicked();
    void on_buttonDumpClipboard_clicked();
    void on_checkDumpHideService_toggled(bool hide);

private:
    // Why another process may not be asked for its dump.
    enum class Refusal { None, NoSuchProcess, OtherUser, NoLibzim };

    void captureCurrentProcess();
    void captureOtherProcess(int pid);
    static Refusal refusalToAsk(int pid);
    void showRefusal(int pid, Refusal refusal);
    // Waits for the answer file while the window keeps painting; true when it appeared.
    bool waitForAnswer(const ZiString& path);
    void setRequestControlsEnabled(bool enabled);
    void showStatus(const QString& text);

    std::unique_ptr<Ui::ZiDumper> ui;
    ZiString dumpText;
};
