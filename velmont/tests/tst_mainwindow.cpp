// The window without rendering: its form, what its constructor builds and what each control
// does to the view. The view is never shown, so no OpenGL context is needed.
#include "mainwindow.h"

#include <scenor/glcube_texture.h>
#include <scenor/glparticles_system.h>
#include <scenor/glprimitive_cube.h>
#include <scenor/light.h>
#include <scenor/renderer_deferred_shading.h>
#include <scenor/renderer_simple.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Where the layout holding the widget or spacer of the given name puts it, as "layout[index]".
QString placeInLayout(QWidget* window, const QString& name)
{
    // The search covers layouts at any depth below the window, those of the tab pages included. An
    // item's widget() is null for spacers and nested layouts, so the pointer is tested before its
    // name is read. The first match ends the search.
    for (QLayout* layout : window->findChildren<QLayout*>()) {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            const QWidget* widget = item->widget();
            if (widget && widget->objectName() == name)
                return QStringLiteral("%1[%2]").arg(layout->objectName()).arg(i);
        }
    }
    // A name that no layout holds gives a null string, which then fails the comparison with any
    // place a test row expects.
    return QString();
}

// Describes a layout as one string per item, in layout order, so that a whole column can be
// compared at once. A widget gives its object name, a spacer its size hint and policies as
// numbers: 20 by 107 with Minimum and Expanding becomes "spacer 20x107 1/7". A nested layout adds
// nothing, so the list can be shorter than layout->count().
QStringList layoutItemNames(QLayout* layout)
{
    QStringList names;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget()) {
            names << item->widget()->objectName();
        } else if (QSpacerItem* spacer = item->spacerItem()) {
            const QSizePolicy policy = spacer->sizePolicy();
            names << QStringLiteral("spacer %1x%2 %3/%4")
                         .arg(spacer->sizeHint().width())
                         .arg(spacer->sizeHint().height())
                         .arg(policy.horizontalPolicy())
                         .arg(policy.verticalPolicy());
        }
    }
    return names;
}

// Builds the text that layoutItemNames gives for a vertical spacer. The two format strings must
// stay the same, or the layout rows fail although the form is right.
QString spacerText(int width, int height)
{
    return QStringLiteral("spacer %1x%2 %3/%4")
        .arg(width)
        .arg(height)
        .arg(QSizePolicy::Minimum)
        .arg(QSizePolicy::Expanding);
}

QVector3D cameraShift(Camera before, Camera after) { return after.position() - before.position(); }

}

// Each test function, and each row of a table-driven one, gets a window of its own: init builds it
// and cleanup destroys it, so no test sees settings another one changed. MainWindow names this
// class a friend, which lets the tests read members such as loadedModel and selectionBox and call
// private slots. Most tests act as the user would, through a control, a signal of the view or a
// menu action, and then read the result from the view or the window.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formWidgets_data();
    void formWidgets();
    void formLayouts_data();
    void formLayouts();
    void slotsMeetOneObjectEach();
    void formWindow();
    void slotsInMetaObjectOrder();
    void formValuesReachNoSlot();
    void formConnectionsEnableDependentChecks();
    void viewTabShowsViewValues_data();
    void viewTabShowsViewValues();

    void controlsWriteViewSettings_data();
    void controlsWriteViewSettings();
    void renderModeComboGivesPolygonModes();
    void rendererCombo();
    void keysMoveCamera_data();
    void keysMoveCamera();

    void startUpBuildsScene();
    void removeLightButton();
    void removingSelectedLightKeepsSelectionBox();
    void selectionShowsBoxAroundObject();
    void selectingNothing();
    void materialEditsReachSelectedObject();
    void titleShowsRunningValue();

    void startsWithoutModel();
    void startsWithoutSphere();

    void openThroughFileMenu();
    void openThroughRecentFiles();
    void openThroughDrop();
    void brokenFileKeepsScene_data();
    void brokenFileKeepsScene();
    void resetViewFramesModel();

private:
    // VELMONT_TEST_MODELS must be a string literal, since it is joined to "/model." at compile
    // time. The suffix is appended as written, so its case matters on file systems that tell "3DS"
    // from "3ds".
    static QString modelPath(const QString& suffix)
    {
        return QStringLiteral(VELMONT_TEST_MODELS "/model.") + suffix;
    }
    QAction* fileMenuAction(const QString& text) const;
    // The model replaced the start-up scene: its objects are in the view, the old ones left.
    void verifyOpened(GLObjectBase* previous, const QString& path);

    // Changes the process's current folder as a side effect and leaves it changed; cleanup puts it
    // back.
    std::unique_ptr<MainWindow> makeWindow(const QString& dataParent);
    // The view is a member of the privately inherited form class, so only a friend of MainWindow
    // can reach it. That is why this is a member of the test class and not a free function beside
    // the helpers above.
    static Scenor* viewOf(MainWindow& w) { return w.view; }

    // The window under test. A test may replace it with one started in another folder; cleanup
    // destroys whichever is held at the end.
    std::unique_ptr<MainWindow> window;
    // The folder that was current before init, kept because makeWindow changes it for the whole
    // process.
    QString previousDir;
};

void TestMainWindow::initTestCase()
{
    // Recent files go to a test folder of their own, never the user's settings.
    QStandardPaths::setTestModeEnabled(true);
    // Test mode has to be on before this line, as it decides which folder writableLocation
    // returns. The file is removed once per run and not before each test, so the recent list may
    // carry entries from earlier tests; the tests look at its first entries and not at its whole
    // length.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .remove(QStringLiteral("velmont.ini"));
}

void TestMainWindow::init()
{
    // Saved before makeWindow runs, because makeWindow makes the data folder current.
    previousDir = QDir::currentPath();
    window = makeWindow(QStringLiteral(VELMONT_DATA_PARENT));
}

void TestMainWindow::cleanup()
{
    // The window goes first, so its destructor still runs with its data folder current.
    window.reset();
    QDir::setCurrent(previousDir);
}

// When the result is assigned to the member window, the new window is complete before the old one
// is destroyed, so for a moment both exist. A test that needs the old one gone first has to reset
// the pointer itself, as openThroughRecentFiles does.
std::unique_ptr<MainWindow> TestMainWindow::makeWindow(const QString& dataParent)
{
    // The window reads "data/..." relative to the current folder, as the program does after
    // making its own folder current.
    QDir::setCurrent(dataParent);
    return std::make_unique<MainWindow>();
}

