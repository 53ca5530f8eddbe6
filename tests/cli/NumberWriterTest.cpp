// The command line's number writer against the texts it must reproduce byte for byte: the 15
// significant digits printf gives a long double ("%.14Le", glibc's own multi-precision
// conversion), and the window's texts (GeneralText, TwoDecimalText, DecimalsText) with a full
// stop. Random values over the ranges a composition writes, exact ties of the binary values, and
// the half-up cases of the two-decimal text.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "cli/NumberWriter.h"
#include "core/NumberText.h"

namespace tess::cli {
namespace {

std::string WithPoint(std::string s) {
    for (char& c : s)
        if (c == ',') c = '.';
    return s;
}

// The digits and exponent as printf writes them: "2.76130534685118e+01" -> (276130534685118, 1).
void PrintfDigits(long double x, std::uint64_t& digits, int& exponent) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14Le", x);
    std::string d;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') d += *p;
    digits = std::stoull(d);
    exponent = std::atoi(p + 1);
}

std::vector<long double> Values() {
    std::vector<long double> v = {
        // Weight percentages and counts as compositions give them.
        27.613053468511758L, 48.131L, 100.0L, 0.7L, 0.3L, 6.5L, 30.5L, 1.0L / 3, 2.0L / 3,
        // Exact binary ties at the 15th digit: x.5 beyond 15 digits, rounded to even.
        100000000000000.5L, 100000000000001.5L, 999999999999999.5L, 123456789012345.5L,
        // Half up at the second decimal on the 15 digits (1.005 is just below as a double).
        1.005L, 1.005, 2.675, 0.125L, 0.005L, 0.0049999L, 99.995L, 999.995L, 9.995, 0.995L,
        99.99999999999999L, 0.00001L, 0.000010000000000000001L, 1e-5L, 9.99999999999999e14L,
        // Just outside the fast range and beyond: the window's own texts.
        9.9999e-6L, 1e15L, 1.5e15L, 123456789012.345L, 1234567890123.45L, 0.0L};
    std::mt19937_64 gen(20261218);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-7, 16);
    std::uniform_int_distribution<std::uint64_t> bits;
    for (int i = 0; i < 20000; ++i) {
        long double x = mantissa(gen);
        for (int e = exponent(gen); e > 0; --e) x *= 10;
        for (int e = exponent(gen); e < 0; ++e) x /= 10;
        // Low bits beyond a double's, as long double sums have them.
        if (i % 2) x += x * 1e-17L * static_cast<long double>(bits(gen) % 1000) / 1000;
        v.push_back(x);
    }
    for (int i = 0; i < 2000; ++i) v.push_back(static_cast<long double>(bits(gen) % 100000) / 100);
    return v;
}

TEST(NumberWriter, SignificantDigitsArePrintfs) {
    for (const long double x : Values()) {
        std::uint64_t digits = 0;
        int exponent = 0;
        if (!SignificantDigits15(x, digits, exponent)) {
            // Only at the ends of the range (10^-5 itself is a hair below 1e-5L).
            EXPECT_FALSE(x >= 1.0000001e-5L && x < 1e15L) << static_cast<double>(x);
            continue;
        }
        std::uint64_t want = 0;
        int wantExponent = 0;
        PrintfDigits(x, want, wantExponent);
        ASSERT_EQ(digits, want) << static_cast<double>(x);
        ASSERT_EQ(exponent, wantExponent) << static_cast<double>(x);
    }
}

TEST(NumberWriter, TextsAreTheWindows) {
    for (const long double x : Values()) {
        SCOPED_TRACE(static_cast<double>(x));
        std::string general = "pre ", two = "pre ", four = "pre ";
        AppendGeneral(general, x);
        AppendTwoDecimals(two, x);
        AppendDecimals(four, static_cast<double>(x), 4);
        ASSERT_EQ(general, "pre " + WithPoint(GeneralText(x)));
        ASSERT_EQ(two, "pre " + WithPoint(TwoDecimalText(x)));
        ASSERT_EQ(four, "pre " + DecimalsText(static_cast<double>(x), 4));
    }
}

TEST(NumberWriter, WorkedTexts) {
    struct Case {
        long double x;
        const char* general;
        const char* two;
        const char* four;
    };
    const std::vector<Case> cases = {
        {27.613053468511758L, "27.6130534685118", "27.61", "27.6131"},
        {6, "6", "6.00", "6.0000"},
        {0.7L, "0.7", "0.70", "0.7000"},
        {1.005, "1.005", "1.01", "1.0050"},
        // 0.03125 and 0.09375 are exact: halves at the fifth decimal go to the even digit.
        {0.03125L, "0.03125", "0.03", "0.0312"},
        {0.09375L, "0.09375", "0.09", "0.0938"},
        {99.995L, "99.995", "100.00", "99.9950"},
        {0.004L, "0.004", "0.00", "0.0040"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.general);
        std::string general, two, four;
        AppendGeneral(general, c.x);
        AppendTwoDecimals(two, c.x);
        AppendDecimals(four, static_cast<double>(c.x), 4);
        EXPECT_EQ(general, c.general);
        EXPECT_EQ(two, c.two);
        EXPECT_EQ(four, c.four);
    }
}

}  // namespace
}  // namespace tess::cli
