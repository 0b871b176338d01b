#pragma once

#include "jov_sql_table_global.h"

#include "column_properties.h"

#include <QWidget>

class QComboBox;
class SQLUniEdit;

// The editor of one column in the filter line: a comparison operator and a value, giving one
// condition of the WHERE part.
class JOV_SQL_TABLE_TEST_EXPORT SQLFilterEdit : public QWidget {
    Q_OBJECT
public:
    SQLFilterEdit(const ColumnProperties& properties, const QString& connectionName,
        QWidget* parent = nullptr);
    ~SQLFilterEdit() override;

    // The condition, empty while the filter is off or holds no value.
    QString filter() const;
    void clear();
    void setProp(const ColumnProperties& properties);

signals:
    void filterChanged();

private slots:
    void value_changed();

private:
    enum Operator { Off, Equal, Like, NotEqual, Greater, GreaterEqual, Less, LessEqual };

    ColumnProperties properties;
    QString connectionName;
    SQLUniEdit* edit;
    QComboBox* operatorBox;
};
