// Number texts and conversions. The tables' numbers live as these texts, so their roundings are
// part of every result. Every case runs in a '.' and a ',' locale: expected texts are written
// with '.', and loc() puts the separator in force.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Locale.h"
#include "core/Errors.h"
#include "core/NumberText.h"

namespace tess {
namespace {

using testing::loc;

// Whether a literal carries the L is part of the case: 92.2575 brings a double's binary error
// along when it is widened into x, while 92.2575L is read at long double precision.
struct TextCase {
    long double x;
    const char* text;  // with '.'
    const char* why;
};

// The parameter is the decimal separator, so each TEST_P below runs twice, once with '.' and once
// with ','. The row tables hold one spelling of each text, and check() turns it into the one due
// in the current run.
class NumberText : public ::testing::TestWithParam<char> {
  protected:
    NumberText() : sep_(GetParam()) {}
    // Held as a member so that the separator is in force for the whole test body. googletest
    // builds a new fixture for each test and parameter, so the setting ends with the test.
    ScopedDecimalSeparator sep_;

    // The text function is passed by name and called with the row's long double. EXPECT rather
    // than ASSERT lets the remaining rows run after a mismatch, and the trace tells which row it
    // was.
    template <class Fn>
    void check(Fn fn, const std::vector<TextCase>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.why);
            EXPECT_EQ(fn(c.x), loc(c.text));
        }
    }
};

// googletest allows only letters, digits and underscores in these names, so the separators
// themselves cannot serve. The lambda gives them words instead.
INSTANTIATE_TEST_SUITE_P(Locales, NumberText, ::testing::Values('.', ','),
                         [](const auto& info) { return info.param == '.' ? "Point" : "Comma"; });

TEST_P(NumberText, GeneralText) {
    check(GeneralText,
          {
              {6, "6", "whole values without a decimal part"},
              {87.1215, "87.1215", "the worked example's formula weight (a double)"},
              {0.5, "0.5", "half a water"},
              {0, "0", "zero"},
              {-0.0L, "0", "negative zero"},
              {-3, "-3", "negative whole"},
              {-87.1215, "-87.1215", "negative decimal"},
              {0.00001L, "0.00001", "1E-5 is still fixed"},
              {0.000001L, "1E-6", "below 1E-5 the exponent form"},
              {0.0000123L, "0.0000123", "above 1E-5 fixed"},
              {2e-20L, "2E-20", "tiny abundance product"},
              {-2.5e-7L, "-2.5E-7", "negative exponent form"},
              {1.0L / 3, "0.333333333333333", "15 significant digits"},
              {71.0L / 3, "23.6666666666667", "15 significant digits, rounded"},
              {2.0 / 3, "0.666666666666667", "a double rounds the same"},
              {1e15L, "1E15", "16 integer digits"},
              {123456789012345.0L, "123456789012345", "15 integer digits stay fixed"},
              {999999999999999.9L, "1E15", "rounding up to 16 integer digits"},
              {1.5e20L, "1.5E20", "large"},
              {0.1 + 0.2, "0.3", "a double's binary noise is beyond the 15th digit"},
              {0.0000099999999999999999L, "0.00001", "rounding up to 1E-5 stays fixed"},
          });
}

// Halves are judged on the decimal digits the general text shows, not on the binary value, and go
// away from zero: rounding the double 1.005 directly would give 1.00. The sign follows the rounded
// digits, so -0.001 loses it while -0.125 keeps it.
TEST_P(NumberText, TwoDecimalText) {
    check(
        TwoDecimalText,
        {
            {92.2575L, "92.26", "half up on the decimal digits"},
            {92.2575, "92.26", "the same as a double, whose binary value lies just below the half"},
            {8.1, "8.10", "two decimals always"},
            {0.125, "0.13", "exact binary half goes up"},
            {0.124, "0.12", "below the half"},
            // These doubles lie just below the half in binary (1.00499999999999989...); the general
            // text beside them shows 1.005 and 0.285, and the two-decimal text agrees with it.
            {1.005, "1.01", "a double shown as 1.005"},
            {0.285, "0.29", "a double shown as 0.285"},
            {1.005L, "1.01", "the long double read from the text 1.005"},
            {0, "0.00", "zero"},
            {99.995, "100.00", "carry into a new digit"},
            {-8.1, "-8.10", "negative"},
            {-0.125, "-0.13", "negative half goes away from zero"},
            {-0.001, "0.00", "a negative that rounds to zero has no sign"},
            {82.718961450388251L, "82.72", "the worked example's carbon"},
            {123456.789, "123456.79", "large"},
        });
}

