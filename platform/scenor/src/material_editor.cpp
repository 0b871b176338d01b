/*
 * Keeps a Material and a form of widgets in step. A user's edit goes from a widget's signal into
 * the material and out again as changed(), while setMaterial() fills the widgets from a material
 * without emitting changed(). The filling flag mutes the colour and number handlers during that
 * time. The two texture lines are applied when editing finishes or a dialog returns a choice, and
 * are then rewritten from the material, so they show what was accepted.
 */
#include "scenor/material_editor.h"

#include "scenor/glcube_texture.h"
#include "ui_material_editor.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QSignalBlocker>

class MaterialEditorPrivate {
public:
    explicit MaterialEditorPrivate(MaterialEditor* editor)
        : q(editor)
    {
    }

    void connectColor(ColorButton* button, QColor Material::*field);
    void connectFactor(SpinSlider* spin, double Material::*field);
    void applyDiffuseTexture();
    void applyCubeMap();
    void browseDiffuseTexture();
    void browseCubeMap();
    QString cubeMapFolder() const;
    void showTextures();

    MaterialEditor* q;
    std::unique_ptr<Ui::MaterialEditor> ui { new Ui::MaterialEditor };
    Material material;
    // True while setMaterial() writes to the widgets, whose signals then are no edits by the user.
    bool filling = false;
};

void MaterialEditorPrivate::connectColor(ColorButton* button, QColor Material::*field)
{
    // The member pointer lets one handler serve each colour field. With q as context object the
    // connection ends together with the editor.
    QObject::connect(button, &ColorButton::colorChanged, q, [this, field](const QColor& color) {
        // A colour the material already has raises no changed().
        if (filling || material.*field == color)
            return;
        material.*field = color;
        emit q->changed();
    });
}

void MaterialEditorPrivate::connectFactor(SpinSlider* spin, double Material::*field)
{
    QObject::connect(spin, &SpinSlider::valueChanged, q, [this, field](double value) {
        if (filling)
            return;
        material.*field = value;
        emit q->changed();
    });
}

void MaterialEditorPrivate::applyDiffuseTexture()
{
    const QString text = ui->lineMatTexture->text().trimmed();
    // An empty line means no texture. Other text is made absolute against the working directory,
    // so "a.png" and its full path compare equal and raise no second changed().
    const QString path = text.isEmpty() ? QString() : QFileInfo(text).absoluteFilePath();
    if (path != material.diffuseTexture) {
        material.diffuseTexture = path;
        emit q->changed();
    }
    showTextures();
}

void MaterialEditorPrivate::applyCubeMap()
{
    // The typed folder is compared with the one the present faces lie in, so leaving the line
    // untouched loads nothing again.
    const QString folder = ui->lineMatCubeMap->text().trimmed();
    if (folder.isEmpty()) {
        // Clearing a line that had no cube map behind it is no change.
        if (material.cubeTextureIfAny()) {
            material.setCubeTexture({});
            emit q->changed();
        }
    } else if (QFileInfo(folder).absoluteFilePath() != cubeMapFolder()) {
        // A folder without six faces leaves the material's cube map as it was.
        auto texture = QSharedPointer<GLCubeTexture>::create();
        if (texture->loadPathesFromDirectory(folder)) {
            material.setCubeTexture(texture);
            emit q->changed();
        }
    }
    // Also runs after a failed load, which puts the folder of the cube map still in use back into
    // the line.
    showTextures();
}

void MaterialEditorPrivate::browseDiffuseTexture()
{
    const QString path = QFileDialog::getOpenFileName(q, MaterialEditor::tr("Diffuse texture"),
        material.diffuseTexture,
        MaterialEditor::tr("Images (*.png *.jpg *.jpeg *.bmp *.tga *.gif);;All files (*)"));
    // A cancelled dialog returns an empty path, which applyDiffuseTexture() would take as a wish
    // to remove the texture.
    if (path.isEmpty())
        return;
    // setText() does not emit editingFinished, so the new path has to be applied by hand.
    ui->lineMatTexture->setText(path);
    applyDiffuseTexture();
}

void MaterialEditorPrivate::browseCubeMap()
{
    const QString folder = QFileDialog::getExistingDirectory(
        q, MaterialEditor::tr("Cube map folder"), cubeMapFolder());
    if (folder.isEmpty())
        return;
    ui->lineMatCubeMap->setText(folder);
    applyCubeMap();
}

QString MaterialEditorPrivate::cubeMapFolder() const
{
    const GLCubeTexture* texture = material.cubeTextureIfAny();
    if (!texture || texture->pathes().isEmpty())
        return QString();
    // The material holds the paths of the faces, not their folder: a first face "/maps/sky/a.png"
    // gives "/maps/sky".
    return QFileInfo(texture->pathes().constFirst()).absolutePath();
}

void MaterialEditorPrivate::showTextures()
{
    const QSignalBlocker diffuseBlocker(ui->lineMatTexture);
    const QSignalBlocker cubeBlocker(ui->lineMatCubeMap);
    ui->lineMatTexture->setText(material.diffuseTexture);
    ui->lineMatCubeMap->setText(cubeMapFolder());
}

MaterialEditor::MaterialEditor(QWidget* parent)
    : QWidget(parent)
    , d(new MaterialEditorPrivate(this))
{
    d->ui->setupUi(this);
    d->connectColor(d->ui->colorMatAmbient, &Material::ambient);
    d->connectColor(d->ui->colorMatDiffuse, &Material::diffuse);
    d->connectColor(d->ui->colorMatSpecular, &Material::specular);
    d->connectColor(d->ui->colorMatEmission, &Material::emission);
    d->connectFactor(d->ui->spinMatShininess, &Material::shininess);
    d->connectFactor(d->ui->spinMatSpecularFactor, &Material::specularFactor);
    d->connectFactor(d->ui->spinMatEmissionFactor, &Material::emissionFactor);
    d->connectFactor(d->ui->spinMatOpacity, &Material::opacity);
    d->connectFactor(d->ui->spinMatReflectivity, &Material::reflectivity);
    connect(d->ui->lineMatTexture, &QLineEdit::editingFinished, this,
        [this] { d->applyDiffuseTexture(); });
    connect(
        d->ui->lineMatCubeMap, &QLineEdit::editingFinished, this, [this] { d->applyCubeMap(); });
    connect(d->ui->buttonMatTexture, &QToolButton::clicked, this,
        [this] { d->browseDiffuseTexture(); });
    connect(d->ui->buttonMatCubeMap, &QToolButton::clicked, this, [this] { d->browseCubeMap(); });
    // Runs after the connections are made, and the filling flag keeps them quiet; form and
    // material agree from the start.
    setMaterial(Material());
}

MaterialEditor::~MaterialEditor() = default;

Material MaterialEditor::material() const { return d->material; }

void MaterialEditor::setMaterial(const Material& material)
{
    // The whole material is stored first and the widgets are filled from it. Should a spin round
    // or limit a number, the exact one stays in the material, because the handlers write nothing
    // while filling is set.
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
    d->showTextures();
    d->filling = false;
}
