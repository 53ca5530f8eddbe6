// The support-only convolution against the plain loop that defines the result: the same bits in
// every bin after every element, on hand-picked cases (fractional counts, offsets past the
// window, windows below bin 0, duplicate offsets, deep underflow tails, cancelling abundances)
// and on fixed-seed random distributions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>

#include "PatternTestSupport.h"
#include "chem/AtomPasses.h"
#include "chem/UnitMassPattern.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "isotopes/VectorWidth.h"

namespace tess::testing {
namespace {

// The passes at the width the test has chosen (UseConvolutionVectorWidth).
chem::PatternSupport Passes(std::vector<double>& mc, int mz, int lz, int n1, chem::IsotopeSlots s,
                            std::vector<double>& scratch, long long* workLeft = nullptr,
                            const chem::PassProgress& progress = {},
                            chem::PatternSupport* known = nullptr) {
    return chem::Convolve(mc, mz, lz, n1, s, scratch, workLeft, progress, known,
                          ActiveVectorWidth());
}
using chem::ConvolveFullLoop;
using chem::IsotopeSlots;
using chem::PassWork;
using chem::PatternSupport;

struct Element {
    int n1;
    int p[10];
    double x[10];
};

struct Case {
    std::string name;
    int mz, lz;
    std::vector<Element> elements;
};

// Runs both from the start peak and compares every bin's bits after each element: the fast path
// finding the support itself, and carrying it from one element to the next as the calculation
// does, with a scratch array left over from other work.
void ExpectSameBitsAtThisWidth(const Case& c) {
    const size_t bins = static_cast<size_t>(3 * c.lz + c.mz + 1);
    std::vector<double> full(bins, 0.0), fast(bins, 0.0), carried(bins, 0.0), scratch,
        scratch2(7, 12345.0);
    full[c.mz] = fast[c.mz] = carried[c.mz] = 300.0;
    PatternSupport known{c.mz, c.mz};
    for (size_t e = 0; e < c.elements.size(); ++e) {
        const Element& el = c.elements[e];
        ConvolveFullLoop(full, c.mz, c.lz, el.n1, IsotopeSlots{el.p, el.x});
        const PatternSupport s = Passes(fast, c.mz, c.lz, el.n1, IsotopeSlots{el.p, el.x}, scratch);
        Passes(carried, c.mz, c.lz, el.n1, IsotopeSlots{el.p, el.x}, scratch2, nullptr, {}, &known);
        EXPECT_EQ(known.lo > known.hi, s.lo > s.hi);
        if (s.lo <= s.hi) {
            EXPECT_EQ(known.lo, s.lo);
            EXPECT_EQ(known.hi, s.hi);
        }
        size_t mismatches = 0;
        for (size_t ii = 0; ii < bins; ++ii) {
            if ((Bits(full[ii]) != Bits(fast[ii]) || Bits(full[ii]) != Bits(carried[ii])) &&
                mismatches++ < 5)
                ADD_FAILURE() << "element " << e << " bin " << ii << ": full loop " << full[ii]
                              << ", fast " << fast[ii] << ", support carried " << carried[ii];
            if (fast[ii] != 0) {
                EXPECT_GE(static_cast<long long>(ii), s.lo);
                EXPECT_LE(static_cast<long long>(ii), s.hi);
            }
        }
        EXPECT_EQ(mismatches, 0u) << "element " << e;
    }
}

// The same at every vector width this machine has, each forced in turn.
class EveryVectorWidth {
  public:
    EveryVectorWidth() : widths_(ConvolutionVectorWidths()) {}
    ~EveryVectorWidth() { UseConvolutionVectorWidth(widths_.front()); }
    template <typename F>
    void run(F f) const {
        for (int bits : widths_) {
            SCOPED_TRACE(std::to_string(bits) + "-bit vectors");
            ASSERT_TRUE(UseConvolutionVectorWidth(bits));
            ASSERT_EQ(ActiveVectorWidth(), bits);
            f();
        }
    }

