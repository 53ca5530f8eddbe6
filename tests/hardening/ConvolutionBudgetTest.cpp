// A broken abundance file can spread a large formula over millions of bins; the calculation then
// stops with a message instead of holding the program for minutes.
#include <gtest/gtest.h>

#include <vector>

#include "core/Errors.h"
#include "isotopes/Convolution.h"

namespace tess {
namespace {

// An element split evenly between offsets 0 and +1: the support grows by one bin every pass, so
// n passes cost about n * n multiply-adds (real elements stay narrow: their tails underflow).
TEST(ConvolutionBudget, StopsBeforeThePassThatWouldExceedIt) {
    const int p[10] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    const double x[10] = {50, 50, 0, 0, 0, 0, 0, 0, 0, 0};
    const int mz = 1000, lz = 1000, n1 = 1000;
    std::vector<double> mc(3 * lz + mz + 1, 0.0), scratch;
    mc[mz] = 300;

    struct Case {
        long long budget;
        bool stops;
    } cases[] = {{2'000'000, false}, {1000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budget);
        std::vector<double> m = mc;
        long long left = c.budget;
        if (c.stops) {
            EXPECT_THROW(Convolve(m, mz, lz, n1, IsotopeSlots{p, x}, scratch, &left), TooLarge);
            EXPECT_GE(left, 0);
        } else {
            const PatternSupport s = Convolve(m, mz, lz, n1, IsotopeSlots{p, x}, scratch, &left);
            EXPECT_EQ(s.lo, mz);
            EXPECT_EQ(s.hi, mz + lz);  // clipped at the window's upper edge
            EXPECT_GE(left, 0);
        }
    }
}

}  // namespace
}  // namespace tess
