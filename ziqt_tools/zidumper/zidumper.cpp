/*
 * The main window of the dump viewer: it gets dump text from this process, another process, a
 * file, a drop or the clipboard and shows it as a tree that can be filtered, searched, compared
 * and copied. New text goes through showText to buildDump, or through compareWithText, which marks
 * the differences from the tree shown. Both take the old entries out through m_oldEntries, which a
 * timer frees in slices. Matches, hidden entries and replaced count texts are kept as pointers to
 * entries, so retireTree clears them before those entries go. While m_busy is set a request is
 * waiting for its answer, and the timers start nothing new.
 */
#include "zidumper.h"

#include "ui_zidumper.h"
#include "zidump_answer_file.h"
#include "zidump_compare.h"
#include "zidump_highlight.h"
#include "zidump_item.h"
#include "zidump_parser.h"
#include "zidump_processes.h"
#include "zidump_writer.h"
#include "zidumper_logging.h"

#include <zim/ziapplicationdump.h>
#include <zim/zicout.h>
#include <zim/ziglobal.h>
#include <zim/zitimemeasurer.h>

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QSaveFile>
#include <QSet>
#include <QShortcut>
#include <QStatusBar>
#include <QTreeWidgetItemIterator>

#include <cstdlib>
#include <malloc.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {
// Another process's answer is looked for every 10 ms for up to 5 s. After that the window stops
// waiting and only checks four times a second for a late answer to throw away.
constexpr double answerTimeout_s = 5.0;
constexpr unsigned long answerPoll_us = 10000;
constexpr int lateAnswerPoll_ms = 250;
// Replaced trees are freed in slices of this length, so that the window stays responsive.
constexpr qint64 releaseSlice_ns = 8 * 1000 * 1000;

// Must agree with ZiDumpParser::serviceObjects: buildDump hides the entries the parser found,
// while applyFilters finds them again with this test.
bool isServiceObject(const QTreeWidgetItem* item)
{
    return item->text(0).startsWith(QLatin1String("class"))
        && item->text(1).contains(QLatin1String("__S__"));
}

// The number of a count text "[12]", or -1.
int countIn(const QString& text)
{
    // At least one character must stand between the brackets, so "[]" is no count. A text already
    // rewritten as "[9 of 12]" fails in toInt and gives -1 as well.
    if (text.size() < 3 || !text.startsWith(QLatin1Char('[')) || !text.endsWith(QLatin1Char(']')))
        return -1;
    bool ok = false;
    const int n = QStringView(text).mid(1, text.size() - 2).toInt(&ok);
    return ok ? n : -1;
}

