#pragma once
// The mass of a pattern bin. Bin numbers only count whole mass units from the start peak; the
// pattern's centroid ties them to real masses by putting it on the formula weight.
#include "app/Workspace.h"

namespace tess {

// The weight the pattern is centred on: the main window's fw, or the weight of the ion formed from
// it when the isotope window names an ion.
inline double PatternWeight(const Workspace& ws) {
    return ws.Form11.ionActive ? ws.Form11.ionfw : ws.fw;
}

// (fw - mz) - (wcal - mz) + ii, in this order: the formula weight plus the bin's distance from the
// centroid. E.g. two atoms of a 35.5 element with isotopes at offsets 0 and 2 (75 : 25): fw 71,
// mz 71, wcal 72, so bin 71 lies at 70 and bin 73 at 72.
inline double MassOfBin(const Workspace& ws, int ii) {
    const TForm11& f = ws.Form11;
    return (PatternWeight(ws) - f.mz) - (f.wcal - f.mz) + ii;
}

}  // namespace tess
