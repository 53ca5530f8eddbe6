// The Hill formula: the order, the counts left out and the fractional counts, and the formula of
// the main window's totals as the composition calculation leaves them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Recording.h"
#include "app/Workspace.h"
#include "composition/Calculate.h"
#include "composition/Hill.h"
#include "core/NumberText.h"

namespace tess {
namespace {

using form1::ElementRow;
using form1::FormulaCol;
using testing::RecordingPlatform;

struct HillCase {
    const char* name;
    std::vector<std::string> symbols;
    std::vector<double> counts;
    std::string hill;
};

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
    }
}

// The decimal point of the Hill formula is '.' in every locale; the totals it reads are in the
// locale's notation.
TEST(HillFormula, OfTheMainWindowTotals) {
    for (char sep : {'.', ','}) {
        SCOPED_TRACE(sep);
        ScopedDecimalSeparator locale(sep);
        RecordingPlatform p;
        Workspace ws(p, ".");
        // As designed, before anything is loaded or calculated: no totals, no formula.
        EXPECT_EQ(HillFormula(ws), "");

        ws.nelem = 3;
        CellGrid& el = ws.Form1.StringGrid2;
        for (CellGrid* g : {&ws.Form1.StringGrid2, &ws.Form1.StringGrid3, &ws.Form1.StringGrid4})
            g->SetColCount(4);
        const char* symbols[] = {"H", "C", "O"};
        const char* weights[] = {"1.008", "12.011", "15.999"};
        for (int k = 1; k <= 3; ++k) {
            el.SetCell(k, ElementRow::Symbol, symbols[k - 1]);
            std::string w = weights[k - 1];
            w[w.find('.')] = sep;
            el.SetCell(k, ElementRow::Weight, w);
        }
        // C6H6 x 1 and H2O x 0.5.
        CellGrid& formula = ws.Form1.StringGrid1;
        CellGrid& counts = ws.Form1.StringGrid3;
        formula.SetRowCount(3);
        counts.SetRowCount(3);
        formula.SetCell(FormulaCol::Scale, 1, "1");
        formula.SetCell(FormulaCol::Scale, 2, std::string("0") + sep + "5");
        const char* line1[] = {"6", "6", "0"};
        const char* line2[] = {"2", "0", "1"};
        for (int k = 1; k <= 3; ++k) {
            counts.SetCell(k, 1, line1[k - 1]);
            counts.SetCell(k, 2, line2[k - 1]);
        }
        form1::Calculate1Click(ws);
        EXPECT_EQ(HillFormula(ws), "C6H7O0.5");
    }
}

}  // namespace
}  // namespace tess