// Whether 'text' holds 'needle', whatever the case: a scan for the needle's first character in
// either case, with a full comparison only where it occurs, is several times faster than a
// case-folding search for the short texts of a dump.
class CaselessFinder {
public:
    // An empty needle has no first character to scan for; findAll builds a finder only for a
    // needle that is not empty.
    explicit CaselessFinder(const QString& needle)
        : m_needle(needle)
        , m_lower(needle.isEmpty() ? QChar() : needle.at(0).toLower())
        , m_upper(needle.isEmpty() ? QChar() : needle.at(0).toUpper())
    {
    }
    bool isIn(QStringView text) const
    {
        const qsizetype n = m_needle.size();
        const QChar* chars = text.data();
        // 'last' is the last place where the needle still fits: 3 for a text of 5 and a needle of
        // 2. For a text shorter than the needle it is negative and the loop does not run, which
        // needs the signed type.
        for (qsizetype i = 0, last = text.size() - n; i <= last; ++i) {
            if ((chars[i] == m_lower || chars[i] == m_upper)
                && text.mid(i, n).compare(m_needle, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }

private:
    QString m_needle;
    QChar m_lower;
    QChar m_upper;
};

// The entries whose subtree holds a difference, the marked ones included.
QSet<QTreeWidgetItem*> entriesWithDifferences(QTreeWidget* tree)
{
    QSet<QTreeWidgetItem*> kept;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (ZiDumpCompare::markOf(*it) == ZiDumpCompare::Unchanged)
            continue;
        // The climb stops at the first ancestor already kept, because everything above that one
        // was kept along with it. Each entry is thus inserted once, however many differences share
        // its ancestors.
        for (QTreeWidgetItem* item = *it; item && !kept.contains(item); item = item->parent())
            kept.insert(item);
    }
    return kept;
}

} // namespace

// buildDump allocates entries in a worker thread, and this window frees them in its own. With
// glibc held to one arena both threads use the same heap, so the memory of a freed tree can serve
// the next parse. The setting holds for the whole process.
void ZiDumper::shareOneAllocatorArena() { mallopt(M_ARENA_MAX, 1); }

ZiDumper::ZiDumper(QWidget* parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::ZiDumper>())
{
    ui->setupUi(this);
    ui->treeDump->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->treeDump->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_highlight = new ZiDumpHighlight(ui->treeDump);
    ui->treeDump->setItemDelegate(m_highlight);
    setAcceptDrops(true);
    createActions();
    // Made now rather than by the first message, so that the tree does not shrink under it.
    statusBar();

    // Choosing a process only fills in the field and sends no request; with the focus there,
    // Return starts the capture.
    connect(ui->comboDumpProcess, &ZiDumpProcessBox::processChosen, this, [this](int pid) {
        ui->radioDumpCustom->setChecked(true);
        ui->lineDumpCustom->setText(QString::number(pid));
        ui->lineDumpCustom->setFocus();
    });
    m_lateAnswerTimer.setInterval(lateAnswerPoll_ms);
    // While a request waits, its answer file belongs to waitForAnswer. Discarding files now could
    // remove the very answer being waited for and change m_unanswered under captureOtherProcess.
    connect(&m_lateAnswerTimer, &QTimer::timeout, this, [this] {
        if (!m_busy)
            discardLateAnswers();
    });
    m_periodicTimer.setInterval(ui->spinDumpPeriod->value() * 1000);
    connect(&m_periodicTimer, &QTimer::timeout, this, [this] {
        // A capture still waiting for its answer is not asked again.
        if (!m_busy)
            compareWithNewCapture();
    });
    // A timer with interval 0 fires whenever the event loop has nothing else to do, so old entries
    // are freed between the user's actions.
    m_releaseTimer.setInterval(0);
    connect(&m_releaseTimer, &QTimer::timeout, this, &ZiDumper::releaseSomeOldEntries);
}

// Entries in m_oldEntries were taken out of the tree and no longer belong to it, so they must be
// deleted here.
ZiDumper::~ZiDumper() { releaseOldEntries(); }

void ZiDumper::createActions()
{
    QTreeWidget* tree = ui->treeDump;
    // Makes an action without a text; retranslateActions gives it one. The shortcut works only
    // while the tree or a child of it has the focus, so the copy key still copies text in the line
    // edits.
    auto add = [this, tree](const char* name) {
        auto* action = new QAction(this);
        action->setObjectName(QLatin1String(name));
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        tree->addAction(action);
        return action;
    };
    m_copyAction = add("actionCopy");
    m_copyAction->setShortcut(QKeySequence::Copy);
    m_copyValueAction = add("actionCopyValue");
    m_copyNameAction = add("actionCopyName");
    m_copySubtreeAction = add("actionCopySubtree");
    connect(m_copyAction, &QAction::triggered, this, &ZiDumper::copySelection);
    connect(m_copyValueAction, &QAction::triggered, this, [this] { copyCurrent(1); });
    connect(m_copyNameAction, &QAction::triggered, this, [this] { copyCurrent(0); });
    connect(m_copySubtreeAction, &QAction::triggered, this, &ZiDumper::copySubtree);
    // The actions added to the tree double as its context menu, in the order they were added.
    tree->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto* compareMenu = new QMenu(ui->buttonDumpCompare);
    m_compareFileAction = compareMenu->addAction(QString(), this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, tr("Compare with dump file"));
        if (!path.isEmpty())
            compareWithFile(path);
    });
    m_compareClipboardAction
        = compareMenu->addAction(QString(), this, &ZiDumper::compareWithClipboard);
    m_compareCaptureAction
        = compareMenu->addAction(QString(), this, &ZiDumper::compareWithNewCapture);
    m_compareFileAction->setObjectName(QStringLiteral("actionCompareFile"));
    m_compareClipboardAction->setObjectName(QStringLiteral("actionCompareClipboard"));
    m_compareCaptureAction->setObjectName(QStringLiteral("actionCompareCapture"));
    ui->buttonDumpCompare->setMenu(compareMenu);

    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        ui->lineDumpFind->setFocus(Qt::ShortcutFocusReason);
        ui->lineDumpFind->selectAll();
    });
    connect(new QShortcut(QKeySequence(Qt::Key_F3), this), &QShortcut::activated, this,
        [this] { showMatch(1); });
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this), &QShortcut::activated, this,
        [this] { showMatch(-1); });
    // Has to come after all the actions are made, since it sets the text of each one through its
    // member.
    retranslateActions();
}

void ZiDumper::retranslateActions()
{
    m_copyAction->setText(tr("Copy"));
    m_copyValueAction->setText(tr("Copy value"));
    m_copyNameAction->setText(tr("Copy name"));
    m_copySubtreeAction->setText(tr("Copy subtree as dump text"));
    m_compareFileAction->setText(tr("Dump file…"));
    m_compareClipboardAction->setText(tr("Clipboard"));
    m_compareCaptureAction->setText(tr("New capture"));
}

void ZiDumper::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi knows only the widgets of the form. The actions made in code and the find
        // label, whose text depends on the matches, are set again afterwards.
        ui->retranslateUi(this);
        retranslateActions();
        updateFindCount();
    }
}

