#pragma once
// Which bins the picture, the copied table and the saved file show. Their window of bins is
// counted from mz, the centre bin rounded from the average atomic weights, while bin ii stands for
// the mass (weight - wcal) + ii. For a small molecule the two differ by less than a mass unit or
// so. For a large one they part: each carbon atom takes the pattern about 0.011 u further from
// the count of its nominal masses, so that a 70 kDa protein's pattern lies 43 bins above mz and a
// 300 kDa one's 186, beyond its window of 2 x 138 significant bins, which then held the low tail
// and no peak at all. Where the pattern lies more than half the window away, the bins shown are
// moved by that distance: they are then the bins at the masses on the axis. A smaller molecule's
// picture, table and file stay bin for bin as they were.
#include <cmath>

#include "core/NumberText.h"
#include "isotopes/MassOfBin.h"

namespace tess::form11 {

// The distance in bins from the window mz - ll .. mz + ll to the bins shown.
inline int DrawnBinShift(const Workspace& ws, int ll) {
    const double d = ws.Form11.wcal - PatternWeight(ws);
    if (!std::isfinite(d) || !(std::fabs(d) > ll / 2.0) || std::fabs(d) > 1e9) return 0;
    return static_cast<int>(RoundEven(d));
}

}  // namespace tess::form11