// The limit of 8 significant digits acts before the padding to two decimals. 1234567.891 is first
// cut to 1234567.9, then filled up to "1234567.90", where two-decimal rounding alone would give
// 1234567.89.
TEST_P(NumberText, FixedText) {
    check(FixedText, {
                         {180.15588, "180.16", "a plot label mass"},
                         {120, "120.00", "whole"},
                         {0, "0.00", "zero"},
                         {0.005, "0.01", "half up"},
                         {1.005, "1.01", "a double shown as 1.005"},
                         {1234567.891, "1234567.90", "at most 8 significant digits"},
                         {-12.345, "-12.35", "negative half"},
                     });
}

// With 18 decimals, 2e-20 would show nothing but zeros, hence the fall back to the general text.
// The third has to be a long double: the double nearest to it would end in 315 instead of 333.
TEST_P(NumberText, ValueText18) {
    check(ValueText18, {
                           {168.75L, "168.750000000000000000", "18 decimals"},
                           {0, "0", "zero falls back to the general text"},
                           {2e-20L, "2E-20", "below 1E-18 the general text"},
                           {1.0L / 3, "0.333333333333333333", "18 significant digits"},
                           {0.5L, "0.500000000000000000", "half"},
                       });
}

// The rows with 2^-60 and 2^-58 need the 64-bit mantissa of the x87 long double. Passed through a
// double, 0.5 + 2^-60 would become 0.5 and round to 0 instead of 1, and 2^62 + 1 would lose its
// last unit.
TEST(RoundEven, HalvesGoToTheEvenNeighbour) {
    const std::vector<std::pair<long double, long long>> cases = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {3.5, 4},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {0.49, 0},
        {0.51, 1},
        {-0.51, -1},
        {7, 7},
        {1e15, 1000000000000000LL},
        // Values a double cannot hold: a hair past or short of a half decides.
        {0.5L + 0x1p-60L, 1},
        {2.5L - 0x1p-60L, 2},
        {-3.5L - 0x1p-58L, -4},
        {0x1p62L + 1, 4611686018427387905LL},
        {-9.1e18L, -9100000000000000000LL},
    };
    for (const auto& [x, want] : cases) {
        // The trace shows a double, so the rows a hair off a half appear there as the half itself.
        SCOPED_TRACE(static_cast<double>(x));
        EXPECT_EQ(RoundEven(x), want);
    }
}

// A signed 64-bit integer ends near 9.22e18, so 1e19 has no result, while the -9.1e18 above still
// fits. NaN needs its own row because it compares false with any bound.
TEST(RoundEven, NotFiniteOrTooLargeThrows) {
    for (long double x : {std::numeric_limits<long double>::quiet_NaN(),
                          std::numeric_limits<long double>::infinity(),
                          -std::numeric_limits<long double>::infinity(), 1e19L, -1e19L}) {
        SCOPED_TRACE(static_cast<double>(x));
        EXPECT_THROW(RoundEven(x), InvalidOperation);
    }
}

// Blanks at both ends, a plus sign, leading zeros and either case of the exponent letter are
// taken. 1234567890123456789 is odd and too long for a double's 53 bits, so it comes out exact
// only if the digits are gathered in long double.
TEST_P(NumberText, StrToFloatAccepts) {
    const std::vector<std::pair<std::string, long double>> cases = {
        {"1.5", 1.5L},
        {" 2 ", 2},
        {"-3e2", -300},
        {"+4.25", 4.25L},
        {"1E-5", 1e-5L},
        {".5", 0.5L},
        {"007", 7},
        {"-0", -0.0L},
        {"12.011", 12.011L},
        {"123456789012345678", 123456789012345678.0L},
        {"1234567890123456789", 1234567890123456789.0L},
        {"1.7976931348623157e308", 1.7976931348623157e308L},
    };
    for (const auto& [text, want] : cases) {
        SCOPED_TRACE(text);
        // Equality treats -0 and 0 as the same number. The byte comparison in StrToFloatOracleTest
        // is what tells them apart.
        EXPECT_EQ(StrToFloat(loc(text)), want);
    }
}