// Capture

void ZiDumper::on_buttonDumpMake_clicked()
{
    ZiString text;
    int pid = 0;
    if (!captureChosen(text, pid))
        return;
    const QString shownAs = pid == static_cast<int>(getpid()) ? tr("dump of this process")
                                                              : tr("dump of process %1").arg(pid);
    // A late answer discarded on the way is still worth saying.
    const QString note = m_requestNote.isEmpty() ? QString() : QStringLiteral("; ") + m_requestNote;
    showText(std::move(text), shownAs + note, tr("process %1 sent no dump").arg(pid), pid);
}

void ZiDumper::on_lineDumpCustom_returnPressed() { on_buttonDumpMake_clicked(); }

// Returns a number above 0, or 0 or less after a message has been shown. A field that holds no
// number reads as 0, so it is refused in the same way as a negative one.
int ZiDumper::chosenPid()
{
    if (ui->radioDumpCurrent->isChecked())
        return static_cast<int>(getpid());
    // Only a single process may be asked: kill takes 0 and negative numbers as whole process
    // groups (-1 is every process of the user).
    const int pid = ui->lineDumpCustom->text().toInt();
    if (pid <= 0)
        showStatus(tr("\"%1\" is not a process id").arg(ui->lineDumpCustom->text()));
    return pid;
}

bool ZiDumper::captureChosen(ZiString& text, int& pid)
{
    pid = chosenPid();
    return pid > 0 && captureProcess(pid, text);
}

bool ZiDumper::captureProcess(int pid, ZiString& text)
{
    // This process is dumped by a direct call. Asking it by signal would have it wait for a file
    // from itself.
    if (pid == static_cast<int>(getpid())) {
        captureCurrentProcess(text);
        return true;
    }
    return captureOtherProcess(pid, text);
}

void ZiDumper::captureCurrentProcess(ZiString& text)
{
    // The buffer is switched on before the dump is written and its text is taken before it is
    // switched off again.
    ZiCout::setBufferActive(true, true);
    dumpApplication();
    text = ZiCout::buffer(false);
    ZiCout::setBufferActive(false, false);
}

// The order of the tests decides the message: a missing process is told apart first, then one of
// another user. The memory map comes last, as the system may not let us read that of another
// user's process, which would then wrongly be reported as not using libzim.
ZiDumper::Refusal ZiDumper::refusalToAsk(int pid)
{
    // SIGUSR1 ends a process that does not handle it: only a process of ours that runs our
    // libzim, which answers it, is asked.
    const long long owner = ZiDumpProcesses::ownerOf(pid);
    if (owner < 0)
        return Refusal::NoSuchProcess;
    if (owner != static_cast<long long>(getuid()))
        return Refusal::OtherUser;
    if (!ZiDumpProcesses::runsOurLibzim(pid))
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

// Asks a process for its dump by signal and reads the file it answers with. On success 'text'
// holds the answer and the tree is untouched, for the caller to replace or compare. Refusals, a
// file in the way, a timeout and an answer that is too large empty the tree and leave a message.
bool ZiDumper::captureOtherProcess(int pid, ZiString& text)
{
    m_requestNote.clear();
    // Whatever the outcome, the tree must not pass for this process's answer.
    const Refusal refusal = refusalToAsk(pid);
    if (refusal != Refusal::None) {
        retireTree();
        showRefusal(pid, refusal);
        return false;
    }
    // Answers to earlier requests that timed out are cleared first, and then any file left at this
    // process's path, so that an old dump is not taken for the answer to this request.
    discardLateAnswers();
    ZiDumpAnswerFile answer(QString::fromLocal8Bit(ziDumpFilePath(pid).data()));
    switch (answer.removeLeftover()) {
    case ZiDumpAnswerFile::Leftover::InTheWay:
        retireTree();
        showStatus(tr("%1 is not a file of yours: left alone, process %2 not asked")
                       .arg(answer.path())
                       .arg(pid));
        return false;
    case ZiDumpAnswerFile::Leftover::Removed:
        m_unanswered.remove(pid);
        m_requestNote = tr("late answer from %1 discarded").arg(pid);
        break;
    case ZiDumpAnswerFile::Leftover::None:
        break;
    }
    // Comes before the signal is sent, since the process may write its answer at once.
    answer.markRequest();
    const QString command = QStringLiteral("kill -USR1 %1").arg(pid, 0, 10, QLatin1Char(' '));
    if (std::system(command.toLatin1().constData()) < 0) {
        showStatus(tr("could not ask process %1").arg(pid));
        return false;
    }
    // Counted before the wait, so that a request that times out stays in m_unanswered and
    // discardLateAnswers knows whose file to look for. An answer taken in time lowers the count
    // again below.
    ++m_unanswered[pid];
    std::string answered;
    if (!waitForAnswer(pid, answer, answered))
        return false;
    if (--m_unanswered[pid] <= 0)
        m_unanswered.remove(pid);
    text = ZiString(std::move(answered));
    return true;
}

// Polls for the answer file until it is taken, proves too large or answerTimeout_s has passed.
// Returns true only with the answer in 'text'; otherwise the tree is emptied and the reason shown.
bool ZiDumper::waitForAnswer(int pid, ZiDumpAnswerFile& answer, std::string& text)
{
    // The window keeps painting, but takes no input: one request at a time.
    showStatus(m_requestNote.isEmpty()
            ? tr("asked process %1").arg(pid)
            : m_requestNote + QStringLiteral("; ") + tr("asked process %1").arg(pid));
    // processEvents below still runs timers. Without this flag the periodic timer could start a
    // second capture inside this one.
    m_busy = true;
    setRequestControlsEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ZiTimeMeasurer waited;
    ZiDumpAnswerFile::Read read = answer.take(text, maxDumpSize);
    // The limit is measured as elapsed time rather than as a number of polls, since handling
    // events can take much longer than the pause between them.
    while (read == ZiDumpAnswerFile::Read::NotYet && waited.elapsed_s() < answerTimeout_s) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        ziUSleep(answerPoll_us);
        read = answer.take(text, maxDumpSize);
    }
    // The cursor, the controls and the flag are set back before the result is looked at, so every
    // outcome leaves the window usable.
    QGuiApplication::restoreOverrideCursor();
    setRequestControlsEnabled(true);
    m_busy = false;
    switch (read) {
    case ZiDumpAnswerFile::Read::Taken:
        return true;
    case ZiDumpAnswerFile::Read::TooLarge:
        // The process did answer, so no late file is expected for this request. A count of 0 left
        // here is erased by the next discardLateAnswers.
        --m_unanswered[pid];
        retireTree();
        showStatus(tr("the answer of process %1 is larger than %2 MB: discarded")
                       .arg(pid)
                       .arg(maxDumpSize / (1024 * 1024)));
        return false;
    case ZiDumpAnswerFile::Read::NotYet:
        break;
    }
    retireTree();
    showStatus(tr("no answer from %1 within %2 s").arg(pid).arg(answerTimeout_s));
    // From now on a file that turns up late is looked for and removed, until discardLateAnswers
    // finds nothing left to wait for.
    m_lateAnswerTimer.start();
    return false;
}