// One row per property of a form object. Property names that start with "@" are no Qt properties:
// formWidgets works them out itself, for example "@tab" as index and title or "@items" as the
// combo box entries joined by "|". A new "@" name needs a branch there.
void TestMainWindow::formWidgets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("expected");

    // The row's tag is built from both names, such as "spinFOV.minimum", so a failure points at
    // one property. Text passed as a C string becomes a QVariant holding a QString, the type the
    // text properties return.
    auto row = [](const char* name, const char* className, const char* property,
                   const QVariant& expected) {
        QTest::addRow("%s.%s", name, property)
            << QString::fromLatin1(name) << QString::fromLatin1(className) << QByteArray(property)
            << expected;
    };
    // The parameters are doubles, so whole numbers in the calls below, such as 0 and 256, are
    // stored as doubles in the rows.
    auto spin = [&](const char* name, double min, double max, double value) {
        row(name, "SpinSlider", "minimum", min);
        row(name, "SpinSlider", "maximum", max);
        row(name, "SpinSlider", "value", value);
    };
    // Here decimals stays an int while the two steps are doubles. An int in the expected column
    // also makes formWidgets convert the value it read to int.
    auto spinSteps = [&](const char* name, int decimals, double single, double page) {
        row(name, "SpinSlider", "decimals", decimals);
        row(name, "SpinSlider", "singleStep", single);
        row(name, "SpinSlider", "pageStep", page);
    };
    auto label = [&](const char* name, const char* text) { row(name, "QLabel", "text", text); };
    auto check = [&](const char* name, const char* text, bool checked, bool enabled) {
        row(name, "QCheckBox", "text", text);
        row(name, "QCheckBox", "checked", checked);
        row(name, "QCheckBox", "enabled", enabled);
    };
    // The colour both buttons have in the bare form. The halo button shows another source once the
    // window is built: formValuesReachNoSlot checks that it then equals the view's own halo
    // colour.
    const QColor dark(10, 10, 10, 255);

    row("actionExit", "QAction", "text", "Exit");
    row("widget_2", "QWidget", "@place", "horizontalLayout[0]");
    row("labelName", "QLabel", "text", QString());
    row("labelName", "QLabel", "@font", "10 bold");
    // The property holds a flags type and not a number. The expected int, 0x84 or 132, makes
    // formWidgets convert the value it reads before comparing.
    row("labelName", "QLabel", "alignment", int(Qt::AlignCenter));
    row("tabWidget", "QTabWidget", "count", 4);
    row("tabWidget", "QTabWidget", "currentIndex", 3);
    row("tab", "QWidget", "@tab", "0 View");
    label("label", "FOV");
    spin("spinFOV", 0.1, 179.9, 60);
    label("label_2", "accomodation time");
    spin("spinAccom", 0, 256, 32);
    row("spinAccom", "SpinSlider", "tracking", true);
    label("label_8", "accomodation max speed");
    spin("spinAccomMS", 0.01, 1, 0.1);
    spinSteps("spinAccomMS", 3, 0.1, 1);
    row("spinAccomMS", "SpinSlider", "tracking", true);
    label("label_9", "dynamic cubemap size");
    spin("spinCubemapSize", 16, 2048, 512);
    spinSteps("spinCubemapSize", 0, 16, 512);
    row("spinCubemapSize", "SpinSlider", "tracking", false);
    label("label_10", "shadowmap size");
    spin("spinShadowmapSize", 16, 2048, 512);
    spinSteps("spinShadowmapSize", 0, 16, 512);
    row("spinShadowmapSize", "SpinSlider", "tracking", true);
    row("pushButton", "QPushButton", "text", "remove light");
    row("pushButton_2", "QPushButton", "text", "reload shaders");
    row("pushButton_3", "QPushButton", "text", "rebuff all");
    row("comboViewRenderMode", "QComboBox", "@items", "point|wireframe|solid");
    row("comboViewRenderMode", "QComboBox", "currentIndex", 2);
    row("comboBox", "QComboBox", "@items", "simple|per-pixel|deferred shading");
    row("comboBox", "QComboBox", "currentIndex", 0);
    row("colorHalo", "ColorButton", "color", dark);
    label("label_11", "halo fill alpha");
    spin("spinHaloFillAlpha", 0, 1, 0.3);
    spinSteps("spinHaloFillAlpha", 3, 0.01, 0.1);
    check("checkCameraOrbit", "orbit camera", true, true);
    check("checkSelectionHalo", "selection halo", true, true);
    check("checkBadAccum", "bad accumulation", false, true);
    check("checkDynamicReflections", "dynamic reflections", false, true);
    check("checkHDR", "HDR", false, true);
    // Ticked but disabled: this box and the next depend on HDR, which starts unticked.
    // formConnectionsEnableDependentChecks covers how they become available.
    check("checkAccomodation", "accomodation", true, false);
    check("checkBloom", "bloom", false, false);
    check("checkFXAA", "FXAA", false, true);
    check("checkMSAA", "MSAA", false, true);
    check("checkShadows", "shadows", false, true);
    check("checkSoftShadows", "soft shadows", false, false);
    label("label_7", "ambient");
    row("colorAmbient", "ColorButton", "color", dark);
    row("tab_2", "QWidget", "@tab", "1 Object");
    row("objectEditor", "GLObjectEditor", "@place", "verticalLayout_4[0]");
    row("tab_3", "QWidget", "@tab", "2 Material");
    row("matEditor", "MaterialEditor", "@place", "verticalLayout_5[0]");
    // The title holds letters outside ASCII, so the source must stay saved as UTF-8 for this row
    // to match.
    row("tab_4", "QWidget", "@tab", QString::fromUtf8("3 Страница"));
    row("treeProperties", "PropertyEditor", "@place", "verticalLayout_2[0]");
    row("treeProperties", "PropertyEditor", "@header", "1");
    row("view", "Scenor", "@place", "horizontalLayout[1]");
    row("view", "Scenor", "@sizePolicy", "Expanding/Preferred");
}

void TestMainWindow::formWidgets()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, expected);

    // The form alone, as setupUi leaves it: the window's constructor changes some values after.
    QMainWindow host;
    // The form object only holds pointers. The widgets that setupUi creates belong to host and are
    // deleted with it.
    Ui::MainWindow form;
    form.setupUi(&host);
    QObject* object = host.findChild<QObject*>(name);
    QVERIFY2(object, qPrintable(name));
    QCOMPARE(QString::fromLatin1(object->metaObject()->className()), className);
    // Null for actionExit, which is a QAction and no widget. The branches below that use this
    // pointer are reached only by rows that name widgets.
    auto* widget = qobject_cast<QWidget*>(object);
    QVariant actual;
    // The "@" names are tested first; whatever is left is read as a Qt property of that name.
    if (property == "@place") {
        actual = placeInLayout(&host, name);
    } else if (property == "@font") {
        const QFont font = widget->font();
        actual = QStringLiteral("%1 %2")
                     .arg(font.pointSize())
                     .arg(font.weight() == QFont::Bold ? "bold" : "normal");
    } else if (property == "@items") {
        auto* combo = qobject_cast<QComboBox*>(object);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        actual = items.join('|');
    } else if (property == "@tab") {
        auto* tabs = host.findChild<QTabWidget*>("tabWidget");
        // For a widget that is not a page of the tab widget indexOf gives -1, so the text starts
        // with "-1" and the comparison fails.
        const int index = tabs->indexOf(widget);
        actual = QStringLiteral("%1 %2").arg(index).arg(tabs->tabText(index));
    } else if (property == "@header") {
        actual = qobject_cast<QTreeWidget*>(object)->headerItem()->text(0);
    } else if (property == "@sizePolicy") {
        const QSizePolicy policy = widget->sizePolicy();
        actual = QStringLiteral("%1/%2").arg(
            policy.horizontalPolicy() == QSizePolicy::Expanding ? "Expanding" : "other",
            policy.verticalPolicy() == QSizePolicy::Preferred ? "Preferred" : "other");
    } else {
        // A misspelt property gives an invalid QVariant. The check below reports it under its name
        // before any comparison is made.
        actual = object->property(property.constData());
        QVERIFY2(actual.isValid(), property.constData());
        // Enum and flag properties come back as their own types. Converting them lets a row state
        // a plain int, as the alignment row does.
        if (expected.metaType().id() == QMetaType::Int)
            actual.convert(QMetaType::fromType<int>());
    }
    QCOMPARE(actual, expected);
}

