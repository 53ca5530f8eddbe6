#pragma once
// One fragment of a library group: a named composition (a ligand, a counter-ion, a solvent).
#include <string>
#include <vector>

namespace tess::chem {

struct Fragment {
    std::string name;         // the rest of the group file's line after the counts, trimmed
    std::vector<int> counts;  // counts[k - 1] is the count of element k, k = 1 .. nelem
    bool operator==(const Fragment&) const = default;
};

}  // namespace tess::chem
