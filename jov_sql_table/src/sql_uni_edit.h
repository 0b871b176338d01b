#pragma once

#include "jov_sql_table_global.h"

#include "column_properties.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QVariant>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class SQLFloatSpinBox;
class QLineEdit;
class QSpinBox;
class QTimeEdit;

// One value of a column, edited with the input widget that suits the column's type (a combo box of
// the related rows for a related column) and written out as SQL value text.
class JOV_SQL_TABLE_TEST_EXPORT SQLUniEdit : public QWidget {
    Q_OBJECT
public:
    SQLUniEdit(const ColumnProperties& properties, const QString& connectionName,
        QWidget* parent = nullptr);

    void setProp(const ColumnProperties& properties);
    // The content as an SQL literal; empty when the editor holds no value. With store the
    // related column gives its key, otherwise the text it shows.
    QString value(bool store) const;
    // The content before it is written as a literal.
    QString rawValue(bool store) const;

    bool eventFilter(QObject* watched, QEvent* event) override;
    QSize sizeHint() const override;

signals:
    void valueChanged(QVariant value);

public slots:
    void setValue(QVariant value);
    void updateRelation();

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void value_text(QString value);
    void value_int(int value);
    void value_float(double value);
    void value_date(QDate value);
    void value_time(QTime value);
    void value_datetime(QDateTime value);

private:
    QList<QWidget*> editorSlots() const;
    QWidget* currentEditor() const;
    void deleteEditor();
    void createRelationBox();
    void fillRelationBox();
    void createTypedEditor();
    void fitEditor();

    QLineEdit* line = nullptr;
    QSpinBox* spin = nullptr;
    SQLFloatSpinBox* floatSpin = nullptr;
    QDateEdit* dateEdit = nullptr;
    QTimeEdit* timeEdit = nullptr;
    QDateTimeEdit* dateTimeEdit = nullptr;
    QComboBox* relationBox = nullptr;
    ColumnProperties properties;
    QString connectionName;
};
