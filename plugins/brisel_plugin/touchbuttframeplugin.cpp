/*
 * Describes TouchButtFrame to Designer and creates sample frames for its forms. The descriptive
 * methods return constants, and the only state is the flag that initialize() sets and
 * isInitialized() reports. The class name in domXml() has to equal name(), since Designer matches
 * the two.
 */
#include "touchbuttframeplugin.h"

#include <touchbuttframe.h>

#include <QIcon>

TouchButtFramePlugin::TouchButtFramePlugin(QObject* parent)
    : QObject(parent)
{
}

QString TouchButtFramePlugin::name() const { return QStringLiteral("TouchButtFrame"); }

QString TouchButtFramePlugin::group() const { return QStringLiteral("Brisel"); }

QString TouchButtFramePlugin::toolTip() const { return QString(); }

QString TouchButtFramePlugin::whatsThis() const { return QString(); }

QString TouchButtFramePlugin::includeFile() const { return QStringLiteral("touchbuttframe.h"); }

QIcon TouchButtFramePlugin::icon() const
{
    return QIcon(QStringLiteral(":/icons/touchbuttframe.png"));
}

bool TouchButtFramePlugin::isContainer() const { return false; }

QWidget* TouchButtFramePlugin::createWidget(QWidget* parent)
{
    // The frame belongs to the parent it is given; the two sample buttons give an otherwise empty
    // frame something to show on the form.
    auto* frame = new TouchButtFrame(parent, Qt::Horizontal);
    frame->setButtons({ QStringLiteral("First"), QStringLiteral("Second") });
    return frame;
}

bool TouchButtFramePlugin::isInitialized() const { return initialized; }

// The form editor is not used, so null is accepted and a repeated call changes nothing.
void TouchButtFramePlugin::initialize(QDesignerFormEditorInterface*) { initialized = true; }

QString TouchButtFramePlugin::domXml() const
{
    // A complete ui element rather than a bare widget, because it also carries a starting geometry
    // of 100 by 100 pixels.
    return QStringLiteral("<ui language=\"c++\">\n"
                          " <widget class=\"TouchButtFrame\" name=\"touchButtFrame\">\n"
                          "  <property name=\"geometry\">\n"
                          "   <rect>\n"
                          "    <x>0</x>\n"
                          "    <y>0</y>\n"
                          "    <width>100</width>\n"
                          "    <height>100</height>\n"
                          "   </rect>\n"
                          "  </property>\n"
                          " </widget>\n"
                          "</ui>\n");
}