void TestMainWindow::slotsMeetOneObjectEach()
{
    // The automatic connection binds a slot to every descendant of its name, editors' inner
    // widgets included: each name must belong to the one control meant.
    const QMetaObject& meta = MainWindow::staticMetaObject;
    // The name is everything between "on_" and the last underscore before the parameter list. So
    // on_spinFOV_valueChanged(double) gives "spinFOV", and on_pushButton_2_clicked() gives
    // "pushButton_2" and not "pushButton". Slots such as glInit() do not match and are passed
    // over.
    const QRegularExpression byName(QStringLiteral("^on_(.+)_[^_]+\\("));
    // Starting at methodOffset leaves out the methods inherited from QMainWindow and its bases.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QString signature = QString::fromLatin1(meta.method(i).methodSignature());
        const QRegularExpressionMatch match = byName.match(signature);
        if (!match.hasMatch())
            continue;
        const QString name = match.captured(1);
        const bool isWindow = window->objectName() == name;
        // findChildren does not return the window itself, but the automatic connection considers
        // it too, so it is counted separately. A sum of 0 means a slot whose control was renamed
        // or removed, a sum of 2 or more a slot that several objects would trigger.
        QCOMPARE(window->findChildren<QObject*>(name).size() + (isWindow ? 1 : 0), 1);
    }
}

// Each row lists a layout's items from first to last, with spacers in the form spacerText gives.
// Adding or moving a control in the form means changing the matching list here.
void TestMainWindow::formLayouts_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("horizontalLayout") << "horizontalLayout" << QStringList { "widget_2", "view" };
    QTest::newRow("verticalLayout") << "verticalLayout" << QStringList { "labelName", "tabWidget" };
    QTest::newRow("verticalLayout_3")
        << "verticalLayout_3"
        << QStringList { "label", "spinFOV", "label_2", "spinAccom", "label_8", "spinAccomMS",
               "label_9", "spinCubemapSize", "label_10", "spinShadowmapSize", "pushButton",
               "pushButton_2", "pushButton_3", "comboViewRenderMode", "comboBox", "colorHalo",
               "label_11", "spinHaloFillAlpha", "checkCameraOrbit", "checkSelectionHalo",
               "checkBadAccum", "checkDynamicReflections", "checkHDR", "checkAccomodation",
               "checkBloom", "checkFXAA", "checkMSAA", "checkShadows", "checkSoftShadows",
               "label_7", "colorAmbient", spacerText(20, 107) };
    QTest::newRow("verticalLayout_4")
        << "verticalLayout_4" << QStringList { "objectEditor", spacerText(20, 1) };
    QTest::newRow("verticalLayout_5")
        << "verticalLayout_5" << QStringList { "matEditor", spacerText(20, 1) };
    QTest::newRow("verticalLayout_2") << "verticalLayout_2" << QStringList { "treeProperties" };
}

void TestMainWindow::formLayouts()
{
    QFETCH(QString, layout);
    QFETCH(QStringList, items);
    // Unlike formWidgets this looks at the finished window, so the rows also fail if the
    // constructor adds items to one of these layouts.
    auto* found = window->findChild<QLayout*>(layout);
    QVERIFY(found);
    QCOMPARE(layoutItemNames(found), items);
    if (layout == "horizontalLayout") {
        auto* box = qobject_cast<QBoxLayout*>(found);
        // With stretch 0 for the side panel and 1 for the view, extra width goes to the view when
        // the window grows.
        QCOMPARE(box->stretch(0), 0);
        QCOMPARE(box->stretch(1), 1);
    }
    if (layout == "verticalLayout")
        QCOMPARE(found->spacing(), 2);
}

void TestMainWindow::formWindow()
{
    QCOMPARE(window->objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(window->size(), QSize(1246, 844));
    QCOMPARE(window->centralWidget()->objectName(), QStringLiteral("centralwidget"));
    QCOMPARE(window->statusBar()->objectName(), QStringLiteral("statusbar"));
    // The exit action is in no menu or tool bar: only the window holds it.
    auto* exit = window->findChild<QAction*>("actionExit");
    QCOMPARE(exit->parent(), window.get());
    // An action's parent only owns it. associatedObjects lists what the action was added to, so
    // the list is empty although the parent is the window.
    QVERIFY(exit->associatedObjects().isEmpty());

    // The icons are our own pictures compiled into the program.
    const QImage appIcon(":/icons/velmont_128.png");
    // This also catches a picture left out of the resources: a null image has size 0x0.
    QCOMPARE(appIcon.size(), QSize(128, 128));
    // Images compare equal only if their formats agree as well, and a picture that went through a
    // pixmap may come back in another one. Both sides are therefore brought to the same format
    // first.
    QCOMPARE(window->windowIcon().pixmap(128).toImage().convertToFormat(
                 QImage::Format_ARGB32_Premultiplied),
        appIcon.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    const QImage exitIcon(":/icons/application-exit.png");
    QVERIFY(!exitIcon.isNull());
    QCOMPARE(exit->icon()
                 .pixmap(exitIcon.size())
                 .toImage()
                 .convertToFormat(QImage::Format_ARGB32_Premultiplied),
        exitIcon.convertToFormat(QImage::Format_ARGB32_Premultiplied));

    // The window has to be visible before the action is triggered, or its being hidden afterwards
    // would prove nothing.
    QSignalSpy closed(exit, &QAction::triggered);
    window->show();
    QVERIFY(window->isVisible());
    exit->trigger();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!window->isVisible());
}

void TestMainWindow::slotsInMetaObjectOrder()
{
    // The meta-object lists slots in the order the header declares them, with normalized
    // signatures: no parameter names and no space after commas. A slot that is added, moved or
    // given other parameters in mainwindow.h needs the same change in this list.
    const QStringList expected {
        "glInit()",
        "on_actionExit_triggered()",
        "on_spinFOV_valueChanged(double)",
        "on_spinAccom_valueChanged(double)",
        "on_spinAccomMS_valueChanged(double)",
        "on_spinCubemapSize_valueChanged(double)",
        "on_spinShadowmapSize_valueChanged(double)",
        "on_spinHaloFillAlpha_valueChanged(double)",
        "on_pushButton_clicked()",
        "on_pushButton_2_clicked()",
        "on_pushButton_3_clicked()",
        "on_comboBox_currentIndexChanged(int)",
        "on_comboViewRenderMode_currentIndexChanged(int)",
        "on_checkSelectionHalo_toggled(bool)",
        "on_checkDynamicReflections_toggled(bool)",
        "on_checkHDR_toggled(bool)",
        "on_checkAccomodation_toggled(bool)",
        "on_checkBloom_toggled(bool)",
        "on_checkFXAA_toggled(bool)",
        "on_checkMSAA_toggled(bool)",
        "on_checkShadows_toggled(bool)",
        "on_checkSoftShadows_toggled(bool)",
        "on_checkCameraOrbit_toggled(bool)",
        "on_colorAmbient_colorChanged(QColor)",
        "on_colorHalo_colorChanged(QColor)",
        "on_view_glKeyPressEvent(QKeyEvent*)",
        "on_view_keyEvent(Qt::Key,Qt::KeyboardModifiers)",
        "hoverChanged(GLObjectBase*,GLObjectBase*)",
        "selectionChanged(GLObjectBase*,GLObjectBase*)",
        "materialChanged()",
    };
    const QMetaObject& meta = MainWindow::staticMetaObject;
    QStringList actual;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        // Signals and invokable methods share the index range with slots, so they are filtered out
        // here.
        if (method.methodType() == QMetaMethod::Slot) {
            QCOMPARE(method.access(), QMetaMethod::Private);
            actual << QString::fromLatin1(method.methodSignature());
        }
    }
    QCOMPARE(actual, expected);
}

