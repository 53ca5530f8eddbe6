// chem::NominalPatternOf: the isotope window's placement of a pattern (centre, half-width,
// normalisation, centroid) without its arrays, against exact values.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "chem/AtomPasses.h"
#include "chem/NominalPattern.h"
#include "core/NumberText.h"

namespace tess::chem {
namespace {

PatternElement Element(const char* symbol, double weight, double atoms, int width,
                       std::vector<int> offsets, std::vector<double> percent) {
    PatternElement e;
    e.symbol = symbol;
    e.weight = weight;
    e.atoms = atoms;
    e.width = width;
    for (size_t k = 0; k < offsets.size(); ++k) e.offsets[k] = offsets[k];
    for (size_t k = 0; k < percent.size(); ++k) e.percent[k] = percent[k];
    return e;
}

// Two atoms of a 35.5 element, Width 2, 75 % at offset 0 and 25 % at +2: raw 168.75 / 112.5 /
// 18.75 at bins 71 / 73 / 75, so 100, 200/3 and 100/9 normalised, and the centroid
// (71·100 + 73·200/3 + 75·100/9) / (1600/9) = 72 exactly; at fw 71 bin 71 lies at 70.
TEST(NominalPattern, TheWorkedExample) {
    const std::vector<PatternElement> elements = {Element("X", 35.5, 2, 2, {0, 2}, {75, 25})};
    const NominalPattern p = NominalPatternOf(elements);
    EXPECT_EQ(p.centre, 71);
    EXPECT_EQ(p.halfWidth, 4);
    EXPECT_EQ(p.At(71), 100.0);
    EXPECT_NEAR(p.At(73), 200.0 / 3, 1e-12);
    EXPECT_NEAR(p.At(75), 100.0 / 9, 1e-12);
    for (long long bin : {67, 70, 72, 74, 76}) EXPECT_EQ(p.At(bin), 0.0) << bin;
    EXPECT_NEAR(p.centroid, 72.0, 1e-12);
    EXPECT_EQ(p.PlottedHalfWidth(), 3);
    EXPECT_NEAR(p.MassOfBin(71.0, 71), 70.0, 1e-12);
    EXPECT_NEAR(p.MassOfBin(71.0, 75), 74.0, 1e-12);
}

// Small formulas go atom by atom, the described loop: the command line gets the window's bits.
// The oracle is the plain loop (every bin, every slot, into a fresh array) run element by element
// from 300 at mz, normalised as the window does; every bin of the window and the centroid must
// have the same bits, also where offsets reach past the window and contributions are dropped.
TEST(NominalPattern, SmallFormulasHaveTheDescribedLoopsBits) {
    struct Case {
        const char* name;
        std::vector<PatternElement> elements;
    };
    const PatternElement C = Element("C", 12.011, 6, 1, {0, 1}, {98.8922, 1.1078});
    const PatternElement H = Element("H", 1.008, 6, 1, {0, 1}, {99.984426, 0.015574});
    const PatternElement Cl = Element("Cl", 35.453, 2, 2, {0, 2}, {75.7647, 24.2353});
    const PatternElement Ru = Element("Ru", 101.07, 1, 5, {0, -5, -3, -2, -1, 1, 3},
                                      {17.06, 5.54, 1.87, 12.76, 12.6, 31.55, 18.62});
    const std::vector<Case> cases{
        {"benzene", {C, H}},
        {"RuCl2 with benzene", {Ru, Cl, C, H}},
        {"offsets past a narrow window",
         {Element("X", 20, 4, 1, {0, 5, -5}, {50, 30, 20}),
          Element("Y", 10, 3, 0, {0, 4}, {60, 40})}},
        {"half an atom rounds to none", {Element("X", 10, 0.5, 2, {0, 2}, {75, 25}), C}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NominalPattern p = NominalPatternOf(c.elements);
        std::vector<double> mc(static_cast<size_t>(3 * p.halfWidth + p.centre + 1), 0.0);
        mc[static_cast<size_t>(p.centre)] = 300.0;
        for (const PatternElement& e : c.elements)
            ConvolveFullLoop(mc, static_cast<int>(p.centre), static_cast<int>(p.halfWidth),
                             static_cast<int>(RoundEven(e.atoms)),
                             IsotopeSlots{e.offsets, e.percent});
        const long long lo = std::max(0LL, p.centre - p.halfWidth), hi = p.centre + p.halfWidth;
        double largest = 0;
        for (long long b = lo; b <= hi; ++b) largest = std::max(largest, mc[b]);
        double sum = 0, moment = 0;
        for (long long b = lo; b <= hi; ++b) {
            const double v = mc[b] == largest ? 100.0 : std::min(100.0, mc[b] * 100 / largest);
            EXPECT_EQ(std::bit_cast<unsigned long long>(p.At(b)),
                      std::bit_cast<unsigned long long>(v))
                << "bin " << b << ": " << p.At(b) << " against " << v;
            sum += v;
            moment += static_cast<double>(b) * v;
        }
        EXPECT_EQ(p.centroid, moment / sum);
    }
}

// A 300 kDa protein: the window would zero 3·lz + mz + 1 = 430,935 bins; the pattern keeps only
// its support. Its centroid is the centre plus the sum over the elements of atoms times the
// mean isotope offset, exactly (the mean of a convolution is the sum of the means).
TEST(NominalPattern, AProteinOf300kDaKeepsOnlyItsSupport) {
    const std::vector<PatternElement> elements = {
        Element("H", 1.008, 20500, 1, {0, 1}, {99.984426, 0.015574}),
        Element("C", 12.011, 13000, 1, {0, 1}, {98.8922, 1.1078}),
        Element("N", 14.007, 3600, 1, {0, 1}, {99.6337, 0.3663}),
        Element("O", 15.999, 4000, 2, {0, 1, 2}, {99.76206, 0.0379, 0.20004}),
        Element("S", 32.06, 100, 4, {0, 1, 2, 4}, {95.04074, 0.74869, 4.19599, 0.01458}),
    };
    const NominalPattern p = NominalPatternOf(elements);
    // Σ RoundEven(weight × atoms): 20664 + 156143 + 50425 + 63996 + 3206.
    EXPECT_EQ(p.centre, 294434);
    EXPECT_EQ(p.halfWidth, 20500 + 13000 + 3600 + 8000 + 400);
    EXPECT_EQ(3 * p.halfWidth + p.centre + 1, 430935);
    EXPECT_LT(p.intensity.size(), 3000u);
    double largest = 0;
    for (double v : p.intensity) largest = std::max(largest, v);
    EXPECT_EQ(largest, 100.0);
    const long double shift = 20500 * (0.015574L / 100) + 13000 * (1.1078L / 100) +
                              3600 * (0.3663L / 100) + 4000 * ((0.0379L + 2 * 0.20004L) / 100) +
                              100 * ((0.74869L + 2 * 4.19599L + 4 * 0.01458L) / 100);
    EXPECT_NEAR(p.centroid, static_cast<double>(294434 + shift), 1e-7);
}

TEST(NominalPattern, DamagedLinesAreRefused) {
    struct Case {
        const char* name;
        PatternElement element;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"negative abundance", Element("Cl", 35.45, 2, 2, {0, 2}, {101, -1}), "negative"},
        {"abundances off 100 %", Element("Cl", 35.45, 2, 2, {0, 2}, {75.76, 20}), "add up to"},
        {"no abundance at all", Element("Cl", 35.45, 2, 2, {0, 2}, {0, 0}), "add up to"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PatternElement> elements = {c.element};
        try {
            NominalPatternOf(elements);
            ADD_FAILURE() << "no error";
        } catch (const PatternError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace tess::chem

namespace tess::chem {
namespace {

// Natural variation and the rounding of standard atomic weights (lead: 0.017 u) and the mass
// numbers given for elements without stable isotopes (up to 0.22 u from the isotope's mass) are
// agreement; a labelled element is not.
TEST(NominalPattern, WeightsDisagreeOnlyBeyondNaturalVariation) {
    struct Case {
        double implied, table;
        bool disagree;
    };
    for (const Case& c : std::vector<Case>{{12.50167, 12.011, true},
                                           {12.2, 12.011, true},
                                           {12.0106, 12.011, false},
                                           {207.2169, 207.2, false},
                                           {32.0639, 32.06, false},
                                           {295.2162, 295, false},
                                           {97.9072, 98, false},
                                           {98.6, 98, true}}) {
        SCOPED_TRACE(std::to_string(c.implied) + " against " + std::to_string(c.table));
        EXPECT_EQ(WeightsDisagree(c.implied, c.table), c.disagree);
    }
}

}  // namespace
}  // namespace tess::chem
