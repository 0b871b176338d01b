/*
 * Loads both Designer plug-in libraries and checks what they export, how their plug-in objects
 * answer and which widgets they create. The two loaders are shared by the whole run:
 * initTestCase() loads them, and collection() and plugin() fetch the interfaces from them for the
 * later tests. Qt Test runs the slots in the order of their declaration, and two of them depend on
 * it. initializeOnce() needs plug-in objects that nobody has initialised yet, and the last test
 * deletes a collection that the others have been using.
 */
#include <sql_record_widget.h>
#include <sql_table_widget.h>
#include <touchbuttframe.h>
#include <touchbutton.h>
#include <touchslider.h>

#include <dlfcn.h>

#include <QFile>
#include <QPluginLoader>
#include <QPointer>
#include <QtTest>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

// The plug-in libraries as Designer uses them: loaded from the build tree, cast to the
// collection interface, asked for their widgets.
class TestDesignerCollections : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pluginMetaData_data();
    void pluginMetaData();
    void answers_data();
    void answers();
    void pluginObjectsAreTheCollectionsChildren_data();
    void pluginObjectsAreTheCollectionsChildren();
    void initializeOnce();
    void touchSliderCreated();
    void touchButtFrameCreated();
    void touchButtonAndSqlWidgetsCreated();
    void sqlPluginsShareOneIcon();
    void iconBundles_data();
    void iconBundles();
    void collectionCreatedAnewAfterDeletion();

private:
    QDesignerCustomWidgetCollectionInterface* collection(const QString& file);
    QDesignerCustomWidgetInterface* plugin(const QString& file, int index);

    // The build supplies both file names as macros. The names the loaders report then serve as
    // keys, in the test rows and in collection().
    QPluginLoader brisel { QStringLiteral(BRISEL_PLUGIN_FILE) };
    QPluginLoader sqlTable { QStringLiteral(JOV_SQL_TABLE_PLUGIN_FILE) };
};

QDesignerCustomWidgetCollectionInterface* TestDesignerCollections::collection(const QString& file)
{
    // A name other than that of the first library selects the second, so a mistyped name does not
    // show up here.
    QPluginLoader& loader = file == brisel.fileName() ? brisel : sqlTable;
    return qobject_cast<QDesignerCustomWidgetCollectionInterface*>(loader.instance());
}

QDesignerCustomWidgetInterface* TestDesignerCollections::plugin(const QString& file, int index)
{
    QDesignerCustomWidgetCollectionInterface* widgets = collection(file);
    // QList::value() gives null for an index out of range, so a missing plug-in object comes back
    // as null instead of stopping the program.
    return widgets ? widgets->customWidgets().value(index) : nullptr;
}

void TestDesignerCollections::initTestCase()
{
    // When a check here fails, Qt Test skips the test functions; that is why later ones use
    // collection() without looking for null.
    QVERIFY2(brisel.load(), qPrintable(brisel.errorString()));
    QVERIFY2(sqlTable.load(), qPrintable(sqlTable.errorString()));
    QVERIFY(collection(brisel.fileName()));
    QVERIFY(collection(sqlTable.fileName()));
}

void TestDesignerCollections::pluginMetaData_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("brisel_plugin") << brisel.fileName();
    QTest::newRow("jov_sql_table_plugin") << sqlTable.fileName();
}