void TestMainWindow::formValuesReachNoSlot()
{
    // Every setting the controls write still has the view's own default: the form's initial
    // values were set before the slots were connected. The two features switched on at start
    // and the halo colour the window copies from the view are the exceptions.
    Scenor fresh;
    // The expected values come from a newly made view and not from numbers written here, so a
    // changed default in the view needs no change in this test.
    Scenor* view = viewOf(*window);
    // selectionHalo and cameraOrbit are left out on purpose: they are the two features switched on
    // at start and are checked on their own below.
    const QStringList settings { "fov", "accommodationTime", "accommodationMaxSpeed",
        "dynamicCubemapSize", "dynamicReflections", "shadowmapSize", "shadows", "softShadows",
        "hdr", "accommodation", "bloom", "fxaa", "msaa", "haloColor", "haloFillAlpha",
        "polygonMode", "ambientColor", "reinitRequested" };
    for (const QString& setting : settings) {
        const QByteArray name = setting.toLatin1();
        // Without this check a misspelt name would pass, as both views would return an invalid
        // value and the two would compare equal.
        QVERIFY2(fresh.property(name).isValid(), name.constData());
        QCOMPARE(view->property(name), fresh.property(name));
    }
    // A slot that ran would have asked for new render targets.
    QVERIFY(!view->reinitRequested());
    QCOMPARE(window->findChild<ColorButton*>("colorHalo")->color(), view->haloColor());
    QVERIFY(view->selectionHalo());
    QVERIFY(view->cameraOrbit());
    QCOMPARE(view->backgroundColor(), QColor(Qt::lightGray));
    QVERIFY(dynamic_cast<RendererDeferredShading*>(view->renderer()));
    QVERIFY(view->renderTimerId() > 0);
}

// Each dependent box must follow its own master only. That is why soft shadows is checked while
// HDR is on, and bloom while shadows is on. Both masters start unticked, so the first
// setChecked(true) really changes them and emits toggled.
void TestMainWindow::formConnectionsEnableDependentChecks()
{
    auto* hdr = window->findChild<QCheckBox*>("checkHDR");
    auto* accommodation = window->findChild<QCheckBox*>("checkAccomodation");
    auto* bloom = window->findChild<QCheckBox*>("checkBloom");
    auto* shadows = window->findChild<QCheckBox*>("checkShadows");
    auto* soft = window->findChild<QCheckBox*>("checkSoftShadows");

    hdr->setChecked(true);
    QVERIFY(accommodation->isEnabled());
    QVERIFY(bloom->isEnabled());
    QVERIFY(!soft->isEnabled());
    hdr->setChecked(false);
    QVERIFY(!accommodation->isEnabled());
    QVERIFY(!bloom->isEnabled());

    shadows->setChecked(true);
    QVERIFY(soft->isEnabled());
    QVERIFY(!bloom->isEnabled());
    shadows->setChecked(false);
    QVERIFY(!soft->isEnabled());
}

// Pairs each control with the view property it shows. The control's name is also the row's tag, so
// each control can appear only once without making two rows look alike in the output.
void TestMainWindow::viewTabShowsViewValues_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QByteArray>("controlProperty");
    QTest::addColumn<QByteArray>("viewProperty");
    const auto row = [](const char* control, const char* controlProperty, const char* setting) {
        QTest::newRow(control) << QString::fromLatin1(control) << QByteArray(controlProperty)
                               << QByteArray(setting);
    };
    row("spinFOV", "value", "fov");
    row("spinAccom", "value", "accommodationTime");
    row("spinAccomMS", "value", "accommodationMaxSpeed");
    row("spinCubemapSize", "value", "dynamicCubemapSize");
    row("spinShadowmapSize", "value", "shadowmapSize");
    row("spinHaloFillAlpha", "value", "haloFillAlpha");
    row("checkCameraOrbit", "checked", "cameraOrbit");
    row("checkSelectionHalo", "checked", "selectionHalo");
    row("checkDynamicReflections", "checked", "dynamicReflections");
    row("checkHDR", "checked", "hdr");
    row("checkAccomodation", "checked", "accommodation");
    row("checkBloom", "checked", "bloom");
    row("checkFXAA", "checked", "fxaa");
    row("checkMSAA", "checked", "msaa");
    row("checkShadows", "checked", "shadows");
    row("checkSoftShadows", "checked", "softShadows");
    row("colorAmbient", "color", "ambientColor");
    row("colorHalo", "color", "haloColor");
}

void TestMainWindow::viewTabShowsViewValues()
{
    // The user reads the view's settings off the tab before touching anything.
    QFETCH(QString, control);
    QFETCH(QByteArray, controlProperty);
    QFETCH(QByteArray, viewProperty);
    QObject* widget = window->findChild<QObject*>(control);
    QVERIFY(widget);
    const QVariant shown = widget->property(controlProperty);
    const QVariant used = viewOf(*window)->property(viewProperty);
    // An invalid value would convert to 0 or false and could match by chance, so both are checked
    // before any conversion.
    QVERIFY(shown.isValid() && used.isValid());
    // The view's type decides how the two are compared. A spin box gives a double even where the
    // view keeps a whole number, so the last branch compares both as doubles and 512.0 matches
    // 512.
    if (used.typeId() == QMetaType::QColor)
        QCOMPARE(shown.value<QColor>(), used.value<QColor>());
    else if (used.typeId() == QMetaType::Bool)
        QCOMPARE(shown.toBool(), used.toBool());
    else
        QCOMPARE(shown.toDouble(), used.toDouble());
}

