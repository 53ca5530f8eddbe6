#pragma once
// The unit-mass isotope pattern of the main window's formula.
#include <string>

#include "chem/PatternRoad.h"

namespace tess {

class Workspace;

// The largest pattern array (3·lz + mz + 1 bins) and the most convolution passes (atoms) one
// calculation takes on: about a 7 MDa protein. A 300 kDa protein needs some 440 000 bins and
// 42 000 passes.
inline constexpr long long kMaxPatternBins = 10'000'000;
inline constexpr long long kMaxPatternPasses = 10'000'000;
// Multiply-adds one calculation may take, counted before it starts for the way it will be
// computed: a few seconds at worst (about 0.1 ns each with 512-bit vectors on a 2 GHz core, 0.5 ns
// with 128-bit ones; IsotopeConvolveEvenSplitLarge measures the passes). The passes are counted as
// if no tail underflowed; the element powers from a bound on their trimmed tails, close to the
// work they do (UnitMassPatternWork). A 1 MDa protein counts some 1e7 by powers.
inline constexpr long long kMaxPatternWork = 20'000'000'000;

// Small formulas go atom by atom, with the described loop's own bits; larger ones by element
// powers when the data lets them give the same pattern and their count of work is the smaller
// (chem/PatternRoad.h decides, for the command line too).
using chem::kSmallPatternWork;
using chem::PassProgress;

namespace form11 {

// "Calculate": reloads the abundance table, collects the working elements (elements with a
// positive total) into Form11.StringGrid1, shows fw / charge in fw1, convolves the start peak of
// 300 at bin mz atom by atom (Isotope1Click per element), normalises the window to a largest
// value of 100, finds the centroid wcal and redraws. Two atoms of a 35.5 element with 75 % at
// offset 0 and 25 % at +2 give 168.75 / 112.5 / 18.75 at bins 71 / 73 / 75, normalised
// 100 / 66.6667 / 11.1111, wcal 72.
void CalculateClick(Workspace& ws);

// One working element: n1 passes with the slots p / x of Form11, then the raw-pattern table shows
// the pattern as it stands. Called by CalculateClick only, which reports progress through
// `progress` (see Convolve) and stops when the user cancels.
void Isotope1Click(Workspace& ws, const PassProgress& progress = {});

}  // namespace form11

}  // namespace tess
