#pragma once

#include <scenor/scenor_export.h>

#include <QTreeWidget>

#include <memory>

class PropertyEditorPrivate;

/// Lists the Qt properties of one object as a tree: one branch per class of its meta-object chain
/// (the most derived first) and one for its dynamic properties, each property a row of name and
/// value. Values of writable properties of plain types (numbers, booleans, text, colours, enums)
/// are edited in place and written to the object at once; the row then shows what the object
/// kept. The tree shows values as they were at the last rebuild(), or when it was last shown.
class SCENOR_EXPORT PropertyEditor : public QTreeWidget {
    Q_OBJECT
public:
    /// The tree's columns.
    enum Column {
        NameColumn, ///< The property's (or branch's) name.
        ValueColumn ///< The property's value.
    };

    /// An empty tree.
    explicit PropertyEditor(QWidget* parent = nullptr);
    ~PropertyEditor() override;

    /// The object shown, or null.
    QObject* object() const;
    /// Shows the given object (null empties the tree) and rebuilds.
    void setObject(QObject* object);

public slots:
    /// Reads every property again; rows of an object destroyed meanwhile are removed.
    void rebuild();

signals:
    /// A value typed in the tree was written to the object.
    void propertyChanged(const QString& name);

protected:
    /// Reads the values again before the tree appears.
    void showEvent(QShowEvent* event) override;

private:
    // Reads the values of the rows again, keeping the tree as it is.
    void refreshValues();
    void addClassBranch(const QMetaObject* metaObject);
    void addDynamicBranch();
    QTreeWidgetItem* addRow(
        QTreeWidgetItem* branch, const QString& name, const QVariant& value, bool editable);
    void showValue(QTreeWidgetItem* row, const QVariant& value);
    void writeRow(QTreeWidgetItem* row, int column);
    QVariant readProperty(const QString& name) const;

    std::unique_ptr<PropertyEditorPrivate> d;
};
