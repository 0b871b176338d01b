/*
 * Notes when the view's viewport gets a paint event while its model has rows, and pumps the event
 * loop until that happens or time runs out; the note stays set until it is reset.
 */
#include "paint_watcher.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>

PaintWatcher::PaintWatcher(QAbstractItemView* view)
    : QObject(view)
    , view(view)
{
    view->viewport()->installEventFilter(this);
}

bool PaintWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && view->model() && view->model()->rowCount() > 0)
        painted = true;
    return QObject::eventFilter(watched, event);
}

bool PaintWatcher::waitForRows(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!painted && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return painted;
}
