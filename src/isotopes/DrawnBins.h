#pragma once
// Which bins the picture, the copied table and the saved file show. Their window of bins is
// counted from mz, the centre bin rounded from the average atomic weights, while the pattern's
// bins lie where its isotopes' nominal offsets put them, from mz upwards. For a small molecule
// its centroid bin wcal lies within a bin or so of mz. For a large one they part: each carbon
// atom takes the centroid about 0.011 bins further up, so that a 70 kDa protein's centroid lies 43
// bins above mz and a 300 kDa one's 187, beyond its window of 2 x 138 significant bins, which then
// held the low tail and no peak at all. Where the centroid lies more than half the window away,
// the bins shown are moved by that distance, so that the window stands around the pattern as it
// does for a small molecule. A smaller molecule's picture, table and file stay bin for bin as
// they were.
#include <cmath>

#include "app/Workspace.h"
#include "core/NumberText.h"

namespace tess::form11 {

// The distance in bins from the window mz - ll .. mz + ll to the bins shown.
inline int DrawnBinShift(const Workspace& ws, int ll) {
    const double d = ws.Form11.wcal - ws.Form11.mz;
    if (!std::isfinite(d) || !(std::fabs(d) > ll / 2.0) || std::fabs(d) > 1e9) return 0;
    return static_cast<int>(RoundEven(d));
}

}  // namespace tess::form11
