#pragma once

#include <QWidget>

#include <memory>

class PacketTap;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;
class ZiObject;

// The pane that shows the recent packets of one block of the running connection: time, size,
// the bytes in hex and as text. Pause freezes the list (the newest packets wait, bounded, in
// the tap), Clear empties it. At most 'rowLimit' rows are kept; older ones go.
class PacketMonitor : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowLimit = 500;

    explicit PacketMonitor(QWidget* parent = nullptr);
    ~PacketMonitor() override;

    // Shows what 'source' reads or cuts out from now on, under the title; null shows nothing.
    void watch(ZiObject* source, const QString& title);
    bool isPaused() const;
    QTableWidget* table() const { return m_table; }

public slots:
    void setPaused(bool paused);
    void clear();
    // Moves the packets that came since the last call into the list.
    void poll();

private:
    void addRow(qint64 msecs, int size, const QByteArray& bytes);

    std::unique_ptr<PacketTap> m_tap;
    QLabel* m_title;
    QPushButton* m_pause;
    QTableWidget* m_table;
    QTimer* m_poll;
};