void TestDesignerCollections::pluginMetaData()
{
    QFETCH(QString, file);
    QPluginLoader& loader = file == brisel.fileName() ? brisel : sqlTable;
    // The identifier is read from the metadata embedded in the library, so this holds even before
    // an instance exists.
    QCOMPARE(loader.metaData().value(QLatin1String("IID")).toString(),
        QStringLiteral("org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface"));
    QObject* instance = loader.instance();
    QVERIFY(instance->qt_metacast("QDesignerCustomWidgetCollectionInterface"));
    // The root object has no parent; the last test relies on that when it deletes the object
    // itself.
    QVERIFY(!instance->parent());
    // The entry points Qt 6 looks up (it has no verification-data function any more). The
    // library is already loaded: this only takes another reference to it.
    void* library = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_NOLOAD);
    // With RTLD_NOLOAD the call gives null unless the library is already in the process, so this
    // also proves that the loader opened this very file.
    QVERIFY(library);
    QVERIFY(dlsym(library, "qt_plugin_instance"));
    QVERIFY(dlsym(library, "qt_plugin_query_metadata_v2"));
    // Gives back just the reference taken above; the loader still holds its own.
    dlclose(library);
}

void TestDesignerCollections::answers_data()
{
    // The index is the position in customWidgets(), so these rows fix the order of each collection
    // as well as the answers.
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("includeFile");
    QTest::addColumn<QString>("domXml");

    const QString b = brisel.fileName();
    const QString s = sqlTable.fileName();
    QTest::newRow("TouchSlider") << b << 0 << "TouchSlider"
                                 << "Brisel"
                                 << "touchslider.h"
                                 << "<widget class=\"TouchSlider\" name=\"touchSlider\">\n"
                                    "</widget>\n";
    // The only row with a full ui element: this widget comes with a starting size, the others with
    // a bare widget element.
    QTest::newRow("TouchButtFrame")
        << b << 1 << "TouchButtFrame"
        << "Brisel"
        << "touchbuttframe.h"
        << "<ui language=\"c++\">\n"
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
           "</ui>\n";
    QTest::newRow("TouchButton") << b << 2 << "TouchButton"
                                 << "Brisel"
                                 << "touchbutton.h"
                                 << "<widget class=\"TouchButton\" name=\"touchButton\">\n"
                                    "</widget>\n";
    QTest::newRow("SQLTableWidget") << s << 0 << "SQLTableWidget"
                                    << "Editor Widgets"
                                    << "sql_table_widget.h"
                                    << "<widget class=\"SQLTableWidget\" name=\"tableSQL\">\n"
                                       "</widget>\n";
    QTest::newRow("SQLRecordWidget") << s << 1 << "SQLRecordWidget"
                                     << "Editor Widgets"
                                     << "sql_record_widget.h"
                                     << "<widget class=\"SQLRecordWidget\" name=\"recordSQL\">\n"
                                        "</widget>\n";
}

void TestDesignerCollections::answers()
{
    QFETCH(QString, file);
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, group);
    QFETCH(QString, includeFile);
    QFETCH(QString, domXml);

    // The answers below are read through this pointer, so a missing plug-in object has to end the
    // row here.
    QDesignerCustomWidgetInterface* widget = plugin(file, index);
    QVERIFY(widget);
    QCOMPARE(widget->name(), name);
    QCOMPARE(widget->group(), group);
    QCOMPARE(widget->includeFile(), includeFile);
    QCOMPARE(widget->domXml(), domXml);
    QVERIFY(widget->toolTip().isEmpty());
    QVERIFY(widget->whatsThis().isEmpty());
    // The plug-ins leave this method to the interface, whose default is an empty string.
    QVERIFY(widget->codeTemplate().isEmpty());
    QVERIFY(!widget->isContainer());
    // An icon made from a missing file is not null itself; only asking it for a pixmap shows that
    // there is no picture.
    QVERIFY(!widget->icon().pixmap(16, 16).isNull());
}

void TestDesignerCollections::pluginObjectsAreTheCollectionsChildren_data()
{
    pluginMetaData_data();
}

