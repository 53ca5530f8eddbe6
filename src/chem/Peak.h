#pragma once
// One peak of a mass spectrum as a value: its m/z and its intensity on any scale (counts,
// percent of the base peak, relative). Both calculated patterns and measured peak lists are
// lists of these, in ascending m/z.
#include <vector>

namespace tess::chem {

struct Peak {
    double mz = 0;
    double intensity = 0;
    bool operator==(const Peak&) const = default;
};

using PeakList = std::vector<Peak>;

}  // namespace tess::chem
