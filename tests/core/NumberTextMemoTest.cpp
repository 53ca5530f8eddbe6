// The kept number texts are the texts NumberText makes, whatever came before: checked against
// GeneralText and FixedText made afresh, over values that share slots, signed zeros, both decimal
// separators, and values whose texts cannot be made.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/NumberTextMemo.h"

namespace tess {
namespace {

TEST(NumberTextMemo, EveryTextIsTheOneMadeAfresh) {
    std::mt19937_64 rng(20261218);
    std::vector<long double> values = {0.0L,     -0.0L, 1.0L,  -1.0L, 0.005L,    1.005L,
                                       92.2575L, 1e-5L, 1e15L, 1e20L, 293338.3L, 70.0L};
    // Far more values than slots, so that many share one; each asked several times, in turns.
    std::uniform_real_distribution<double> mantissa(-1000.0, 1000.0);
    std::uniform_int_distribution<int> exponent(-8, 8);
    for (int i = 0; i < 2000; ++i)
        values.push_back(static_cast<long double>(mantissa(rng) * std::pow(10.0, exponent(rng))));
    // A double's neighbour: its text may be the same, its slot must not be mistaken for it.
    values.push_back(std::nextafter(92.2575, 100.0));
    NumberTextMemo memo;
    for (char separator : {'.', ',', '.'}) {
        ScopedDecimalSeparator sep(separator);
        for (int round = 0; round < 3; ++round)
            for (size_t i = 0; i < values.size(); ++i) {
                const long double v = values[(i * 7 + round * 13) % values.size()];
                ASSERT_EQ(memo.General(v), GeneralText(v)) << static_cast<double>(v);
                ASSERT_EQ(memo.Fixed(v), FixedText(v)) << static_cast<double>(v);
            }
    }
}

TEST(NumberTextMemo, ATextThatCannotBeMadeThrowsAsEverAndKeepsNothing) {
    NumberTextMemo memo;
    const long double inf = std::numeric_limits<long double>::infinity();
    EXPECT_EQ(memo.Fixed(1.5L), FixedText(1.5L));
    EXPECT_THROW(memo.Fixed(inf), InvalidOperation);
    EXPECT_THROW(memo.Fixed(inf), InvalidOperation);
    EXPECT_THROW(memo.Fixed(std::numeric_limits<long double>::quiet_NaN()), InvalidOperation);
    EXPECT_EQ(memo.Fixed(1.5L), FixedText(1.5L));
}

}  // namespace
}  // namespace tess
