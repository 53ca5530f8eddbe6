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
