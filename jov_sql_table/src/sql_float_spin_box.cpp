/*
 * Keeps a number as text beside the double of the spin box, so that digits beyond a double's
 * precision survive showing, typing and stepping. setDecimalText and valueFromText store the text
 * in exact, and textFromValue returns it as long as it still reads as the current value; otherwise
 * the shortest text of the double is shown. stepBy adds whole steps to the text by decimal
 * arithmetic on digit strings, and leaves exponents, other step sizes and results outside the
 * range to QDoubleSpinBox.
 */
#include "sql_float_spin_box.h"

#include "sql_literal.h"

#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <cfloat>

namespace {

// Decimals beyond which no double has a digit: the value is never rounded.
const int allDecimals = DBL_MAX_10_EXP + DBL_DIG;

double numberOf(const QString& text, bool* ok = nullptr) { return QLocale::c().toDouble(text, ok); }

// A number without exponent, as digits without sign or point and the count of decimals.
struct ScaledDecimal {
    bool negative = false;
    QString digits;
    qsizetype decimals = 0;
};

bool isPlainDecimal(const QString& text)
{
    static const QRegularExpression plain(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    return plain.match(text).hasMatch();
}

// Expects text that isPlainDecimal accepts. "-12.50" becomes negative, digits "1250" and 2
// decimals.
ScaledDecimal scaledDecimal(const QString& text)
{
    ScaledDecimal number;
    QString rest = text;
    if (rest.startsWith(QLatin1Char('-')) || rest.startsWith(QLatin1Char('+'))) {
        number.negative = rest.startsWith(QLatin1Char('-'));
        rest.remove(0, 1);
    }
    const qsizetype point = rest.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        number.decimals = rest.size() - point - 1;
        rest.remove(point, 1);
    }
    number.digits = rest;
    return number;
}

// Without leading zeros, or at equal length as in addWholeNumber, the order of the characters is
// the order of the numbers.
int compareDigits(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

QString withoutLeadingZeros(QString digits)
{
    qsizetype zeros = 0;
    // The last digit is left alone, so "000" becomes "0" and not an empty text.
    while (zeros + 1 < digits.size() && digits.at(zeros) == QLatin1Char('0'))
        ++zeros;
    return digits.mid(zeros);
}

// Digit strings of the same length, summed or subtracted (a not less than b) digit by digit.
QString combineDigits(const QString& a, const QString& b, bool subtract)
{
    QString result(a.size(), QLatin1Char('0'));
    int carry = 0;
    for (qsizetype i = a.size() - 1; i >= 0; --i) {
        // The carry counts as a borrow when subtracting: for 12 - 05 the units give -3, which
        // becomes 7 with a borrow, and the tens give 1 - (0 + 1) = 0, so the result is "07".
        int digit = a.at(i).digitValue() + (subtract ? -1 : 1) * (b.at(i).digitValue() + carry);
        carry = 0;
        if (digit < 0) {
            digit += 10;
            carry = 1;
        } else if (digit > 9) {
            digit -= 10;
            carry = 1;
        }
        result[i] = QLatin1Char(char('0' + digit));
    }
    // Only a sum can carry out of the first digit, as 95 + 10 = 105 does; a difference ends
    // without a borrow because a is not less than b.
    return carry ? QLatin1Char('1') + result : result;
}

// text + steps, exactly; the result keeps the decimals of text.
QString addWholeNumber(const QString& text, int steps)
{
    ScaledDecimal value = scaledDecimal(text);
    // The step is scaled like the digits: with two decimals, 1 becomes "100". Widening to qint64
    // comes before qAbs because the lowest int has no positive counterpart in int.
    QString step = QString::number(qAbs(qint64(steps))) + QString(value.decimals, QLatin1Char('0'));
    const qsizetype width = qMax(value.digits.size(), step.size());
    QString a = value.digits.rightJustified(width, QLatin1Char('0'));
    step = step.rightJustified(width, QLatin1Char('0'));
    const bool stepNegative = steps < 0;
    bool negative = value.negative;
    QString digits;
    // Equal signs add up. Otherwise the smaller amount is taken from the larger, whose sign wins:
    // "-0.5" and one step up compare "05" with "10", giving 10 - 05 = "05" without a sign, shown
    // as "0.5".
    if (value.negative == stepNegative) {
        digits = combineDigits(a, step, false);
    } else if (compareDigits(a, step) >= 0) {
        digits = combineDigits(a, step, true);
    } else {
        digits = combineDigits(step, a, true);
        negative = stepNegative;
    }
    digits = digits.rightJustified(value.decimals + 1, QLatin1Char('0'));
    QString whole = withoutLeadingZeros(digits.left(digits.size() - value.decimals));
    const QString fraction = digits.right(value.decimals);
    // Zero takes no minus sign: one step up from "-1.0" gives "0.0".
    const bool zero = !digits.contains(QRegularExpression(QStringLiteral("[1-9]")));
    QString result = (negative && !zero) ? QLatin1Char('-') + whole : whole;
    if (value.decimals > 0)
        result += QLatin1Char('.') + fraction;
    return result;
}

} // namespace

SQLFloatSpinBox::SQLFloatSpinBox(QWidget* parent)
    : QDoubleSpinBox(parent)
{
    setDecimals(allDecimals);
}

QString SQLFloatSpinBox::shortestText(double value)
{
    return QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest);
}

