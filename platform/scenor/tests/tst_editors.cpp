// The object, material and property editors, driven through their own controls.
#include <scenor/glcube_texture.h>
#include <scenor/globject_base.h>
#include <scenor/globject_editor.h>
#include <scenor/material_editor.h>
#include <scenor/property_editor.h>

#include <jov_widgets/color_button.h>
#include <jov_widgets/spin_slider.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QOpenGLContext>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVector3D>

#include <memory>

// An object with one property of each kind the property editor treats apart.
class Gadget : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count WRITE setCount)
    Q_PROPERTY(double ratio READ ratio WRITE setRatio)
    Q_PROPERTY(bool active MEMBER m_active)
    Q_PROPERTY(QString label MEMBER m_label)
    Q_PROPERTY(QColor tint MEMBER m_tint)
    Q_PROPERTY(Mode mode MEMBER m_mode)
    Q_PROPERTY(int version READ version)
    Q_PROPERTY(QSize extent MEMBER m_extent)
    Q_PROPERTY(QRect frame MEMBER m_frame)
    Q_PROPERTY(QVector3D offset MEMBER m_offset)
public:
    // The tests type these key names into the mode row, so renaming one changes what the editor
    // must accept and show.
    enum Mode { First, Second, Third };
    Q_ENUM(Mode)

    int count() const { return m_count; }
    // Keeps counts in range, so that the row must show what the object kept.
    void setCount(int count) { m_count = qBound(0, count, 100); }
    double ratio() const { return m_ratio; }
    void setRatio(double ratio) { m_ratio = ratio; }
    // Without a WRITE accessor the property is read-only, and its row must not be editable.
    int version() const { return 7; }

    // The write tests expect these starting values again after rejected input, such as 3 for count
    // and 0.1 for ratio.
    int m_count = 3;
    double m_ratio = 0.1;
    bool m_active = false;
    QString m_label = QStringLiteral("gadget");
    QColor m_tint { 10, 20, 30 };
    Mode m_mode = First;
    QSize m_extent { 4, 5 };
    QRect m_frame { 1, 2, 30, 40 };
    QVector3D m_offset { 0.5f, -1, 2 };
};

namespace {

// Searches the whole tree by the text in the first column. Top-level items are the branches that
// group the properties, so a match without a parent is passed over. Returns null when no row has
// the name.
QTreeWidgetItem* findRow(PropertyEditor& editor, const QString& name)
{
    const auto items = editor.findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    for (QTreeWidgetItem* item : items) {
        if (item->parent())
            return item;
    }
    return nullptr;
}

void editRow(QTreeWidgetItem* row, const QVariant& value)
{
    // Writes through the item's edit role, the way an item view's delegate commits typed input, so
    // the editor sees it as an edit by the user.
    row->setData(PropertyEditor::ValueColumn, Qt::EditRole, value);
}

// Finds a control by its object name at any depth below the parent. A missing control or one of
// another type aborts the whole run through qFatal, so callers use the result without a null
// check.
template <typename T> T* child(QWidget& parent, const char* name)
{
    T* found = parent.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

bool writeFaces(const QString& dir)
{
    // These base names are what the cube map loader is expected to find in the folder.
    const char* names[] = { "posx", "negx", "posy", "negy", "posz", "negz" };
    for (const char* name : names) {
        // The side of 8 is checked later through faceSize(). A new QImage has uninitialised
        // pixels, hence the fill.
        QImage face(8, 8, QImage::Format_RGB32);
        face.fill(Qt::darkCyan);
        if (!face.save(dir + '/' + name + ".png"))
            return false;
    }
    return true;
}

}

// Qt Test runs the private slots in the order of their declaration, and a slot ending in _data
// supplies the rows for the test of the same name. Each test builds its own editor and objects, so
// none relies on what another left behind.
class TestEditors : public QObject {
    Q_OBJECT
private slots:
    void objectEditorShowsObject();
    void objectEditorAppliesEdits();
    void objectEditorWithoutObject();

