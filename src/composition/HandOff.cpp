/*
 * Joins the symbols and totals of the elements with a positive total into one formula text, in the
 * column order of the tables, and runs the isotope calculation on it.
 */
#include "composition/HandOff.h"

#include <string>

#include "app/Workspace.h"
#include "composition/CellPlaces.h"
#include "core/NumberText.h"
#include "isotopes/Pattern.h"

namespace tess::form1 {

void Mass_SpecClick(Workspace& ws) {
    const CellGrid& totals = ws.Form1.StringGrid4;
    const CellGrid& elems = ws.Form1.StringGrid2;
    std::string testformula;
    int howm = 0;
    for (int k = kFirstElement; k < totals.ColCount(); ++k) {
        const std::string& total = totals.Cell(k, TotalsRow::Total);
        if (Trim(total).empty()) {
            ws.platform.ShowMessage("Nothing is defined in the working grids!!");
            break;
        }
        if (FloatAt(total, [&] { return mainplace::Total(ws.Form1, k); }) > 0) ++howm;
    }
    if (howm <= 0) {
        ws.platform.ShowMessage("Define your formula first!!");
        return;
    }
    // The text is built in full before the isotope window is touched, so a total that is not a
    // number throws here and leaves that window's formula as it was.
    for (int k = kFirstElement; k < totals.ColCount(); ++k)
        if (FloatAt(totals.Cell(k, TotalsRow::Total),
                    [&] { return mainplace::Total(ws.Form1, k); }) > 0)
            testformula +=
                Trim(elems.Cell(k, ElementRow::Symbol)) + Trim(totals.Cell(k, TotalsRow::Total));
    ws.Form11.Formula.Text = testformula;
    // Show comes last: a calculation that throws does not bring the window up.
    form11::CalculateClick(ws);
    ws.Form11.Window.Show();
}

}  // namespace tess::form1
