#pragma once
// The fragment library editor "Fragment": browsing a group, editing a fragment's counts and name,
// keeping the group file, and placing the fragment into the selected formula line.
#include <functional>
#include <string>

namespace tess {

class CellGrid;
class Workspace;

// The composition text of one row of counts: for k = 1 .. nelem, element k's symbol (cell (k, 1)
// of `symbols`) followed by its count text unless the count is 1; zero counts are left out.
// Examples (counts in columns 1 .. nelem of `row`): C 6, H 6 gives "C6H6"; C 1, H 4 gives "CH4";
// C 2, H 6, O 1 gives "C2H6O"; all zeros give ""; Cl -1 gives "Cl-1". A count that is not an
// integer throws ConversionError.
std::string CompositionText(const CellGrid& counts, int row, const CellGrid& symbols, int nelem);
// The same, with the ConversionError naming the count's cell: `place(k)` is the place of element
// k's count, e.g. "Fragment table, fragment 3, C".
std::string CompositionText(const CellGrid& counts, int row, const CellGrid& symbols, int nelem,
                            const std::function<std::string(int)>& place);

namespace fragplace {
// The trimmed symbol of element column k of the editor's element grid, or "element k" while the
// grid has none there.
std::string Symbol(const CellGrid& elementGrid, int k);
// "Fragment table, fragment 3, C": element k's count of fragment table row `row` (0-based).
std::string TableCount(const CellGrid& elementGrid, int row, int k);
// "Fragment editor, C": element k's count in the editor's element grid.
std::string EditorCount(const CellGrid& elementGrid, int k);
}  // namespace fragplace

namespace form3 {
// The group selector changed: load that group and show its first fragment.
void SpinEdit1Change(Workspace& ws);
// The fragment selector changed: show that fragment.
void SpinEdit2Change(Workspace& ws);

// Fragment table: a cell was selected; a double click picks the selected row's fragment.
void StringGrid2SelectCell(Workspace& ws, int col, int row);
void StringGrid2DblClick(Workspace& ws);

// Element grid: selection, mouse press at screen position (screenX, screenY) = window left/top +
// grid offset + press position, and click (on the count row it opens the count input).
void StringGrid1SelectCell(Workspace& ws, int col, int row);
void StringGrid1MouseDown(Workspace& ws, int screenX, int screenY);
void StringGrid1Click(Workspace& ws);

// "OK": places the shown fragment into the selected formula line with Scale 1 and recalculates.
void OKClick(Workspace& ws);
// "Delete": removes the selected formula line (or a trailing line that was never filled).
void DeleteClick(Workspace& ws);
// "Cancel": hides the library.
void CancelClick(Workspace& ws);

// Group_File_Edition: "New Group", "Remove", "New", "Update", "SaveToFile".
void NewGroupClick(Workspace& ws);
void RemoveClick(Workspace& ws);
void NewClick(Workspace& ws);
void UpdateClick(Workspace& ws);
void SaveClick(Workspace& ws);

// A click on the Group box opens the group pick list; on the Composition box the fragment pick
// list.
void GroupClick(Workspace& ws);
void CompositionClick(Workspace& ws);
}  // namespace form3

}  // namespace tess
