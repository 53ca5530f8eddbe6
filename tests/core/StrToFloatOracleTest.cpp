// StrToFloat reads short numbers without the C library's parser; this checks it against that
// parser (an independent, correctly rounding implementation) bit for bit, on fixed-seed random
// decimal texts of every shape the tables hold, in both locales.
#include <gtest/gtest.h>
#include <locale.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "core/NumberText.h"

namespace tess {
namespace {

long double reference(std::string text, char sep) {
    for (char& c : text)
        if (c == sep) c = '.';
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return strtold_l(text.c_str(), nullptr, c);
}

std::string randomNumber(std::mt19937_64& rng, char sep) {
    std::uniform_int_distribution<int> digits(1, 22), point(0, 24), expo(-40, 40), coin(0, 3);
    std::string s;
    if (coin(rng) == 0) s += '-';
    const int n = digits(rng);
    const int at = point(rng);
    for (int i = 0; i < n; ++i) {
        if (i == at && i > 0) s += sep;
        // Leading and trailing zeros now and then, as "0.005" and "12.500" have.
        s += static_cast<char>('0' + (coin(rng) == 0 ? 0 : rng() % 10));
    }
    if (coin(rng) == 0) s += 'E' + std::to_string(expo(rng));
    return s;
}

TEST(StrToFloatOracle, AgreesWithTheLibraryParserBitForBit) {
    for (char sep : {'.', ','}) {
        ScopedDecimalSeparator scoped(sep);
        std::mt19937_64 rng(20261216);
        const std::string fixed[] = {"0",
                                     "-0",
                                     "007",
                                     "0.001",
                                     "12.500",
                                     "87.1215",
                                     "1E-5",
                                     "1E27",
                                     "1E28",
                                     "9999999999999999999",
                                     "99999999999999999999",
                                     "1.7976931348623157E308",
                                     "4.9E-324",
                                     "123456789.123456789"};
        for (std::string t : fixed) {
            for (char& c : t)
                if (c == '.') c = sep;
            SCOPED_TRACE(t);
            const long double got = StrToFloat(t), want = reference(t, sep);
            EXPECT_EQ(std::memcmp(&got, &want, 10), 0);
        }
        for (int i = 0; i < 20000; ++i) {
            const std::string t = randomNumber(rng, sep);
            const long double want = reference(t, sep);
            if (std::fabs(want) > 1.7976931348623157e308L) continue;  // refused, checked elsewhere
            SCOPED_TRACE(t);
            const long double got = StrToFloat(t);
            ASSERT_EQ(std::memcmp(&got, &want, 10), 0);
        }
    }
}

}  // namespace
}  // namespace tess

namespace tess {
namespace {

// The general text carries the same 15 significant digits as the C library's %.15g, whatever
// route it takes to them.
TEST(GeneralTextOracle, CarriesTheLibrarys15Digits) {
    std::mt19937_64 rng(1216);
    std::uniform_real_distribution<double> mant(-10.0, 10.0);
    std::uniform_int_distribution<int> expo(-30, 30);
    for (int i = 0; i < 20000; ++i) {
        const double x = mant(rng) * std::pow(10.0, expo(rng));
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", x);
        SCOPED_TRACE(buf);
        ASSERT_EQ(StrToFloat(GeneralText(x)), reference(buf, '.'));
    }
}

}  // namespace
}  // namespace tess
