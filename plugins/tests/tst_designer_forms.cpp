/*
 * Checks one form along two routes and expects the same properties from both. The run-time route
 * feeds the form file to QUiLoader with the build's plug-ins, the compiled route uses the class
 * made by uic, and both end in checkForm, which finds the widgets by object name. The other tests
 * question the plug-ins themselves: the widget names they offer, the include files they report and
 * the XML fragment for a new frame. The paths come from macros set by the build.
 */
#include "ui_designer_form.h"

#include <sql_record_widget.h>
#include <sql_table_widget.h>
#include <touchbuttframe.h>
#include <touchbutton.h>
#include <touchslider.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPluginLoader>
#include <QRegularExpression>
#include <QUiLoader>
#include <QtTest>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <memory>

// One form made with the five widgets, in Designer's two ways of using it: loaded at run time
// through the plug-ins, and compiled by uic with the plug-ins' include files.
class TestDesignerForms : public QObject {
    Q_OBJECT

private slots:
    void loaderOffersTheWidgets();
    void formLoadedAtRunTime();
    void formCompiledByUic();
    void formHeadersAreThePluginsIncludeFiles();
    void buttFrameDomXmlIsAForm();

private:
    static void loaderOnBuildTree(QUiLoader& loader);
    static void checkForm(QWidget* form);
};

// Clearing the default paths first keeps an installed copy of the plug-ins from being loaded in
// place of the ones just built.
void TestDesignerForms::loaderOnBuildTree(QUiLoader& loader)
{
    loader.clearPluginPaths();
    loader.addPluginPath(QStringLiteral(ZI_DESIGNER_PLUGIN_DIR));
}

// Serves both routes because uic and QUiLoader give the widgets the same object names. A failing
// QVERIFY or QCOMPARE returns from this function alone, so the callers make it their last step.
void TestDesignerForms::checkForm(QWidget* form)
{
    auto* table = form->findChild<SQLTableWidget*>(QStringLiteral("tableSQL"));
    QVERIFY(table);
    QCOMPARE(table->getTableName(), QStringLiteral("cars"));
    QCOMPARE(table->getConnectionName(), QStringLiteral("garage"));
    QVERIFY(table->isReadOnly());

    auto* record = form->findChild<SQLRecordWidget*>(QStringLiteral("recordSQL"));
    QVERIFY(record);
    QCOMPARE(record->toolTip(), QStringLiteral("One car"));

    auto* slider = form->findChild<TouchSlider*>(QStringLiteral("touchSlider"));
    QVERIFY(slider);
    QCOMPARE(slider->minimum(), -10.0);
    QCOMPARE(slider->maximum(), 10.0);
    QCOMPARE(slider->precision(), 0.5);
    QCOMPARE(slider->value(), 3.5);
    QCOMPARE(slider->caption(), QStringLiteral("Speed, km/h"));

    auto* frame = form->findChild<TouchButtFrame*>(QStringLiteral("touchButtFrame"));
    QVERIFY(frame);
    QCOMPARE(frame->orientation(), Qt::Vertical);
    QCOMPARE(frame->buttons(), QStringList({ QStringLiteral("Left"), QStringLiteral("Right") }));
    QCOMPARE(frame->currentIndex(), 1);

    auto* button = form->findChild<TouchButton*>(QStringLiteral("touchButton"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Go"));
    QVERIFY(button->isCheckable());
}

void TestDesignerForms::loaderOffersTheWidgets()
{
    QUiLoader loader;
    loaderOnBuildTree(loader);
    const QStringList available = loader.availableWidgets();
    for (const char* name :
        { "TouchSlider", "TouchButtFrame", "TouchButton", "SQLTableWidget", "SQLRecordWidget" })
        QVERIFY2(available.contains(QLatin1String(name)), name);
}

void TestDesignerForms::formLoadedAtRunTime()
{
    QUiLoader loader;
    loaderOnBuildTree(loader);
    QFile file(QStringLiteral(ZI_FORM_FILE));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const std::unique_ptr<QWidget> form(loader.load(&file));
    // load() returns null when the form cannot be built; stopping here keeps the null pointer from
    // checkForm and reports the loader's own message.
    QVERIFY2(form, qPrintable(loader.errorString()));
    checkForm(form.get());
}

void TestDesignerForms::formCompiledByUic()
{
    QWidget form;
    Ui::DesignerForm ui;
    ui.setupUi(&form);
    QCOMPARE(ui.touchSlider->parentWidget(), &form);
    checkForm(&form);
}

void TestDesignerForms::formHeadersAreThePluginsIncludeFiles()
{
    QFile file(QStringLiteral(ZI_FORM_FILE));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString ui = QString::fromUtf8(file.readAll());
    // Captures a class name and its header from the form's XML. The pattern needs class, extends
    // and header in this order with nothing but white space between them.
    static const QRegularExpression customWidget(QStringLiteral(
        "<class>(\\w+)</class>\\s*<extends>\\w+</extends>\\s*<header>([^<]+)</header>"));
    QMap<QString, QString> headers;
    for (const QRegularExpressionMatch& match : customWidget.globalMatch(ui))
        headers.insert(match.captured(1), match.captured(2));

    int checked = 0;
    for (const QString& name :
        QDir(QStringLiteral(ZI_DESIGNER_PLUGIN_DIR)).entryList(QDir::Files)) {
        QPluginLoader loader(QDir(QStringLiteral(ZI_DESIGNER_PLUGIN_DIR)).filePath(name));
        auto* widgets = qobject_cast<QDesignerCustomWidgetCollectionInterface*>(loader.instance());
        QVERIFY2(widgets, qPrintable(name));
        for (const QDesignerCustomWidgetInterface* widget : widgets->customWidgets()) {
            if (!headers.contains(widget->name()))
                continue;
            QCOMPARE(widget->includeFile(), headers.value(widget->name()));
            ++checked;
        }
    }
    // A header whose widget no plug-in offers is never compared in the loop, so without this count
    // a missing plug-in would go unnoticed.
    QCOMPARE(checked, headers.size());
}

// Designer drops a new frame from this fragment; it must be a form of its own, 100 x 100.
void TestDesignerForms::buttFrameDomXmlIsAForm()
{
    QPluginLoader plugin(QStringLiteral(BRISEL_PLUGIN_FILE));
    auto* widgets = qobject_cast<QDesignerCustomWidgetCollectionInterface*>(plugin.instance());
    QVERIFY(widgets);
    // The frame is the second widget in this plug-in's list. The array must outlive the buffer,
    // which reads it through the pointer and makes no copy.
    QByteArray domXml = widgets->customWidgets().at(1)->domXml().toUtf8();
    QBuffer buffer(&domXml);
    QUiLoader loader;
    loaderOnBuildTree(loader);
    const std::unique_ptr<QWidget> frame(loader.load(&buffer));
    // qobject_cast gives null for a null widget too, so this covers a failed load as well as a
    // wrong class.
    QVERIFY(qobject_cast<TouchButtFrame*>(frame.get()));
    QCOMPARE(frame->objectName(), QStringLiteral("touchButtFrame"));
    QCOMPARE(frame->size(), QSize(100, 100));
}

QTEST_MAIN(TestDesignerForms)
#include "tst_designer_forms.moc"
