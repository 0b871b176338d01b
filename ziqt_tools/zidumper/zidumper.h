#pragma once

#include <zim/zistring.h>

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QSet>
#include <QTimer>

#include <memory>
#include <vector>

class QAction;
class QTreeWidgetItem;
class ZiDumpHighlight;

namespace Ui {
class ZiDumper;
}

// The dump viewer's main window: captures the application dump of this process, of another
// process (asked by SIGUSR1, answering through a file in the home directory), from the
// clipboard or from a file, and shows it as a two-column tree in which one can search, copy
// entries, and mark what differs from a second dump.
class ZiDumper : public QMainWindow {
    Q_OBJECT

public:
    // The largest dump text taken from any source.
    static constexpr qint64 maxDumpSize = 256 * 1024 * 1024;

    // Makes every thread allocate from one malloc arena. Entries are made by a parse thread and
    // freed on the GUI thread; in one arena the next parse reuses that memory instead of
    // faulting in fresh pages. Called by the program before anything is allocated.
    static void shareOneAllocatorArena();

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
    // The text of the dump shown, as it came.
    const ZiString& shownText() const { return m_shownText; }

    // Shows the dump in the file; false (with the reason in the status line) if it holds none.
    bool openDump(const QString& path);
    // Writes the text of the dump shown into the file.
    bool saveDump(const QString& path);
    // Marks in the tree what the dump of the file, the clipboard or a new capture of the
    // process shown changes against the dump shown, and shows it.
    bool compareWithFile(const QString& path);
    bool compareWithClipboard();
    bool compareWithNewCapture();
    // Frees at once what is left of replaced trees; they are otherwise freed while idle.
    void releaseOldEntries();

protected:
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private slots:
    void on_buttonDumpMake_clicked();
    void on_buttonDumpClipboard_clicked();
    void on_checkDumpHideService_toggled(bool hide);
    void on_lineDumpCustom_returnPressed();
    void on_buttonDumpOpen_clicked();
    void on_buttonDumpSave_clicked();
    void on_checkDumpOnlyDifferences_toggled(bool only);
    void on_checkDumpPeriodic_toggled(bool on);
    void on_spinDumpPeriod_valueChanged(int seconds);
    void on_lineDumpFind_textChanged(const QString& text);
    void on_lineDumpFind_returnPressed();
    void on_buttonFindNext_clicked();
    void on_buttonFindPrevious_clicked();

private:
    // Why another process may not be asked for its dump.
    enum class Refusal { None, NoSuchProcess, OtherUser, NoLibzim };

    void createActions();
    void retranslateActions();
    // The dump of the process the radio buttons choose, into 'text'; false (with the reason in
    // the status line) when there is none.
    bool captureChosen(ZiString& text, int& pid);
    bool captureProcess(int pid, ZiString& text);
    void captureCurrentProcess(ZiString& text);
    bool captureOtherProcess(int pid, ZiString& text);
    int chosenPid();
    static Refusal refusalToAsk(int pid);
    void showRefusal(int pid, Refusal refusal);
    // Waits for the answer while the window keeps painting; true when it was read.
    bool waitForAnswer(int pid, class ZiDumpAnswerFile& answer, std::string& text);
    // Removes the answers that came after their request had given up.
    void discardLateAnswers();
    void setRequestControlsEnabled(bool enabled);
    void showStatus(const QString& text);
    // Parses 'text' into the tree; the status line says what it held, 'shownAs' if a dump.
    void showText(ZiString text, const QString& shownAs, const QString& notADump, int pid);
    bool compareWithText(ZiString text, const QString& source, int pid);
    bool readDumpFile(const QString& path, ZiString& text);
    bool clipboardText(ZiString& text);

    // Takes the entries out of the tree to free them later, when the window is idle.
    void retireTree();
    void releaseSomeOldEntries();
    void applyFilters();
    void showVisibleCounts(const QList<QTreeWidgetItem*>& hiddenServices);
    void restoreCounts();

    void findAll();
    void showMatch(int step);
    void updateFindCount();
    void copySelection();
    void copyCurrent(int column);
    void copySubtree();

    std::unique_ptr<Ui::ZiDumper> ui;
    ZiString dumpText;
    ZiString m_shownText;
    // The process whose dump is shown, or 0.
    int m_shownPid = 0;
    bool m_lastWasDump = false;
    int m_lastEndsEarlyAt = 0;
    bool m_busy = false;
    // What the request under way found on its way, for its status line.
    QString m_requestNote;

    // Requests that timed out, by process: their answers may still come.
    QHash<int, int> m_unanswered;
    QTimer m_lateAnswerTimer;
    QTimer m_periodicTimer;
    std::vector<QTreeWidgetItem*> m_oldEntries;
    QTimer m_releaseTimer;
    // Section counts the service filter changed, with the text they had.
    QHash<QTreeWidgetItem*, QString> m_countTexts;
    // The entries the filters hide, for the search to skip.
    QSet<QTreeWidgetItem*> m_hiddenEntries;

    ZiDumpHighlight* m_highlight = nullptr;
    QList<QTreeWidgetItem*> m_matches;
    int m_currentMatch = -1;

    QAction* m_copyAction = nullptr;
    QAction* m_copyValueAction = nullptr;
    QAction* m_copyNameAction = nullptr;
    QAction* m_copySubtreeAction = nullptr;
    QAction* m_compareFileAction = nullptr;
    QAction* m_compareClipboardAction = nullptr;
    QAction* m_compareCaptureAction = nullptr;
};
