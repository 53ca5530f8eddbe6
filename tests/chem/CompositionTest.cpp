// chem::Compose against exact rational arithmetic (tests/chem/composition_reference.py writes the
// fixture with Python's fractions), and the worked examples' digits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chem/Composition.h"
#include "chem/Hill.h"

namespace tess::chem {
namespace {

struct ReferenceCase {
    std::string name;
    std::vector<long double> weights;
    std::vector<long double> scales;
    std::vector<std::vector<int>> counts;
    std::vector<long double> atoms, percent, linePercent;
    long double weight = 0;
};

std::vector<long double> Numbers(std::istringstream& in) {
    std::vector<long double> out;
    for (std::string t; in >> t;) out.push_back(std::strtold(t.c_str(), nullptr));
    return out;
}

std::vector<ReferenceCase> ReadReference() {
    std::ifstream file(std::string(TESSALINE_FIXTURES_DIR) + "/chem/composition.txt");
    std::vector<ReferenceCase> cases;
    ReferenceCase c;
    for (std::string line; std::getline(file, line);) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "case") {
            c = ReferenceCase{};
            std::getline(in >> std::ws, c.name);
        } else if (key == "weights") {
            c.weights = Numbers(in);
        } else if (key == "line") {
            std::string scale;
            in >> scale;
            c.scales.push_back(std::strtold(scale.c_str(), nullptr));
            std::vector<int> counts;
            for (int n; in >> n;) counts.push_back(n);
            c.counts.push_back(counts);
        } else if (key == "atoms") {
            c.atoms = Numbers(in);
        } else if (key == "weight") {
            c.weight = Numbers(in).at(0);
        } else if (key == "percent") {
            c.percent = Numbers(in);
        } else if (key == "linepercent") {
            c.linePercent = Numbers(in);
        } else if (key == "end") {
            cases.push_back(c);
        }
    }
    return cases;
}

// Long double carries 64 bits: the inputs' decimal texts are off by 2^-64 relative, and a few
// sums and one division keep the result within 1e-16 of the exact value's size.
void ExpectNear(long double got, long double exact, const char* what, size_t k) {
    const long double tolerance = 1e-16L * std::max(1.0L, std::fabs(exact));
    EXPECT_LE(std::fabs(got - exact), tolerance)
        << what << " " << k << ": " << static_cast<double>(got) << " against "
        << static_cast<double>(exact);
}

TEST(Compose, AgainstExactRationalArithmetic) {
    const std::vector<ReferenceCase> cases = ReadReference();
    ASSERT_GE(cases.size(), 40u);
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LineAtoms> lines;
        for (size_t r = 0; r < c.counts.size(); ++r) lines.push_back({c.scales[r], c.counts[r]});
        const Composition got = Compose(c.weights, lines);
        ASSERT_EQ(got.atoms.size(), c.atoms.size());
        ASSERT_EQ(got.linePercent.size(), c.linePercent.size());
        for (size_t k = 0; k < c.atoms.size(); ++k) {
            ExpectNear(got.atoms[k], c.atoms[k], "atoms of element", k + 1);
            ExpectNear(got.percent[k], c.percent[k], "weight % of element", k + 1);
        }
        ExpectNear(got.weight, c.weight, "formula weight", 0);
        for (size_t r = 0; r < c.linePercent.size(); ++r)
            ExpectNear(got.linePercent[r], c.linePercent[r], "share of line", r + 1);
    }
}

// The main window's worked example at chem level: C 6, H 7, O 0.5, fw 87.1215, 82.72 / 8.10 /
// 9.18 %, the lines' shares about 89.661 and 10.339, Hill formula C6H7O0.5.
TEST(Compose, TheMainWindowsWorkedExample) {
    const std::vector<long double> weights = {12.011L, 1.008L, 15.999L};
    const std::vector<int> benzene = {6, 6, 0}, water = {0, 2, 1};
    const std::vector<LineAtoms> lines = {{1, benzene}, {0.5L, water}};
    const Composition c = Compose(weights, lines);
    EXPECT_EQ(c.atoms, (std::vector<long double>{6, 7, 0.5L}));
    EXPECT_NEAR(static_cast<double>(c.weight), 87.1215, 1e-12);
    const double twoDecimals[] = {82.72, 8.10, 9.18};
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(std::round(static_cast<double>(c.percent[k]) * 100) / 100, twoDecimals[k]);
    EXPECT_NEAR(static_cast<double>(c.linePercent[0]), 89.661, 5e-4);
    EXPECT_NEAR(static_cast<double>(c.linePercent[1]), 10.339, 5e-4);
    const std::vector<std::string> symbols = {"C", "H", "O"};
    EXPECT_EQ(HillFormula(symbols, c.atoms), "C6H7O0.5");
}

