#pragma once

#include <QObject>

class QAbstractItemView;

// Tells when an item view has painted rows since the last reset.
class PaintWatcher : public QObject {
public:
    explicit PaintWatcher(QAbstractItemView* view);

    void reset() { painted = false; }
    // Runs the event loop until rows were painted; false after timeoutMs.
    bool waitForRows(int timeoutMs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* view;
    bool painted = false;
};