// The C library's strtold would take "inf", "nan" and "0x10", and would read the front of
// "1.5abc", so those rows pin a stricter grammar. 1e400 fits an x87 long double, but the accepted
// range ends with the largest double.
TEST_P(NumberText, StrToFloatRejects) {
    const std::vector<std::string> cases = {
        "",       " ", "inf", "-inf", "nan", "NaN",   "0x10", "1.5abc",   "1e400",
        "-1e400", ".", "-",   "e5",   "1e",  "1.5.2", "1 5",  "Infinity",
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(StrToFloat(loc(text)), ConversionError);
    }
}

// The other locale's separator is not a decimal separator: "1,5" is a number only where ',' is
// the separator, and a thousands separator is never accepted.
TEST(StrToFloat, OnlyTheLocaleSeparator) {
    {
        // Each separator has a block of its own, so the first has ended before the second is set.
        ScopedDecimalSeparator sep('.');
        EXPECT_THROW(StrToFloat("1,5"), ConversionError);
        EXPECT_THROW(StrToFloat("1,000.5"), ConversionError);
        EXPECT_EQ(StrToFloat("1.5"), 1.5L);
    }
    {
        ScopedDecimalSeparator sep(',');
        EXPECT_EQ(StrToFloat("1,5"), 1.5L);
        EXPECT_THROW(StrToFloat("1.5"), ConversionError);
        EXPECT_THROW(StrToFloat("1.000,5"), ConversionError);
    }
}

// What the tables hold is read back to the same number: the general text of a double converts
// back to a value whose general text is the same text.
TEST_P(NumberText, GeneralTextRoundTrips) {
    // The texts are compared, not the numbers: 1.0 / 3 becomes 0.333333333333333, which reads back
    // as a slightly smaller value than x but gives the same 15 digits again.
    for (double x : {87.1215, 1.0 / 3, 2e-20, 6.02214076e23, -0.5, 12.011 * 6}) {
        SCOPED_TRACE(x);
        const std::string t = GeneralText(x);
        EXPECT_EQ(GeneralText(StrToFloat(t)), t);
    }
}

// A blank in front is accepted, while one behind ("5 ") is refused below. Both ends of the int
// range are taken, and the next value past either end is refused.
TEST(StrToInt, Accepts) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"007", 7},
        {" 0", 0},
        {"-5", -5},
        {"+5", 5},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
    };
    for (const auto& [text, want] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(StrToInt(text), want);
        int v = 0;
        EXPECT_TRUE(TryStrToInt(text, v));
        EXPECT_EQ(v, want);
    }
}

TEST(StrToInt, Rejects) {
    for (const std::string text : {"2147483648", "-2147483649", "99999999999999999999", "1.0",
                                   "0x10", "", " ", "-", "5 ", "1e3", "five", "1,000"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(StrToInt(text), ConversionError);
        // None of the texts reads as 42, so a failed call that stored 0, a clamped limit or a
        // partly read number would show.
        int v = 42;
        EXPECT_FALSE(TryStrToInt(text, v));
        EXPECT_EQ(v, 42);
    }
}

// Trim takes blanks, TABs and line ends off both ends and leaves the blank inside "ethyl acetate".
// A text of nothing but blanks becomes empty.
TEST(IntToStrAndTrim, Basics) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-12), "-12");
    EXPECT_EQ(Trim(" \t water \r\n"), "water");
    EXPECT_EQ(Trim("ethyl acetate"), "ethyl acetate");
    EXPECT_EQ(Trim(" \t "), "");
}

}  // namespace
}  // namespace tess
