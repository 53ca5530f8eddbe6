#pragma once
// The user's editing of the formula in the main window, and the amount dialog.

namespace tess {

class Workspace;

namespace form1 {
// A cell (col, row) of the formula table was selected, by mouse or keyboard.
void StringGrid1SelectCell(Workspace& ws, int col, int row);
// Mouse press on the formula table; (screenX, screenY) = window left/top + table offset + press.
void StringGrid1MouseDown(Workspace& ws, int screenX, int screenY);
// Click on the formula table (or the selection moved by the keyboard).
void StringGrid1Click(Workspace& ws);
// Menu Add_Fragment, and the hidden Add button.
void AddFragment1Click(Workspace& ws);
void AddClick(Workspace& ws);
}  // namespace form1

namespace form2 {
// OK of the amount dialog: writes the Scale into the selected cell and recalculates.
void OK1Click(Workspace& ws);
}  // namespace form2

}  // namespace tess