// Casting by class name or by interface id must reach the same objects customWidgets() lists.
void TestDesignerCollections::pluginObjectsAreTheCollectionsChildren()
{
    QFETCH(QString, file);
    QObject* instance = (file == brisel.fileName() ? brisel : sqlTable).instance();
    const QList<QDesignerCustomWidgetInterface*> widgets = collection(file)->customWidgets();
    const QObjectList children = instance->children();
    // Equal sizes mean that the collection has no other children, and they make the index valid
    // for both lists.
    QCOMPARE(children.size(), widgets.size());
    for (int i = 0; i < children.size(); ++i) {
        // Children are kept in order of creation, which is also the order in which the constructor
        // appends them, so the same index must give the same object.
        QCOMPARE(qobject_cast<QDesignerCustomWidgetInterface*>(children.at(i)), widgets.at(i));
        // qt_metacast() returns an untyped pointer already adjusted to the interface part of the
        // object, so it may be cast straight to the interface but not to QObject.
        QCOMPARE(static_cast<QDesignerCustomWidgetInterface*>(
                     children.at(i)->qt_metacast("QDesignerCustomWidgetInterface")),
            widgets.at(i));
    }
}

void TestDesignerCollections::initializeOnce()
{
    for (QPluginLoader* loader : { &brisel, &sqlTable }) {
        for (QDesignerCustomWidgetInterface* widget :
            collection(loader->fileName())->customWidgets()) {
            // Holds only while no earlier test has called initialize() on these shared objects.
            QVERIFY2(!widget->isInitialized(), qPrintable(widget->name()));
            widget->initialize(nullptr);
            QVERIFY(widget->isInitialized());
            // The second call checks that initialising again is harmless and does not switch the
            // flag back.
            widget->initialize(nullptr);
            QVERIFY(widget->isInitialized());
        }
    }
}

void TestDesignerCollections::touchSliderCreated()
{
    // Lives on the stack and deletes the created widget when the test ends, even after a failed
    // check.
    QWidget parent;
    // The cast gives null if the plug-in creates some other class, which the next check catches.
    auto* slider = qobject_cast<TouchSlider*>(plugin(brisel.fileName(), 0)->createWidget(&parent));
    QVERIFY(slider);
    QCOMPARE(slider->parentWidget(), &parent);
    QCOMPARE(slider->minimum(), -5.0);
    QCOMPARE(slider->maximum(), 5.0);
    QCOMPARE(slider->precision(), 0.2);
    QCOMPARE(slider->value(), 2.2);
    // The text shows one decimal for the value 2.2 with a precision of 0.2.
    QCOMPARE(slider->valueText(), QStringLiteral("2.2"));
    QCOMPARE(slider->getLabelText(), QStringLiteral("Distanse"));
    QCOMPARE(slider->getUnitText(), QStringLiteral("meters"));
    // The caption joins label and unit with a comma and a space.
    QCOMPARE(slider->caption(), QStringLiteral("Distanse, meters"));
}

void TestDesignerCollections::touchButtFrameCreated()
{
    QWidget parent;
    auto* frame
        = qobject_cast<TouchButtFrame*>(plugin(brisel.fileName(), 1)->createWidget(&parent));
    QVERIFY(frame);
    QCOMPARE(frame->parentWidget(), &parent);
    QCOMPARE(frame->orientation(), Qt::Horizontal);
    // The order counts too: "First" has to come before "Second".
    QCOMPARE(frame->buttons(), QStringList({ QStringLiteral("First"), QStringLiteral("Second") }));
}

void TestDesignerCollections::touchButtonAndSqlWidgetsCreated()
{
    QWidget parent;
    // The indexes follow the collections: the button is third in its library, while the table
    // comes before the record widget in the other.
    QWidget* button = plugin(brisel.fileName(), 2)->createWidget(&parent);
    QVERIFY(qobject_cast<TouchButton*>(button));
    QCOMPARE(button->parentWidget(), &parent);
    QWidget* table = plugin(sqlTable.fileName(), 0)->createWidget(&parent);
    QVERIFY(qobject_cast<SQLTableWidget*>(table));
    QCOMPARE(table->parentWidget(), &parent);
    QWidget* record = plugin(sqlTable.fileName(), 1)->createWidget(&parent);
    QVERIFY(qobject_cast<SQLRecordWidget*>(record));
    QCOMPARE(record->parentWidget(), &parent);
}

