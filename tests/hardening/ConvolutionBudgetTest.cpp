// A broken abundance file can spread a large formula over millions of bins; the calculation then
// stops with a message instead of holding the program for minutes.
#include <gtest/gtest.h>

#include <vector>

#include "chem/AtomPasses.h"
#include "core/Errors.h"

namespace tess {
namespace {

using chem::Convolve;
using chem::IsotopeSlots;
using chem::PassWork;
using chem::PatternSupport;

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

// The work is counted before any arithmetic from the offsets alone: exactly what the passes do
// while no tail underflows, and never less than it when tails do (the passes then trim them).
TEST(ConvolutionBudget, WorkIsKnownBeforeThePasses) {
    struct Case {
        const char* name;
        int mz, lz, n1;
        int p[10];
        double x[10];
        bool exact;
    };
    const Case cases[] = {
        {"even split, no underflow", 1000, 1000, 1000, {0, 1}, {50, 50}, true},
        {"clipped at both window edges", 50, 10, 200, {0, -1, 1}, {40, 30, 30}, true},
        {"offsets past the array", 10, 2, 30, {0, 40, -30}, {60, 20, 20}, true},
        {"no abundance at offset 0: the support moves and leaves",
         40,
         12,
         30,
         {0, 1},
         {0, 100},
         true},
        {"no abundance at all", 40, 12, 30, {0, 1}, {0, 0}, true},
        {"carbon: tails underflow", 5000, 3000, 3000, {0, 1}, {98.8922, 1.1078}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> mc(3 * c.lz + c.mz + 1, 0.0), scratch;
        mc[c.mz] = 300;
        PatternSupport planned{c.mz, c.mz};
        const long long work = PassWork(planned, static_cast<long long>(mc.size()), c.mz, c.lz,
                                        c.n1, IsotopeSlots{c.p, c.x}, 1LL << 60);
        long long left = 1LL << 60;
        const PatternSupport done =
            Convolve(mc, c.mz, c.lz, c.n1, IsotopeSlots{c.p, c.x}, scratch, &left);
        const long long did = (1LL << 60) - left;
        if (c.exact) {
            EXPECT_EQ(work, did);
        } else {
            EXPECT_GT(work, did);
        }
        if (done.lo <= done.hi) {
            EXPECT_LE(planned.lo, done.lo);
            EXPECT_GE(planned.hi, done.hi);
        }
        // Past the cap the count stops early, above the cap.
        PatternSupport again{c.mz, c.mz};
        if (work > 10) {
            EXPECT_GT(PassWork(again, static_cast<long long>(mc.size()), c.mz, c.lz, c.n1,
                               IsotopeSlots{c.p, c.x}, 10),
                      10);
        }
    }
}

}  // namespace
}  // namespace tess
