/*
 * Fills the list once, in the constructor; passing this as QObject parent is what deletes the
 * plug-in objects with the collection.
 */
#include "briselcollection.h"

#include "touchbuttframeplugin.h"
#include "touchbuttonplugin.h"
#include "touchsliderplugin.h"

BriselCollection::BriselCollection(QObject* parent)
    : QObject(parent)
{
    widgets << new TouchSliderPlugin(this) << new TouchButtFramePlugin(this)
            << new TouchButtonPlugin(this);
}

QList<QDesignerCustomWidgetInterface*> BriselCollection::customWidgets() const { return widgets; }