// Each row gives a control, the value to send, the view property it should reach and the value
// expected there. An invalid expected value asks only for a positive result. The reinit column
// says whether the change must make the view ask for new render targets, as the sizes, HDR and
// bloom do.
void TestMainWindow::controlsWriteViewSettings_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<bool>("reinit");

    QTest::newRow("fov") << "spinFOV" << QVariant(45.5) << QByteArray("fov") << QVariant(45.5)
                         << false;
    QTest::newRow("accommodation time")
        << "spinAccom" << QVariant(100.25) << QByteArray("accommodationTime") << QVariant(100.25)
        << false;
    QTest::newRow("accommodation max speed")
        << "spinAccomMS" << QVariant(0.375) << QByteArray("accommodationMaxSpeed")
        << QVariant(0.375) << false;
    // The control sends a double and the view keeps a whole number. The fraction is cut off, not
    // rounded: 100.9 must arrive as 100, where rounding would give 101.
    QTest::newRow("cube-map size truncated")
        << "spinCubemapSize" << QVariant(100.9) << QByteArray("dynamicCubemapSize") << QVariant(100)
        << true;
    QTest::newRow("shadow-map size truncated")
        << "spinShadowmapSize" << QVariant(700.99) << QByteArray("shadowmapSize") << QVariant(700)
        << true;
    // 1e300 is far outside the range of int, and converting such a double directly is undefined in
    // C++. The row names no exact result; the size that reaches the view only has to be above
    // zero.
    QTest::newRow("cube-map size beyond int")
        << "spinCubemapSize" << QVariant(1e300) << QByteArray("dynamicCubemapSize") << QVariant()
        << true;
    QTest::newRow("halo fill alpha") << "spinHaloFillAlpha" << QVariant(0.625)
                                     << QByteArray("haloFillAlpha") << QVariant(0.625) << false;
    // Boxes that start ticked are sent false, the others true. setChecked emits toggled only when
    // the state changes, so sending a box the state it already has would not run its slot.
    QTest::newRow("halo off") << "checkSelectionHalo" << QVariant(false)
                              << QByteArray("selectionHalo") << QVariant(false) << false;
    QTest::newRow("dynamic reflections")
        << "checkDynamicReflections" << QVariant(true) << QByteArray("dynamicReflections")
        << QVariant(true) << false;
    QTest::newRow("hdr") << "checkHDR" << QVariant(true) << QByteArray("hdr") << QVariant(true)
                         << true;
    // This box is disabled while HDR is off, as is soft shadows while shadows is off. setChecked
    // works on a disabled box all the same, so these rows need not tick the master first.
    QTest::newRow("accommodation off") << "checkAccomodation" << QVariant(false)
                                       << QByteArray("accommodation") << QVariant(false) << false;
    QTest::newRow("bloom") << "checkBloom" << QVariant(true) << QByteArray("bloom")
                           << QVariant(true) << true;
    QTest::newRow("fxaa") << "checkFXAA" << QVariant(true) << QByteArray("fxaa") << QVariant(true)
                          << false;
    QTest::newRow("msaa") << "checkMSAA" << QVariant(true) << QByteArray("msaa") << QVariant(true)
                          << false;
    QTest::newRow("shadows") << "checkShadows" << QVariant(true) << QByteArray("shadows")
                             << QVariant(true) << false;
    QTest::newRow("soft shadows") << "checkSoftShadows" << QVariant(true)
                                  << QByteArray("softShadows") << QVariant(true) << false;
    QTest::newRow("camera orbit off") << "checkCameraOrbit" << QVariant(false)
                                      << QByteArray("cameraOrbit") << QVariant(false) << false;
    QTest::newRow("ambient") << "colorAmbient" << QVariant(QColor(1, 2, 3))
                             << QByteArray("ambientColor") << QVariant(QColor(1, 2, 3)) << false;
    QTest::newRow("halo colour") << "colorHalo" << QVariant(QColor(200, 100, 50, 128))
                                 << QByteArray("haloColor") << QVariant(QColor(200, 100, 50, 128))
                                 << false;
}

void TestMainWindow::controlsWriteViewSettings()
{
    QFETCH(QString, control);
    QFETCH(QVariant, input);
    QFETCH(QByteArray, setting);
    QFETCH(QVariant, expected);
    QFETCH(bool, reinit);

    Scenor* view = viewOf(*window);
    QObject* sender = window->findChild<QObject*>(control);
    QVERIFY(sender);
    // The signals are raised as the controls raise them, with values a control might not
    // take itself (a fraction in a box without decimals).
    if (auto* spin = qobject_cast<SpinSlider*>(sender))
        emit spin->valueChanged(input.toDouble());
    else if (auto* check = qobject_cast<QCheckBox*>(sender))
        check->setChecked(input.toBool());
    else if (auto* color = qobject_cast<ColorButton*>(sender))
        color->setColor(input.value<QColor>());
    else
        QFAIL("unknown control");

    // Only the row with the value beyond int leaves expected invalid. There the size just has to
    // be usable, that is positive.
    if (expected.isValid())
        QCOMPARE(view->property(setting), expected);
    else
        QVERIFY(view->property(setting).toInt() > 0);
    // The request is off in a newly built window, as formValuesReachNoSlot checks, so a true here
    // comes from the control used above.
    QCOMPARE(view->reinitRequested(), reinit);
}

void TestMainWindow::renderModeComboGivesPolygonModes()
{
    Scenor* view = viewOf(*window);
    auto* combo = window->findChild<QComboBox*>("comboViewRenderMode");
    // In the order of the combo box entries: point, wireframe, solid.
    const int modes[] = { GL_POINT, GL_LINE, GL_FILL };
    // The form starts at index 2, and every step here differs from the one before, which matters
    // because setCurrentIndex emits its signal only on a change. The second 0 shows that a mode
    // can be chosen again after the others.
    for (int index : { 0, 1, 2, 0 }) {
        combo->setCurrentIndex(index);
        QCOMPARE(view->polygonMode(), modes[index]);
    }
}

// Entry 1 leaves the current renderer in place. To show this the test reaches it twice, once from
// deferred shading and once from simple, and expects the renderer of the entry before each time.
void TestMainWindow::rendererCombo()
{
    Scenor* view = viewOf(*window);
    auto* combo = window->findChild<QComboBox*>("comboBox");
    combo->setCurrentIndex(2);
    Renderer* deferred = view->renderer();
    QVERIFY(dynamic_cast<RendererDeferredShading*>(deferred));
    combo->setCurrentIndex(1);
    // The pointers are compared and not only the types, so swapping in another deferred renderer
    // would fail as well.
    QCOMPARE(view->renderer(), deferred);
    combo->setCurrentIndex(0);
    QVERIFY(dynamic_cast<RendererSimple*>(view->renderer()));
    combo->setCurrentIndex(1);
    QVERIFY(dynamic_cast<RendererSimple*>(view->renderer()));
    combo->setCurrentIndex(2);
    QVERIFY(dynamic_cast<RendererDeferredShading*>(view->renderer()));
}

// The forward and left columns are the expected steps along the camera's own axes: 0.2 for a key
// alone and 0.5 with Shift. Backward and right are negative, so Shift+D expects -0.5 along left.
// At most one of the two may differ from zero, because keysMoveCamera adds them to get the length
// of the step.
void TestMainWindow::keysMoveCamera_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<double>("forward");
    QTest::addColumn<double>("left");

    QTest::newRow("W") << int(Qt::Key_W) << false << 0.2 << 0.0;
    QTest::newRow("Shift+W") << int(Qt::Key_W) << true << 0.5 << 0.0;
    QTest::newRow("S") << int(Qt::Key_S) << false << -0.2 << 0.0;
    QTest::newRow("Shift+S") << int(Qt::Key_S) << true << -0.5 << 0.0;
    QTest::newRow("A") << int(Qt::Key_A) << false << 0.0 << 0.2;
    QTest::newRow("D") << int(Qt::Key_D) << false << 0.0 << -0.2;
    QTest::newRow("Shift+D") << int(Qt::Key_D) << true << 0.0 << -0.5;
    QTest::newRow("Q does nothing") << int(Qt::Key_Q) << false << 0.0 << 0.0;
    QTest::newRow("Shift alone") << int(Qt::Key_Shift) << true << 0.0 << 0.0;
}

