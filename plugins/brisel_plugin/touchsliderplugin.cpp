/*
 * Describes TouchSlider to Designer and creates sliders already filled with sample values. The
 * descriptive methods return constants; createWidget() does the real work and keeps no pointer to
 * its result.
 */
#include "touchsliderplugin.h"

#include <touchslider.h>

#include <QIcon>

TouchSliderPlugin::TouchSliderPlugin(QObject* parent)
    : QObject(parent)
{
}

QString TouchSliderPlugin::name() const { return QStringLiteral("TouchSlider"); }

QString TouchSliderPlugin::group() const { return QStringLiteral("Brisel"); }

QString TouchSliderPlugin::toolTip() const { return QString(); }

QString TouchSliderPlugin::whatsThis() const { return QString(); }

QString TouchSliderPlugin::includeFile() const { return QStringLiteral("touchslider.h"); }

QIcon TouchSliderPlugin::icon() const { return QIcon(QStringLiteral(":/icons/touchslider.png")); }

bool TouchSliderPlugin::isContainer() const { return false; }

QWidget* TouchSliderPlugin::createWidget(QWidget* parent)
{
    auto* slider = new TouchSlider(parent);
    // Range and precision are in place before the value is set: 2.2 lies between -5 and 5 and is
    // 11 times 0.2.
    slider->setMinimum(-5.0);
    slider->setMaximum(5.0);
    slider->setPrecision(0.2);
    slider->setValue(2.2);
    slider->setLabelText(QStringLiteral("Distanse")); // assigns, then updateCaption()
    // Together with the label this makes the caption "Distanse, meters".
    slider->setUnitText(QStringLiteral("meters"));
    return slider;
}

bool TouchSliderPlugin::isInitialized() const { return initialized; }

// Only the flag changes; the form editor is ignored and may be null.
void TouchSliderPlugin::initialize(QDesignerFormEditorInterface*) { initialized = true; }

QString TouchSliderPlugin::domXml() const
{
    return QStringLiteral("<widget class=\"TouchSlider\" name=\"touchSlider\">\n"
                          "</widget>\n");
}