// Goes through the processes that still owe an answer. A request that timed out leaves a count of
// 1; when its file is found and removed the count falls to 0, the process is dropped, and with no
// process left the timer stops.
void ZiDumper::discardLateAnswers()
{
    for (auto it = m_unanswered.begin(); it != m_unanswered.end();) {
        const int pid = it.key();
        ZiDumpAnswerFile late(QString::fromLocal8Bit(ziDumpFilePath(pid).data()));
        if (late.removeLeftover() == ZiDumpAnswerFile::Leftover::Removed) {
            showStatus(tr("late answer from %1 discarded").arg(pid));
            qCDebug(lcZiDumper) << "late answer from" << pid << "discarded";
            --it.value();
        } else if (ZiDumpProcesses::ownerOf(pid) < 0) {
            // A process that is gone answers no more.
            it.value() = 0;
        }
        // erase gives the iterator of the next element; stepping on from the erased one would be
        // invalid.
        it = it.value() <= 0 ? m_unanswered.erase(it) : std::next(it);
    }
    if (m_unanswered.isEmpty())
        m_lateAnswerTimer.stop();
}

// Covers the controls that start a capture or bring in another text.
void ZiDumper::setRequestControlsEnabled(bool enabled)
{
    ui->buttonDumpMake->setEnabled(enabled);
    ui->buttonDumpClipboard->setEnabled(enabled);
    ui->groupBox_6->setEnabled(enabled);
    ui->buttonDumpOpen->setEnabled(enabled);
    ui->buttonDumpCompare->setEnabled(enabled);
}

void ZiDumper::showStatus(const QString& text) { statusBar()->showMessage(text); }

// Text sources

bool ZiDumper::clipboardText(ZiString& text)
{
    // The text is turned into the local 8-bit encoding, which the parser decodes from, and the
    // size limit applies to those bytes rather than to characters.
    const QByteArray bytes
        = QGuiApplication::clipboard()->text(QClipboard::Clipboard).toLocal8Bit();
    if (bytes.size() > maxDumpSize) {
        showStatus(
            tr("the clipboard holds more than %1 MB: not read").arg(maxDumpSize / (1024 * 1024)));
        return false;
    }
    text.clear();
    text.appendFromChars(bytes.constData());
    return true;
}

void ZiDumper::on_buttonDumpClipboard_clicked()
{
    ZiString text;
    if (clipboardText(text))
        showText(
            std::move(text), tr("dump from the clipboard"), tr("the clipboard holds no dump"), 0);
}

