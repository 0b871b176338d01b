#pragma once

#include "jov_sql_table_global.h"

#include "column_properties.h"

#include <QWidget>

class QCheckBox;
class SQLUniEdit;

// The editor of one column in the new-record line: the value and whether it takes part in the
// INSERT.
class JOV_SQL_TABLE_TEST_EXPORT SQLNewEdit : public QWidget {
    Q_OBJECT
public:
    SQLNewEdit(const ColumnProperties& properties, const QString& connectionName,
        QWidget* parent = nullptr);
    ~SQLNewEdit() override;

    void setProp(const ColumnProperties& properties);
    SQLUniEdit* valueEdit() const { return edit; }
    bool isUsed() const;
    // The value takes part in an INSERT: its box is checked, and the user changed the value or
    // checked the box; the editor's own starting value (0, today's date) never counts.
    bool isIncluded() const;

private:
    // A column that must have a value is always part of the INSERT.
    void fitCheckToColumn();

    ColumnProperties properties;
    SQLUniEdit* edit;
    QCheckBox* useCheck;
    bool given = false;
};
