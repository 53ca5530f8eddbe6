/*
 * Gathers the nonzero totals and their element symbols into two parallel lists and leaves the
 * ordering and the text to the chem function.
 */
#include "composition/Hill.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "app/Workspace.h"
#include "core/Errors.h"
#include "core/NumberText.h"

namespace tess {

std::string HillFormula(const Workspace& ws) {
    const CellGrid& elements = ws.Form1.StringGrid2;
    const CellGrid& totals = ws.Form1.StringGrid4;
    std::vector<std::string> symbols;
    std::vector<double> counts;
    for (int k = 1; k < totals.ColCount(); ++k) {
        const std::string& cell = totals.Cell(k, form1::TotalsRow::Total);
        // An element the formula lacks has no total; reading it would only throw.
        if (cell.empty()) continue;
        double total = 0;
        try {
            total = static_cast<double>(StrToFloat(cell));
        } catch (const ConversionError&) {
            continue;
        }
        // Only an exact zero is dropped here; a negative total is passed on.
        if (total == 0) continue;
        symbols.push_back(elements.Cell(k, form1::ElementRow::Symbol));
        counts.push_back(total);
    }
    // Two arguments select the overload brought in from chem, so this is no recursion.
    return HillFormula(symbols, counts);
}

}  // namespace tess