void TestMainWindow::keysMoveCamera()
{
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(double, forward);
    QFETCH(double, left);

    Scenor* view = viewOf(*window);
    // A copy, so it keeps the old position and axes while the key moves the view's own camera.
    const Camera before = view->camera();
    emit view->keyEvent(Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
    const Camera after = view->camera();
    const QVector3D shift3 = cameraShift(before, after);
    // The dot product with a unit axis gives the part of the move along that axis. Small
    // differences are allowed because the camera works in floats.
    QCOMPARE_LE(qAbs(QVector3D::dotProduct(shift3, before.forward()) - forward), 1e-5);
    QCOMPARE_LE(qAbs(QVector3D::dotProduct(shift3, before.left()) - left), 1e-5);
    // The two checks above would miss a move along the third axis, but the total length shows it.
    // For Shift+D it must be |0 - 0.5| = 0.5, so nothing is left for up or down.
    QCOMPARE_LE(qAbs(shift3.length() - qAbs(forward + left)), 1e-5);
    // The aim point travels with the camera.
    QCOMPARE_LE((after.aim() - before.aim() - shift3).length(), 1e-5);
}

void TestMainWindow::startUpBuildsScene()
{
    Scenor* view = viewOf(*window);
    GLObjectBase* model = window->loadedModel;
    QVERIFY(model);
    QCOMPARE(model->parentObject(), view->rootObject());

    // The generated scene has more lights than the window keeps: the first two remain.
    QCOMPARE(view->lights().size(), 2);
    QCOMPARE(view->lights().at(0)->name(), QStringLiteral("light_key"));
    QCOMPARE(view->lights().at(1)->name(), QStringLiteral("light_fill"));
    // Waits while events are processed, because the surplus light may still be among the model's
    // children when the constructor returns. The list of lights above must be right at once.
    QTRY_VERIFY(!model->findChild(QStringLiteral("light_rim")));

    GLObjectBase* sphere = model->findChild(QStringLiteral("sphere001"), false);
    QVERIFY(sphere);
    QCOMPARE(sphere->material().reflectivity, 1.0);
    // The pointer is checked here, so the next line can use it.
    QVERIFY(sphere->material().cubeTextureIfAny());
    QVERIFY(sphere->material().cubeTextureIfAny()->isValid());
    QVERIFY(!sphere->castShadows());
    QCOMPARE(sphere->pass(), GLObjectBase::Reflective);
    // The material is a copy: the window's own stays apart from the object's.
    QCOMPARE(window->sceneMaterial.reflectivity, 1.0);

    // With a sphere in the model the camera aims at it. startsWithoutModel and startsWithoutSphere
    // cover the position it has otherwise.
    QCOMPARE(view->camera().aim(), sphere->position());
    QVERIFY(view->camera().isFlying());

    GLObjectBase* box = window->selectionBox;
    QVERIFY(qobject_cast<GLPrimitiveCube*>(box));
    QCOMPARE(box->parentObject(), view->rootObject());
    QVERIFY(!box->isVisible());
    // A selectable marker could itself be picked in place of the object it surrounds.
    QVERIFY(!box->isSelectable());
    QCOMPARE(box->renderMode(), GL_LINE);
    QCOMPARE(qobject_cast<GLPrimitiveCube*>(box)->lineWidth(), 2.0);

    GLParticlesSystem* particles = window->particles;
    QVERIFY(particles);
    // The particle system exists from the start but has no parent, so it is not part of the scene
    // tree.
    QVERIFY(!particles->parentObject());
    QCOMPARE(particles->position(), QVector3D(0, 0, 5));
    QCOMPARE(particles->forces(), QVector<QVector3D> { QVector3D(0, 0, -0.049f) });

    QCOMPARE(window->selectedObject, nullptr);
    // With no object selected at start, the property list shows the view itself.
    QCOMPARE(window->findChild<PropertyEditor*>("treeProperties")->object(), view);
}

void TestMainWindow::removeLightButton()
{
    Scenor* view = viewOf(*window);
    auto* button = window->findChild<QPushButton*>("pushButton");
    QCOMPARE(view->lights().size(), 2);
    Light* last = view->lights().last();
    // Becomes null by itself when the light is destroyed. The plain pointer beside it is used
    // afterwards only as an address to look up in the list, not to reach the object.
    QPointer<Light> watch(last);

    button->click();
    QCOMPARE(view->lights().size(), 1);
    QCOMPARE(window->windowTitle(), QStringLiteral("1"));
    QVERIFY(!view->lights().contains(last));
    // The light leaves the view's list at once but may be destroyed only after events have been
    // processed, hence the wait.
    QTRY_VERIFY(watch.isNull());

    button->click();
    QCOMPARE(view->lights().size(), 0);
    QCOMPARE(window->windowTitle(), QStringLiteral("0"));
    // The title shows how many lights remain, so a marker text reveals whether a click with none
    // left still writes it. No events may be processed between this line and the last check, or
    // the title timer could overwrite the text.
    window->setWindowTitle(QStringLiteral("unchanged"));
    button->click();
    QCOMPARE(view->lights().size(), 0);
    QCOMPARE(window->windowTitle(), QStringLiteral("unchanged"));
}

void TestMainWindow::removingSelectedLightKeepsSelectionBox()
{
    // The marker lives under the selection; removing that object must neither delete the
    // marker nor leave the window holding the deleted object.
    Scenor* view = viewOf(*window);
    Light* last = view->lights().last();
    QPointer<Light> watch(last);
    // Calls the slot directly with the light as the new selection, which hangs the marker under
    // it.
    window->selectionChanged(last, nullptr);
    QCOMPARE(window->selectionBox->parentObject(), last);

    window->findChild<QPushButton*>("pushButton")->click();
    // The light must really be gone before the checks below, since they are about what is left
    // after its destruction.
    QTRY_VERIFY(watch.isNull());
    QCOMPARE(window->selectedObject, nullptr);
    QCOMPARE(window->selectionBox->parentObject(), view->rootObject());
    QVERIFY(!window->selectionBox->isVisible());
    QCOMPARE(window->findChild<GLObjectEditor*>("objectEditor")->object(), nullptr);

    // The marker still works afterwards.
    GLObjectBase* sphere = window->loadedModel->findChild(QStringLiteral("sphere001"), false);
    window->selectionChanged(sphere, nullptr);
    QCOMPARE(window->selectionBox->parentObject(), sphere);
}

void TestMainWindow::selectionShowsBoxAroundObject()
{
    Scenor* view = viewOf(*window);
    // A box of three different sides shows whether each side is scaled along its own axis.
    auto* target = new GLPrimitiveCube(1, 2, 3, QVector3D(0.5f, -1, 2));
    target->setName(QStringLiteral("brick"));
    view->addObject(target);
    const BoundingBox box = target->boundingBox();
    QCOMPARE(box.extents, QVector3D(1, 2, 3));

    QSignalSpy unchanged(window->findChild<MaterialEditor*>("matEditor"), &MaterialEditor::changed);
    // Goes through the view's signal and not the slot, so the connection made by the window is
    // tested too.
    emit view->selectionChanged(target, nullptr);
    QCOMPARE(window->selectedObject, target);
    QCOMPARE(window->findChild<QLabel*>("labelName")->text(), QStringLiteral("brick"));

    GLObjectBase* marker = window->selectionBox;
    QCOMPARE(marker->parentObject(), target);
    QVERIFY(marker->isVisible());
    // The marker is a unit cube, so its scale equals the box's sides: 1, 2 and 3 here.
    QCOMPARE(marker->scale(), box.extents);
    QCOMPARE(marker->position(), box.origin);
    // Its transform was rebuilt: the unit cube's far corner lands on the box's far corner.
    QCOMPARE(marker->transform().map(QVector3D(1, 1, 1)), box.origin + box.extents);
    // The marker is now a child of the target. It must not count towards the target's own box, or
    // selecting an object would change its measured size.
    QVERIFY(!target->boundingBox().isEmpty());
    QCOMPARE(target->boundingBox().extents, box.extents);

    // The expected emitter box follows from the selected object's box. With sides 1, 2 and 3 the
    // origin is (-(o.x + 1), -(o.y + 0.5), o.z - 1.5): half the y side goes into x, half the x
    // side into y, and z is lowered by half its own side.
    const BoundingBox emitter = window->particles->emitterBox();
    const QVector3D o = box.origin;
    const QVector3D e = box.extents;
    QCOMPARE(emitter.origin,
        QVector3D(-(o.x() + e.y() / 2), -(o.y() + e.x() / 2), o.z() + e.z() / 2 - e.z()));
    QCOMPARE(emitter.extents, e);
    QCOMPARE(emitter.angles, box.angles);

    QCOMPARE(window->findChild<GLObjectEditor*>("objectEditor")->object(), target);
    QVERIFY(window->findChild<MaterialEditor*>("matEditor")->material() == target->material());
    // Filling the material editor must not emit changed(). That signal stands for an edit by the
    // user, and selecting an object is none.
    QCOMPARE(unchanged.count(), 0);

    // Another selection takes the marker along.
    GLObjectBase* sphere = window->loadedModel->findChild(QStringLiteral("sphere001"), false);
    emit view->selectionChanged(sphere, target);
    QCOMPARE(marker->parentObject(), sphere);
    QCOMPARE(marker->scale(), sphere->boundingBox().extents);
    // The marker was the target's only child, so an empty list shows that it was moved and not
    // copied.
    QCOMPARE(target->children(false).size(), 0);
}

void TestMainWindow::selectingNothing()
{
    Scenor* view = viewOf(*window);
    GLObjectBase* sphere = window->loadedModel->findChild(QStringLiteral("sphere001"), false);
    emit view->selectionChanged(sphere, nullptr);
    auto* matEditor = window->findChild<MaterialEditor*>("matEditor");
    QVERIFY(matEditor->material() == sphere->material());

    emit view->selectionChanged(nullptr, sphere);
    QCOMPARE(window->selectedObject, nullptr);
    QVERIFY(window->findChild<QLabel*>("labelName")->text().isEmpty());
    QVERIFY(!window->selectionBox->isVisible());
    QCOMPARE(window->findChild<GLObjectEditor*>("objectEditor")->object(), nullptr);
    // The object editor is emptied, but the material editor goes on showing the last material.
    // Edits made there while nothing is selected must reach no object, as
    // materialEditsReachSelectedObject checks.
    QVERIFY(matEditor->material() == sphere->material());
    QCOMPARE(matEditor->material().reflectivity, 1.0);
}

void TestMainWindow::materialEditsReachSelectedObject()
{
    Scenor* view = viewOf(*window);
    GLObjectBase* sphere = window->loadedModel->findChild(QStringLiteral("sphere001"), false);
    auto* matEditor = window->findChild<MaterialEditor*>("matEditor");
    // The spin box sits inside the material editor and is found by its object name, so renaming it
    // there breaks this test at the check below.
    auto* reflectivity = matEditor->findChild<SpinSlider*>("spinMatReflectivity");
    QVERIFY(reflectivity);

    // With nothing selected an edit changes no object.
    const Material before = sphere->material();
    reflectivity->setValue(0.5);
    QVERIFY(sphere->material() == before);

    // Selecting the sphere loads its material into the editor again and replaces the 0.5 typed
    // before. The reflectivity shown is then 1, so setting 0 is a real change and is sent on.
    emit view->selectionChanged(sphere, nullptr);
    reflectivity->setValue(0);
    QCOMPARE(sphere->material().reflectivity, 0.0);
    // The pass follows the material: no longer a mirror.
    QVERIFY(sphere->pass() != GLObjectBase::Reflective);
}

void TestMainWindow::titleShowsRunningValue()
{
    // Removing a light puts the plain count "1" in the title. That does not match the pattern
    // below, which needs two decimals, so a later match proves that the timer wrote the title.
    window->findChild<QPushButton*>("pushButton")->click();
    QCOMPARE(window->windowTitle(), QStringLiteral("1"));
    const QRegularExpression runningValue(QStringLiteral("^\\d+\\.\\d\\d$"));
    QTRY_VERIFY(runningValue.match(window->windowTitle()).hasMatch());
    // No events are processed between the match and this line, so the view's rate is still the one
    // the title was made from.
    QCOMPARE(window->windowTitle(), QString::number(viewOf(*window)->fps(), 'f', 2));
}

void TestMainWindow::startsWithoutModel()
{
    QTemporaryDir empty;
    // The folder has no "data" in it, so the window finds no model to load. The window built by
    // init is destroyed by this assignment.
    window = makeWindow(empty.path());
    Scenor* view = viewOf(*window);
    QCOMPARE(window->loadedModel, nullptr);
    QVERIFY(view->lights().isEmpty());
    // Only the hidden marker is in the scene.
    QCOMPARE(view->rootObject()->children(false), QList<GLObjectBase*> { window->selectionBox });
    // The camera's position when there is no sphere to aim at; startsWithoutSphere expects the
    // same.
    QCOMPARE(view->camera().position(), QVector3D(10, -20, 20));
    // The controls still work on an empty scene.
    window->findChild<QPushButton*>("pushButton")->click();
    // These calls need only return without a crash: no light to remove, no model to work on and no
    // object to select.
    window->findChild<QPushButton*>("pushButton_3")->click();
    emit view->selectionChanged(nullptr, nullptr);
    QVERIFY(!window->selectionBox->isVisible());
}

void TestMainWindow::startsWithoutSphere()
{
    window = makeWindow(QStringLiteral(VELMONT_NO_SPHERE_PARENT));
    Scenor* view = viewOf(*window);
    QVERIFY(window->loadedModel);
    QVERIFY(!window->loadedModel->findChild(QStringLiteral("sphere001")));
    // Full reflectivity is given to the sphere alone, so without one no object may have it. The
    // limit of two lights does not depend on the sphere and still holds.
    for (GLObjectBase* object : window->loadedModel->children(true))
        QVERIFY(object->material().reflectivity != 1.0);
    QCOMPARE(view->camera().position(), QVector3D(10, -20, 20));
    QCOMPARE(view->lights().size(), 2);
}

// Finds an entry of the File menu by the start of its text, so "Open model" also matches a text
// that goes on after it, for example with dots. The "&" marks for keyboard access are removed from
// copies of the texts; the actions stay as they are. Gives null if nothing matches, so callers
// check the result.
QAction* TestMainWindow::fileMenuAction(const QString& text) const
{
    for (QAction* menu : window->menuBar()->actions()) {
        if (!menu->menu() || menu->text().remove(QLatin1Char('&')) != QLatin1String("File"))
            continue;
        for (QAction* action : menu->menu()->actions())
            if (action->text().remove(QLatin1Char('&')).startsWith(text))
                return action;
    }
    return nullptr;
}

// A failed check here returns only from this helper. The test is marked as failed, but its caller
// goes on with the next line. The helper reads through previous, so it has to be called right
// after opening, before the old model can be destroyed.
void TestMainWindow::verifyOpened(GLObjectBase* previous, const QString& path)
{
    Scenor* view = viewOf(*window);
    GLObjectBase* model = window->loadedModel;
    QVERIFY(model);
    QVERIFY(model != previous);
    QCOMPARE(model->parentObject(), view->rootObject());
    // previous may be null, when no model was loaded before.
    QVERIFY(!previous || previous->parentObject() != view->rootObject());
    QVERIFY(model->findChild(QStringLiteral("box001")));
    // The start-up scene's lights left with it; the model has none.
    QVERIFY(view->lights().isEmpty());
    QVERIFY(window->statusBar()->currentMessage().contains(QFileInfo(path).fileName()));
    // value(0) gives an empty string for an empty list, where at(0) would assert. The list keeps
    // absolute paths, so the expected path is made absolute too.
    QCOMPARE(window->recentFiles().value(0), QFileInfo(path).absoluteFilePath());
}

void TestMainWindow::openThroughFileMenu()
{
    QAction* open = fileMenuAction(QStringLiteral("Open model"));
    QVERIFY(open);
    QCOMPARE(open->shortcut(), QKeySequence(QKeySequence::Open));
    const QString path = modelPath(QStringLiteral("3DS"));
    // The dialog answers as a user would, choosing the model.
    bool answered = false;
    QString filters;
    // open->trigger() does not return until the dialog closes, so the answer has to come from a
    // timer that runs inside the dialog's own event loop.
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&]() {
        // Null while the dialog is not up yet; the timer then simply tries again 20 ms later.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Read now, because the dialog may be gone by the time trigger() returns.
        filters = dialog->nameFilters().join(' ');
        // This is the name of the input field inside Qt's own file dialog, not one given in this
        // program.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name)
            return;
        name->setText(path);
        // accept() is protected in QFileDialog but public in QDialog. The call through the base
        // class is allowed and, being virtual, still runs the file dialog's version, which reads
        // the name typed above.
        static_cast<QDialog*>(dialog)->accept();
        answered = true;
        answer.stop();
    });
    answer.start(20);
    GLObjectBase* previous = window->loadedModel;
    open->trigger();
    QVERIFY(answered);
    QVERIFY2(filters.contains(QLatin1String("*.gltf")), qPrintable(filters));
    verifyOpened(previous, path);
}