    void materialEditorKeepsExactValues();
    void materialEditorEdits_data();
    void materialEditorEdits();
    void materialEditorTextures();

    void propertyEditorListsProperties();
    void propertyEditorWrites_data();
    void propertyEditorWrites();
    void propertyEditorForgetsDestroyedObject();
};

void TestEditors::objectEditorShowsObject()
{
    // Declared before the editor, so it is destroyed after it and the editor never outlives the
    // object it shows here.
    GLObjectBase object;
    object.setName(QStringLiteral("crate"));
    object.setPosition(QVector3D(1, -2, 3.5f));
    object.setRotation(QVector3D(0, 45, 90));
    object.setScale(QVector3D(2, 2, 0.5f));
    object.setRenderMode(GL_LINE);
    object.setVisible(false);

    GLObjectEditor editor;
    // The spy is connected before setObject(), so a signal sent while the controls are being
    // filled would be counted.
    QSignalSpy changed(&editor, &GLObjectEditor::changed);
    editor.setObject(&object);
    QCOMPARE(editor.object(), &object);
    QCOMPARE(child<QLineEdit>(editor, "lineObjName")->text(), QStringLiteral("crate"));
    QCOMPARE(child<QDoubleSpinBox>(editor, "spinPositionY")->value(), -2.0);
    QCOMPARE(child<QDoubleSpinBox>(editor, "spinPositionZ")->value(), 3.5);
    QCOMPARE(child<QDoubleSpinBox>(editor, "spinRotationY")->value(), 45.0);
    QCOMPARE(child<QDoubleSpinBox>(editor, "spinScaleZ")->value(), 0.5);
    // Index 1 stands for GL_LINE; the next test uses index 0 for GL_POINT.
    QCOMPARE(child<QComboBox>(editor, "comboRenderMode")->currentIndex(), 1);
    QVERIFY(!child<QCheckBox>(editor, "checkVisible")->isChecked());
    QVERIFY(child<QLineEdit>(editor, "lineObjName")->isEnabled());
    // Showing an object is no edit of it.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(object.renderMode(), GL_LINE);
    QVERIFY(!object.isVisible());
}

void TestEditors::objectEditorAppliesEdits()
{
    GLObjectBase object;
    // More digits than the boxes show: components not edited must keep them.
    const QVector3D position(1.23456789f, 2, 3);
    object.setPosition(position);
    GLObjectEditor editor;
    editor.setObject(&object);
    // Connected after setObject(), so the count below covers just the edits.
    QSignalSpy changed(&editor, &GLObjectEditor::changed);

    child<QDoubleSpinBox>(editor, "spinPositionY")->setValue(-4.5);
    // QVector3D compares exactly, so x must still be the original float and not a value read back
    // from a rounded box.
    QCOMPARE(object.position(), QVector3D(position.x(), -4.5f, 3));
    // The transform is rebuilt at once.
    QCOMPARE(object.transform().map(QVector3D()), object.position());

    child<QDoubleSpinBox>(editor, "spinRotationZ")->setValue(90);
    QCOMPARE(object.rotation(), QVector3D(0, 0, 90));
    child<QDoubleSpinBox>(editor, "spinScaleX")->setValue(3);
    QCOMPARE(object.scale(), QVector3D(3, 1, 1));
    // Subtracting the position removes the translation. Scaling takes (1, 0, 0) to (3, 0, 0), and
    // the 90 degree turn about z takes that to (0, 3, 0). Had the rotation come before the scale,
    // the result would be (0, 1, 0).
    const QVector3D mapped = object.transform().map(QVector3D(1, 0, 0)) - object.position();
    QVERIFY(qFuzzyCompare(mapped, QVector3D(0, 3, 0)));

    auto* name = child<QLineEdit>(editor, "lineObjName");
    name->setText(QStringLiteral("renamed"));
    // setText() does not emit editingFinished, so the test sends the signal that Enter or a loss
    // of focus would cause.
    emit name->editingFinished();
    QCOMPARE(object.name(), QStringLiteral("renamed"));

    child<QComboBox>(editor, "comboRenderMode")->setCurrentIndex(0);
    QCOMPARE(object.renderMode(), GL_POINT);
    child<QCheckBox>(editor, "checkVisible")->setChecked(false);
    QVERIFY(!object.isVisible());
    // One signal for each edit: position, rotation, scale, name, render mode and visibility.
    QCOMPARE(changed.count(), 6);
}

void TestEditors::objectEditorWithoutObject()
{
    GLObjectEditor editor;
    QVERIFY(!child<QLineEdit>(editor, "lineObjName")->isEnabled());

    // Held by a unique_ptr so that the test can destroy the object while the editor still shows
    // it.
    auto object = std::make_unique<GLObjectBase>();
    object->setName(QStringLiteral("gone"));
    editor.setObject(object.get());
    editor.setObject(nullptr);
    QCOMPARE(editor.object(), nullptr);
    QVERIFY(child<QLineEdit>(editor, "lineObjName")->text().isEmpty());
    QVERIFY(!child<QDoubleSpinBox>(editor, "spinPositionX")->isEnabled());
    // An index of -1 means that a combo box has no selection, so no render mode is claimed for a
    // missing object.
    QCOMPARE(child<QComboBox>(editor, "comboRenderMode")->currentIndex(), -1);

    // An object destroyed while shown empties the editor; later edits reach nothing.
    editor.setObject(object.get());
    object.reset();
    QCOMPARE(editor.object(), nullptr);
    QVERIFY(child<QLineEdit>(editor, "lineObjName")->text().isEmpty());
    QSignalSpy changed(&editor, &GLObjectEditor::changed);
    // Setting a value from code works on a disabled control too, so this exercises the editor's
    // handlers with no object behind them.
    child<QDoubleSpinBox>(editor, "spinPositionX")->setValue(5);
    child<QCheckBox>(editor, "checkVisible")->setChecked(true);
    QCOMPARE(changed.count(), 0);
}

void TestEditors::materialEditorKeepsExactValues()
{
    Material material;
    material.diffuse = QColor(200, 10, 20, 128);
    // These long fractions would be lost if the editor rebuilt the material from its rounded
    // controls, and the comparison below would then fail.
    material.shininess = 12.3456789;
    material.opacity = 0.123456789;
    material.reflectivity = 0.987654321;
    // Beyond the slider's range: shown clamped, kept as it is.
    material.specularFactor = 25.5;
    material.diffuseTexture = QStringLiteral("/textures/wood.png");

    MaterialEditor editor;
    QSignalSpy changed(&editor, &MaterialEditor::changed);
    editor.setMaterial(material);
    QCOMPARE(changed.count(), 0);
    QVERIFY(editor.material() == material);
    QCOMPARE(child<ColorButton>(editor, "colorMatDiffuse")->color(), material.diffuse);
    QCOMPARE(child<QLineEdit>(editor, "lineMatTexture")->text(), material.diffuseTexture);

    // An edit of one field leaves the others as exact as they were.
    child<SpinSlider>(editor, "spinMatEmissionFactor")->setValue(2);
    QCOMPARE(changed.count(), 1);
    // The expected material is the original with one field replaced, so rounding or clamping of
    // another field, such as the specular factor of 25.5, shows up as a difference.
    Material expected = material;
    expected.emissionFactor = 2;
    QVERIFY(editor.material() == expected);
}

void TestEditors::materialEditorEdits_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QVariant>("value");

