#pragma once

#include "jov_sql_table_global.h"

#include <QDoubleSpinBox>

// A spin box for floating columns that keeps every digit of its value: it shows and reads the
// shortest text that reads back as the same double (exponents included), where a plain
// QDoubleSpinBox rounds to its decimals. A DECIMAL holds more digits than a double, so the box
// also keeps the exact number text it was given or that was typed, and steps it exactly.
class JOV_SQL_TABLE_TEST_EXPORT SQLFloatSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit SQLFloatSpinBox(QWidget* parent = nullptr);

    // The shortest text of value that reads back as the same double, in the C locale's form
    // that SQL reads.
    static QString shortestText(double value);

    // The number as it is shown: the exact text given or typed, every digit of it.
    QString decimalText() const;
    // Shows a number text without going through a double; other text shows 0.
    void setDecimalText(const QString& text);
    void stepBy(int steps) override;

    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    // The number text behind the value; a text that reads as another value is not used.
    mutable QString exact;
};
