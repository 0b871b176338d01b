#pragma once

#include "jov_sql_table_global.h"

#include <QDoubleSpinBox>

// A spin box for floating columns that keeps every digit of its value: it shows and reads the
// shortest text that reads back as the same double (exponents included), where a plain
// QDoubleSpinBox rounds to its decimals.
class JOV_SQL_TABLE_EXPORT SQLFloatSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit SQLFloatSpinBox(QWidget* parent = nullptr);

    // The shortest text of value that reads back as the same double, in the C locale's form
    // that SQL reads.
    static QString shortestText(double value);

    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};
