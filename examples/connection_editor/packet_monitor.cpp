/*
 * Shows packets by polling: a timer takes what a PacketTap has gathered and appends it to a table.
 * watch() replaces the tap and starts or stops the timer with it. The pause button's checked state
 * is the only pause flag; while it is set, poll() leaves the packets in the tap, so resuming
 * brings in those still held there.
 */
#include "packet_monitor.h"

#include "packet_tap.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int pollMs = 100;

QString printable(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    // A byte from 0x80 up fails one of the two tests whether char is signed or not, so it becomes
    // a dot. Each byte gives one character: "one\n" is shown as "one.".
    for (char c : bytes)
        text += (c >= 0x20 && c < 0x7f) ? QLatin1Char(c) : QLatin1Char('.');
    return text;
}
}

PacketMonitor::PacketMonitor(QWidget* parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
    , m_pause(new QPushButton(tr("Pause"), this))
    , m_table(new QTableWidget(0, 4, this))
    , m_poll(new QTimer(this))
{
    setObjectName(QStringLiteral("packetMonitor"));
    m_pause->setObjectName(QStringLiteral("buttonPause"));
    m_pause->setCheckable(true);
    auto* clearButton = new QPushButton(tr("Clear"), this);
    clearButton->setObjectName(QStringLiteral("buttonClearPackets"));
    m_table->setObjectName(QStringLiteral("tablePackets"));
    m_table->setHorizontalHeaderLabels({ tr("Time"), tr("Size"), tr("Hex"), tr("Text") });
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 4);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Interactive);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // A byte takes three characters in the hex column with its space, so 36 digits are room for
    // about twelve bytes.
    m_table->setColumnWidth(2, m_table->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 36);
    QFont fixed = m_table->font();
    fixed.setFamily(QStringLiteral("monospace"));
    // The hint picks a fixed-pitch font where no family is called "monospace".
    fixed.setStyleHint(QFont::TypeWriter);
    m_table->setFont(fixed);

    // The hint must not widen the pane at the table's cost.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_title->setWordWrap(true);
    auto* bar = new QHBoxLayout;
    bar->addWidget(m_title, 1);
    bar->addWidget(m_pause);
    bar->addWidget(clearButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(m_table);

    connect(m_pause, &QPushButton::toggled, this, &PacketMonitor::setPaused);
    connect(clearButton, &QPushButton::clicked, this, &PacketMonitor::clear);
    m_poll->setInterval(pollMs);
    connect(m_poll, &QTimer::timeout, this, &PacketMonitor::poll);
    // Puts the pane in its idle state, with the hint shown and the timer stopped. It uses the
    // title, the table and the timer, so they must exist by now.
    watch(nullptr, QString());
}

PacketMonitor::~PacketMonitor() = default;

void PacketMonitor::watch(ZiObject* source, const QString& title)
{
    // The old tap goes before the table is cleared, so packets it still held cannot turn up under
    // the new title.
    m_tap.reset();
    clear();
    if (source) {
        m_tap = std::make_unique<PacketTap>();
        // A source that cannot be bound is treated like null: no tap, the hint as title, no
        // polling.
        if (!m_tap->watch(source))
            m_tap.reset();
    }
    m_title->setText(m_tap ? tr("Packets of %1").arg(title)
                           : tr("Select a device or filter of the running connection in the "
                                "table to see its packets."));
    if (m_tap)
        m_poll->start();
    else
        m_poll->stop();
}

bool PacketMonitor::isPaused() const { return m_pause->isChecked(); }

void PacketMonitor::setPaused(bool paused)
{
    // This emits toggled(), which calls this slot again; the second call finds the state already
    // set and emits nothing, so the recursion ends. After a click the button is already in the new
    // state.
    m_pause->setChecked(paused);
    m_pause->setText(paused ? tr("Resume") : tr("Pause"));
}

void PacketMonitor::clear() { m_table->setRowCount(0); }

void PacketMonitor::poll()
{
    if (!m_tap || isPaused())
        return;
    qint64 overflow = 0; // packets that came faster than the list takes them are not shown
    const QList<PacketTap::Packet> packets = m_tap->take(&overflow);
    if (packets.isEmpty())
        return;
    // The whole batch is painted once, not row by row.
    m_table->setUpdatesEnabled(false);
    for (const PacketTap::Packet& packet : packets)
        addRow(packet.msecsSinceEpoch, packet.size, packet.bytes);
    // Negative while the table is below the limit, and then the loop removes nothing. With 300
    // rows and 300 new ones, the 100 oldest go from the top.
    const int extra = m_table->rowCount() - rowLimit;
    for (int i = 0; i < extra; ++i)
        m_table->removeRow(0);
    m_table->setUpdatesEnabled(true);
    m_table->scrollToBottom();
}

void PacketMonitor::addRow(qint64 msecs, int size, const QByteArray& bytes)
{
    // The tap keeps only the start of a long packet: one of 300 bytes shows 300 as its size, then
    // its first 256 bytes and the dots.
    const QString shown = bytes.size() < size ? QStringLiteral(" ...") : QString();
    const QStringList cells {
        QDateTime::fromMSecsSinceEpoch(msecs).toString(QStringLiteral("HH:mm:ss.zzz")),
        QString::number(size),
        QString::fromLatin1(bytes.toHex(' ')) + shown,
        printable(bytes) + shown,
    };
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    // The cells stand in the order of the header labels. The table owns the items and deletes them
    // with their rows.
    for (int column = 0; column < cells.size(); ++column)
        m_table->setItem(row, column, new QTableWidgetItem(cells.at(column)));
}