void TestMainWindow::openThroughRecentFiles()
{
    const QString first = modelPath(QStringLiteral("3DS"));
    const QString second = modelPath(QStringLiteral("obj"));
    // The second format is optional in the test setup, so its absence skips the test instead of
    // failing it.
    if (!QFileInfo::exists(second))
        QSKIP("assimp's command-line tool is not installed");
    QVERIFY(window->openModel(first));
    QVERIFY(window->openModel(second));
    // Only the first two entries are compared, since earlier tests may have left others behind
    // them.
    QCOMPARE(window->recentFiles().mid(0, 2),
        QStringList({ QFileInfo(second).absoluteFilePath(), QFileInfo(first).absoluteFilePath() }));
    // A new window lists them too, and its entry opens the file.
    window.reset();
    window = makeWindow(QStringLiteral(VELMONT_DATA_PARENT));
    QAction* recent = fileMenuAction(QStringLiteral("Open recent"));
    QVERIFY(recent && recent->menu() && recent->isEnabled());
    const QList<QAction*> entries = recent->menu()->actions();
    QVERIFY(entries.size() >= 2);
    // Entry 0 is the file opened last, so entry 1 is the first one. The full path is kept in the
    // action's data, which leaves the visible text free to differ.
    QCOMPARE(entries[1]->data().toString(), QFileInfo(first).absoluteFilePath());
    GLObjectBase* previous = window->loadedModel;
    entries[1]->trigger();
    verifyOpened(previous, first);
    // Opening it again moves it to the top without listing it twice.
    QCOMPARE(window->recentFiles().count(QFileInfo(first).absoluteFilePath()), 1);
}

