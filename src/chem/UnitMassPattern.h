#pragma once
// The unit-mass isotope pattern of a formula from its elements' isotope distributions: each
// element's distribution raised to its number of atoms by repeated squaring, then the elements'
// results multiplied together (every product a discrete convolution on the unit-mass grid).
//
// Every bin is the exact convolution of the data within about 1e-13 relative (tests hold it to
// 1e-12 against exact rational arithmetic), except bins below 1e-300 of the largest, which may be
// less exact or 0: the tails are trimmed where they fall below 2^-1100 of the total.
//
// The products run on arrays scaled so that their totals lie near 2^500: what would be subnormal
// (below 2^-1022, under 2^-1500 of the total) is flushed to 0 and costs no time.
#include <functional>
#include <span>
#include <vector>

namespace tess::chem {

// One isotope of an element: its offset from the element's reference position in whole mass
// units, and its abundance in percent.
struct IsotopeSlot {
    long long offset = 0;
    double percent = 0;
};

// The atoms of one element in a formula. Abundances must be finite and not negative; slots of
// abundance 0 take no part. An element whose abundances are all 0 makes the whole pattern 0.
struct ElementAtoms {
    std::vector<IsotopeSlot> isotopes;
    long long atoms = 0;
};

// intensity[i] belongs to the bin `first + i` counted from the start peak (the sum of the
// elements' reference positions); bins outside hold 0 (or less than 2^-1100 of the total). The
// start peak's value times the product of the distributions, abundances as fractions.
struct UnitMassPattern {
    long long first = 0;
    std::vector<double> intensity;  // empty: every bin 0
    double multiplyAdds = 0;        // of the products, la * lb each, without the loops' block edges
};

// Called between products, at least every kPatternProgressWork multiply-adds and as each element
// begins, with the atoms done so far: the elements before the current one, and of the current
// one the share of its estimated work done. It may throw to stop the calculation.
using PatternProgress = std::function<void(double atomsDone)>;
inline constexpr long long kPatternProgressWork = 1LL << 21;

// `start` is the value of the start peak (the pattern's total when every element's abundances
// sum to 100 %). The caller keeps the result in range: log2 of the total (UnitMassPatternLog2)
// within about ±1000, or the values overflow to infinity or underflow to 0. `vectorBits` picks
// the loops' vector width (ProductLoops.h; 0: the widest).
UnitMassPattern UnitMassPatternOf(std::span<const ElementAtoms> elements, double start,
                                  int vectorBits = 0, const PatternProgress& progress = {});

// log2 of the pattern's total: log2(start) plus, per element, atoms times log2 of its abundances'
// sum as a fraction. -infinity when an element with atoms has no abundance.
double UnitMassPatternLog2(std::span<const ElementAtoms> elements, double start);

// The multiply-adds UnitMassPatternOf will do, known before any arithmetic: a bound on each
// product's lengths from the trim (a Chernoff bound on the tails of each power), so never much
// less than the work done, and close to it for real data.
long long UnitMassPatternWork(std::span<const ElementAtoms> elements);

}  // namespace tess::chem