void TestDesignerCollections::sqlPluginsShareOneIcon()
{
    const QList<QDesignerCustomWidgetInterface*> widgets
        = collection(sqlTable.fileName())->customWidgets();
    const QImage tableIcon = QPixmap(QStringLiteral(":/icons/sql_table.png")).toImage();
    // Two null images compare equal, so without this check a missing file could let the comparison
    // below pass.
    QVERIFY(!tableIcon.isNull());
    QCOMPARE(widgets.size(), 2);
    // Images in different formats compare unequal even when they look the same, hence the
    // conversion to the file's own format before comparing.
    for (QDesignerCustomWidgetInterface* widget : widgets)
        QCOMPARE(
            widget->icon().pixmap(16, 16).toImage().convertToFormat(tableIcon.format()), tableIcon);
}

void TestDesignerCollections::iconBundles_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : { "dialog-close", "view-grid", "edit-copy", "node", "expand_s_x",
             "expand_s_y", "expand_x", "expand_y", "configure", "zoom-fit-best", "node-add",
             "list-add", "edit-guides", "edit-clear-locationbar-rtl", "item", "edit-find",
             "sql_table", "edit-delete", "edit-paste", "edit-clear", "document-save", "touchbutton",
             "touchbuttframe", "touchslider" })
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Every icon comes in 16 pixels and, for a device pixel ratio of 2, in 32.
void TestDesignerCollections::iconBundles()
{
    QFETCH(QString, name);
    // A file that is missing or cannot be read gives a null image of size 0 by 0, so the size
    // checks report it as well.
    const QImage normal(QStringLiteral(":/icons/%1.png").arg(name));
    const QImage doubled(QStringLiteral(":/icons/%1@2x.png").arg(name));
    QCOMPARE(normal.size(), QSize(16, 16));
    QCOMPARE(doubled.size(), QSize(32, 32));
    for (const QImage& icon : { normal, doubled }) {
        // Counts the pixels that are more than half opaque. At least one image width of them is
        // required: 16 of the 256 pixels in the small icon, 32 of the 1024 in the large one.
        int shown = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                shown += qAlpha(icon.pixel(x, y)) > 127;
        QVERIFY2(shown >= icon.width(), "an icon must show something");
    }
}

void TestDesignerCollections::collectionCreatedAnewAfterDeletion()
{
    // QPointer turns null when its object is deleted, which is how the checks below notice the
    // deletion.
    QPointer<QObject> first = brisel.instance();
    QVERIFY(first);
    // Asking again gives the same object as long as it lives.
    QCOMPARE(brisel.instance(), first.data());
    QPointer<QObject> firstSlider = first->children().value(0);
    QVERIFY(firstSlider);

    // Raw pointers to this collection or its plug-in objects are invalid from here on, so the
    // checks below fetch everything anew.
    delete first.data();
    QVERIFY(!firstSlider); // the collection owns its plug-in objects
    // The library stays loaded; with the old root object gone, the loader creates another one.
    QObject* second = brisel.instance();
    QVERIFY(second);
    auto* widgets = qobject_cast<QDesignerCustomWidgetCollectionInterface*>(second);
    QVERIFY(widgets);
    QCOMPARE(widgets->customWidgets().size(), 3);
    QCOMPARE(widgets->customWidgets().at(0)->name(), QStringLiteral("TouchSlider"));
    // initializeOnce() has set this flag on the deleted slider plug-in, so false shows that the
    // object is a new one and not the old one reused.
    QVERIFY(!widgets->customWidgets().at(0)->isInitialized());
}

// Supplies main() with the application object that has to exist before widgets and pixmaps are
// created.
QTEST_MAIN(TestDesignerCollections)
#include "tst_designer_collections.moc"
