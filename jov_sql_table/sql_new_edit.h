#pragma once

#include "jov_sql_table_global.h"

#include "column_properties.h"

#include <QWidget>

class QCheckBox;
class SQLUniEdit;

// The editor of one column in the new-record line: the value and whether it takes part in the
// INSERT.
class JOV_SQL_TABLE_EXPORT SQLNewEdit : public QWidget {
    Q_OBJECT
public:
    SQLNewEdit(const ColumnProperties& properties, const QString& connectionName,
        QWidget* parent = nullptr);
    ~SQLNewEdit() override;

    void setProp(const ColumnProperties& properties);
    SQLUniEdit* valueEdit() const { return edit; }
    bool isUsed() const;

private:
    // A column that must have a value is always part of the INSERT.
    void fitCheckToColumn();

    ColumnProperties properties;
    SQLUniEdit* edit;
    QCheckBox* useCheck;
};
