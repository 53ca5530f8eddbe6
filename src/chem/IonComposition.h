#pragma once
// The composition of an ion formed from a formula M: ESI notation around M ("[M+H]+",
// "[M-2Cl]2+", "[2M+Na]+") or a bare charge ("2+", "-") for M itself. The parts are read as typed
// formulas are (fragment names too: "[M-PF6]+", "[M+(MeCN)+H]+").
//
// Worked example: [Ru(bpy)3]Cl2 (C30H24Cl2N6Ru) with "[M-2Cl]2+" gives C30H24N6Ru at charge 2+,
// labelled "[M − 2Cl]2+"; with "[M-PF6]+" it is refused: the formula contains no PF6 to lose.
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "chem/Formula.h"
#include "chem/Ion.h"

namespace tess::chem {

// An ion text that cannot be used: bad notation, a part that cannot be read, a loss the formula
// lacks. what() is the sentence.
struct IonTextError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct IonComposition {
    Ion ion;
    std::string label;          // "[M − 2Cl]2+"
    std::vector<double> atoms;  // per element (atoms[k - 1] for element k)
    double weight = 0;          // average weight, from the atomic weights
};

// The ion `text` makes of the formula M, whose atoms per element and weight are given; the parts
// are read against `library`, weighed with `weights` (weights[k - 1] for element k). Throws
// IonTextError.
IonComposition ResolveIon(const std::string& text, std::span<const double> atoms, double weight,
                          std::span<const double> weights, const FormulaLibrary& library);

// The molecule M of an ion is the compound without its solvent of crystallisation: a mass
// spectrometer sees the ion of the molecule, not the water or solvent of the crystal.
//
// Worked example: [Ru(bpy)3]Cl2·6H2O is the lines Ru 1, bpy 3, Cl 2 and water 6, the water read
// after the hydrate dot. M leaves the water out (C30H24Cl2N6Ru), and [M-2Cl]2+ is C30H24N6Ru.

// True for the library's group of solvents: a group file named "solvents" (any case, any
// extension, e.g. solvents.txt).
bool IsSolventGroup(const std::string& file);

// One formula line as M sees it: its Scale, its counts per element, its name and whether it is
// solvent of crystallisation.
struct MoleculeLine {
    long double scale = 1;
    std::vector<int> counts;  // counts[k - 1]: element k
    std::string name;
    bool solvent = false;
};

struct Molecule {
    std::vector<double> atoms;  // per element, solvent lines left out
    double weight = 0;          // from the atomic weights
    bool leftOut = false;       // some solvent line was left out
    // "Left out of M as solvent of crystallisation: 6 water (H2O). M is C30H24Cl2N6Ru." or "".
    std::string note;
};

// M without its solvent lines (all of them kept when `keepSolvent`): the atoms of the other lines
// times their Scales, weighed with `weights` (weights[k - 1] for element k) and named with
// `symbols` in the note. Lines of Scale 0 are left out silently; a formula that would be all
// solvent keeps its solvent (an ion of the solvent itself), and the note says so.
Molecule MoleculeWithoutSolvent(std::span<const MoleculeLine> lines,
                                std::span<const std::string> symbols,
                                std::span<const double> weights, bool keepSolvent);

}  // namespace tess::chem