bool ZiDumper::readDumpFile(const QString& path, ZiString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showStatus(tr("%1 cannot be read").arg(path));
        return false;
    }
    // Refuses a file of known size before any of it is read into memory.
    if (file.size() > maxDumpSize) {
        showStatus(
            tr("%1 is larger than %2 MB: not read").arg(path).arg(maxDumpSize / (1024 * 1024)));
        return false;
    }
    // Read to the end rather than by the reported size, which some files do not have.
    const QByteArray bytes = file.read(maxDumpSize + 1);
    // One byte more than the limit was asked for, so a result above the limit means a file that is
    // too large, while one of exactly maxDumpSize bytes is accepted.
    if (bytes.size() > maxDumpSize) {
        showStatus(
            tr("%1 is larger than %2 MB: not read").arg(path).arg(maxDumpSize / (1024 * 1024)));
        return false;
    }
    text = ZiString(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}

// A file that cannot be read leaves the tree as it is, while one that can be read but holds no
// dump empties it. Only showText's effect on m_lastWasDump tells whether the file was a dump.
bool ZiDumper::openDump(const QString& path)
{
    ZiString text;
    if (!readDumpFile(path, text))
        return false;
    const QString name = QFileInfo(path).fileName();
    showText(std::move(text), tr("dump from %1").arg(name), tr("%1 holds no dump").arg(name), 0);
    return m_lastWasDump;
}

// QSaveFile writes to a temporary file and replaces the target only in commit, so a failed open, a
// short write or a failed commit leaves an existing file as it was.
bool ZiDumper::saveDump(const QString& path)
{
    QSaveFile file(path);
    const std::string& text = m_shownText.toStdString();
    if (!file.open(QIODevice::WriteOnly)
        || file.write(text.data(), static_cast<qint64>(text.size()))
            != static_cast<qint64>(text.size())
        || !file.commit()) {
        showStatus(tr("%1 could not be written").arg(path));
        return false;
    }
    showStatus(tr("dump saved to %1").arg(QFileInfo(path).fileName()));
    return true;
}

void ZiDumper::on_buttonDumpOpen_clicked()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open dump"));
    if (!path.isEmpty())
        openDump(path);
}

void ZiDumper::on_buttonDumpSave_clicked()
{
    // buildDump leaves m_shownText empty when the text it was given is no dump.
    if (m_shownText.isEmpty()) {
        showStatus(tr("no dump to save"));
        return;
    }
    const QString path = QFileDialog::getSaveFileName(this, tr("Save dump"));
    if (!path.isEmpty())
        saveDump(path);
}

// Only the first address counts, here and in dropEvent: several files dropped together open the
// first one.
void ZiDumper::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && urls.first().isLocalFile())
        event->acceptProposedAction();
}

void ZiDumper::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    openDump(urls.first().toLocalFile());
}

void ZiDumper::showText(ZiString text, const QString& shownAs, const QString& notADump, int pid)
{
    dumpText = std::move(text);
    buildDump();
    if (!m_lastWasDump) {
        showStatus(notADump);
        return;
    }
    // Set after buildDump, which resets it to 0. The number lets a later comparison ask the same
    // process again; 0 stands for a dump from a file or the clipboard.
    m_shownPid = pid;
    showStatus(m_lastEndsEarlyAt > 0 ? shownAs + QStringLiteral("; ")
                + tr("dump ends early at line %1").arg(m_lastEndsEarlyAt)
                                     : shownAs);
}

// The tree

void ZiDumper::buildDump()
{
    // The parser takes the text over: once it is read, the whole text is consumed.
    ZiDumpParser parser(std::move(dumpText));
    // A moved-from string may hold anything, so it is emptied explicitly.
    dumpText.clear();
    QList<QTreeWidgetItem*> topLevel;
    bool isDump = false;
    {
        // Taking the old entries out of the view walks every one of them, as long as a third of
        // the parse. The parse makes entries that belong to no view yet, so it runs meanwhile.
        std::thread parse([&] { isDump = parser.parseDump(topLevel); });
        // The worker touches only the parser, topLevel and isDump, while the widgets stay with
        // this thread. None of those three may be read here before join returns.
        retireTree();
        parse.join();
    }
    // Back to two columns: the mark column belongs to a comparison, and compareWithText takes its
    // presence as the sign that the tree shown came from one.
    ui->treeDump->setColumnCount(2);
    m_lastWasDump = isDump;
    // Must come before takeText, as lastLine counts line feeds in the text the parser still holds.
    // 0 means that every section is closed.
    m_lastEndsEarlyAt = m_lastWasDump && parser.endsEarly() ? parser.lastLine() : 0;
    m_shownPid = 0;
    m_shownText = m_lastWasDump ? parser.takeText() : ZiString();
    if (m_lastWasDump) {
        // The tree owns the entries from here on. They have to be in it before the loop below,
        // because setHidden has no effect on an entry that is in no tree.
        ui->treeDump->addTopLevelItems(topLevel);
        // A new tree shows every entry, so only the service objects found while parsing can
        // change.
        if (ui->checkDumpHideService->isChecked()) {
            const QList<QTreeWidgetItem*> services = parser.serviceObjects();
            for (QTreeWidgetItem* item : services) {
                item->setHidden(true);
                m_hiddenEntries.insert(item);
            }
            showVisibleCounts(services);
        }
    }
    // Runs for a text that is no dump too, so that the find label and the highlight match the
    // emptied tree.
    findAll();
}

