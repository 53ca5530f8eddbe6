#pragma once
// The unit-mass pattern atom by atom, the described loop: the road of the pattern (PatternRoad.h)
// for small formulas, whose bits it keeps, and for data that the element powers cannot take.
// The passes of one element over the unit-mass pattern: each pass convolves the pattern with the
// element's ten-slot isotope distribution (abundances in percent), truncated to the calculation
// window mz - lz .. mz + lz. Two atoms of an element with 75 % at offset 0 and 25 % at offset +2,
// started from 300 at bin 71, leave 168.75, 112.5 and 18.75 at bins 71, 73 and 75.
//
// Contributions that would land outside the window, or outside the array 0 .. mc.size() - 1, are
// dropped; window bins below 0 hold nothing.
#include <functional>
#include <vector>

namespace tess::chem {

// One element's distribution: x[0] at offset 0, x[k] at offset p[k] for k = 1..9 (p[0] is unused).
struct IsotopeSlots {
    const int* p;     // 10 entries
    const double* x;  // 10 entries
};

// The bins lo..hi of the window that may be non-zero after the passes; lo > hi when none.
struct PatternSupport {
    long long lo = 1;
    long long hi = 0;
};

// The plain loop: every pass visits every bin of the window and all ten slots, into a fresh
// zeroed scratch array. This is the definition of the result; it serves as the oracle of the
// tests and the baseline of the benchmarks.
void ConvolveFullLoop(std::vector<double>& mc, int mz, int lz, int n1, IsotopeSlots slots);

// The same numbers, bit for bit, at the cost of the bins that can be non-zero: each target bin
// sums the same contributions in the same order (ascending source bin, then slot), and only
// contributions that are exactly zero (a source bin of 0, a slot of abundance 0) are left out,
// which never changes a sum. The support grows from the start peak by the element's offsets and
// is trimmed where the tails have underflowed to 0. All the slots of a pass are summed in one
// loop, the pattern alternating between two buffers in `scratch` (the window and the spread of
// the offsets either side; offsets spread more than 65536 apart go slot by slot). `scratch` is
// reused across passes and calls, and only grows.
// Throws InvalidOperation when a value overflows, before the pass that overflowed is stored.
// `workLeft`, when given, counts down the multiply-adds still allowed; a pass that would exceed
// it throws TooLarge before it runs. Real abundances keep the support narrow, but a broken
// abundance file can spread a large formula over millions of bins for millions of passes.
// `progress`, when given, is called between passes, about every kProgressWork multiply-adds, with
// the number of passes done so far in this call; it may throw (Cancelled) to stop, and mc then
// holds the pattern of the last complete pass.
inline constexpr long long kProgressWork = 1LL << 21;
using PassProgress = std::function<void(int passesDone)>;
// `known`, when given, bounds the bins of the window that may be non-zero on entry (mc is 0
// elsewhere in it), so that they need not be searched for, and receives the support on exit.
// The inner loops run at the vector width `vectorBits` (PassLoops.h; 0: the widest the machine
// has); every width gives the same bits.
PatternSupport Convolve(std::vector<double>& mc, int mz, int lz, int n1, IsotopeSlots slots,
                        std::vector<double>& scratch, long long* workLeft = nullptr,
                        const PassProgress& progress = {}, PatternSupport* known = nullptr,
                        int vectorBits = 0);

// The multiply-adds of n1 passes over an array of `bins` bins, known before any arithmetic: each
// pass spans the bins that the previous support reaches through the offsets of the slots with an
// abundance, clipped to the window mz - lz .. mz + lz and the array. `support` is the support
// before the passes and becomes the one after them. This counts the work as if no tail ever
// underflowed to 0, so it is never less than what Convolve does (which trims underflowed tails)
// and equals it for distributions whose tails stay above the smallest double. The count stops
// growing once it passes `cap` (the result is then some value above cap).
long long PassWork(PatternSupport& support, long long bins, int mz, int lz, int n1,
                   IsotopeSlots slots, long long cap);

}  // namespace tess::chem
