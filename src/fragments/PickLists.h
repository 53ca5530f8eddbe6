#pragma once
// The small windows that serve the fragment library: the group pick list "Double Click!", the
// fragment pick list, the new-group dialog "Input" and the count dialog "Input Value".
#include <string>

namespace tess {

class Workspace;

// Why a typed group name cannot become a file in the data folder, or "" when it can. `name` is
// the name as it will be written (trimmed, ".txt" added).
std::string UnsafeGroupNameReason(const std::string& name);

namespace form4 {
void StringGrid1SelectCell(Workspace& ws, int col, int row);
// Picks the selected row's fragment in the library and hides the list.
void StringGrid1DblClick(Workspace& ws);
}  // namespace form4

namespace form5 {
// "OK": writes the typed count into the selected count cell of the library's element grid.
void OK1Click(Workspace& ws);
// The name rule: spaces in the library's Fragment box become "_".
void Button1Click(Workspace& ws);
}  // namespace form5

namespace form6 {
// "OK": creates the group named in Edit1 (salts gives the file salts.txt with one fragment
// "NewFragment" of all zero counts, listed as the last line of Kestra.ini) and loads it.
void OK1Click(Workspace& ws);
void CancelClick(Workspace& ws);
}  // namespace form6

namespace form7 {
void StringGrid1SelectCell(Workspace& ws, int col, int row);
// Picks the selected row's group in the library and hides the list.
void StringGrid1DblClick(Workspace& ws);
}  // namespace form7

}  // namespace tess