// Fills 'item' from the section at the front of 'text' and cuts that section off, so that repeated
// calls read one section after another. With a { } b { } the first call uses 5 characters and
// leaves the rest for the next. The parser gets a copy, since the text is still needed for the
// cut.
void ZiDumper::buildDumpSection(QTreeWidgetItem* item, ZiString& text)
{
    ZiDumpParser parser(text);
    const std::size_t consumed = parser.parseSection(item);
    text.cutMid(0, static_cast<int>(consumed));
}

void ZiDumper::retireTree()
{
    // All of these refer to entries that are about to be freed, so they are cleared before the
    // entries leave the tree, even if the tree is already empty.
    m_matches.clear();
    m_currentMatch = -1;
    m_highlight->setCurrent(QModelIndex());
    m_countTexts.clear();
    m_hiddenEntries.clear();
    if (ui->treeDump->topLevelItemCount() == 0)
        return;
    // Freeing a large tree takes as long as building it; the entries are taken out at once
    // and freed in slices when the window is idle.
    const QList<QTreeWidgetItem*> old = ui->treeDump->invisibleRootItem()->takeChildren();
    // Added to what may still be waiting from an earlier tree; the entries now belong to
    // m_oldEntries alone.
    m_oldEntries.insert(m_oldEntries.end(), old.begin(), old.end());
    m_releaseTimer.start();
}

// Frees entries from the back of m_oldEntries for one time slice. An entry with children stays in
// the list while its last child is put behind it, and is deleted once it has none. A parent with
// two children goes second child, first child, parent, so no delete runs down a deep subtree.
void ZiDumper::releaseSomeOldEntries()
{
    QElapsedTimer slice;
    slice.start();
    int n = 0;
    while (!m_oldEntries.empty()) {
        QTreeWidgetItem* item = m_oldEntries.back();
        if (item->childCount() > 0) {
            // Taken one by one from the end: Qt then walks only the subtree of the child
            // taken, where taking all children at once walks the whole subtree every time.
            m_oldEntries.push_back(item->takeChild(item->childCount() - 1));
        } else {
            m_oldEntries.pop_back();
            delete item;
        }
        // The clock is read only every 1024 steps, as reading it at each one would add to the
        // work. On return the timer is still running and the next call goes on from the same list.
        if (++n % 1024 == 0 && slice.nsecsElapsed() > releaseSlice_ns)
            return;
    }
    m_releaseTimer.stop();
}

// Each call frees one slice at most, hence the loop. Used where no event loop will run the timer
// any more.
void ZiDumper::releaseOldEntries()
{
    while (!m_oldEntries.empty())
        releaseSomeOldEntries();
}

void ZiDumper::on_checkDumpHideService_toggled(bool /*hide*/) { applyFilters(); }

void ZiDumper::on_checkDumpOnlyDifferences_toggled(bool /*only*/) { applyFilters(); }

// Works out anew which entries are hidden, from both check boxes. The hidden ones are also kept in
// m_hiddenEntries, which findAll asks instead of the view, so the search has to run after the set
// is complete.
void ZiDumper::applyFilters()
{
    // The original counts must be back first: countIn does not understand "[9 of 12]", so a
    // section would keep a count from the previous filter.
    restoreCounts();
    const bool hideService = ui->checkDumpHideService->isChecked();
    const bool onlyDifferences = ui->checkDumpOnlyDifferences->isChecked();
    const QSet<QTreeWidgetItem*> different
        = onlyDifferences ? entriesWithDifferences(ui->treeDump) : QSet<QTreeWidgetItem*>();
    QList<QTreeWidgetItem*> hiddenServices;
    m_hiddenEntries.clear();
    for (QTreeWidgetItemIterator it(ui->treeDump); *it; ++it) {
        QTreeWidgetItem* item = *it;
        const bool service = hideService && isServiceObject(item);
        if (service)
            hiddenServices.append(item);
        // Entries inside an added or removed section are marked themselves.
        const bool hidden = service || (onlyDifferences && !different.contains(item));
        // The view is told only of entries whose state changes, as each such call makes it do work
        // of its own.
        if (item->isHidden() != hidden)
            item->setHidden(hidden);
        if (hidden)
            m_hiddenEntries.insert(item);
    }
    showVisibleCounts(hiddenServices);
    findAll();
}

