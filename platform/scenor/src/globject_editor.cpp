/*
 * Shows one scene object in a form and writes edits back to it. Data runs two ways: refresh copies
 * the object into the widgets, and the apply slots copy a widget's value into the object and then
 * emit changed. Filling the widgets fires the same signals as a user's edit, so refresh keeps
 * m_filling set while it works.
 */
#include "scenor/globject_editor.h"

#include "scenor/globject_base.h"
#include "ui_globject_editor.h"

#include <QOpenGLContext>

namespace {

// The combo box lists the modes in this order.
const int renderModes[] = { GL_POINT, GL_LINE, GL_FILL };

// Gives -1 for a mode outside the table, which as a combo box index means nothing is selected.
int renderModeIndex(int mode)
{
    for (int i = 0; i < 3; ++i) {
        if (renderModes[i] == mode)
            return i;
    }
    return -1;
}

}

GLObjectEditor::GLObjectEditor(QWidget* parent)
    : QWidget(parent)
    , m_ui(new Ui::GLObjectEditor)
{
    // Creates the widgets, so it has to run before the connections.
    m_ui->setupUi(this);
    connectVector(Vector::Position, m_ui->spinPositionX, m_ui->spinPositionY, m_ui->spinPositionZ);
    connectVector(Vector::Rotation, m_ui->spinRotationX, m_ui->spinRotationY, m_ui->spinRotationZ);
    connectVector(Vector::Scale, m_ui->spinScaleX, m_ui->spinScaleY, m_ui->spinScaleZ);
    // Fires on Enter or loss of focus rather than at each key, and also when the text is
    // unchanged, which is why applyName compares the names.
    connect(m_ui->lineObjName, &QLineEdit::editingFinished, this, &GLObjectEditor::applyName);
    connect(m_ui->comboRenderMode, &QComboBox::currentIndexChanged, this,
        &GLObjectEditor::applyRenderMode);
    connect(m_ui->checkVisible, &QCheckBox::toggled, this, &GLObjectEditor::applyVisible);
    // Starts with an empty, disabled form.
    setObject(nullptr);
}

GLObjectEditor::~GLObjectEditor() = default;

GLObjectBase* GLObjectEditor::object() const { return m_object; }

void GLObjectEditor::setObject(GLObjectBase* object)
{
    // Drops the link to the former object, so its later deletion does not refresh a form that
    // shows another one. It also keeps a repeated call with the same object from connecting twice.
    if (m_object)
        disconnect(m_object, &QObject::destroyed, this, &GLObjectEditor::refresh);
    m_object = object;
    // A queued refresh would come too late: the fields must not outlive their object.
    if (m_object)
        connect(m_object, &QObject::destroyed, this, &GLObjectEditor::refresh);
    refresh();
}

void GLObjectEditor::refresh()
{
    // The setters below emit their change signals at once, in the middle of the filling, so the
    // flag has to span them all.
    m_filling = true;
    if (!m_object) {
        clearFields();
    } else {
        m_ui->lineObjName->setText(m_object->name());
        showVector(
            m_ui->spinPositionX, m_ui->spinPositionY, m_ui->spinPositionZ, m_object->position());
        showVector(
            m_ui->spinRotationX, m_ui->spinRotationY, m_ui->spinRotationZ, m_object->rotation());
        showVector(m_ui->spinScaleX, m_ui->spinScaleY, m_ui->spinScaleZ, m_object->scale());
        m_ui->comboRenderMode->setCurrentIndex(renderModeIndex(m_object->renderMode()));
        m_ui->checkVisible->setChecked(m_object->isVisible());
    }
    const bool hasObject = m_object;
    // The search covers the child widgets at every depth, labels included, but not the editor
    // itself.
    for (QWidget* field : findChildren<QWidget*>())
        field->setEnabled(hasObject);
    m_filling = false;
}

void GLObjectEditor::connectVector(
    Vector vector, QDoubleSpinBox* x, QDoubleSpinBox* y, QDoubleSpinBox* z)
{
    QDoubleSpinBox* boxes[] = { x, y, z };
    for (int axis = 0; axis < 3; ++axis) {
        // The axis is captured by value and indexes the QVector3D directly: an edit in
        // spinRotationY arrives as Vector::Rotation with axis 1.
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
        QVector3D v = m_object->position();
        v[axis] = float(value);
        m_object->setPosition(v);
        break;
    }
    case Vector::Rotation: {
        QVector3D v = m_object->rotation();
        v[axis] = float(value);
        m_object->setRotation(v);
        break;
    }
    case Vector::Scale: {
        QVector3D v = m_object->scale();
        v[axis] = float(value);
        m_object->setScale(v);
        break;
    }
    }
    // The matrix is computed from the stored vectors, so this follows the setter.
    m_object->buildTransform();
    emit changed();
}

void GLObjectEditor::applyName()
{
    if (!editable() || m_ui->lineObjName->text() == m_object->name())
        return;
    m_object->setName(m_ui->lineObjName->text());
    emit changed();
}

void GLObjectEditor::applyRenderMode(int index)
{
    // An index of -1 comes from clearFields or from a mode outside the table, and would read
    // before the start of renderModes.
    if (!editable() || index < 0)
        return;
    m_object->setRenderMode(renderModes[index]);
    emit changed();
}

void GLObjectEditor::applyVisible(bool visible)
{
    if (!editable())
        return;
    m_object->setVisible(visible);
    emit changed();
}

void GLObjectEditor::showVector(
    QDoubleSpinBox* x, QDoubleSpinBox* y, QDoubleSpinBox* z, const QVector3D& v)
{
    x->setValue(v.x());
    y->setValue(v.y());
    z->setValue(v.z());
}

void GLObjectEditor::clearFields()
{
    m_ui->lineObjName->clear();
    for (QDoubleSpinBox* box : findChildren<QDoubleSpinBox*>())
        box->setValue(0);
    m_ui->comboRenderMode->setCurrentIndex(-1);
    m_ui->checkVisible->setChecked(false);
}
