#pragma once
// The isotope pattern is a pattern of whole atoms: each element's count is rounded (halves to the
// even neighbour) before the convolution. A formula with a non-whole count (CaSO4·0.5H2O holds
// O 4.5 and H 1) therefore gets the pattern of other atoms than its own; these notes name them.
#include <string>
#include <vector>

namespace tess::chem {

// One note per count that is not whole, in the given order: "O 4.5 → 4", "H 0.5 → 0".
std::vector<std::string> RoundedCountNotes(const std::vector<std::string>& symbols,
                                           const std::vector<double>& counts);

// The sentence shown above a pattern of rounded counts, "" when every count is whole:
// "Counts rounded to whole atoms for the pattern: O 4.5 → 4, H 1.5 → 2."
std::string RoundedCountWarning(const std::vector<std::string>& symbols,
                                const std::vector<double>& counts);

}  // namespace tess::chem
