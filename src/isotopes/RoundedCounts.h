#pragma once
// The counts of the last pattern that were rounded to whole atoms, in words (chem/RoundedCounts.h):
// "Counts rounded to whole atoms for the pattern: O 4.5 → 4.", or "" when every count was whole
// or no pattern was calculated.
#include <string>
#include <vector>

#include "chem/RoundedCounts.h"
#include "core/NumberText.h"
#include "isotopes/Forms.h"

namespace tess::form11 {

inline std::string RoundedCountWarning(const TForm11& f) {
    if (f.calculationStopped) return "";
    std::vector<std::string> symbols;
    std::vector<double> counts;
    for (int i = 1; i <= f.nwelem && i < static_cast<int>(f.nworkelem.size()) &&
                    i < static_cast<int>(f.workelem.size());
         ++i) {
        symbols.push_back(Trim(f.workelem[i]));
        counts.push_back(f.nworkelem[i]);
    }
    return chem::RoundedCountWarning(symbols, counts);
}

}  // namespace tess::form11
