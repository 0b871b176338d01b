#pragma once

#include "jov_sql_table_global.h"

#include "column_properties.h"

#include <QList>
#include <QStyledItemDelegate>
#include <QVector>

// In-place editors and display forms of the table widget's cells: related columns are edited
// with a combo box of the related rows, dates and times in the display forms of the library.
class JOV_SQL_TABLE_TEST_EXPORT SQLItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    SQLItemDelegate(QList<ColumnProperties>& columns, QVector<int>& columnMap, bool& readOnly,
        const QString& connectionName, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    QString displayText(const QVariant& value, const QLocale& locale) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(
        QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    // True while an editor's value is being written to the model: its editor is still open.
    bool isCommitting() const { return committing; }

private:
    QWidget* createRelationEditor(QWidget* parent, const QStyleOptionViewItem& option,
        const QModelIndex& index, ColumnProperties& column) const;
    static void applyDisplayFormat(QWidget* editor);

    QList<ColumnProperties>& columns;
    QVector<int>& columnMap;
    bool& readOnly;
    QString connectionName;
    mutable bool committing = false;
};
