#pragma once
// Which bins the picture, the copied table and the saved file show: the plotted window moved to
// the pattern where a large molecule's centroid lies far from the centre bin
// (chem::ShownBinShift, which the command line's pattern rows use too).
#include "app/Workspace.h"
#include "chem/NominalPattern.h"

namespace tess::form11 {

// The distance in bins from the window mz - ll .. mz + ll to the bins shown.
inline int DrawnBinShift(const Workspace& ws, int ll) {
    return static_cast<int>(chem::ShownBinShift(ws.Form11.wcal, ws.Form11.mz, ll));
}

}  // namespace tess::form11
