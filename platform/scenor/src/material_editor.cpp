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
    connectColor(m_ui->colorAmbient, &Material::ambient);
    connectColor(m_ui->colorDiffuse, &Material::diffuse);
    connectColor(m_ui->colorSpecular, &Material::specular);
    connectColor(m_ui->colorEmission, &Material::emission);
    connectFactor(m_ui->spinShininess, &Material::shininess);
    connectFactor(m_ui->spinSpecularFactor, &Material::specularFactor);
    connectFactor(m_ui->spinEmissionFactor, &Material::emissionFactor);
    connectFactor(m_ui->spinOpacity, &Material::opacity);
    connectFactor(m_ui->spinReflectivity, &Material::reflectivity);
    connect(m_ui->lineDiffuseTexture, &QLineEdit::editingFinished, this,
        &MaterialEditor::applyDiffuseTexture);
    connect(m_ui->lineCubeMap, &QLineEdit::editingFinished, this, &MaterialEditor::applyCubeMap);
    connect(m_ui->buttonDiffuseTexture, &QToolButton::clicked, this,
        &MaterialEditor::browseDiffuseTexture);
    connect(m_ui->buttonCubeMap, &QToolButton::clicked, this, &MaterialEditor::browseCubeMap);
    setMaterial(Material());
}

MaterialEditor::~MaterialEditor() = default;

void MaterialEditor::setMaterial(const Material& material)
{
    m_material = material;
    m_filling = true;
    m_ui->colorAmbient->setColor(m_material.ambient);
    m_ui->colorDiffuse->setColor(m_material.diffuse);
    m_ui->colorSpecular->setColor(m_material.specular);
    m_ui->colorEmission->setColor(m_material.emission);
    m_ui->spinShininess->setValue(m_material.shininess);
    m_ui->spinSpecularFactor->setValue(m_material.specularFactor);
    m_ui->spinEmissionFactor->setValue(m_material.emissionFactor);
    m_ui->spinOpacity->setValue(m_material.opacity);
    m_ui->spinReflectivity->setValue(m_material.reflectivity);
    showTextures();
    m_filling = false;
}

void MaterialEditor::connectColor(ColorButton* button, QColor Material::*field)
{
    connect(button, &ColorButton::colorChanged, this, [this, field](const QColor& color) {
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
    const QString text = m_ui->lineDiffuseTexture->text().trimmed();
    const QString path = text.isEmpty() ? QString() : QFileInfo(text).absoluteFilePath();
    if (path != m_material.diffuseTexture) {
        m_material.diffuseTexture = path;
        emit changed();
    }
    showTextures();
}

void MaterialEditor::applyCubeMap()
{
    const QString folder = m_ui->lineCubeMap->text().trimmed();
    if (folder.isEmpty()) {
        if (m_material.cubeTextureIfAny()) {
            m_material.setCubeTexture({});
            emit changed();
        }
    } else if (QFileInfo(folder).absoluteFilePath() != cubeMapFolder()) {
        // A folder without six faces leaves the material's cube map as it was.
        auto texture = QSharedPointer<GLCubeTexture>::create();
        if (texture->loadPathesFromDirectory(folder)) {
            m_material.setCubeTexture(texture);
            emit changed();
        }
    }
    showTextures();
}

void MaterialEditor::browseDiffuseTexture()
{
    const QString path
        = QFileDialog::getOpenFileName(this, tr("Diffuse texture"), m_material.diffuseTexture,
            tr("Images (*.png *.jpg *.jpeg *.bmp *.tga *.gif);;All files (*)"));
    if (path.isEmpty())
        return;
    m_ui->lineDiffuseTexture->setText(path);
    applyDiffuseTexture();
}

void MaterialEditor::browseCubeMap()
{
    const QString folder
        = QFileDialog::getExistingDirectory(this, tr("Cube map folder"), cubeMapFolder());
    if (folder.isEmpty())
        return;
    m_ui->lineCubeMap->setText(folder);
    applyCubeMap();
}

QString MaterialEditor::cubeMapFolder() const
{
    const GLCubeTexture* texture = m_material.cubeTextureIfAny();
    if (!texture || texture->pathes().isEmpty())
        return QString();
    return QFileInfo(texture->pathes().constFirst()).absolutePath();
}

void MaterialEditor::showTextures()
{
    const QSignalBlocker diffuseBlocker(m_ui->lineDiffuseTexture);
    const QSignalBlocker cubeBlocker(m_ui->lineCubeMap);
    m_ui->lineDiffuseTexture->setText(m_material.diffuseTexture);
    m_ui->lineCubeMap->setText(cubeMapFolder());
}