    // The control names are also the keys of both tables in the test itself, so a new row needs an
    // entry there.
    QTest::newRow("ambient") << "colorMatAmbient" << QVariant(QColor(1, 2, 3));
    QTest::newRow("diffuse") << "colorMatDiffuse" << QVariant(QColor(4, 5, 6, 70));
    QTest::newRow("specular") << "colorMatSpecular" << QVariant(QColor(7, 8, 9));
    QTest::newRow("emission") << "colorMatEmission" << QVariant(QColor(10, 11, 12));
    // The numbers in these rows have exact binary forms, so they can be compared without a
    // tolerance. Each row also has to differ from the default, or no change would be signalled.
    QTest::newRow("shininess") << "spinMatShininess" << QVariant(100.5);
    QTest::newRow("specular factor") << "spinMatSpecularFactor" << QVariant(3.25);
    QTest::newRow("emission factor") << "spinMatEmissionFactor" << QVariant(0.75);
    QTest::newRow("opacity") << "spinMatOpacity" << QVariant(0.25);
    QTest::newRow("reflectivity") << "spinMatReflectivity" << QVariant(0.5);
}

void TestEditors::materialEditorEdits()
{
    QFETCH(QString, control);
    QFETCH(QVariant, value);

    MaterialEditor editor;
    // Starts from the defaults before the spy is connected, so filling the controls cannot add to
    // the count.
    editor.setMaterial(Material());
    QSignalSpy changed(&editor, &MaterialEditor::changed);
    // Looked up as a plain QObject because a row may name either a colour button or a slider; the
    // cast below tells them apart.
    QObject* widget = editor.findChild<QObject*>(control);
    QVERIFY(widget);
    if (auto* color = qobject_cast<ColorButton*>(widget))
        color->setColor(value.value<QColor>());
    else
        qobject_cast<SpinSlider*>(widget)->setValue(value.toDouble());
    QCOMPARE(changed.count(), 1);

    const Material m = editor.material();
    // Maps each control to the field it should edit, which catches a control wired to the wrong
    // one.
    const QHash<QString, QVariant> fields {
        { "colorMatAmbient", m.ambient },
        { "colorMatDiffuse", m.diffuse },
        { "colorMatSpecular", m.specular },
        { "colorMatEmission", m.emission },
        { "spinMatShininess", m.shininess },
        { "spinMatSpecularFactor", m.specularFactor },
        { "spinMatEmissionFactor", m.emissionFactor },
        { "spinMatOpacity", m.opacity },
        { "spinMatReflectivity", m.reflectivity },
    };
    QCOMPARE(fields.value(control), value);
    // Every other field still has its default.
    const Material defaults;
    const QHash<QString, QVariant> defaultFields {
        { "colorMatAmbient", defaults.ambient },
        { "colorMatDiffuse", defaults.diffuse },
        { "colorMatSpecular", defaults.specular },
        { "colorMatEmission", defaults.emission },
        { "spinMatShininess", defaults.shininess },
        { "spinMatSpecularFactor", defaults.specularFactor },
        { "spinMatEmissionFactor", defaults.emissionFactor },
        { "spinMatOpacity", defaults.opacity },
        { "spinMatReflectivity", defaults.reflectivity },
    };
    // Goes through all the fields except the edited one, so an edit that spills into a second
    // field is noticed.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (it.key() != control)
            QCOMPARE(it.value(), defaultFields.value(it.key()));
    }
}

