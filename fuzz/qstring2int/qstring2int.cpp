// QString2int on any UTF-8 text: a refusal gives 0, and decimal text it accepts has the value
// QString::toLongLong gives it.
#include "qstring2int.h"

#include <QString>

#include <climits>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    // Starts true, so a refused out-of-range number that leaves ok unwritten fails the comparison
    // below.
    bool ok = true;
    const int value = QString2int(text, &ok);
    if (!ok && value != 0)
        std::abort();
    QString2int(text);
    const QString trimmed = text.trimmed();
    bool decimal = !trimmed.isEmpty();
    // A sign counts only at index 0: "-12" is decimal, "1-2" is not. A lone "-" passes here too,
    // but toLongLong then fails, so QString2int must refuse it.
    for (qsizetype i = 0; i < trimmed.size() && decimal; ++i)
        decimal = (trimmed[i] >= QLatin1Char('0') && trimmed[i] <= QLatin1Char('9'))
            || (i == 0 && (trimmed[i] == QLatin1Char('-') || trimmed[i] == QLatin1Char('+')));
    if (decimal) {
        bool converted = false;
        const qlonglong expected = trimmed.toLongLong(&converted);
        // 2147483648 converts to a qlonglong but lies above INT_MAX, so it must be refused.
        const bool fits = converted && expected >= INT_MIN && expected <= INT_MAX;
        if (ok != fits || (fits && value != expected))
            std::abort();
    }
    return 0;
}
