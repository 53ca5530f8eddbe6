#pragma once
// Formula lines and their atom counts written straight into the main window's tables, as placing
// fragments from the library leaves them; one setter for every test program that needs a formula.
#include <string>
#include <vector>

#include "Locale.h"
#include "app/Workspace.h"
#include "core/NumberText.h"

namespace tess::testing {

struct FormulaLine {
    std::string scale;  // written with '.'
    std::string composition;
    std::string name;
    std::vector<std::string> counts;  // one per element, in element order; missing ones are "0"
    int fragment = 0;                 // in group 1; 0 leaves the group and fragment cells alone
};

// Resizes the formula and atom-count tables to the lines, writes the header rows and the lines.
// The caller runs the calculation.
inline void SetFormulaLines(Workspace& ws, const std::vector<FormulaLine>& lines) {
    TForm1& f = ws.Form1;
    CellGrid& formula = f.StringGrid1;
    CellGrid& counts = f.StringGrid3;
    const int rows = static_cast<int>(lines.size()) + form1::kFirstLine;
    formula.SetRowCount(rows);
    counts.SetRowCount(rows);
    using form1::FormulaCol;
    formula.SetCell(FormulaCol::Scale, form1::kHeaderRow, "Scale");
    formula.SetCell(FormulaCol::Composition, form1::kHeaderRow, "Composition");
    formula.SetCell(FormulaCol::Name, form1::kHeaderRow, "Name of Fragment");
    for (int k = form1::kFirstElement; k < counts.ColCount(); ++k)
        counts.SetCell(k, form1::kHeaderRow, f.StringGrid2.Cell(k, form1::ElementRow::Symbol));
    for (int r = form1::kFirstLine; r < rows; ++r) {
        const FormulaLine& line = lines[r - form1::kFirstLine];
        formula.SetCell(FormulaCol::Scale, r, loc(line.scale));
        formula.SetCell(FormulaCol::Composition, r, line.composition);
        formula.SetCell(FormulaCol::Name, r, line.name);
        if (line.fragment > 0) {
            formula.SetCell(FormulaCol::Group, r, "1");
            formula.SetCell(FormulaCol::Fragment, r, IntToStr(line.fragment));
        }
        for (int k = form1::kFirstElement; k < counts.ColCount(); ++k) {
            const int i = k - form1::kFirstElement;
            counts.SetCell(k, r, i < static_cast<int>(line.counts.size()) ? line.counts[i] : "0");
        }
    }
}

}  // namespace tess::testing
