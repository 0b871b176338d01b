#pragma once

#include <scenor/material.h>
#include <scenor/scenor_export.h>

#include <QWidget>

#include <memory>

class ColorButton;
class SpinSlider;
namespace Ui {
class MaterialEditor;
}

// Edits a copy of a material: its colours, its factors and its textures (a diffuse image and a
// cube-map folder). Each edit changes only the field edited, so values the controls show
// rounded stay exact, and reports changed().
class SCENOR_EXPORT MaterialEditor : public QWidget {
    Q_OBJECT
public:
    explicit MaterialEditor(QWidget* parent = nullptr);
    ~MaterialEditor() override;

    Material material() const { return m_material; }

public slots:
    // Shows the material; reports no change.
    void setMaterial(const Material& material);

signals:
    void changed();

private:
    void connectColor(ColorButton* button, QColor Material::*field);
    void connectFactor(SpinSlider* spin, double Material::*field);
    void applyDiffuseTexture();
    void applyCubeMap();
    void browseDiffuseTexture();
    void browseCubeMap();
    QString cubeMapFolder() const;
    void showTextures();

    std::unique_ptr<Ui::MaterialEditor> m_ui;
    Material m_material;
    bool m_filling = false;
};
