// The Hill formula of element symbols and counts: the order, the counts left out and the
// fractional counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chem/Hill.h"

namespace tess::chem {
namespace {

// One formula and its expected text. The two vectors run in parallel, counts[i] belonging to
// symbols[i], so a row must give both the same length. The rows fill the fields by position, so
// reordering the members would break them.
struct HillCase {
    const char* name;
    std::vector<std::string> symbols;
    std::vector<double> counts;
    std::string hill;
};

// Each row goes through both overloads of HillFormula, and both must give the same text character
// for character. A new row therefore tests the two together.
TEST(HillFormula, OrderCountsAndFractions) {
    const std::vector<HillCase> cases = {
        // Element-table order in, Hill order out.
        {"[Ru(bpy)3]Cl2.6H2O",
         {"H", "C", "N", "O", "Cl", "Ru"},
         {36, 30, 6, 6, 2, 1},
         "C30H36Cl2N6O6Ru"},
        {"benzene", {"H", "C"}, {6, 6}, "C6H6"},
        {"methane: counts of 1 left out", {"H", "C"}, {4, 1}, "CH4"},
        {"carbon without hydrogen", {"C", "O"}, {1, 2}, "CO2"},
        {"carbon first, then H, then the rest alphabetically",
         {"H", "C", "N", "O", "S", "Cl", "Br"},
         {5, 2, 1, 3, 1, 1, 1},
         "C2H5BrClNO3S"},
        {"no carbon: all alphabetically, H among them",
         {"H", "O", "Na", "S"},
         {1, 4, 1, 1},
         "HNaO4S"},
        {"sodium chloride", {"Na", "Cl"}, {1, 1}, "ClNa"},
        {"water", {"H", "O"}, {2, 1}, "H2O"},
        {"two-letter symbols sort by both letters",
         {"Co", "Cl", "Ca", "Cu"},
         {1, 2, 3, 4},
         "Ca3Cl2CoCu4"},
        {"zero counts left out", {"H", "C", "N", "O"}, {6, 6, 0, 0}, "C6H6"},
        {"negative counts left out", {"H", "C", "O"}, {4, 1, -1}, "CH4"},
        {"half a water", {"H", "C", "O"}, {7, 6, 0.5}, "C6H7O0.5"},
        {"four decimals at most", {"C", "O"}, {1, 1.0 / 3}, "CO0.3333"},
        {"rounded at the fourth decimal", {"C", "O"}, {1, 2.0 / 3}, "CO0.6667"},
        {"trailing zeros dropped", {"H", "C"}, {12.25, 6}, "C6H12.25"},
        {"a count that rounds to 1 is left out", {"H", "C"}, {4, 1.00001}, "CH4"},
        {"a count that rounds to a whole number", {"H", "C"}, {3.99999, 1}, "CH4"},
        {"a count that rounds to 0 is not written", {"H", "C", "O"}, {4, 1, 0.00001}, "CH4"},
        {"carbon rounding to 0 does not lead", {"H", "C", "O"}, {2, 0.00001, 1}, "H2O"},
        {"blanks around a symbol are ignored", {"H ", " C"}, {6, 6}, "C6H6"},
        {"a symbol given twice adds up", {"H", "C", "H"}, {2, 6, 4}, "C6H6"},
        {"empty symbols are skipped", {"", "H", "O"}, {5, 2, 1}, "H2O"},
        {"nothing", {}, {}, ""},
        {"large counts", {"H", "C"}, {202, 100}, "C100H202"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HillFormula(c.symbols, c.counts), c.hill);
        // Given the indices of the counts that are not 0, the same formula.
        const std::vector<long double> counts(c.counts.begin(), c.counts.end());
        // Only counts equal to 0 are dropped here. Negative counts and those that merely round to
        // 0 stay in the list, so the overload with indices has to leave them out itself: {6, 6, 0,
        // 0} gives the indices 0 and 1, while {4, 1, -1} gives 0, 1 and 2 and still expects CH4.
        std::vector<int> present;
        for (size_t i = 0; i < counts.size(); ++i)
            if (counts[i] != 0) present.push_back(static_cast<int>(i));
        // Widening double to long double keeps each value exactly, so both calls round the same
        // numbers: 2.0 / 3 must end as 0.6667 here too.
        EXPECT_EQ(HillFormula(c.symbols, counts, present), c.hill);
    }
}

}  // namespace
}  // namespace tess::chem
