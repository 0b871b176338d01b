/*
 * Checks the editing and number conversions of ZiString, splitting with ZiStringList and the
 * conversions of ZiVariant. Most tests compare results on small literals, and two tables run the
 * same check over many inputs: balanced ranges and numbers at the limits of their types. The last
 * test switches the locale of the whole process, collects its results under it, and sets it back
 * before comparing them.
 */
#include "zim/zistring.h"
#include "zim/zistringlist.h"
#include "zim/zivariant.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

TEST(ZiString, takeOperations)
{
    ZiString text("  first word\nsecond line\nthird");
    // Blanks before the word are skipped but the one after it stays, so the next line taken is "
    // word". takeLine() removes the newline without returning it, and on empty text it gives an
    // empty string.
    EXPECT_EQ(text.takeWord(), "first");
    EXPECT_EQ(text.takeLine(), " word");
    EXPECT_EQ(text.takeLine(), "second line");
    EXPECT_EQ(text.takeLine(), "third");
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(text.takeLine(), "");

    ZiString left("abcdef");
    // Counts of zero or less take nothing, and a count beyond the end takes what is left: 10 from
    // "cdef" gives "cdef".
    EXPECT_EQ(left.takeLeft(0), "");
    EXPECT_EQ(left.takeLeft(-3), "");
    EXPECT_EQ(left, "abcdef");
    EXPECT_EQ(left.takeLeft(2), "ab");
    EXPECT_EQ(left.takeLeft(10), "cdef");
    EXPECT_TRUE(left.isEmpty());
}

// The inner text is what takeRange() returns, the rest is what it leaves in the string.
struct RangeCase {
    const char* text;
    const char* inner;
    const char* rest;
};

class ZiStringRange : public testing::TestWithParam<RangeCase> { };

TEST_P(ZiStringRange, takesTheBalancedRange)
{
    ZiString text(GetParam().text);
    EXPECT_EQ(text.takeRange('{', '}', '\\'), GetParam().inner);
    EXPECT_EQ(text, GetParam().rest);
}

// Nested braces are counted, so "{a{b}c}d" ends at the second closing brace. An escaped brace does
// not count, but its backslash stays in the result. An unclosed range takes everything to the end,
// and text that does not begin with the opening brace is left untouched.
INSTANTIATE_TEST_SUITE_P(Cases, ZiStringRange,
    testing::Values(RangeCase { "{a}b", "a", "b" }, RangeCase { "{a{b}c}d", "a{b}c", "d" },
        RangeCase { "{a\\}b}c", "a\\}b", "c" }, RangeCase { "{a\\{b}c", "a\\{b", "c" },
        RangeCase { "{open", "open", "" }, RangeCase { "{}", "", "" },
        RangeCase { "x{a}", "", "x{a}" }));

TEST(ZiString, searchAndEdit)
{
    ZiString s("key -> value");
    EXPECT_EQ(s.find("->"), 4);
    // Starting at 2 skips the e at index 1 and finds the one at index 11.
    EXPECT_EQ(s.find('e', 2), 11);
    EXPECT_EQ(s.find("missing"), -1);
    EXPECT_EQ(s.find('k', 100), -1);
    EXPECT_EQ(s.mid(7), "value");
    EXPECT_EQ(s.mid(7, 2), "va");
    EXPECT_EQ(s.mid(100), "");
    // Works on a copy, as s is needed unchanged below; the four characters from index 3, " -> ",
    // are removed.
    EXPECT_EQ(ZiString(s).cutMid(3, 4), "keyvalue");
    EXPECT_EQ(ZiString("b").insert(0, "a"), "ab");
    EXPECT_EQ(ZiString(" \t x y \n").trim(), "x y");
    EXPECT_TRUE(s.startsWith("key"));
    EXPECT_TRUE(s.endsWith("value"));
    EXPECT_FALSE(s.endsWith("a longer text than s"));
    EXPECT_LT(ZiString("a"), ZiString("b"));
    EXPECT_GT(ZiString("b"), ZiString("a"));
    ZiString sum("a");
    sum += "b";
    sum += ZiString("c");
    EXPECT_EQ(sum, "abc");
    // Negative numbers are written as a sign and the magnitude, not as two's complement.
    EXPECT_EQ(ZiString::number(-255, 16), "-ff");
    // Base 0 takes the base from the prefix, so 0x1f is read as 16 + 15.
    EXPECT_EQ(ZiString("0x1f").toInt(nullptr, 0), 31);
    bool ok = true;
    // Text that is only partly a number gives 0 and clears ok; it does not give the leading 12.
    EXPECT_EQ(ZiString("12a").toInt(&ok), 0);
    EXPECT_FALSE(ok);
}

TEST(ZiStringList, splitAndJoin)
{
    const ZiStringList list = ZiStringList::split("a,,b", ',');
    // The empty part between the commas counts by default; passing false as the third argument
    // drops it.
    EXPECT_EQ(list.size(), 3);
    EXPECT_EQ(list.join("|"), "a||b");
    EXPECT_EQ(ZiStringList::split("a,,b", ',', false).size(), 2);
}

TEST(ZiVariant, conversions)
{
    EXPECT_TRUE(ZiVariant(true).toBool());
    EXPECT_FALSE(ZiVariant("false").toBool());
    EXPECT_TRUE(ZiVariant("yes").toBool());
    EXPECT_FALSE(ZiVariant().toBool());
    EXPECT_EQ(ZiVariant(42).toString(), "42");
    EXPECT_EQ(ZiVariant("0x10").toInt(), 16);
    EXPECT_EQ(ZiVariant(2.5).toString(), "2.5");
    EXPECT_EQ(ZiVariant(true).toString(), "true");
    EXPECT_FALSE(ZiVariant().isValid());
    EXPECT_EQ(ZiVariant(ZiString("x")).type(), ZiVariant::String);
}