void TestMainWindow::openThroughDrop()
{
    const QString path = modelPath(QStringLiteral("3DS"));
    // The events keep only a pointer to this object, so it must outlive both of them.
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(path) });
    const QPoint at = window->rect().center();
    // Sent straight to the window, without a real drag. Accepting the enter event is what makes a
    // drop possible, so it is checked before the drop is sent.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    QVERIFY(enter.isAccepted());
    GLObjectBase* previous = window->loadedModel;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    QVERIFY(drop.isAccepted());
    verifyOpened(previous, path);

    // A drag carrying no file is refused.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent other(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &other);
    QVERIFY(!other.isAccepted());
}

void TestMainWindow::brokenFileKeepsScene_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    // An empty name means that no file is written, and brokenFileKeepsScene then uses a path that
    // does not exist.
    QTest::newRow("missing") << QString() << QByteArray();
    QTest::newRow("garbage glb") << "broken.glb" << QByteArray(512, '\x17');
    QTest::newRow("text as obj") << "words.obj" << QByteArray("not a model\n");
    // The length is given because the data contains zero bytes; without it the array would end at
    // the first of them, after 3 bytes instead of 8.
    QTest::newRow("cut 3DS") << "cut.3ds" << QByteArray("MM\x40\0\0\0\x02\0", 8);
}

void TestMainWindow::brokenFileKeepsScene()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("missing.obj"));
    if (!name.isEmpty()) {
        path = dir.filePath(name);
        // The file object lives only in this block. Its destructor flushes and closes the file, so
        // the data is on disk before openModel reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    Scenor* view = viewOf(*window);
    GLObjectBase* previous = window->loadedModel;
    // A copy of the list, so that it still shows the old lights if the view's own list were
    // changed.
    const QList<Light*> lights = view->lights();
    const QVector3D camera = view->camera().position();
    QVERIFY(!window->openModel(path));
    QCOMPARE(window->loadedModel, previous);
    // Reached only if the window still holds the same model, so previous can be used here.
    QCOMPARE(previous->parentObject(), view->rootObject());
    QCOMPARE(view->lights(), lights);
    QCOMPARE(view->camera().position(), camera);
    const QString message = window->statusBar()->currentMessage();
    // The message must name the file and have a reason after a colon, not just say that opening
    // failed.
    QVERIFY2(message.contains(QFileInfo(path).fileName()) && message.contains(QLatin1String(": ")),
        qPrintable(message));
    // A file that could not be opened must not be offered again in the recent list.
    QVERIFY(!window->recentFiles().contains(QFileInfo(path).absoluteFilePath()));
}

void TestMainWindow::resetViewFramesModel()
{
    QAction* reset = fileMenuAction(QStringLiteral("Reset view"));
    QVERIFY(reset);
    // The action belongs to the window as well as to the menu, unlike the exit action, which
    // formWindow expects to be added nowhere.
    QVERIFY(window->actions().contains(reset));
    QVERIFY(window->openModel(modelPath(QStringLiteral("3DS"))));
    // A reference to the view's own camera: the moves below act on the view, and later reads show
    // what the reset did. The two vectors after it are copies and keep the framed state.
    Camera& camera = viewOf(*window)->camera();
    const QVector3D framed = camera.position();
    const QVector3D aim = camera.aim();
    const GLObjectBase* model = window->loadedModel;
    // The model's box is in its own coordinates, so it is taken to world space before its centre
    // is compared with the aim point.
    QCOMPARE_LE(
        (aim - model->boundingBox().transformed(model->worldTransform()).center()).length(), 1e-4f);
    camera.moveForward(3, true);
    camera.rotate(40, 10);
    // Makes sure the camera is well away from the framed position; otherwise a reset that did
    // nothing would pass.
    QVERIFY((camera.position() - framed).length() > 1);
    reset->trigger();
    QCOMPARE_LE((camera.position() - framed).length(), 1e-4f);
    QCOMPARE_LE((camera.aim() - aim).length(), 1e-4f);
}

// Creates the application object that widgets need and runs the private slots in the order they
// are declared, apart from the set-up functions and the "_data" ones. The include after it brings
// in the generated meta-object code, which is needed because the test class is declared in a
// source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
