#pragma once
#include <string>

namespace tess {

class CellGrid;
class Workspace;

// The composition text of one row of counts, with the symbols of row 1 of `symbols`: C 6, H 6
// gives C6H6; C 1, H 4 gives CH4; all zeros give an empty text.
std::string CompositionText(const CellGrid& counts, int row, int firstCol, const CellGrid& symbols, int nelem);

namespace form3 {
// The group selector changed: load that group and show its first fragment.
void SpinEdit1Change(Workspace& ws);
// The fragment selector changed: show that fragment.
void SpinEdit2Change(Workspace& ws);
}  // namespace form3

}  // namespace tess