TEST(ZiVariant, textToBytesKeepsEveryCharacter)
{
    // The doubled backslashes make this eight characters: a, \, n, \, x, 4, 1 and #. None of them
    // may be read as an escape.
    const ZiByteArray bytes = ZiVariant(ZiString("a\\n\\x41#")).toByteArray();
    EXPECT_EQ(bytes, ZiByteArray("a\\n\\x41#", 8));
}

// Numbers that do not fit give 0, as text that is no number does; a cast would be undefined
// (NaN, infinity, beyond long long) or keep only the low bits (beyond int).
struct VariantNumberCase {
    const char* name;
    ZiVariant variant;
    long long asLongLong;
    int asInt;
};

class ZiVariantNumbers : public testing::TestWithParam<VariantNumberCase> { };

TEST_P(ZiVariantNumbers, outOfRangeGivesZero)
{
    const VariantNumberCase& c = GetParam();
    EXPECT_EQ(c.variant.toLongLong(), c.asLongLong);
    EXPECT_EQ(c.variant.toInt(), c.asInt);
}

// 4294967297 is 2^32 + 1: it fits long long, but as int it must give 0 and not its low bits, 1.
// 1e19 and 2^63 lie above the largest long long, about 9.22e18, while -2^63 is exactly the lowest
// and is kept. Fractions are cut towards zero, so -7.9 gives -7.
INSTANTIATE_TEST_SUITE_P(ZiVariant, ZiVariantNumbers,
    testing::Values(VariantNumberCase { "nanText", ZiVariant(ZiString("nan")), 0, 0 },
        VariantNumberCase { "infText", ZiVariant(ZiString("inf")), 0, 0 },
        VariantNumberCase { "beyondLongLongText", ZiVariant(ZiString("1e19")), 0, 0 },
        VariantNumberCase { "blanksAndHugeNegative", ZiVariant(ZiString(" -2e30 ")), 0, 0 },
        VariantNumberCase { "hugeDouble", ZiVariant(1e300), 0, 0 },
        VariantNumberCase { "nanDouble", ZiVariant(std::nan("")), 0, 0 },
        VariantNumberCase { "beyondIntText", ZiVariant(ZiString("4294967297")), 4294967297LL, 0 },
        VariantNumberCase { "beyondLongLongUnsigned", ZiVariant(1ULL << 63), 0, 0 },
        VariantNumberCase { "intMinText", ZiVariant(ZiString("-2147483648")), INT_MIN, INT_MIN },
        VariantNumberCase {
            "lowestLongLongDouble", ZiVariant(-9223372036854775808.0), LLONG_MIN, 0 },
        VariantNumberCase { "realTextTruncated", ZiVariant(ZiString("-2.9e3")), -2900, -2900 },
        VariantNumberCase { "doubleTruncated", ZiVariant(-7.9), -7, -7 }),
    [](const testing::TestParamInfo<VariantNumberCase>& info) { return info.param.name; });

TEST(ZiString, numberMustTakeTheWholeText)
{
    bool ok = true;
    // The literal is split because "\03" would be read as one octal escape. The length 4 covers
    // the zero byte and the 3 behind it, so a parser that stops at the zero and returns 12 is
    // caught.
    EXPECT_EQ(ZiString("12\0"
                       "3",
                  4)
                  .toInt(&ok),
        0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ZiString("1.5\0"
                       "9",
                  5)
                  .toDouble(&ok),
        0.0);
    EXPECT_FALSE(ok);
    // Blanks around the number are accepted, so it fails here only because the value does not fit
    // an int; the same text succeeds as long long.
    EXPECT_EQ(ZiString(" 4294967297 ").toInt(&ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ZiString(" 4294967297 ").toLongLong(&ok), 4294967297LL);
    EXPECT_TRUE(ok);
}

// Qt programs set the user's locale at start; where its decimal point is a comma, numbers must
// still read and write with a '.'. The locale is built into a folder of the test's own.
TEST(ZiString, numbersIgnoreTheDecimalCommaOfTheLocale)
{
    // Must be a writable array, since mkdtemp() replaces the X characters in place.
    char folder[] = "/tmp/zim-locale-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string build
        = std::string("localedef -i de_DE -f UTF-8 ") + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(build.c_str()) != 0)
        GTEST_SKIP() << "localedef cannot build de_DE.UTF-8 here";
    // Has to be set before setlocale(), which looks for the locale in this folder.
    setenv("LOCPATH", folder, 1);
    ASSERT_NE(setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    // Confirms that the comma is really in force; otherwise the results below would prove nothing.
    ASSERT_STREQ(localeconv()->decimal_point, ",");

    bool ok = false;
    const double read = ZiString("2.5").toDouble(&ok);
    const ZiString written = ZiString::number(2.5);
    const ZiString variantText = ZiVariant(0.125).toString();
    const long long fromText = ZiVariant(ZiString("1.5e3")).toLongLong();
    bool commaOk = true;
    ZiString("2,5").toDouble(&commaOk);

    // The locale and LOCPATH belong to the whole process, so both are put back before the results
    // are compared and before another test can run.
    setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    std::system((std::string("rm -rf ") + folder).c_str());
    EXPECT_TRUE(ok);
    EXPECT_EQ(read, 2.5);
    EXPECT_EQ(written, "2.5");
    EXPECT_EQ(variantText, "0.125");
    EXPECT_EQ(fromText, 1500);
    EXPECT_FALSE(commaOk);
}
