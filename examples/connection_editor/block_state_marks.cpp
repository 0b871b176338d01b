/*
 * Turns each snapshot of a connection's statistics into a coloured dot and a tooltip on the
 * matching blocks. update() finds the figures by the block's type and name, flowState() compares
 * their count with the one of the call before, and show() creates or recolours the dot. The counts
 * and the marks live on between calls, so update() has to be called repeatedly for the flow to
 * show, and clear() forgets both.
 */
#include "block_state_marks.h"

#include <jov_blockview/block_item.h>
#include <jov_blockview/block_view.h>

#include <QBrush>
#include <QCoreApplication>
#include <QGraphicsEllipseItem>
#include <QPen>

namespace {
constexpr qreal dotSize = 12;

QString toQt(const ZiString& text) { return QString::fromLocal8Bit(text.data()); }

QString text(const BlockItem* block, const char* name)
{
    return block->propertyByName(QLatin1String(name)).value.toString();
}

QColor colorOf(BlockStateMarks::State state)
{
    switch (state) {
    case BlockStateMarks::Running:
        return QColor(40, 110, 220);
    case BlockStateMarks::Flowing:
        return QColor(30, 170, 60);
    case BlockStateMarks::Silent:
        return QColor(150, 150, 150);
    case BlockStateMarks::Error:
        return QColor(215, 30, 30);
    }
    return QColor();
}

// The class is no QObject and has no tr() of its own, so its name is given here as the translation
// context.
QString tr(const char* text) { return QCoreApplication::translate("BlockStateMarks", text); }
}

BlockStateMarks::~BlockStateMarks() { clear(); }

QString BlockStateMarks::describe(State state, const QString& reason)
{
    switch (state) {
    case Running:
        return tr("running");
    case Flowing:
        return tr("data flowing");
    case Silent:
        return tr("silent");
    case Error:
        return reason.isEmpty() ? tr("error") : tr("error: %1").arg(reason);
    }
    return QString();
}

BlockStateMarks::State BlockStateMarks::flowState(const QString& key, long long count, qint64 nowMs)
{
    Activity& activity = m_activity[key];
    // A first count of 0 is no change, but a first count above 0 is one. With a change at 5000 ms,
    // the part is Flowing up to 5999 ms and Silent from 6000 ms, unless the count changes again. A
    // changedMs of 0 means that no change was seen yet.
    if (count != activity.count && (activity.count >= 0 || count > 0))
        activity.changedMs = nowMs;
    activity.count = count;
    return activity.changedMs > 0 && nowMs - activity.changedMs < flowingMs ? Flowing : Silent;
}

void BlockStateMarks::update(
    BlockView* view, const ZiConnectionStatistics& statistics, qint64 nowMs)
{
    // The tables point into the statistics and must not outlive this call.
    QHash<QString, const ZiConnectionStatistics::Device*> devices;
    for (const auto& device : statistics.devices)
        devices.insert(toQt(device.path), &device);
    QHash<QString, const ZiConnectionStatistics::Filter*> filters;
    for (const auto& filter : statistics.filters)
        filters.insert(toQt(filter.name), &filter);
    QHash<QString, const ZiConnectionStatistics::Sender*> senders;
    for (const auto& sender : statistics.senders)
        senders.insert(toQt(sender.name), &sender);

    for (BlockItem* block : view->blocks()) {
        const int kind = block->propertyByName(QStringLiteral("__type")).value.toInt();
        if (kind == 1) {
            const auto* device = devices.value(text(block, "device"));
            if (!device)
                continue;
            // Taken before the state is looked at, so that the count is also followed while the
            // device is failed or opening. The prefix keeps a device and a filter of the same name
            // apart.
            const State flow = flowState(QStringLiteral("d:") + toQt(device->path),
                device->bytesRead + device->bytesWritten, nowMs);
            if (device->state == ZiConnectionStatistics::Failed)
                show(block, Error, toQt(device->error));
            else if (device->state == ZiConnectionStatistics::Open)
                show(block, flow, QString());
            else
                show(block, Running, QString());
        } else if (kind == 2) {
            if (const auto* filter = filters.value(text(block, "name")))
                show(block,
                    flowState(QStringLiteral("f:") + toQt(filter->name),
                        filter->packetsIn + filter->packetsOut, nowMs),
                    QString());
        } else if (kind == 3) {
            if (const auto* sender = senders.value(text(block, "name")))
                show(block,
                    flowState(QStringLiteral("s:") + toQt(sender->name), sender->sent, nowMs),
                    QString());
        }
    }
}

void BlockStateMarks::show(BlockItem* block, State state, const QString& reason)
{
    Mark& mark = m_marks[block];
    // The old dot was a child of the deleted block and went with it, so its pointer is dropped,
    // not deleted.
    if (!mark.block)
        mark = Mark(); // a block of the same address that came after a deleted one
    if (!mark.dot) {
        mark.block = block;
        const QRectF area = block->mainRect();
        // In the block's own coordinates: with a right edge at 100 and the top at 0, the dot spans
        // 84 to 96 across and 4 to 16 down.
        mark.dot = new QGraphicsEllipseItem(
            area.right() - dotSize - 4, area.top() + 4, dotSize, dotSize, block);
        mark.dot->setPen(QPen(Qt::white, 1.5));
    }
    mark.dot->setBrush(colorOf(state));
    const QString tip = describe(state, reason);
    mark.dot->setToolTip(tip);
    block->setToolTip(tip);
}

void BlockStateMarks::clear()
{
    // A block deleted meanwhile has a null pointer here and took its dot along; deleting that dot
    // again would be a double delete.
    for (const Mark& mark : qAsConst(m_marks))
        if (mark.block) {
            delete mark.dot;
            mark.block->setToolTip(QString());
        }
    m_marks.clear();
    m_activity.clear();
}
