/*
 * Describes SQLTableWidget to Designer with constant answers and creates the widget on request,
 * with no settings beyond its parent.
 */
#include "sql_table_plugin.h"

#include <sql_table_widget.h>

#include <QIcon>

SQLTablePlugin::SQLTablePlugin(QObject* parent)
    : QObject(parent)
{
}

QString SQLTablePlugin::name() const { return QStringLiteral("SQLTableWidget"); }

QString SQLTablePlugin::group() const { return QStringLiteral("Editor Widgets"); }

QString SQLTablePlugin::toolTip() const { return QString(); }

QString SQLTablePlugin::whatsThis() const { return QString(); }

QString SQLTablePlugin::includeFile() const { return QStringLiteral("sql_table_widget.h"); }

// The two SQL widgets share the library's table icon.
QIcon SQLTablePlugin::icon() const { return QIcon(QStringLiteral(":/icons/sql_table.png")); }

bool SQLTablePlugin::isContainer() const { return false; }

// Ownership goes to the parent; with a null parent the caller has to delete the widget.
QWidget* SQLTablePlugin::createWidget(QWidget* parent) { return new SQLTableWidget(parent); }

bool SQLTablePlugin::isInitialized() const { return initialized; }

// Records the call and nothing else, so the order of repeated calls or a null editor does not
// matter.
void SQLTablePlugin::initialize(QDesignerFormEditorInterface*) { initialized = true; }

QString SQLTablePlugin::domXml() const
{
    // The class attribute has to match name(); the name attribute is the object name Designer
    // starts from.
    return QStringLiteral("<widget class=\"SQLTableWidget\" name=\"tableSQL\">\n"
                          "</widget>\n");
}
