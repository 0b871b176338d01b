/*
 * Peels the text down step by step: one sign, then a 0x prefix, then a check that only digits
 * remain. These are converted as an unsigned 64-bit magnitude, which is range-checked before the
 * sign goes back on.
 */
#include "qstring2int.h"

#include <limits>

namespace {

bool isDigitOfBase(QChar c, int base)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return true;
    if (base != 16)
        return false;
    const QChar lower = c.toLower();
    return lower >= QLatin1Char('a') && lower <= QLatin1Char('f');
}

// QString::toLongLong also accepts signs, blanks and prefixes in places where we do not, so the
// digits are checked here first.
bool onlyDigits(QStringView digits, int base)
{
    // A lone "-" or "0x" arrives here with nothing left and is refused.
    if (digits.isEmpty())
        return false;
    for (QChar c : digits) {
        if (!isDigitOfBase(c, base))
            return false;
    }
    return true;
}

} // namespace

int QString2int(const QString& text, bool* ok)
{
    if (ok)
        *ok = false;
    QStringView rest = QStringView(text).trimmed();
    bool negative = false;
    if (rest.startsWith(QLatin1Char('-')) || rest.startsWith(QLatin1Char('+'))) {
        negative = rest.front() == QLatin1Char('-');
        rest = rest.mid(1);
    }
    int base = 10;
    if (rest.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        rest = rest.mid(2);
    }
    if (!onlyDigits(rest, base))
        return 0;
    bool converted = false;
    const qulonglong magnitude = rest.toULongLong(&converted, base);
    // The negative side reaches one further: 2147483648 passes after a minus sign and is refused
    // without one.
    const qulonglong limit = negative ? qulonglong(std::numeric_limits<int>::max()) + 1
                                      : qulonglong(std::numeric_limits<int>::max());
    if (!converted || magnitude > limit)
        return 0;
    if (ok)
        *ok = true;
    // Negated in 64 bits, since 2147483648 does not fit an int before it is negated.
    return negative ? int(-qlonglong(magnitude)) : int(magnitude);
}
