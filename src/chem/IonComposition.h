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

}  // namespace tess::chem
