// The element powers against patterns computed atom by atom in 40-digit decimal arithmetic
// (tools/isotope_exact_patterns.py, tests/fixtures/isotopes/exact_patterns.txt): every bin above
// 1e-300 of the largest within 1e-12 of the exact value, at every vector width of the machine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ExactPatterns.h"
#include "chem/ProductLoops.h"
#include "chem/UnitMassPattern.h"

namespace tess::chem {
namespace {

using testing::ExactCase;
using testing::Largest;
using testing::ReadExactCases;

// Every bin above 1e-300 of the largest within 1e-12 of the exact value; the others below 1e-299
// of it (bins of the exact pattern between 1e-310 and 1e-300 are not held to any digit). Returns
// the largest relative error.
double ExpectCloseToExact(const ExactCase& c, const UnitMassPattern& p) {
    const double base = Largest(c.bins);
    double worst = 0;
    int failures = 0;
    for (size_t i = 0; i < p.intensity.size(); ++i) {
        const long long bin = p.first + static_cast<long long>(i);
        const double got = p.intensity[i];
        const auto it = c.bins.find(bin);
        const double exact = it == c.bins.end() ? 0.0 : it->second;
        if (exact > base * 1e-300) {
            const double rel = std::fabs(got - exact) / exact;
            worst = std::max(worst, rel);
            if (rel > 1e-12 && failures++ < 5)
                ADD_FAILURE() << "bin " << bin << ": " << got << " instead of " << exact
                              << " (relative error " << rel << ")";
        } else if (got > base * 1e-299 && failures++ < 5) {
            ADD_FAILURE() << "bin " << bin << ": " << got << " where the exact pattern has "
                          << exact;
        }
    }
    for (const auto& [bin, exact] : c.bins) {
        const long long i = bin - p.first;
        if (exact > base * 1e-300 && (i < 0 || i >= static_cast<long long>(p.intensity.size())) &&
            failures++ < 5)
            ADD_FAILURE() << "bin " << bin << " (" << exact << ") is missing";
    }
    EXPECT_EQ(failures, 0);
    return worst;
}

TEST(UnitMassPatternTest, WithinOneInATrillionOfTheExactPatternAtEveryVectorWidth) {
    const std::vector<ExactCase> cases = ReadExactCases();
    ASSERT_GE(cases.size(), 10u);
    for (int bits : ProductVectorWidths()) {
        double worst = 0;
        for (const ExactCase& c : cases) {
            SCOPED_TRACE(c.name + ", " + std::to_string(bits) + "-bit vectors");
            const UnitMassPattern p = UnitMassPatternOf(c.elements, 300.0, bits);
            worst = std::max(worst, ExpectCloseToExact(c, p));
            // The work counted before any arithmetic is never below the work done.
            EXPECT_GE(static_cast<double>(UnitMassPatternWork(c.elements)), p.multiplyAdds);
        }
        std::printf("%d-bit vectors: largest relative error %.3g\n", bits, worst);
    }
}

// For a protein the count before the arithmetic is close to the work done (it counts the loops'
// block edges too, a few times the length of each product), so that the budget refuses only what
// would really take long.
TEST(UnitMassPatternTest, WorkCountedBeforehandIsCloseToTheWorkDone) {
    for (const ExactCase& c : ReadExactCases()) {
        if (c.name != "70 kDa protein") continue;
        const UnitMassPattern p = UnitMassPatternOf(c.elements, 300.0);
        const double planned = static_cast<double>(UnitMassPatternWork(c.elements));
        EXPECT_GE(planned, p.multiplyAdds);
        EXPECT_LE(planned, 3 * p.multiplyAdds);
    }
}

TEST(UnitMassPatternTest, EdgeCases) {
    struct Case {
        std::string name;
        std::vector<ElementAtoms> elements;
        long long first;
        std::vector<double> intensity;
    };
    const std::vector<Case> cases{
        {"no atoms: the start peak", {{{{0, 75}, {2, 25}}, 0}}, 0, {300}},
        {"the worked example", {{{{0, 75}, {2, 25}}, 2}}, 0, {168.75, 0, 112.5, 0, 18.75}},
        {"an element without abundance makes everything 0", {{{{0, 75}}, 1}, {{{0, 0}}, 3}}, 0, {}},
        {"duplicate offsets add, the lightest isotope sets the first bin",
         {{{{0, 30}, {-1, 20}, {-1, 50}}, 1}},
         -1,
         {210, 90}},
        {"a count of one", {{{{0, 60}, {3, 40}}, 1}}, 0, {180, 0, 0, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int bits : ProductVectorWidths()) {
            const UnitMassPattern p = UnitMassPatternOf(c.elements, 300.0, bits);
            EXPECT_EQ(p.intensity.size(), c.intensity.size());
            if (!c.intensity.empty()) {
                EXPECT_EQ(p.first, c.first);
            }
            for (size_t i = 0; i < std::min(p.intensity.size(), c.intensity.size()); ++i)
                EXPECT_NEAR(p.intensity[i], c.intensity[i], 1e-12 * c.intensity[i]) << "bin " << i;
        }
    }
}

// However the product loops leave the processor's subnormal handling, the caller gets it back.
TEST(UnitMassPatternTest, SubnormalsWorkAgainAfterwards) {
    const std::vector<ElementAtoms> elements{{{{0, 50}, {1, 50}}, 300}};
    UnitMassPatternOf(elements, 300.0);
    volatile double tiny = 0x1p-1030;
    EXPECT_EQ(tiny * 2, 0x1p-1029);
    EXPECT_THROW(UnitMassPatternOf(elements, 300.0, 0, [](double) { throw 1; }), int);
    EXPECT_EQ(tiny * 2, 0x1p-1029);
}

}  // namespace
}  // namespace tess::chem
