/*
 * Describes TouchButton to Designer with constant answers and creates plain buttons on request,
 * leaving them with the widget's own defaults.
 */
#include "touchbuttonplugin.h"

#include <touchbutton.h>

#include <QIcon>

TouchButtonPlugin::TouchButtonPlugin(QObject* parent)
    : QObject(parent)
{
}

QString TouchButtonPlugin::name() const { return QStringLiteral("TouchButton"); }

QString TouchButtonPlugin::group() const { return QStringLiteral("Brisel"); }

QString TouchButtonPlugin::toolTip() const { return QString(); }

QString TouchButtonPlugin::whatsThis() const { return QString(); }

QString TouchButtonPlugin::includeFile() const { return QStringLiteral("touchbutton.h"); }

QIcon TouchButtonPlugin::icon() const { return QIcon(QStringLiteral(":/icons/touchbutton.png")); }

bool TouchButtonPlugin::isContainer() const { return false; }

// The new button is handed over to the parent, and nothing here keeps a pointer to it.
QWidget* TouchButtonPlugin::createWidget(QWidget* parent) { return new TouchButton(parent); }

bool TouchButtonPlugin::isInitialized() const { return initialized; }

// Setting the flag is all the work there is, so calling it twice or with null does no harm.
void TouchButtonPlugin::initialize(QDesignerFormEditorInterface*) { initialized = true; }

QString TouchButtonPlugin::domXml() const
{
    return QStringLiteral("<widget class=\"TouchButton\" name=\"touchButton\">\n"
                          "</widget>\n");
}
