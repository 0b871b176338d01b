#include "scenor/material_editor.h"

#include "scenor/glcube_texture.h"
#include "ui_material_editor.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QSignalBlocker>

class MaterialEditorPrivate {
public:
    std::unique_ptr<Ui::MaterialEditor> ui { new Ui::MaterialEditor };
    Material material;
    bool filling = false;
};

MaterialEditor::MaterialEditor(QWidget* parent)
    : QWidget(parent)
    , d(new MaterialEditorPrivate)
{
    d->ui->setupUi(this);
    connectColor(d->ui->colorMatAmbient, &Material::ambient);
    connectColor(d->ui->colorMatDiffuse, &Material::diffuse);
    connectColor(d->ui->colorMatSpecular, &Material::specular);
    connectColor(d->ui->colorMatEmission, &Material::emission);
    connectFactor(d->ui->spinMatShininess, &Material::shininess);
    connectFactor(d->ui->spinMatSpecularFactor, &Material::specularFactor);
    connectFactor(d->ui->spinMatEmissionFactor, &Material::emissionFactor);
    connectFactor(d->ui->spinMatOpacity, &Material::opacity);
    connectFactor(d->ui->spinMatReflectivity, &Material::reflectivity);
    connect(d->ui->lineMatTexture, &QLineEdit::editingFinished, this,
        &MaterialEditor::applyDiffuseTexture);
    connect(
        d->ui->lineMatCubeMap, &QLineEdit::editingFinished, this, &MaterialEditor::applyCubeMap);
    connect(d->ui->buttonMatTexture, &QToolButton::clicked, this,
        &MaterialEditor::browseDiffuseTexture);
    connect(d->ui->buttonMatCubeMap, &QToolButton::clicked, this, &MaterialEditor::browseCubeMap);
    setMaterial(Material());
}

MaterialEditor::~MaterialEditor() = default;

Material MaterialEditor::material() const { return d->material; }

void MaterialEditor::setMaterial(const Material& material)
{
    d->material = material;
    d->filling = true;
    d->ui->colorMatAmbient->setColor(d->material.ambient);
    d->ui->colorMatDiffuse->setColor(d->material.diffuse);
    d->ui->colorMatSpecular->setColor(d->material.specular);
    d->ui->colorMatEmission->setColor(d->material.emission);
    d->ui->spinMatShininess->setValue(d->material.shininess);
    d->ui->spinMatSpecularFactor->setValue(d->material.specularFactor);
    d->ui->spinMatEmissionFactor->setValue(d->material.emissionFactor);
    d->ui->spinMatOpacity->setValue(d->material.opacity);
    d->ui->spinMatReflectivity->setValue(d->material.reflectivity);
    showTextures();
    d->filling = false;
}

void MaterialEditor::connectColor(ColorButton* button, QColor Material::*field)
{
    connect(button, &ColorButton::colorChanged, this, [this, field](const QColor& color) {
        if (d->filling || d->material.*field == color)
            return;
        d->material.*field = color;
        emit changed();
    });
}

void MaterialEditor::connectFactor(SpinSlider* spin, double Material::*field)
{
    connect(spin, &SpinSlider::valueChanged, this, [this, field](double value) {
        if (d->filling)
            return;
        d->material.*field = value;
        emit changed();
    });
}

void MaterialEditor::applyDiffuseTexture()
{
    const QString text = d->ui->lineMatTexture->text().trimmed();
    const QString path = text.isEmpty() ? QString() : QFileInfo(text).absoluteFilePath();
    if (path != d->material.diffuseTexture) {
        d->material.diffuseTexture = path;
        emit changed();
    }
    showTextures();
}

void MaterialEditor::applyCubeMap()
{
    const QString folder = d->ui->lineMatCubeMap->text().trimmed();
    if (folder.isEmpty()) {
        if (d->material.cubeTextureIfAny()) {
            d->material.setCubeTexture({});
            emit changed();
        }
    } else if (QFileInfo(folder).absoluteFilePath() != cubeMapFolder()) {
        // A folder without six faces leaves the material's cube map as it was.
        auto texture = QSharedPointer<GLCubeTexture>::create();
        if (texture->loadPathesFromDirectory(folder)) {
            d->material.setCubeTexture(texture);
            emit changed();
        }
    }
    showTextures();
}

void MaterialEditor::browseDiffuseTexture()
{
    const QString path
        = QFileDialog::getOpenFileName(this, tr("Diffuse texture"), d->material.diffuseTexture,
            tr("Images (*.png *.jpg *.jpeg *.bmp *.tga *.gif);;All files (*)"));
    if (path.isEmpty())
        return;
    d->ui->lineMatTexture->setText(path);
    applyDiffuseTexture();
}

void MaterialEditor::browseCubeMap()
{
    const QString folder
        = QFileDialog::getExistingDirectory(this, tr("Cube map folder"), cubeMapFolder());
    if (folder.isEmpty())
        return;
    d->ui->lineMatCubeMap->setText(folder);
    applyCubeMap();
}

QString MaterialEditor::cubeMapFolder() const
{
    const GLCubeTexture* texture = d->material.cubeTextureIfAny();
    if (!texture || texture->pathes().isEmpty())
        return QString();
    return QFileInfo(texture->pathes().constFirst()).absolutePath();
}

void MaterialEditor::showTextures()
{
    const QSignalBlocker diffuseBlocker(d->ui->lineMatTexture);
    const QSignalBlocker cubeBlocker(d->ui->lineMatCubeMap);
    d->ui->lineMatTexture->setText(d->material.diffuseTexture);
    d->ui->lineMatCubeMap->setText(cubeMapFolder());
}
