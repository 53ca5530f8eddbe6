// The inner loops against the scalar operations they stand for, bit for bit, at every vector
// width of this machine: (s x) / 100 summed in slot order. The wide loops replace the division by
// fused multiply-adds where that is exact, and keep the divider elsewhere; these cases sit on
// both sides of every bound they use, at quotients next to a midpoint between two doubles, on
// subnormal and special values, and on loop lengths that end in a partial vector.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "chem/PassLoops.h"
#include "isotopes/VectorWidth.h"

namespace tess::testing {
namespace {

uint64_t BitsOf(double v) { return std::bit_cast<uint64_t>(v); }

// What each lane must equal: the plain loop's operations, one at a time.
double Contribution(double s, double x) { return s * x / 100.0; }

class KernelsAtEveryWidth : public ::testing::Test {
  protected:
    ~KernelsAtEveryWidth() override {
        UseConvolutionVectorWidth(ConvolutionVectorWidths().front());
    }

    // Runs first, add and pass over `s` (two slots: s[i] with x0, s[i + 1] with x1) and compares
    // every output with the scalar operations. Returns the number of mismatching bins.
    static int Mismatches(const std::vector<double>& s, double x0, double x1) {
        const chem::PassLoops& k = chem::PassLoopsAt(ActiveVectorWidth());
        const long long n = static_cast<long long>(s.size()) - 1;
        std::vector<double> acc(s.size() + 8, -7.0), fused(s.size() + 8, -7.0);
        k.first(acc.data(), s.data(), n, x0);
        k.add(acc.data(), s.data() + 1, n, x1);
        const double* src[2] = {s.data(), s.data() + 1};
        const double x[2] = {x0, x1};
        k.pass(fused.data(), src, x, 2, n);
        int bad = 0;
        for (long long i = 0; i < n; ++i) {
            const double want = (0.0 + Contribution(s[i], x0)) + Contribution(s[i + 1], x1);
            if (BitsOf(acc[i]) != BitsOf(want) || BitsOf(fused[i]) != BitsOf(want)) {
                if (bad++ < 5)
                    ADD_FAILURE() << std::hexfloat << "s = " << s[i] << ", " << s[i + 1]
                                  << " x = " << x0 << ", " << x1 << ": want " << want
                                  << ", first/add " << acc[i] << ", pass " << fused[i];
            }
        }
        // Nothing past the end is written.
        for (size_t i = static_cast<size_t>(n); i < acc.size(); ++i) {
            EXPECT_EQ(acc[i], -7.0) << "first/add wrote past the end at " << i;
            EXPECT_EQ(fused[i], -7.0) << "pass wrote past the end at " << i;
        }
        return bad;
    }

    template <typename F>
    static void AtEveryWidth(F f) {
        for (int bits : ConvolutionVectorWidths()) {
            SCOPED_TRACE(std::to_string(bits) + "-bit vectors");
            ASSERT_TRUE(UseConvolutionVectorWidth(bits));
            f();
        }
    }
};

TEST_F(KernelsAtEveryWidth, ValuesAroundEveryBound) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const std::vector<double> values{
        0.0,
        -0.0,
        tiny,
        3 * tiny,
        50 * tiny,  // halfway quotients: 0.5 and 1.5 units of the last place
        150 * tiny,
        0x1p-1022,
        0x1.fffffffffffffp-1023,
        0x1p-1016,
        0x1.0000000000001p-960,
        0x1p-960,
        0x1.fffffffffffffp-961,
        1e-300,
        1.0,
        99.984426,
        300.0,
        0x1p1000,
        0x1.0000000000001p1000,
        0x1p1023,
        std::numeric_limits<double>::max(),
        -1.0,
        -1e-310,
        inf,
        -inf,
        nan,
    };
    // Every value next to every other, so that each loop sees each value in every lane and in the
    // partial vector at the end, with factors that keep it, move it across a bound, or overflow.
    std::vector<double> s;
    for (int rep = 0; rep < 9; ++rep)
        for (double v : values) s.push_back(v);
    AtEveryWidth([&] {
        for (double x0 : {1.0, 98.8922, 0.015574, 100.0, 1e-5, 3e5})
            for (double x1 : {1.0, 1.1078, 75.7647})
                for (size_t len : {s.size(), s.size() - 3, size_t{6}, size_t{2}}) {
                    const std::vector<double> part(s.begin(), s.begin() + len);
                    EXPECT_EQ(Mismatches(part, x0, x1), 0) << "length " << len;
                }
    });
}

// Quotients next to a midpoint between two doubles are where a quotient by multiplication would
// round the wrong way: y = RN(100 m) for midpoints m, and its neighbours, divided through x = 1.
TEST_F(KernelsAtEveryWidth, QuotientsNextToMidpoints) {
    std::mt19937_64 rng(1216);
    std::vector<double> s;
    for (int i = 0; i < 4000; ++i) {
        const int exponent = std::uniform_int_distribution<int>(-950, 990)(rng);
        const double q = std::ldexp(std::uniform_real_distribution<double>(1, 2)(rng), exponent);
        const double ulp = std::nextafter(q, 2 * q) - q;
        const long double midpoint = static_cast<long double>(q) + ulp / 2.0L;
        double y = static_cast<double>(100.0L * midpoint);
        for (int step = 0; step < 3; ++step) y = std::nextafter(y, 0.0);
        for (int step = 0; step < 7; ++step) {
            s.push_back(y);
            y = std::nextafter(y, 2 * y);
        }
    }
    AtEveryWidth([&] { EXPECT_EQ(Mismatches(s, 1.0, 1.0), 0); });
}

// Fixed-seed random values over the whole range of doubles, subnormal ones included.
TEST_F(KernelsAtEveryWidth, RandomValuesOverTheWholeRange) {
    std::mt19937_64 rng(20261216);
    std::vector<double> s;
    for (int i = 0; i < 60000; ++i) {
        const uint64_t bits = rng() & 0x7fffffffffffffffULL;  // non-negative, any exponent
        const double v = std::bit_cast<double>(bits);
        s.push_back(std::isnan(v) ? 0.0 : v);
    }
    AtEveryWidth([&] {
        for (double x0 : {98.8922, 0.0379, 4.19599})
            for (double x1 : {1.1078, 24.2353}) EXPECT_EQ(Mismatches(s, x0, x1), 0);
    });
}

}  // namespace
}  // namespace tess::testing
