// libzim's text-to-number conversions and the variant's conversions between its types. The
// first byte picks the base of the integer conversion; the rest is the text. A double is also
// made from the first eight bytes, so that every bit pattern (NaN, infinities, huge values)
// reaches the variant's conversions.
#include <zim/zistring.h>
#include <zim/zivariant.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkStringConversions(const ZiString& text, int base)
{
    bool ok = true;
    const long long wide = text.toLongLong(&ok, base);
    check(ok || wide == 0);
    const int narrow = text.toInt(&ok, base);
    check(ok || narrow == 0);
    bool wideOk = false;
    check(!ok || (narrow == text.toLongLong(&wideOk, base) && wideOk));
    const double real = text.toDouble(&ok);
    check(ok || real == 0.0);
}

void checkVariantConversions(const ZiVariant& variant)
{
    const long long wide = variant.toLongLong();
    const int narrow = variant.toInt();
    check(narrow == (wide >= INT_MIN && wide <= INT_MAX ? wide : 0));
    variant.toDouble();
    variant.toBool();
    variant.toString();
    variant.toByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int base = data[0] % 38; // 37 and 1 are invalid bases and must fail cleanly
    const ZiString text(reinterpret_cast<const char*>(data + 1), size - 1);
    checkStringConversions(text, base);
    checkVariantConversions(ZiVariant(text));

    double real = 0;
    std::memcpy(&real, data, std::min(size, sizeof real));
    checkVariantConversions(ZiVariant(real));
    // GCC's UBSan does not check this cast, so the result is checked here.
    const bool fits = real >= -9223372036854775808.0 && real < 9223372036854775808.0;
    check(ZiVariant(real).toLongLong() == (fits ? static_cast<long long>(real) : 0));
    checkVariantConversions(ZiVariant(static_cast<unsigned long long>(text.size()) << 60));
    return 0;
}
