#pragma once

#include <scenor/material.h>
#include <scenor/scenor_export.h>

#include <QWidget>

#include <memory>

class MaterialEditorPrivate;

/// Edits a copy of a material: its colours, its factors and its textures (a diffuse image and a
/// cube-map folder). Each edit changes only the field edited, so values the controls show
/// rounded stay exact, and reports changed().
class SCENOR_EXPORT MaterialEditor : public QWidget {
    Q_OBJECT
public:
    /// An editor showing a default material.
    explicit MaterialEditor(QWidget* parent = nullptr);
    ~MaterialEditor() override;

    /// The material with the edits made so far.
    Material material() const;

public slots:
    /// Shows the material; reports no change.
    void setMaterial(const Material& material);

signals:
    /// The user changed a value of the material.
    void changed();

private:
    std::unique_ptr<MaterialEditorPrivate> d;
};
