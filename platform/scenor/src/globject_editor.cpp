#include "scenor/globject_editor.h"

#include "scenor/globject_base.h"
#include "ui_globject_editor.h"

#include <QOpenGLContext>
#include <QPointer>

namespace {

// The combo box lists the modes in this order.
const int renderModes[] = { GL_POINT, GL_LINE, GL_FILL };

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
    std::unique_ptr<Ui::GLObjectEditor> ui { new Ui::GLObjectEditor };
    QPointer<GLObjectBase> object;
    bool filling = false;
};

GLObjectEditor::GLObjectEditor(QWidget* parent)
    : QWidget(parent)
    , d(new GLObjectEditorPrivate)
{
    d->ui->setupUi(this);
    connectVector(
        Vector::Position, d->ui->spinPositionX, d->ui->spinPositionY, d->ui->spinPositionZ);
    connectVector(
        Vector::Rotation, d->ui->spinRotationX, d->ui->spinRotationY, d->ui->spinRotationZ);
    connectVector(Vector::Scale, d->ui->spinScaleX, d->ui->spinScaleY, d->ui->spinScaleZ);
    connect(d->ui->lineObjName, &QLineEdit::editingFinished, this, &GLObjectEditor::applyName);
    connect(d->ui->comboRenderMode, &QComboBox::currentIndexChanged, this,
        &GLObjectEditor::applyRenderMode);
    connect(d->ui->checkVisible, &QCheckBox::toggled, this, &GLObjectEditor::applyVisible);
    setObject(nullptr);
}

GLObjectEditor::~GLObjectEditor() = default;

GLObjectBase* GLObjectEditor::object() const { return d->object; }

void GLObjectEditor::setObject(GLObjectBase* object)
{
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
    d->filling = true;
    if (!d->object) {
        clearFields();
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
    for (QWidget* field : findChildren<QWidget*>())
        field->setEnabled(hasObject);
    d->filling = false;
}

void GLObjectEditor::connectVector(
    Vector vector, QDoubleSpinBox* x, QDoubleSpinBox* y, QDoubleSpinBox* z)
{
    QDoubleSpinBox* boxes[] = { x, y, z };
    for (int axis = 0; axis < 3; ++axis) {
        connect(boxes[axis], &QDoubleSpinBox::valueChanged, this,
            [this, vector, axis](double value) { applyComponent(vector, axis, value); });
    }
}

void GLObjectEditor::applyComponent(Vector vector, int axis, double value)
{
    if (!editable())
        return;
    // Only the edited component is written: the others keep their exact value, which the
    // boxes show rounded.
    switch (vector) {
    case Vector::Position: {
        QVector3D v = d->object->position();
        v[axis] = float(value);
        d->object->setPosition(v);
        break;
    }
    case Vector::Rotation: {
        QVector3D v = d->object->rotation();
        v[axis] = float(value);
        d->object->setRotation(v);
        break;
    }
    case Vector::Scale: {
        QVector3D v = d->object->scale();
        v[axis] = float(value);
        d->object->setScale(v);
        break;
    }
    }
    d->object->buildTransform();
    emit changed();
}

void GLObjectEditor::applyName()
{
    if (!editable() || d->ui->lineObjName->text() == d->object->name())
        return;
    d->object->setName(d->ui->lineObjName->text());
    emit changed();
}

void GLObjectEditor::applyRenderMode(int index)
{
    if (!editable() || index < 0)
        return;
    d->object->setRenderMode(renderModes[index]);
    emit changed();
}

void GLObjectEditor::applyVisible(bool visible)
{
    if (!editable())
        return;
    d->object->setVisible(visible);
    emit changed();
}

bool GLObjectEditor::editable() const { return d->object && !d->filling; }

void GLObjectEditor::clearFields()
{
    d->ui->lineObjName->clear();
    for (QDoubleSpinBox* box : findChildren<QDoubleSpinBox*>())
        box->setValue(0);
    d->ui->comboRenderMode->setCurrentIndex(-1);
    d->ui->checkVisible->setChecked(false);
}
