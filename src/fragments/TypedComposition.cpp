#include "fragments/TypedComposition.h"

#include <climits>
#include <cmath>

#include "app/Workspace.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "fragments/Library.h"

namespace tess {

std::vector<int> WholeCounts(const std::vector<FormulaLine>& lines, const chem::ElementTable& table,
                             const std::string& text) {
    const int nelem = table.size();
    std::vector<int> counts(static_cast<size_t>(std::max(nelem, 0)), 0);
    for (int k = 1; k <= nelem; ++k) {
        long double total = 0;
        for (const FormulaLine& l : lines)
            if (static_cast<size_t>(k - 1) < l.counts.size())
                total += l.scale * static_cast<long double>(l.counts[k - 1]);
        const std::string symbol = table.symbol(k);
        if (total != std::floor(total))
            throw ConversionError("\"" + text + "\" holds " + GeneralText(total) + " " + symbol +
                                  ": a fragment holds whole atoms. Type a formula whose counts "
                                  "are whole numbers.");
        if (total > INT_MAX || total < INT_MIN)
            throw ConversionError("\"" + text + "\" holds " + GeneralText(total) + " " + symbol +
                                  ", more than a count can hold.");
        counts[k - 1] = static_cast<int>(total);
    }
    return counts;
}

namespace form3 {

void CompositionTyped(Workspace& ws) {
    TForm3& f3 = ws.Form3;
    CellGrid& grid = f3.StringGrid1;
    const std::string text = f3.Composition.Text;
    if (Trim(text).empty() || ws.init_check == 0) return;
    // The box shows the composition of the counts again when they cannot be read (the counts of
    // a half-edited fragment give their own conversion error on OK and Update).
    std::string shown;
    try {
        shown = CompositionText(grid, ElementGridRow::Count, grid, ws.nelem);
    } catch (const ConversionError&) {
        shown = text;
    }
    if (text == shown) return;
    std::vector<int> counts;
    int nelem = 0;
    try {
        const FormulaLibrary library = FormulaLibraryOf(ws);
        nelem = library.elements.size();
        counts = WholeCounts(ParseFormula(text, library), library.elements, text);
    } catch (...) {
        // What was typed stays in the message; the box never names counts it does not hold.
        f3.Composition.Text = shown;
        throw;
    }
    for (int k = 1; k <= nelem && k < grid.ColCount(); ++k)
        grid.SetCell(k, ElementGridRow::Count, IntToStr(counts[k - 1]));
    f3.Composition.Text = CompositionText(grid, ElementGridRow::Count, grid, nelem);
}

}  // namespace form3

}  // namespace tess
