#pragma once

#include <scenor/globject_base.h>
#include <scenor/scenor_export.h>

#include <QWidget>

#include <memory>

class GLObjectEditorPrivate;

/// Shows the name, position, rotation, scale, render mode and visibility of one scene object and
/// applies every edit to it at once. Without an object (or once it is destroyed) the fields are
/// empty and disabled.
class SCENOR_EXPORT GLObjectEditor : public QWidget {
    Q_OBJECT
public:
    /// An editor without an object.
    explicit GLObjectEditor(QWidget* parent = nullptr);
    ~GLObjectEditor() override;

    /// The object edited, or null.
    GLObjectBase* object() const;

public slots:
    /// Shows and edits the given object; null empties and disables the fields.
    void setObject(GLObjectBase* object);
    /// Shows the object's values again, after it was changed elsewhere.
    void refresh();

signals:
    /// An edit was applied to the object.
    void changed();

private:
    std::unique_ptr<GLObjectEditorPrivate> d;
};
