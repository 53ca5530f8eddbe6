#pragma once
// The main window: formula, element list, atom counts, totals and results, shared by every window.
#include <string>
#include <vector>

#include "core/CellGrid.h"
#include "core/Controls.h"

namespace tess {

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
};

}  // namespace tess
