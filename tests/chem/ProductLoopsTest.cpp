// The product loops against integer arithmetic: with whole numbers below 2^20 and fewer than 2^12
// terms, every sum stays below 2^53 and the loops must give the exact convolution, whatever the
// order of their additions. The lengths reach across the loops' blocks (up to 48 outputs), their
// vector widths and their chunks of 256 values of the first factor.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "chem/ProductLoops.h"

namespace tess::chem {
namespace {

TEST(ProductLoopsTest, EqualToTheIntegerConvolutionAtEveryVectorWidth) {
    const std::vector<std::pair<long long, long long>> lengths{
        {1, 1},   {1, 9},    {9, 1},     {2, 3},     {7, 8},    {8, 8},     {9, 16},
        {31, 33}, {47, 49},  {48, 48},   {49, 97},   {97, 49},  {255, 256}, {256, 257},
        {257, 1}, {300, 31}, {513, 600}, {600, 513}, {1000, 3}, {3, 1000},
    };
    std::mt19937_64 random(20261218);
    for (const auto& [la, lb] : lengths) {
        std::vector<std::int64_t> ia(la), ib(lb);
        for (auto& v : ia) v = static_cast<std::int64_t>(random() % (1u << 20));
        for (auto& v : ib) v = static_cast<std::int64_t>(random() % (1u << 20));
        // Zeros here and there, as trimmed and sparse distributions have.
        ia[la / 2] = 0;
        ib[lb - 1 - lb / 3] = 0;
        std::vector<std::int64_t> exact(la + lb - 1, 0);
        for (long long i = 0; i < la; ++i)
            for (long long j = 0; j < lb; ++j) exact[i + j] += ia[i] * ib[j];
        // Exactly the room the loops may read and write, so that the address checks of a
        // sanitizer build see any step past it.
        std::vector<double> a(ia.begin(), ia.end());
        std::vector<double> b(lb + 2 * kProductPad, 0.0);
        for (long long j = 0; j < lb; ++j) b[kProductPad + j] = static_cast<double>(ib[j]);
        for (int bits : ProductVectorWidths()) {
            SCOPED_TRACE(std::to_string(la) + " x " + std::to_string(lb) + ", " +
                         std::to_string(bits) + "-bit vectors");
            std::vector<double> out(la + lb - 1 + kProductPad, 0.0);
            MultiplyDistributions(out.data(), a.data(), la, b.data() + kProductPad, lb, bits);
            int failures = 0;
            for (long long t = 0; t < la + lb - 1; ++t)
                if (out[t] != static_cast<double>(exact[t]) && failures++ < 5)
                    ADD_FAILURE() << "bin " << t << ": " << out[t] << " instead of " << exact[t];
            for (long long t = la + lb - 1; t < static_cast<long long>(out.size()); ++t)
                if (out[t] != 0 && failures++ < 5)
                    ADD_FAILURE() << "past the end, bin " << t << ": " << out[t];
            EXPECT_EQ(failures, 0);
        }
    }
}

}  // namespace
}  // namespace tess::chem