void TestEditors::materialEditorTextures()
{
    // Both folders are removed with their contents when the test ends.
    QTemporaryDir faces;
    QVERIFY(writeFaces(faces.path()));
    QTemporaryDir empty;

    MaterialEditor editor;
    QSignalSpy changed(&editor, &MaterialEditor::changed);
    auto* cubeLine = child<QLineEdit>(editor, "lineMatCubeMap");
    cubeLine->setText(faces.path());
    emit cubeLine->editingFinished();
    QCOMPARE(changed.count(), 1);
    // The pointer is kept to check further down that a refused folder leaves the very same texture
    // in place, not a reloaded copy.
    const GLCubeTexture* cube = editor.material().cubeTextureIfAny();
    QVERIFY(cube && cube->isValid());
    QCOMPARE(cube->faceSize(), 8);

    // A folder without the six faces keeps the cube map and shows its folder again.
    cubeLine->setText(empty.path());
    emit cubeLine->editingFinished();
    // Still 1: a refused folder is not reported as a change.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(editor.material().cubeTextureIfAny(), cube);
    QCOMPARE(cubeLine->text(), QFileInfo(faces.path()).absoluteFilePath());

    cubeLine->clear();
    emit cubeLine->editingFinished();
    QCOMPARE(changed.count(), 2);
    // Clearing the path may leave either no cube texture or an invalid one; both count as having
    // no cube map.
    QVERIFY(
        !editor.material().cubeTextureIfAny() || !editor.material().cubeTextureIfAny()->isValid());

    // A relative texture path is stored as the absolute path it names.
    auto* textureLine = child<QLineEdit>(editor, "lineMatTexture");
    // The test creates no such file. The path is resolved against the working directory, and
    // storing it must not depend on the image being there.
    textureLine->setText(QStringLiteral("wood.png"));
    emit textureLine->editingFinished();
    QCOMPARE(changed.count(), 3);
    QCOMPARE(editor.material().diffuseTexture, QFileInfo("wood.png").absoluteFilePath());
    textureLine->clear();
    emit textureLine->editingFinished();
    QVERIFY(editor.material().diffuseTexture.isEmpty());
    // The four changes are the cube map set and cleared, then the texture set and cleared.
    QCOMPARE(changed.count(), 4);
}

