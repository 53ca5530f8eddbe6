#pragma once
// The composition of a formula: atoms per element, formula weight, weight % per element and each
// formula line's share of the weight, from the lines' exact counts and Scales and the elements'
// atomic weights. Pure arithmetic in long double; nothing is rounded through text.
//
// Worked example: [Ru(bpy)3]Cl2·6H2O as the lines Ru 1, bpy (C10H8N2) 3, Cl 2, water (H2O) 6,
// with C 12.011, H 1.008, N 14.007, O 15.999, Cl 35.45, Ru 101.07, gives C 30, H 36, Cl 2, N 6,
// O 6, Ru 1 (C30H36Cl2N6O6Ru), formula weight 748.624, C 48.131 %, H 4.847 %, N 11.226 %.
#include <span>
#include <vector>

namespace tess::chem {

// One formula line: atoms per unit (counts[k] for element k + 1) times its Scale.
struct LineAtoms {
    long double scale = 0;
    std::span<const int> counts;
};

struct Composition {
    std::vector<long double> atoms;    // per element: Σ Scale × count over the lines
    long double weight = 0;            // Σ weight × atoms over the elements whose total is > 0
    std::vector<long double> percent;  // per element; 0 where the total is not positive
    std::vector<long double> linePercent;  // per line: Scale × its unit's weight / formula weight
    // The elements some line counts (index k for element k + 1), in table order: every element
    // whose atoms are not 0 is among them, so that a caller need not visit the whole table.
    std::vector<int> present;
};

// `weights[k]` is the atomic weight of element k + 1; a line's counts beyond it are ignored. Only
// elements with a positive total weigh (a negative total, from a subtracted line, weighs nothing,
// as the described calculation has it); a line's unit weight counts only its positive counts.
// With a formula weight of 0 every percentage is 0.
Composition Compose(std::span<const long double> weights, std::span<const LineAtoms> lines);
// The same into `into`, whose vectors are reused: a caller composing formula after formula
// allocates nothing once they have grown. `into` is to be empty or as a Compose left it (only
// the elements it lists as present are cleared when the table's size is the same).
void Compose(std::span<const long double> weights, std::span<const LineAtoms> lines,
             Composition& into);

// The same for lines whose Scales are given apart from their counts (scales[r] for counts[r]).
Composition Compose(std::span<const long double> weights,
                    std::span<const std::vector<int>* const> counts,
                    std::span<const long double> scales);

}  // namespace tess::chem