  private:
    std::vector<int> widths_;
};

void ExpectSameBits(const Case& c) {
    SCOPED_TRACE(c.name);
    EveryVectorWidth().run([&] { ExpectSameBitsAtThisWidth(c); });
}

TEST(PatternFastPathTest, VectorWidthsOfThisMachine) {
    const std::vector<int> widths = ConvolutionVectorWidths();
    ASSERT_FALSE(widths.empty());
    EXPECT_EQ(widths.back(), 128) << "every x86-64 has 128-bit vectors";
    EXPECT_FALSE(UseConvolutionVectorWidth(64));
    EXPECT_FALSE(UseConvolutionVectorWidth(1024));
    std::string list;
    for (int bits : widths) list += " " + std::to_string(bits);
    RecordProperty("vector_widths", list);
    std::printf("convolution vector widths on this machine:%s\n", list.c_str());
}

Element El(int n1, std::vector<std::pair<int, double>> slots) {
    Element e{n1, {}, {}};
    for (size_t k = 0; k < slots.size() && k < 10; ++k) {
        e.p[k] = k == 0 ? 0 : slots[k].first;
        e.x[k] = slots[k].second;
    }
    return e;
}

TEST(PatternFastPathTest, SameBitsAsTheFullLoop) {
    // Abundances from the shipped table (C, H, N, O, S, Cl, Ru, Sn) where a case is chemical.
    const Element C = El(6, {{0, 98.8922}, {1, 1.1078}});
    const Element H = El(6, {{0, 99.984426}, {1, 0.015574}});
    const Element Cl = El(2, {{0, 75.7647}, {2, 24.2353}});
    const Element Ru = El(
        1, {{0, 17.06}, {-5, 5.54}, {-3, 1.87}, {-2, 12.76}, {-1, 12.6}, {1, 31.55}, {3, 18.62}});
    const Element Sn = El(3, {{0, 8.59},
                              {-7, 0.97},
                              {-5, 0.66},
                              {-4, 0.34},
                              {-3, 14.54},
                              {-2, 7.68},
                              {-1, 24.22},
                              {1, 32.58},
                              {3, 4.63},
                              {5, 5.79}});
    const Element S = El(25, {{0, 95.04074}, {1, 0.74869}, {2, 4.19599}, {4, 0.01458}});
    const std::vector<Case> cases{
        {"worked example", 71, 4, {El(2, {{0, 75}, {2, 25}})}},
        {"benzene", 78, 12, {C, H}},
        {"RuCl2 with Sn", 400, 40, {Ru, Cl, Sn, C}},
        {"a count of 0.5 runs no pass", 50, 6, {El(0, {{0, 75}, {2, 25}}), C}},
        {"S25: offsets with gaps", 800, 100, {S}},
        {"offsets past the window",
         60,
         3,
         {El(4, {{0, 50}, {5, 30}, {-5, 20}}), El(3, {{0, 60}, {4, 40}})}},
        {"offsets past the array", 10, 2, {El(3, {{0, 60}, {40, 20}, {-30, 20}})}},
        {"window below bin 0", 2, 6, {El(5, {{0, 40}, {-1, 30}, {1, 30}})}},
        {"duplicate offsets, slot 0 tied with offset 0",
         30,
         10,
         {El(4, {{0, 10.1}, {1, 20.3}, {1, 30.7}, {0, 13.3}, {-1, 25.6}})}},
        {"no abundance at offset 0: the support moves", 40, 12, {El(9, {{0, 0}, {1, 100}})}},
        {"an element without any abundance", 20, 4, {C, El(2, {{0, 0}, {1, 0}})}},
        {"underflow tails trimmed",
         420,
         400,
         {El(400, {{0, 99.999}, {1, 0.001}}), El(300, {{0, 99.9}, {-1, 0.1}})}},
        {"cancelling abundances",
         50,
         20,
         {El(12, {{0, 50}, {1, -50}}), El(5, {{0, 70}, {2, -20}, {1, 50}})}},
        {"subnormal values", 80, 60, {El(60, {{0, 1e-6}, {1, 1e-6}})}},
        // Long runs, so that every vector width does whole vectors and a tail.
        {"wide even split",
         400,
         300,
         {El(250, {{0, 50}, {1, 50}}), El(37, {{0, 30}, {-1, 35}, {2, 35}})}},
        {"insulin",
         5807,
         800,
         {El(254, {{0, 98.8922}, {1, 1.1078}}), El(377, {{0, 99.984426}, {1, 0.015574}}),
          El(65, {{0, 99.6337}, {1, 0.3663}}), El(75, {{0, 99.76206}, {1, 0.0379}, {2, 0.20004}}),
          S}},
        // Offsets this far apart go slot by slot instead of in one loop per pass.
        {"offsets spread wider than one loop takes",
         70010,
         70005,
         {El(2, {{0, 60}, {70000, 40}}), El(3, {{0, 50}, {-1, 50}})}},
        {"huge values: the overflow check runs",
         40,
         30,
         {El(3, {{0, 1e100}, {1, 3e100}}), El(2, {{0, 1e-250}, {1, 1e-250}})}},
    };
    for (const Case& c : cases) ExpectSameBits(c);
}

// A pass that overflows stops before it is stored, at every width, wherever in the pass the
// infinity falls (a whole vector or the scalar tail).
TEST(PatternFastPathTest, OverflowStopsAtEveryWidth) {
    for (int spread : {1, 8, 13}) {
        SCOPED_TRACE("support of " + std::to_string(spread) + " bins");
        EveryVectorWidth().run([&] {
            const int mz = 100, lz = 60;
            std::vector<double> mc(3 * lz + mz + 1, 0.0), scratch;
            for (int i = 0; i < spread; ++i) mc[mz + i] = 1e300;
            const Element e = El(3, {{0, 1e10}, {1, 1e10}});
            EXPECT_THROW(Passes(mc, mz, lz, e.n1, IsotopeSlots{e.p, e.x}, scratch),
                         InvalidOperation);
            for (double v : mc) EXPECT_TRUE(std::isfinite(v));
        });
    }
}

// However the passes stop (the user cancels at a progress report, the work budget runs out, or a
// pass overflows), the array holds exactly the passes completed before it, at every width.
TEST(PatternFastPathTest, AStopLeavesTheLastCompletePass) {
    const int mz = 3000, lz = 2000;
    const Element even = El(1500, {{0, 50}, {1, 50}});
    const Element huge = El(40, {{0, 1e30}, {1, 3e30}});
    auto start = [&] {
        std::vector<double> mc(3 * lz + mz + 1, 0.0);
        mc[mz] = 300.0;
        return mc;
    };
    // The array after `passes` passes of `e`, run to the end.
    auto after = [&](const Element& e, int passes) {
        std::vector<double> mc = start(), scratch;
        Passes(mc, mz, lz, passes, IsotopeSlots{e.p, e.x}, scratch);
        return mc;
    };
    auto expectSame = [](const std::vector<double>& got, const std::vector<double>& want) {
        ASSERT_EQ(got.size(), want.size());
        size_t mismatches = 0;
        for (size_t i = 0; i < got.size(); ++i)
            if (Bits(got[i]) != Bits(want[i]) && mismatches++ < 5)
                ADD_FAILURE() << "bin " << i << ": " << got[i] << " instead of " << want[i];
    };
    EveryVectorWidth().run([&] {
        {
            SCOPED_TRACE("cancelled at the first progress report");
            std::vector<double> mc = start(), scratch;
            int stoppedAt = -1;
            EXPECT_THROW(Passes(mc, mz, lz, even.n1, IsotopeSlots{even.p, even.x}, scratch, nullptr,
                                [&](int done) {
                                    stoppedAt = done;
                                    throw Cancelled();
                                }),
                         Cancelled);
            ASSERT_GT(stoppedAt, 0);
            ASSERT_LT(stoppedAt, even.n1);
            expectSame(mc, after(even, stoppedAt));
        }
        {
            SCOPED_TRACE("work budget spent");
            std::vector<double> mc = start(), scratch;
            long long budget = 100000;
            EXPECT_THROW(
                Passes(mc, mz, lz, even.n1, IsotopeSlots{even.p, even.x}, scratch, &budget),
                TooLarge);
            // Pass p spans p + 2 bins with two slots: 314 passes take 99538 of 100000, the 315th
            // would take 632 more.
            EXPECT_EQ(budget, 100000 - 99538);
            expectSame(mc, after(even, 314));
        }
        {
            SCOPED_TRACE("overflow");
            int complete = 0;
            while (complete < huge.n1) {
                std::vector<double> mc = start(), scratch;
                try {
                    Passes(mc, mz, lz, complete + 1, IsotopeSlots{huge.p, huge.x}, scratch);
                } catch (const InvalidOperation&) {
                    break;
                }
                ++complete;
            }
            ASSERT_LT(complete, huge.n1) << "the case must overflow";
            std::vector<double> mc = start(), scratch;
            EXPECT_THROW(Passes(mc, mz, lz, huge.n1, IsotopeSlots{huge.p, huge.x}, scratch),
                         InvalidOperation);
            expectSame(mc, after(huge, complete));
        }
    });
}

TEST(PatternFastPathTest, SameBitsOnRandomDistributions) {
    std::mt19937_64 rng(20261216);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto abundance = [&]() {
        switch (uniform(0, 5)) {
            case 0:
                return 0.0;
            case 1:
                return std::ldexp(std::uniform_real_distribution<double>(0.5, 1)(rng),
                                  -uniform(10, 60));
            case 2:
                return static_cast<double>(uniform(1, 100));
            default:
                return std::uniform_real_distribution<double>(0, 100)(rng);
        }
    };
    for (int n = 0; n < 60; ++n) {
        Case c;
        c.name = "random case " + std::to_string(n);
        c.mz = uniform(0, 150);
        c.lz = uniform(0, 40);
        const int elements = uniform(1, 4);
        for (int e = 0; e < elements; ++e) {
            Element el{uniform(0, 20), {}, {}};
            const int slots = uniform(1, 10);
            const int reach = uniform(0, c.lz + 3);  // sometimes past the window
            for (int k = 0; k < slots; ++k) {
                el.p[k] = k == 0 ? 0 : uniform(-reach, reach);
                el.x[k] = abundance();
            }
            c.elements.push_back(el);
        }
        ExpectSameBits(c);
    }
}

// The element powers against the passes, the described loop atom by atom, as a second oracle:
// every bin above 1e-300 of the largest within 1e-12, at every vector width (the passes' and the
// powers' alike), on shipped elements in protein and metal amounts and on fixed-seed random
// distributions.
TEST(PatternFastPathTest, ElementPowersAgreeWithThePasses) {
    const Element C = El(3000, {{0, 98.8922}, {1, 1.1078}});
    const Element H = El(4800, {{0, 99.984426}, {1, 0.015574}});
    const Element O = El(900, {{0, 99.76206}, {1, 0.0379}, {2, 0.20004}});
    const Element S = El(25, {{0, 95.04074}, {1, 0.74869}, {2, 4.19599}, {4, 0.01458}});
    const Element Sn = El(40, {{0, 8.59},
                               {-7, 0.97},
                               {-5, 0.66},
                               {-4, 0.34},
                               {-3, 14.54},
                               {-2, 7.68},
                               {-1, 24.22},
                               {1, 32.58},
                               {3, 4.63},
                               {5, 5.79}});
    std::vector<Case> cases{
        {"protein of C, H, O and S", 50000, 20000, {C, H, O, S}},
        {"tin", 5000, 400, {Sn}},
        {"even split", 3000, 2000, {El(1500, {{0, 50}, {1, 50}})}},
    };
    std::mt19937_64 rng(20261217);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int n = 0; n < 20; ++n) {
        Case c{"random case " + std::to_string(n), 0, 0, {}};
        for (int e = uniform(1, 3); e > 0; --e) {
            Element el{uniform(1, 300), {}, {}};
            const int reach = uniform(1, 6);
            const int slots = uniform(1, 10);
            for (int k = 0; k < slots; ++k) {
                el.p[k] = k == 0 ? 0 : uniform(-reach, reach);
                // Slot 0 keeps the total in range; the others are sometimes tiny.
                el.x[k] = k > 0 && uniform(0, 3) == 0
                              ? std::ldexp(1.0, -uniform(5, 40))
                              : std::uniform_real_distribution<double>(10, 100)(rng);
            }
            double sum = 0;
            for (double x : el.x) sum += x;
            for (double& x : el.x) x *= 100 / sum;  // totals near 300, far from overflow
            c.lz += el.n1 * reach;
            c.elements.push_back(el);
        }
        c.mz = c.lz + 1;
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EveryVectorWidth().run([&] {
            std::vector<double> mc(static_cast<size_t>(3 * c.lz + c.mz + 1), 0.0), scratch;
            mc[c.mz] = 300.0;
            std::vector<chem::ElementAtoms> elements;
            for (const Element& el : c.elements) {
                Passes(mc, c.mz, c.lz, el.n1, IsotopeSlots{el.p, el.x}, scratch);
                chem::ElementAtoms e{{}, el.n1};
                for (int k = 0; k < 10; ++k) e.isotopes.push_back({k == 0 ? 0 : el.p[k], el.x[k]});
                elements.push_back(e);
            }
            const chem::UnitMassPattern p =
                chem::UnitMassPatternOf(elements, 300.0, ActiveVectorWidth());
            const double base = *std::max_element(mc.begin(), mc.end());
            int failures = 0;
            for (long long ii = 0; ii < static_cast<long long>(mc.size()); ++ii) {
                const long long i = ii - c.mz - p.first;
                const double got =
                    i >= 0 && i < static_cast<long long>(p.intensity.size()) ? p.intensity[i] : 0;
                if (mc[ii] > base * 1e-300 ? std::fabs(got - mc[ii]) > 1e-12 * mc[ii]
                                           : got > base * 1e-299) {
                    if (failures++ < 5)
                        ADD_FAILURE()
                            << "bin " << ii << ": powers " << got << ", passes " << mc[ii];
                }
            }
        });
    }
}

}  // namespace
}  // namespace tess::testing
