#pragma once
// The passes of one element over the unit-mass pattern: each pass convolves the pattern with the
// element's ten-slot isotope distribution (abundances in percent), truncated to the calculation
// window mz - lz .. mz + lz. Two atoms of an element with 75 % at offset 0 and 25 % at offset +2,
// started from 300 at bin 71, leave 168.75, 112.5 and 18.75 at bins 71, 73 and 75.
//
// Contributions that would land outside the window, or outside the array 0 .. mc.size() - 1, are
// dropped; window bins below 0 hold nothing.
#include <vector>

namespace tess {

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
// is trimmed where the tails have underflowed to 0. `scratch` is reused across passes and calls.
// Throws InvalidOperation when a value overflows, before the pass that overflowed is stored.
// `workLeft`, when given, counts down the multiply-adds still allowed; a pass that would exceed
// it throws TooLarge before it runs. Real abundances keep the support narrow, but a broken
// abundance file can spread a large formula over millions of bins for millions of passes.
PatternSupport Convolve(std::vector<double>& mc, int mz, int lz, int n1, IsotopeSlots slots,
                        std::vector<double>& scratch, long long* workLeft = nullptr);

}  // namespace tess
