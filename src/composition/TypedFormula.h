#pragma once
// The main window's formula box: a typed formula replaces the formula lines (FormulaParser.h),
// and two read-outs show the result as chemists read it.
#include <string>
#include <vector>

#include "core/Controls.h"

namespace tess {

class Workspace;

struct TFormulaBar {
    EditBox Formula{""};               // the formula box, as typed
    std::vector<std::string> history;  // formulas built in this run, oldest first
    size_t historyPos = 0;             // history.size() while not recalling
    std::string draft;                 // what the box held before Up started recalling

    // Shown under the box: the warnings of the last formula built ("'Pr' at position 1 read as
    // the element Pr ..."), or the last formula error with its position (1-based, in characters)
    // and a hint; the error is cleared by the next build and by an edit of the box.
    std::vector<std::string> warnings;
    std::string error;
    int errorPosition = 0;
    std::string errorNote;
    // The formula lines and their counts as the last build wrote them: the box describes the
    // lines while they stay so.
    std::vector<std::string> builtLines;
    // Per line of the last build: read from a part after a hydrate dot (solvent of
    // crystallisation, which an ion's M leaves out while the box describes the lines).
    std::vector<bool> builtHydrate;
};

namespace form1 {
// Enter or Build in the formula box: replaces the formula lines with the lines that `text` stands
// for and runs the composition calculation, as the library's OK does for one line. Loads the data
// files first when they are not loaded yet (as every formula command does). A formula that cannot
// be read throws FormulaError and leaves the formula lines exactly as they were; blank text does
// nothing. Example: "[Ru(bpy)3]Cl2·6H2O" gives the lines Ru 1, bpy 3, Cl 2, water 6 and the
// Weight 748.6196... A charge at the end ("[Ru(bpy)3]2+", chem/Ion.h) sets the isotope window's
// ion to [M] with that charge, and its charge box.
void BuildFormulaClick(Workspace& ws, const std::string& text);
// The same for the text of the formula box.
void BuildClick(Workspace& ws);
// Enter or Build in the window: as BuildClick, but a formula that cannot be read is shown under
// the box (TFormulaBar::error) instead of being thrown; the formula lines stay as they were. Errors
// of the data files still throw.
void BuildBoxClick(Workspace& ws);
// False once the formula lines were changed after the box's formula built them (a Scale set by
// hand or by Optimize, a fragment placed or deleted): the box's text no longer describes them.
bool FormulaDescribesLines(const Workspace& ws);

// Up and Down in the formula box: the formulas built earlier in this run, and back to what was
// being typed.
void FormulaHistoryUp(Workspace& ws);
void FormulaHistoryDown(Workspace& ws);

// The read-outs beside the box: the Hill formula of the totals ("C30H36Cl2N6O6Ru") and the formula
// weight of the Weight box at two decimals with its unit ("748.62 g/mol"); "" while the Weight
// box holds no number.
std::string HillText(const Workspace& ws);
std::string FormulaWeightText(const Workspace& ws);
}  // namespace form1

}  // namespace tess
