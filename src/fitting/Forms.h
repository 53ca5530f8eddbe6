#pragma once
// "Experimental Data Obtained for Elements and Fragments" and its two "Found" dialogs.
#include <vector>

#include "core/CellGrid.h"
#include "core/Controls.h"

namespace tess {

namespace form8 {
inline constexpr int kHeaderRow = 0;
inline constexpr int kFirstRow = 1;
// Unit data table, StringGrid1: one row per formula line; found determinations from FirstFound.
struct UnitCol {
    enum : int { Opt = 0, Scale = 1, Composition = 2, Calcd = 3, FirstFound = 4 };
};
// Element data table, StringGrid2: one row per element present; found determinations from
// FirstFound.
struct ElementCol {
    enum : int { Elem = 0, Count = 1, Calcd = 2, FirstFound = 3 };
};
// The deviation tables (StringGrid3, StringGrid4) hold found column c of a data table in column
// c - FirstFound, on the same row.
struct DeviationCol {
    enum : int { FirstFound = 0 };
};
// What the Squares box holds until a sum is written into it.
inline constexpr const char* kSquaresInitial = "Squares";
}  // namespace form8

struct TForm8 {
    WindowState Window;
    CellGrid StringGrid1{5, 2};  // unit data: Opt, Scale, Composition, Calcd (%), Found1 (%) ...
    CellGrid StringGrid2{6, 2};  // element data: Elem, Count, Calcd (%), Found1 (%) ...
    CellGrid StringGrid3{1, 2};  // unit deviations, calculated minus found
    CellGrid StringGrid4{3, 2};  // element deviations
    CellPos Sel1;                // SpinEdit1, SpinEdit2
    CellPos Sel2;                // SpinEdit3, SpinEdit4
    // Screen position of the last mouse press in either data table; the dialogs open there.
    int xmouse = 0;
    int ymouse = 0;
    EditBox Squares{form8::kSquaresInitial};
    // Weight of all units of each unit row (index = row, 0 unused). Sized to the unit data table
    // on every CalcUnitW, so a formula of any length fits.
    std::vector<double> wunit;
};

// "Found" for a unit.
struct TForm9 {
    WindowState Window;
    EditBox Edit1{"1"};
};

// "Found" for an element.
struct TForm10 {
    WindowState Window;
    EditBox Edit1{"1"};
};

}  // namespace tess