void ZiDumper::showVisibleCounts(const QList<QTreeWidgetItem*>& hiddenServices)
{
    // The count of a section tells how many of its entries the filter leaves.
    QHash<QTreeWidgetItem*, int> hiddenIn;
    // Services at the top level have no section above them whose count could change.
    for (QTreeWidgetItem* item : hiddenServices)
        if (item->parent())
            ++hiddenIn[item->parent()];
    for (auto it = hiddenIn.cbegin(); it != hiddenIn.cend(); ++it) {
        QTreeWidgetItem* section = it.key();
        const QString text = section->text(1);
        const int total = countIn(text);
        // A section whose second column is an argument or empty has no count to rewrite and is
        // left alone.
        if (total < 0)
            continue;
        // The original text is kept for restoreCounts. With 3 entries hidden "[12]" becomes "[9 of
        // 12]"; the lower bound of 0 covers a count line that states fewer entries than are
        // hidden.
        m_countTexts.insert(section, text);
        section->setText(1, tr("[%1 of %2]").arg(std::max(0, total - it.value())).arg(total));
    }
}

void ZiDumper::restoreCounts()
{
    for (auto it = m_countTexts.cbegin(); it != m_countTexts.cend(); ++it)
        it.key()->setText(1, it.value());
    m_countTexts.clear();
}

// Compare

bool ZiDumper::compareWithText(ZiString text, const QString& source, int pid)
{
    // With nothing to compare against, the text is simply shown and becomes the base of the next
    // comparison.
    if (ui->treeDump->topLevelItemCount() == 0) {
        showText(std::move(text), source, tr("%1 holds no dump").arg(source), pid);
        return m_lastWasDump;
    }
    // Parsed before the tree is touched, so a text that holds no dump leaves the shown one in
    // place.
    ZiDumpParser parser(std::move(text));
    QList<QTreeWidgetItem*> after;
    if (!parser.parseDump(after)) {
        showStatus(tr("%1 holds no dump").arg(source));
        return false;
    }
    // Otherwise a count rewritten by the filter would differ from the same count in the new dump.
    restoreCounts();
    // Read before the column count is changed below; it tells whether the tree shown is itself the
    // result of a comparison.
    const bool compared = ui->treeDump->columnCount() > ZiDumpCompare::markColumn;
    // Taken out before retireTree, which then finds an empty tree and only clears the pointers to
    // entries. The other way round the entries would already be queued for freeing while they are
    // compared.
    QList<QTreeWidgetItem*> before = ui->treeDump->invisibleRootItem()->takeChildren();
    retireTree();
    m_hiddenEntries.clear();
    const ZiDumpCompare::Counts counts = ZiDumpCompare::compare(before, after, compared);
    m_oldEntries.insert(m_oldEntries.end(), before.begin(), before.end());
    m_releaseTimer.start();
    ui->treeDump->setColumnCount(ZiDumpCompare::markColumn + 1);
    ui->treeDump->addTopLevelItems(after);
    // The newer text becomes the one to save, and the new tree the base of the next comparison.
    m_shownText = parser.takeText();
    m_shownPid = pid;
    // Comes after the entries are in the tree, where they can be hidden, and also runs the search
    // again.
    applyFilters();
    showStatus(tr("compared with %1: %2 added, %3 removed, %4 changed")
                   .arg(source)
                   .arg(counts.added)
                   .arg(counts.removed)
                   .arg(counts.changed));
    return true;
}

bool ZiDumper::compareWithFile(const QString& path)
{
    ZiString text;
    return readDumpFile(path, text)
        && compareWithText(std::move(text), QFileInfo(path).fileName(), 0);
}

bool ZiDumper::compareWithClipboard()
{
    ZiString text;
    return clipboardText(text) && compareWithText(std::move(text), tr("the clipboard"), 0);
}

bool ZiDumper::compareWithNewCapture()
{
    // The process whose dump is shown is asked again, whatever is selected in the window. Only for
    // a dump that came from no process does the selection count.
    const int pid = m_shownPid > 0 ? m_shownPid : chosenPid();
    ZiString text;
    if (pid <= 0 || !captureProcess(pid, text))
        return false;
    const QString source = pid == static_cast<int>(getpid())
        ? tr("a new dump of this process")
        : tr("a new dump of process %1").arg(pid);
    return compareWithText(std::move(text), source, pid);
}

void ZiDumper::on_checkDumpPeriodic_toggled(bool on)
{
    // The first capture comes after a full period, not at once.
    if (on)
        m_periodicTimer.start();
    else
        m_periodicTimer.stop();
}

void ZiDumper::on_spinDumpPeriod_valueChanged(int seconds)
{
    m_periodicTimer.setInterval(seconds * 1000);
}

