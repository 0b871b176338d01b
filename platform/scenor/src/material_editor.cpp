/*
 * Edits a private copy of a Material through a form. Widget signals write single fields of that
 * copy and then emit changed(), while setMaterial() goes the other way and fills the widgets with
 * m_filling raised. Texture fields are taken over when editing finishes or a dialog returns, and
 * showTextures() then puts the stored state back into them.
 */
#include "scenor/material_editor.h"

#include "scenor/glcube_texture.h"
#include "ui_material_editor.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QSignalBlocker>

MaterialEditor::MaterialEditor(QWidget* parent)
    : QWidget(parent)
    , m_ui(new Ui::MaterialEditor)
{
    m_ui->setupUi(this);
    // Each widget is tied to its field by a member pointer, so one handler body serves all colours
    // and another all factors.
    connectColor(m_ui->colorMatAmbient, &Material::ambient);
    connectColor(m_ui->colorMatDiffuse, &Material::diffuse);
    connectColor(m_ui->colorMatSpecular, &Material::specular);
    connectColor(m_ui->colorMatEmission, &Material::emission);
    connectFactor(m_ui->spinMatShininess, &Material::shininess);
    connectFactor(m_ui->spinMatSpecularFactor, &Material::specularFactor);
    connectFactor(m_ui->spinMatEmissionFactor, &Material::emissionFactor);
    connectFactor(m_ui->spinMatOpacity, &Material::opacity);
    connectFactor(m_ui->spinMatReflectivity, &Material::reflectivity);
    connect(m_ui->lineMatTexture, &QLineEdit::editingFinished, this,
        &MaterialEditor::applyDiffuseTexture);
    connect(m_ui->lineMatCubeMap, &QLineEdit::editingFinished, this, &MaterialEditor::applyCubeMap);
    connect(
        m_ui->buttonMatTexture, &QToolButton::clicked, this, &MaterialEditor::browseDiffuseTexture);
    connect(m_ui->buttonMatCubeMap, &QToolButton::clicked, this, &MaterialEditor::browseCubeMap);
    // Runs after the connections; m_filling keeps this first fill from emitting changed().
    setMaterial(Material());
}

MaterialEditor::~MaterialEditor() = default;

void MaterialEditor::setMaterial(const Material& material)
{
    m_material = material;
    // The setters below can trigger the handlers connected in the constructor. Without this flag
    // they would count as user edits and emit changed() for a material that was just handed in.
    m_filling = true;
    m_ui->colorMatAmbient->setColor(m_material.ambient);
    m_ui->colorMatDiffuse->setColor(m_material.diffuse);
    m_ui->colorMatSpecular->setColor(m_material.specular);
    m_ui->colorMatEmission->setColor(m_material.emission);
    m_ui->spinMatShininess->setValue(m_material.shininess);
    m_ui->spinMatSpecularFactor->setValue(m_material.specularFactor);
    m_ui->spinMatEmissionFactor->setValue(m_material.emissionFactor);
    m_ui->spinMatOpacity->setValue(m_material.opacity);
    m_ui->spinMatReflectivity->setValue(m_material.reflectivity);
    showTextures();
    m_filling = false;
}

void MaterialEditor::connectColor(ColorButton* button, QColor Material::*field)
{
    connect(button, &ColorButton::colorChanged, this, [this, field](const QColor& color) {
        // Choosing the colour already stored is no change.
        if (m_filling || m_material.*field == color)
            return;
        m_material.*field = color;
        emit changed();
    });
}

void MaterialEditor::connectFactor(SpinSlider* spin, double Material::*field)
{
    connect(spin, &SpinSlider::valueChanged, this, [this, field](double value) {
        if (m_filling)
            return;
        m_material.*field = value;
        emit changed();
    });
}

void MaterialEditor::applyDiffuseTexture()
{
    const QString text = m_ui->lineMatTexture->text().trimmed();
    // An empty field means no texture; a relative path is resolved against the current directory,
    // so the comparison below is between absolute paths.
    const QString path = text.isEmpty() ? QString() : QFileInfo(text).absoluteFilePath();
    // editingFinished also fires when the field merely loses focus, so an unchanged path must not
    // emit changed().
    if (path != m_material.diffuseTexture) {
        m_material.diffuseTexture = path;
        emit changed();
    }
    showTextures();
}

void MaterialEditor::applyCubeMap()
{
    const QString folder = m_ui->lineMatCubeMap->text().trimmed();
    if (folder.isEmpty()) {
        if (m_material.cubeTextureIfAny()) {
            m_material.setCubeTexture({});
            emit changed();
        }
    } else if (QFileInfo(folder).absoluteFilePath() != cubeMapFolder()) {
        // A folder without six faces leaves the material's cube map as it was.
        auto texture = QSharedPointer<GLCubeTexture>::create();
        // Loading goes into a new texture, so anyone else holding the old shared pointer keeps the
        // old map, and a failed load touches nothing.
        if (texture->loadPathesFromDirectory(folder)) {
            m_material.setCubeTexture(texture);
            emit changed();
        }
    }
    // After a failed load this replaces the typed folder with the one still in use.
    showTextures();
}

void MaterialEditor::browseDiffuseTexture()
{
    const QString path
        = QFileDialog::getOpenFileName(this, tr("Diffuse texture"), m_material.diffuseTexture,
            tr("Images (*.png *.jpg *.jpeg *.bmp *.tga *.gif);;All files (*)"));
    // A cancelled dialog returns an empty path, which must not clear the texture.
    if (path.isEmpty())
        return;
    m_ui->lineMatTexture->setText(path);
    // setText() does not emit editingFinished, so the new path has to be applied by hand.
    applyDiffuseTexture();
}

void MaterialEditor::browseCubeMap()
{
    const QString folder
        = QFileDialog::getExistingDirectory(this, tr("Cube map folder"), cubeMapFolder());
    if (folder.isEmpty())
        return;
    m_ui->lineMatCubeMap->setText(folder);
    applyCubeMap();
}

QString MaterialEditor::cubeMapFolder() const
{
    const GLCubeTexture* texture = m_material.cubeTextureIfAny();
    if (!texture || texture->pathes().isEmpty())
        return QString();
    // The folder is not stored; it comes from the first face, so /sky/left.png gives /sky.
    return QFileInfo(texture->pathes().constFirst()).absolutePath();
}

void MaterialEditor::showTextures()
{
    // Writing the stored values back must not look like typing to listeners of these fields.
    const QSignalBlocker diffuseBlocker(m_ui->lineMatTexture);
    const QSignalBlocker cubeBlocker(m_ui->lineMatCubeMap);
    m_ui->lineMatTexture->setText(m_material.diffuseTexture);
    m_ui->lineMatCubeMap->setText(cubeMapFolder());
}
