#pragma once

#include <zim/ziconnectionstatistics.h>

#include <QHash>
#include <QPointer>
#include <QString>

class BlockItem;
class BlockView;
class QGraphicsEllipseItem;

// Shows on each block of the diagram what its part of the running connection does: a dot in
// the block's corner (blue running, green data flowing, grey silent, red error) and the same
// as the block's tooltip, with the reason of an error. Blocks are matched to the figures by
// device path, filter name or sender name.
class BlockStateMarks {
public:
    enum State { Running, Flowing, Silent, Error };

    // A part counts as flowing while its figures changed within this time.
    static constexpr qint64 flowingMs = 1000;

    ~BlockStateMarks();

    void update(BlockView* view, const ZiConnectionStatistics& statistics, qint64 nowMs);
    // Takes the marks and tooltips off again.
    void clear();

    // What the mark of the block tells, as its tooltip says it; empty when it has none.
    static QString describe(State state, const QString& reason);

private:
    struct Activity {
        long long count = -1;
        qint64 changedMs = 0;
    };
    struct Mark {
        QPointer<BlockItem> block;
        QGraphicsEllipseItem* dot = nullptr; // a child of the block
    };

    State flowState(const QString& key, long long count, qint64 nowMs);
    void show(BlockItem* block, State state, const QString& reason);

    QHash<QString, Activity> m_activity;
    QHash<BlockItem*, Mark> m_marks;
};