// Find

void ZiDumper::on_lineDumpFind_textChanged(const QString& /*text*/) { findAll(); }

void ZiDumper::on_lineDumpFind_returnPressed() { showMatch(1); }

void ZiDumper::on_buttonFindNext_clicked() { showMatch(1); }

void ZiDumper::on_buttonFindPrevious_clicked() { showMatch(-1); }

// Searches both columns of the visible entries and lists the matches in tree order, with none of
// them current yet. It must run again whenever the tree or the filters change, since m_matches
// holds pointers to entries.
void ZiDumper::findAll()
{
    const QString needle = ui->lineDumpFind->text();
    m_highlight->setNeedle(needle);
    m_highlight->setCurrent(QModelIndex());
    m_matches.clear();
    m_currentMatch = -1;
    if (!needle.isEmpty()) {
        const CaselessFinder finder(needle);
        // Entries the filters hide are not searched, nor is anything below them.
        std::vector<QTreeWidgetItem*> stack;
        QTreeWidgetItem* root = ui->treeDump->invisibleRootItem();
        // Children are pushed from last to first, so that the first one is popped first and the
        // entries are visited from top to bottom. showMatch relies on this order to step through
        // the tree.
        for (int i = root->childCount() - 1; i >= 0; --i)
            stack.push_back(root->child(i));
        while (!stack.empty()) {
            QTreeWidgetItem* item = stack.back();
            stack.pop_back();
            // Asking the view whether an entry is hidden costs more than the whole match.
            if (!m_hiddenEntries.isEmpty() && m_hiddenEntries.contains(item))
                continue;
            if (finder.isIn(ZiDumpItem::textOf(item, 0))
                || finder.isIn(ZiDumpItem::textOf(item, 1)))
                m_matches.append(item);
            for (int i = item->childCount() - 1; i >= 0; --i)
                stack.push_back(item->child(i));
        }
    }
    updateFindCount();
    // The needle changes how rows are painted but no data of theirs, so the view has to be told to
    // paint them again.
    ui->treeDump->viewport()->update();
}

// Moves to the next match for a step of 1 and to the previous one for -1, going round at both
// ends.
void ZiDumper::showMatch(int step)
{
    if (m_matches.isEmpty())
        return;
    const int n = static_cast<int>(m_matches.size());
    // With no current match a forward step starts at the first and a backward step at the last.
    // Otherwise, with 3 matches, back from 0 gives (0 - 1 + 3) % 3 = 2 and forward from 2 gives 0;
    // adding n keeps the left side of % from being negative.
    m_currentMatch = m_currentMatch < 0 ? (step > 0 ? 0 : n - 1) : (m_currentMatch + step + n) % n;
    QTreeWidgetItem* item = m_matches.at(m_currentMatch);
    for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent())
        parent->setExpanded(true);
    ui->treeDump->setCurrentItem(item);
    ui->treeDump->scrollToItem(item);
    // Taken from the view after setCurrentItem, so that it is the index of the match just chosen.
    m_highlight->setCurrent(ui->treeDump->currentIndex());
    updateFindCount();
    ui->treeDump->viewport()->update();
}

// The label is empty without a needle. Before the first step it tells the number of matches,
// afterwards the place of the current one counted from 1: index 0 of 5 shows as "1 of 5".
void ZiDumper::updateFindCount()
{
    if (ui->lineDumpFind->text().isEmpty())
        ui->labelFindCount->clear();
    else if (m_matches.isEmpty())
        ui->labelFindCount->setText(tr("no match"));
    else if (m_currentMatch < 0)
        ui->labelFindCount->setText(
            m_matches.size() == 1 ? tr("1 match") : tr("%1 matches").arg(m_matches.size()));
    else
        ui->labelFindCount->setText(tr("%1 of %2").arg(m_currentMatch + 1).arg(m_matches.size()));
}

// Copy

void ZiDumper::copySelection()
{
    QStringList lines;
    // In tree order, whatever order the rows were selected in.
    for (QTreeWidgetItemIterator it(ui->treeDump, QTreeWidgetItemIterator::Selected); *it; ++it)
        lines << (*it)->text(0) + QLatin1Char('\t') + (*it)->text(1);
    // With no row selected the clipboard keeps what it holds.
    if (!lines.isEmpty())
        QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void ZiDumper::copyCurrent(int column)
{
    if (const QTreeWidgetItem* item = ui->treeDump->currentItem())
        QGuiApplication::clipboard()->setText(item->text(column));
}

// The text copied is an application block of its own, so it can be pasted into this window again
// as a dump.
void ZiDumper::copySubtree()
{
    if (const QTreeWidgetItem* item = ui->treeDump->currentItem())
        QGuiApplication::clipboard()->setText(ZiDumpWriter::subtreeText(item));
}