// A line of the Scales-apart form gives the same composition as the same lines paired.
TEST(Compose, ScalesApartFromTheirCounts) {
    const std::vector<long double> weights = {12.011L, 1.008L, 14.007L};
    const std::vector<int> a = {10, 8, 2}, b = {0, 2, 0};
    const std::vector<const std::vector<int>*> counts = {&a, &b};
    const std::vector<long double> scales = {3, 6.13229965551L};
    const std::vector<LineAtoms> lines = {{3, a}, {6.13229965551L, b}};
    const Composition apart = Compose(weights, counts, scales);
    const Composition paired = Compose(weights, lines);
    EXPECT_EQ(apart.atoms, paired.atoms);
    EXPECT_EQ(apart.weight, paired.weight);
    EXPECT_EQ(apart.percent, paired.percent);
    EXPECT_EQ(apart.linePercent, paired.linePercent);
}

// Visiting only the elements a formula has must add the same long doubles in the same order as a
// sum over every column of the table: the plain sums written out here are the reference, bit
// for bit. Tables and formulas of every size (more columns than the bits kept on the stack, more
// lines than the sums kept there, counts in the last columns, subtracted lines).
TEST(Compose, OnlyThePresentElementsGiveTheSumsOverEveryColumn) {
    struct Case {
        const char* name;
        int elements;
        int lines;
        int stride;  // a count every `stride` columns
    };
    const std::vector<Case> cases = {{"shipped size", 120, 5, 17},       {"one line", 118, 1, 40},
                                     {"tail columns only", 120, 3, 119}, {"wide table", 300, 4, 7},
                                     {"many lines", 120, 40, 13},        {"dense", 20, 3, 1}};
    Composition resized;  // reused from case to case, whose tables differ in size
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<long double> weights;
        for (int k = 0; k < c.elements; ++k) weights.push_back(1.00794L + 2.013L * k / 3);
        std::vector<std::vector<int>> counts(static_cast<size_t>(c.lines),
                                             std::vector<int>(static_cast<size_t>(c.elements), 0));
        std::vector<LineAtoms> lines;
        for (int r = 0; r < c.lines; ++r) {
            for (int k = (r * 5) % c.stride; k < c.elements; k += c.stride)
                counts[r][k] = (k + r) % 7 == 3 ? -1 : 1 + (k * 3 + r) % 11;
            lines.push_back({r % 4 == 3 ? -0.5L : 1.0L / (r + 3), counts[r]});
        }
        const Composition got = Compose(weights, lines);

        std::vector<long double> atoms(weights.size(), 0), percent(weights.size(), 0);
        std::vector<long double> unit(lines.size(), 0), linePercent(lines.size(), 0);
        std::vector<int> present;
        long double weight = 0;
        for (size_t r = 0; r < lines.size(); ++r)
            for (size_t k = 0; k < weights.size(); ++k) {
                const int n = lines[r].counts[k];
                if (n == 0) continue;
                atoms[k] += lines[r].scale * n;
                if (n > 0) unit[r] += weights[k] * n;
            }
        for (size_t k = 0; k < weights.size(); ++k) {
            bool any = false;
            for (const LineAtoms& l : lines) any = any || l.counts[k] != 0;
            if (any) present.push_back(static_cast<int>(k));
            if (any && atoms[k] > 0) weight += weights[k] * atoms[k];
        }
        for (size_t k = 0; k < weights.size(); ++k)
            if (atoms[k] > 0) percent[k] = weights[k] * 100 * atoms[k] / weight;
        for (size_t r = 0; r < lines.size(); ++r)
            linePercent[r] = 100 * lines[r].scale * unit[r] / weight;

        EXPECT_EQ(got.present, present);
        EXPECT_EQ(got.atoms, atoms);
        EXPECT_EQ(got.weight, weight);
        EXPECT_EQ(got.percent, percent);
        EXPECT_EQ(got.linePercent, linePercent);
        // The Hill formula over the present elements is the one over the whole table.
        std::vector<std::string> symbols;
        for (int k = 0; k < c.elements; ++k) symbols.push_back("E" + std::to_string(k));
        EXPECT_EQ(HillFormula(symbols, got.atoms, got.present), HillFormula(symbols, got.atoms));

        // Composed into a composition that held another formula of the same table (counts in
        // other columns, more lines) and into one of another table's size: the same values,
        // nothing left of the formula before.
        std::vector<int> other(static_cast<size_t>(c.elements), 0);
        for (size_t k = 1; k < other.size(); k += 3) other[k] = 2;
        std::vector<LineAtoms> before(static_cast<size_t>(c.lines) + 2, LineAtoms{2.5L, other});
        Composition reused;
        Compose(weights, before, reused);
        Compose(weights, lines, reused);
        for (Composition* into : {&reused, &resized}) {
            if (into == &resized) Compose(weights, lines, resized);
            EXPECT_EQ(into->present, present);
            EXPECT_EQ(into->atoms, atoms);
            EXPECT_EQ(into->weight, weight);
            EXPECT_EQ(into->percent, percent);
            EXPECT_EQ(into->linePercent, linePercent);
        }
    }
}

}  // namespace
}  // namespace tess::chem