void TestEditors::propertyEditorListsProperties()
{
    Gadget gadget;
    gadget.setObjectName(QStringLiteral("g1"));
    // Gadget declares no property of this name, so setProperty() adds it as a dynamic one.
    gadget.setProperty("note", QStringLiteral("dynamic one"));
    PropertyEditor editor;
    editor.setObject(&gadget);
    QCOMPARE(editor.object(), &gadget);

    // One branch per class, the most derived first, then the dynamic properties.
    QCOMPARE(editor.topLevelItemCount(), 3);
    QCOMPARE(editor.topLevelItem(0)->text(0), QStringLiteral("Gadget"));
    QCOMPARE(editor.topLevelItem(1)->text(0), QStringLiteral("QObject"));
    // The third branch holds the dynamic properties, here just "note".
    QCOMPARE(editor.topLevelItem(2)->childCount(), 1);

    // Colours are shown as #AARRGGBB: the opaque tint (10, 20, 30) gives ff, 0a, 14 and 1e. The
    // ratio must appear in its short form, 0.1.
    const QList<QPair<QString, QString>> shown {
        { "count", "3" },
        { "ratio", "0.1" },
        { "active", "false" },
        { "label", "gadget" },
        { "tint", "#ff0a141e" },
        { "mode", "First" },
        { "version", "7" },
        { "objectName", "g1" },
        { "note", "dynamic one" },
    };
    for (const auto& [name, text] : shown) {
        QTreeWidgetItem* row = findRow(editor, name);
        QVERIFY2(row, qPrintable(name));
        QCOMPARE(row->text(PropertyEditor::ValueColumn), text);
    }
    QVERIFY(findRow(editor, "count")->flags().testFlag(Qt::ItemIsEditable));
    QVERIFY(!findRow(editor, "version")->flags().testFlag(Qt::ItemIsEditable));
    // The size property can be written from code, yet its row is listed as not editable.
    QVERIFY(!findRow(editor, "extent")->flags().testFlag(Qt::ItemIsEditable));

    // The tree shows the values of its last rebuild.
    gadget.setCount(42);
    // Gadget declares no NOTIFY signals, so the change to 42 goes unseen until the rebuild.
    QCOMPARE(findRow(editor, "count")->text(PropertyEditor::ValueColumn), QStringLiteral("3"));
    editor.rebuild();
    // The row is looked up again rather than kept, since a rebuild may replace the items.
    QCOMPARE(findRow(editor, "count")->text(PropertyEditor::ValueColumn), QStringLiteral("42"));
    // Showing the tree reads the values again.
    gadget.m_tint = Qt::blue;
    editor.show();
    QCOMPARE(
        findRow(editor, "tint")->text(PropertyEditor::ValueColumn), QStringLiteral("#ff0000ff"));
}