QString SQLFloatSpinBox::decimalText() const { return textFromValue(value()); }

void SQLFloatSpinBox::setDecimalText(const QString& text)
{
    const QString number = text.trimmed();
    bool ok = false;
    const double value = numberOf(number, &ok);
    // Set before setValue, which builds the shown text through textFromValue and so needs the new
    // exact text already in place.
    exact = ok && SQLLiteral::isNumber(number) ? number : QString();
    setValue(ok ? value : 0.0);
    // A text that reads as the same double changes no value, so the line shows it here.
    if (lineEdit()->text() != decimalText())
        lineEdit()->setText(decimalText());
}

void SQLFloatSpinBox::stepBy(int steps)
{
    const QString text = decimalText();
    if (singleStep() != 1.0 || !isPlainDecimal(text)) {
        QDoubleSpinBox::stepBy(steps);
        return;
    }
    const QString stepped = addWholeNumber(text, steps);
    const double value = numberOf(stepped);
    // The base class applies the box's own handling of its limits, so a step past them goes there
    // with the text untouched.
    if (value < minimum() || value > maximum()) {
        QDoubleSpinBox::stepBy(steps);
        return;
    }
    setDecimalText(stepped);
    selectAll();
}

QString SQLFloatSpinBox::textFromValue(double value) const
{
    // This comparison retires a stale text: after setValue(2.0) an exact "1.50" reads as 1.5, no
    // longer matches and is passed over without having to be cleared.
    if (!exact.isEmpty() && numberOf(exact) == value)
        return exact;
    return shortestText(value);
}

double SQLFloatSpinBox::valueFromText(const QString& text) const
{
    const QString number = text.trimmed();
    bool ok = false;
    const double value = numberOf(number, &ok);
    // Typed digits are recorded here, before they are lost in the double. Unfinished input leaves
    // the earlier text in place.
    if (ok && SQLLiteral::isNumber(number))
        exact = number;
    return value;
}

QValidator::State SQLFloatSpinBox::validate(QString& input, int&) const
{
    const QString text = input.trimmed();
    bool ok = false;
    const double value = numberOf(text, &ok);
    // A number outside the range counts as unfinished, not as invalid, so that it can still be
    // edited into range.
    if (ok)
        return value >= minimum() && value <= maximum() ? QValidator::Acceptable
                                                        : QValidator::Intermediate;
    // The start of a number that typing may still complete: "-", "1.", "1e", "1e-".
    static const QRegularExpression partial(
        QStringLiteral("^[+-]?([0-9]*\\.?[0-9]*)([eE][+-]?[0-9]*)?$"));
    return partial.match(text).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
}

// Unfinished input such as "1e-" gives way to the text of the value the box still holds.
void SQLFloatSpinBox::fixup(QString& input) const { input = textFromValue(value()); }
