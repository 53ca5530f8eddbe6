#pragma once
// The main window: formula, element list, atom counts, totals and results, shared by every window.
#include <string>
#include <vector>

#include "composition/TypedFormula.h"
#include "core/CellGrid.h"
#include "core/Controls.h"

namespace tess {

// Named columns and rows of the main window's tables. Element-indexed tables (element list, atom
// counts, totals) use the element number k = 1 .. nelem as the column and leave column 0 unused.
namespace form1 {
// Every table of the main window has one header row; formula line r is row r.
inline constexpr int kHeaderRow = 0;
inline constexpr int kFirstLine = 1;
// Formula table, StringGrid1.
struct FormulaCol {
    enum : int { Scale = 0, Composition = 1, Name = 2, Group = 3, Fragment = 4 };
};
// Element-indexed tables (element list, atom counts, totals): element k is column k.
inline constexpr int kFirstElement = 1;
// Atom-count table, StringGrid3: element columns, and the rows of the formula table (the header
// row holds the element symbols, row r the counts of formula line r).
// Element list, StringGrid2.
struct ElementRow {
    enum : int { Number = 0, Symbol = 1, Weight = 2 };
};
// Totals table, StringGrid4.
struct TotalsRow {
    enum : int { Symbol = 0, Total = 1, Percent = 2 };
};
// Results table, StringGrid5.
struct ResultsCol {
    enum : int { Element = 0, Content = 1, Percent = 2 };
};
}  // namespace form1

struct TForm1 {
    WindowState Window{true, 0, 0, 0};
    CellGrid StringGrid1{5, 2};   // formula: Scale, Composition, Name of Fragment, group, fragment
    CellGrid StringGrid2{45, 3};  // element list: numbers, symbols, atomic weights
    CellGrid StringGrid3{45, 2};  // atom counts, one row per formula line
    CellGrid StringGrid4{45, 3};  // symbols, totals, percentages
    CellGrid StringGrid5{3, 2};   // results: Element, Content, Weight (%)
    EditBox Weight{"Weight"};
    CheckBox Correlate_with_MS;
    std::vector<std::string> Memo1;  // the configuration list as loaded
    // The selected cell of the formula table: SpinEdit1 the column, SpinEdit2 the row.
    SpinEdit SpinEdit1{0, 0, 0};
    SpinEdit SpinEdit2{0, 0, 0};
    // The formula box with its Build button and read-outs (composition/TypedFormula.h).
    TFormulaBar FormulaBar;
};

}  // namespace tess
