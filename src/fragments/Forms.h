#pragma once
// The fragment library and the small windows that serve it.
#include <optional>
#include <string>

#include "core/CellGrid.h"
#include "core/Controls.h"
#include "core/TextFile.h"

namespace tess {

namespace form3 {
// Element grid, StringGrid1: one column per element k = 1 .. nelem, column 0 the row labels.
inline constexpr int kLabelCol = 0;
struct ElementGridRow {
    enum : int { Number = 0, Symbol = 1, Count = 2 };
};
// Fragment table, StringGrid2: row f - 1 holds fragment f; counts in columns k = 1 .. nelem.
struct FragmentCol {
    enum : int { Name = 0, FirstCount = 1 };
};
}  // namespace form3

namespace form4 {
// Fragment pick list, StringGrid1: no header; row f - 1 is fragment f.
struct PickCol {
    enum : int { Composition = 0, Name = 1 };
};
}  // namespace form4

namespace form7 {
// Group pick list, StringGrid1: one column, no header; row i - 1 is group file i.
struct GroupCol {
    enum : int { File = 0 };
};
}  // namespace form7

// "Fragment": the fragment library editor.
struct TForm3 {
    WindowState Window;
    CellGrid StringGrid1{45, 3};  // element grid: numbers, symbols, counts of the edited fragment
    CellGrid StringGrid2{5, 1};   // fragment table: name, then counts; one row per fragment
    SpinEdit SpinEdit1{1, 1, 1};  // group selector
    SpinEdit SpinEdit2{1, 1, 1};  // fragment selector
    EditBox Group{"Group"};
    EditBox Composition{"Composition"};
    EditBox Fragment{"Fragment"};
    CellPos Sel1{1, 2};  // selected cell of the element grid (SpinEdit3, SpinEdit4)
    CellPos Sel2{0, 0};  // selected cell of the fragment table (SpinEdit5, SpinEdit6)
    int xmouse = 0;
    int ymouse = 0;

    // The group file the fragment table was loaded from whole (the user's edits since are
    // fine), and the identity it had then; empty while the table holds a part of a group.
    // "SaveToFile" writes only such a table, and asks first when the file changed meanwhile.
    std::string loadedGroup;
    std::optional<FileIdentity> loadedIdentity;
};

// The fragment pick list.
struct TForm4 {
    WindowState Window;
    CellGrid StringGrid1{2, 1};
    CellPos Sel{0, 0};  // SpinEdit1 (column), SpinEdit2 (row)
};

// "Input Value": one atom count of the edited fragment.
struct TForm5 {
    WindowState Window;
    EditBox Edit1{"1"};
};

// "Input": the name of a new group.
struct TForm6 {
    WindowState Window;
    EditBox Edit1;
};

// "Double Click!": the group pick list.
struct TForm7 {
    WindowState Window;
    CellGrid StringGrid1{1, 1};
    int SelRow = 0;  // SpinEdit1
};

}  // namespace tess