void TestEditors::propertyEditorWrites_data()
{
    // Each row gives the property, the input, the value the object must then hold and the text the
    // row must then show. For rejected input the last two are the starting value.
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("typed");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");

    QTest::newRow("int") << "count" << QVariant("12") << QVariant(12) << "12";
    // setCount() bounds 500 to 100, and the row has to show the value read back instead of the
    // typed one.
    QTest::newRow("int kept in range by the object")
        << "count" << QVariant("500") << QVariant(100) << "100";
    QTest::newRow("int rejects text") << "count" << QVariant("twelve") << QVariant(3) << "3";
    // Seventeen significant digits are enough to bring a double back exactly, so both the value
    // and its text must survive unchanged.
    QTest::newRow("double keeps every digit")
        << "ratio" << QVariant("0.12345678901234566") << QVariant(0.12345678901234566)
        << "0.12345678901234566";
    QTest::newRow("double rejects text") << "ratio" << QVariant("a lot") << QVariant(0.1) << "0.1";
    QTest::newRow("bool") << "active" << QVariant(true) << QVariant(true) << "true";
    QTest::newRow("string") << "label" << QVariant("new label") << QVariant("new label")
                            << "new label";
    // The alpha comes first in the text: 80 is 128 in decimal, followed by ff for red.
    QTest::newRow("colour") << "tint" << QVariant("#80ff0000") << QVariant(QColor(255, 0, 0, 128))
                            << "#80ff0000";
    QTest::newRow("enum by key") << "mode" << QVariant("Third")
                                 << QVariant::fromValue(Gadget::Third) << "Third";
    QTest::newRow("enum rejects unknown key")
        << "mode" << QVariant("Fourth") << QVariant::fromValue(Gadget::First) << "First";
    QTest::newRow("dynamic") << "note" << QVariant("changed") << QVariant("changed") << "changed";
}

void TestEditors::propertyEditorWrites()
{
    QFETCH(QString, property);
    QFETCH(QVariant, typed);
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);

    Gadget gadget;
    gadget.setProperty("note", QStringLiteral("dynamic one"));
    PropertyEditor editor;
    editor.setObject(&gadget);
    // Connected after the object is set, so only the edit below can add to the count.
    QSignalSpy written(&editor, &PropertyEditor::propertyChanged);
    QTreeWidgetItem* row = findRow(editor, property);
    QVERIFY(row);
    editRow(row, typed);

    const QVariant value = gadget.property(property.toLatin1().constData());
    // Enum values are unwrapped and compared as Mode, so the check does not rest on how two
    // variants holding an enum compare.
    if (stored.metaType() == QMetaType::fromType<Gadget::Mode>())
        QCOMPARE(value.value<Gadget::Mode>(), stored.value<Gadget::Mode>());
    else
        QCOMPARE(value, stored);
    QCOMPARE(row->text(PropertyEditor::ValueColumn), shown);
    // A fresh Gadget supplies the value from before the edit. It lacks the dynamic note, which is
    // why that name is treated apart below.
    const QVariant before = Gadget().property(property.toLatin1().constData());
    // A rejected edit leaves the value as it was and must send no signal: "twelve" keeps count at
    // 3, so 0 is expected. Typing "500" stores 100, which differs from 3, so 1 is expected.
    QCOMPARE(written.count(), value == before && property != "note" ? 0 : 1);
}

void TestEditors::propertyEditorForgetsDestroyedObject()
{
    PropertyEditor editor;
    auto gadget = std::make_unique<Gadget>();
    editor.setObject(gadget.get());
    // Makes sure there were rows to begin with, as the empty tree checked below would otherwise
    // prove nothing.
    QVERIFY(findRow(editor, "count"));
    // The rows go with the object, so no edit can reach it afterwards.
    gadget.reset();
    QCOMPARE(editor.object(), nullptr);
    QCOMPARE(editor.topLevelItemCount(), 0);

    // Setting null on an editor that is already empty must leave it empty.
    editor.setObject(nullptr);
    QCOMPARE(editor.topLevelItemCount(), 0);
}

// The widgets need a QApplication, which this macro creates before running the tests.
QTEST_MAIN(TestEditors)
#include "tst_editors.moc"
