#pragma once
// A formula typed as chemists write it, turned into formula lines: one line per library fragment
// named in it, one per hydrate or solvate part, and one per element symbol outside any fragment.
//
// Worked example, with the shipped data set (groups metals, ligands, counterions, solvents):
//
//     FormulaLibrary lib = FormulaLibrary::Of(ws);            // after the data files are loaded
//     std::vector<FormulaLine> lines = ParseFormula("[Ru(bpy)3]Cl2·6H2O", lib);
//
// gives four lines, in the order the formula names them:
//
//     Scale 1  Ru     (metals, the single-atom fragment of Ru)
//     Scale 3  bpy    (ligands, C10H8N2)
//     Scale 2  Cl     (the first single-atom fragment of Cl, in ligands)
//     Scale 6  water  (solvents: the fragment of composition H2O that carries a name)
//
// whose atom totals are C 30, H 36, Cl 2, N 6, O 6, Ru 1 (Hill formula C30H36Cl2N6O6Ru), formula
// weight 748.62 g/mol. "[Ru(bpy)3]2" gives Ru with Scale 2 and bpy with Scale 6.
//
// The syntax, by example:
//   C6H6, RuC30H24N6Cl2   element symbols, each with an optional whole count
//   Ca(OH)2, K2[PtCl4], [Co(NH3)6]Cl3
//                         ( ) and [ ] nest, each with an optional whole count after it
//   (bpy), (PPh3), (Cp*)  a bracket whose content names a library fragment is that fragment:
//                         looked up in every listed group, in group and file order, first by
//                         exact name, then ignoring case; a '_' in a stored name matches a
//                         typed space ("(ethyl acetate)" is ethyl_acetate). So (CO) and (OH)
//                         are the fragments CO and OH, while CO unbracketed is C and O.
//   CuSO4·5H2O, CuSO4.5H2O, X*2H2O
//                         hydrate or solvate dots between parts: '·' (also the bullets •, ∙,
//                         ⋅ and the Latin-1 byte B7), '.', and '*' outside brackets only
//   X·0.5CH2Cl2, X·2.5 H2O
//                         each part may start with a multiplier, whole or with a '.' decimal
//                         part; counts after a symbol or bracket are always whole, so the '.'
//                         of CuSO4.5H2O is a dot and X.0.5H2O holds half a water
//   spaces and TABs anywhere between tokens ("Ru (bpy)3 Cl2 · 6 H2O")
//
// How lines are made:
//   - every library fragment named in a part is one line, its Scale the product of the counts
//     and the multiplier that apply to it; the same fragment named twice in a part is one line;
//   - the first part's element symbols outside any fragment are one line per symbol, in the
//     order of their first appearance, the Scale being the sum of the symbol's counts; the line
//     is the library's single-atom fragment of that element where there is one, else it is
//     named by the symbol;
//   - every later (hydrate) part's element symbols outside any fragment make one line whose
//     Scale is the part's multiplier (1 without one) and whose counts are the part's; it is the
//     library fragment of the same composition where there is one, searching the groups from
//     the last listed one back (where the shipped library keeps its solvents, and where a group
//     the user creates is listed) and preferring a fragment whose name is not merely its
//     composition text (H2O is water, not the aqua ligand "H2O"; C7H8 is toluene, not nbd),
//     else it is named by the part's own text without multiplier and spaces.
//   A line that is a library fragment carries its group and fragment numbers, as if it had been
//   placed from the library; a line that names no library fragment has empty group and fragment
//   numbers (FormulaLine::group 0).
#include <string>
#include <string_view>
#include <vector>

#include "core/Errors.h"
#include "data/ElementIndex.h"
#include "data/GroupReader.h"

namespace tess {

class Workspace;

// What a typed formula is read against: the element list and the fragments of every group.
struct FormulaLibrary {
    struct Group {
        std::string file;                      // the name listed in the configuration list
        std::vector<GroupFragment> fragments;  // fragment f is fragments[f - 1]
        std::string fault;                     // why the file did not read whole, or ""
    };

    int nelem = 0;
    std::vector<std::string> symbols;  // symbols[k - 1]: element k's symbol, trimmed
    ElementIndex elements;
    std::vector<Group> groups;  // group g is groups[g - 1]

    // The loaded element list and every listed group file, read from disk (the library window's
    // table and its unsaved edits are not used). A group file that does not read whole still
    // lends the fragments before its fault; the fault is named when a lookup fails.
    static FormulaLibrary Of(const Workspace& ws);
};

// One formula line as the main window holds it.
struct FormulaLine {
    long double scale = 1;    // the Scale
    std::vector<int> counts;  // counts[k - 1]: atoms of element k in one unit
    std::string name;         // "Name of Fragment"
    int group = 0;            // the library fragment (group, fragment number), or 0 and 0
    int fragment = 0;
};

// A formula that cannot be read. `message` is one line that points at the place, counted in
// characters from 1: "Unknown element or fragment 'Xy' at position 7". what() adds the formula.
struct FormulaError : PlatformError {
    FormulaError(const std::string& message, int position, const std::string& formula,
                 const std::string& note = "");
    std::string message;
    int position;
    std::string formula;
};

// The lines that `text` stands for. Throws FormulaError for an unknown symbol or name, an
// unbalanced bracket, a count or multiplier that is not a number of its kind, a number where
// none belongs, an empty part or empty brackets. Text with nothing but blanks gives no lines.
std::vector<FormulaLine> ParseFormula(std::string_view text, const FormulaLibrary& library);

}  // namespace tess
