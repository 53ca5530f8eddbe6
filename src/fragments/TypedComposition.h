#pragma once
// The fragment editor's Composition box, typed into: a formula as the main window's formula box
// reads it (C10H8N2, Ca(OH)2, (bpy)) fills the counts of the fragment being edited.
#include <string>
#include <vector>

#include "app/FormulaLibrary.h"

namespace tess {

class Workspace;

// The atoms of one unit of everything the lines stand for: counts[k - 1] is element k's total
// over the lines, each line's counts times its Scale. A fragment holds whole atoms, so a total
// that is not a whole number (X·0.5H2O gives half an O) or that does not fit a count throws
// ConversionError naming the element and the total, for the formula `text`.
// Example: the lines of "Ru(bpy)3" (Ru 1, bpy 3) give Ru 1, C 30, H 24, N 6.
std::vector<int> WholeCounts(const std::vector<FormulaLine>& lines, const chem::ElementTable& table,
                             const std::string& text);

namespace form3 {
// Enter in the Composition box, or leaving it: reads the box's text with the formula box's parser
// against the loaded library and puts the counts into the editor's count row, then shows the
// composition text of those counts ("C10H8N2" for "C10 H8 N2" or "(bpy)"). The fragment table
// changes only with Update, as with counts typed one by one. Text that already is the counts'
// composition, blank text, or text before the data files are loaded changes nothing. A formula
// that cannot be read throws (FormulaError, or ConversionError for counts that are not whole)
// leaving the counts as they were and the box showing their composition again.
void CompositionTyped(Workspace& ws);
}  // namespace form3

}  // namespace tess
