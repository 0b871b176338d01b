/*
 * Connects a form to one scene object in both directions. refresh copies the object's values into
 * the fields, while the field signals lead to the apply functions, which write to the object and
 * emit changed. The filling flag separates the two, so that filling the form is not taken for an
 * edit. The object is not owned: it is held by a QPointer, and its destroyed signal triggers a
 * refresh that empties and disables the form.
 */
#include "scenor/globject_editor.h"

#include "scenor/globject_base.h"
#include "ui_globject_editor.h"

#include <QOpenGLContext>
#include <QPointer>

namespace {

// The combo box lists the modes in this order.
const int renderModes[] = { GL_POINT, GL_LINE, GL_FILL };

// Gives -1 for an unknown mode, which the combo box shows as no selection.
int renderModeIndex(int mode)
{
    for (int i = 0; i < 3; ++i) {
        if (renderModes[i] == mode)
            return i;
    }
    return -1;
}

void showVector(QDoubleSpinBox* x, QDoubleSpinBox* y, QDoubleSpinBox* z, const QVector3D& v)
{
    x->setValue(v.x());
    y->setValue(v.y());
    z->setValue(v.z());
}

}

class GLObjectEditorPrivate {
public:
    enum class Vector { Position, Rotation, Scale };

    explicit GLObjectEditorPrivate(GLObjectEditor* editor)
        : q(editor)
    {
    }

    void connectVector(Vector vector, QDoubleSpinBox* x, QDoubleSpinBox* y, QDoubleSpinBox* z);
    void applyComponent(Vector vector, int axis, double value);
    void applyName();
    void applyRenderMode(int index);
    void applyVisible(bool visible);
    void clearFields();
    bool editable() const;

    GLObjectEditor* q;
    std::unique_ptr<Ui::GLObjectEditor> ui { new Ui::GLObjectEditor };
    QPointer<GLObjectBase> object;
    bool filling = false;
};

void GLObjectEditorPrivate::connectVector(
    Vector vector, QDoubleSpinBox* x, QDoubleSpinBox* y, QDoubleSpinBox* z)
{
    QDoubleSpinBox* boxes[] = { x, y, z };
    for (int axis = 0; axis < 3; ++axis) {
        // The axis is captured by value, as the loop variable is gone when the signal arrives.
        // With q as the context object the connection ends with the editor.
        QObject::connect(boxes[axis], &QDoubleSpinBox::valueChanged, q,
            [this, vector, axis](double value) { applyComponent(vector, axis, value); });
    }
}

void GLObjectEditorPrivate::applyComponent(Vector vector, int axis, double value)
{
    if (!editable())
        return;
    // Only the edited component is written: the others keep their exact value, which the
    // boxes show rounded.
    switch (vector) {
    case Vector::Position: {
        QVector3D v = object->position();
        v[axis] = float(value);
        object->setPosition(v);
        break;
    }
    case Vector::Rotation: {
        QVector3D v = object->rotation();
        v[axis] = float(value);
        object->setRotation(v);
        break;
    }
    case Vector::Scale: {
        QVector3D v = object->scale();
        v[axis] = float(value);
        object->setScale(v);
        break;
    }
    }
    // The setters only store the vector, so without this call the object would keep its old
    // matrix.
    object->buildTransform();
    emit q->changed();
}

void GLObjectEditorPrivate::applyName()
{
    // editingFinished also comes when the field merely loses focus, so an unchanged name must not
    // be reported as a change.
    if (!editable() || ui->lineObjName->text() == object->name())
        return;
    object->setName(ui->lineObjName->text());
    emit q->changed();
}

void GLObjectEditorPrivate::applyRenderMode(int index)
{
    // The combo box sends -1 when its selection is cleared, which would index before the start of
    // renderModes.
    if (!editable() || index < 0)
        return;
    object->setRenderMode(renderModes[index]);
    emit q->changed();
}

void GLObjectEditorPrivate::applyVisible(bool visible)
{
    if (!editable())
        return;
    object->setVisible(visible);
    emit q->changed();
}

void GLObjectEditorPrivate::clearFields()
{
    ui->lineObjName->clear();
    for (QDoubleSpinBox* box : q->findChildren<QDoubleSpinBox*>())
        box->setValue(0);
    ui->comboRenderMode->setCurrentIndex(-1);
    ui->checkVisible->setChecked(false);
}

// The QPointer turns null when the object is destroyed, so this one test covers no object, a dead
// object and a form being filled.
bool GLObjectEditorPrivate::editable() const { return object && !filling; }

GLObjectEditor::GLObjectEditor(QWidget* parent)
    : QWidget(parent)
    , d(new GLObjectEditorPrivate(this))
{
    // The field pointers used by the connections below exist only after setupUi.
    d->ui->setupUi(this);
    using Vector = GLObjectEditorPrivate::Vector;
    d->connectVector(
        Vector::Position, d->ui->spinPositionX, d->ui->spinPositionY, d->ui->spinPositionZ);
    d->connectVector(
        Vector::Rotation, d->ui->spinRotationX, d->ui->spinRotationY, d->ui->spinRotationZ);
    d->connectVector(Vector::Scale, d->ui->spinScaleX, d->ui->spinScaleY, d->ui->spinScaleZ);
    connect(d->ui->lineObjName, &QLineEdit::editingFinished, this, [this] { d->applyName(); });
    connect(d->ui->comboRenderMode, &QComboBox::currentIndexChanged, this,
        [this](int index) { d->applyRenderMode(index); });
    connect(d->ui->checkVisible, &QCheckBox::toggled, this,
        [this](bool visible) { d->applyVisible(visible); });
    // Starts with an empty, disabled form.
    setObject(nullptr);
}

GLObjectEditor::~GLObjectEditor() = default;

GLObjectBase* GLObjectEditor::object() const { return d->object; }

void GLObjectEditor::setObject(GLObjectBase* object)
{
    // The old object is disconnected before the pointer changes, or its later destruction would
    // still refresh a form that shows another object.
    if (d->object)
        disconnect(d->object, &QObject::destroyed, this, &GLObjectEditor::refresh);
    d->object = object;
    // A queued refresh would come too late: the fields must not outlive their object.
    if (d->object)
        connect(d->object, &QObject::destroyed, this, &GLObjectEditor::refresh);
    refresh();
}

void GLObjectEditor::refresh()
{
    // Setting a field fires the same signal as a user's edit. While the flag is set, editable() is
    // false, so the rounded values of the boxes are not written back to the object.
    d->filling = true;
    // Qt clears a QPointer before it emits destroyed, so a refresh started by that signal takes
    // this branch and does not touch the dying object.
    if (!d->object) {
        d->clearFields();
    } else {
        d->ui->lineObjName->setText(d->object->name());
        showVector(d->ui->spinPositionX, d->ui->spinPositionY, d->ui->spinPositionZ,
            d->object->position());
        showVector(d->ui->spinRotationX, d->ui->spinRotationY, d->ui->spinRotationZ,
            d->object->rotation());
        showVector(d->ui->spinScaleX, d->ui->spinScaleY, d->ui->spinScaleZ, d->object->scale());
        d->ui->comboRenderMode->setCurrentIndex(renderModeIndex(d->object->renderMode()));
        d->ui->checkVisible->setChecked(d->object->isVisible());
    }
    const bool hasObject = d->object;
    // The search is recursive, so fields nested in containers are switched as well.
    for (QWidget* field : findChildren<QWidget*>())
        field->setEnabled(hasObject);
    d->filling = false;
}
