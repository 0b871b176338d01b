#include "sql_float_spin_box.h"

#include <QLocale>
#include <QRegularExpression>
#include <cfloat>

namespace {

// Decimals beyond which no double has a digit: the value is never rounded.
const int allDecimals = DBL_MAX_10_EXP + DBL_DIG;

} // namespace

SQLFloatSpinBox::SQLFloatSpinBox(QWidget* parent)
    : QDoubleSpinBox(parent)
{
    // QDoubleSpinBox rounds what it is given to its decimals, two by default.
    setDecimals(allDecimals);
}

QString SQLFloatSpinBox::shortestText(double value)
{
    return QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest);
}

QString SQLFloatSpinBox::textFromValue(double value) const { return shortestText(value); }

double SQLFloatSpinBox::valueFromText(const QString& text) const
{
    return QLocale::c().toDouble(text.trimmed());
}

QValidator::State SQLFloatSpinBox::validate(QString& input, int&) const
{
    const QString text = input.trimmed();
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (ok)
        return value >= minimum() && value <= maximum() ? QValidator::Acceptable
                                                        : QValidator::Intermediate;
    // The start of a number that typing may still complete: "-", "1.", "1e", "1e-".
    static const QRegularExpression partial(
        QStringLiteral("^[+-]?([0-9]*\\.?[0-9]*)([eE][+-]?[0-9]*)?$"));
    return partial.match(text).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
}

// Text left unfinished, such as "1e", is replaced by the text of the current value.
void SQLFloatSpinBox::fixup(QString& input) const { input = textFromValue(value()); }
