/*
 * Describes SQLRecordWidget to Designer with constant answers and creates the widget on request,
 * with no settings beyond its parent.
 */
#include "sql_record_plugin.h"

#include <sql_record_widget.h>

#include <QIcon>

SQLRecordPlugin::SQLRecordPlugin(QObject* parent)
    : QObject(parent)
{
}

QString SQLRecordPlugin::name() const { return QStringLiteral("SQLRecordWidget"); }

QString SQLRecordPlugin::group() const { return QStringLiteral("Editor Widgets"); }

QString SQLRecordPlugin::toolTip() const { return QString(); }

QString SQLRecordPlugin::whatsThis() const { return QString(); }

// Code generated from a form includes this header, so it must be the one that declares the class
// given by name().
QString SQLRecordPlugin::includeFile() const { return QStringLiteral("sql_record_widget.h"); }

// The two SQL widgets share the library's table icon.
QIcon SQLRecordPlugin::icon() const { return QIcon(QStringLiteral(":/icons/sql_table.png")); }

bool SQLRecordPlugin::isContainer() const { return false; }

QWidget* SQLRecordPlugin::createWidget(QWidget* parent) { return new SQLRecordWidget(parent); }

bool SQLRecordPlugin::isInitialized() const { return initialized; }

// Needs nothing from the form editor, so null is accepted and a second call leaves the flag true.
void SQLRecordPlugin::initialize(QDesignerFormEditorInterface*) { initialized = true; }

QString SQLRecordPlugin::domXml() const
{
    return QStringLiteral("<widget class=\"SQLRecordWidget\" name=\"recordSQL\">\n"
                          "</widget>\n");
}
