#pragma once
// The one way a unit-mass pattern is computed, for the isotope window, the command line, the
// exports and the benchmarks alike: on the window's bins 0 .. 3 lz + mz (the start peak at the
// centre bin mz, the window mz − lz .. mz + lz), either atom by atom (AtomPasses.h: small formulas,
// with the described loop's own bits, and data the powers cannot take) or by raising each
// element's distribution to its count (UnitMassPattern.h) where that gives the same pattern and
// is the less work. The road is decided from the data alone, before any arithmetic, so that every
// caller gets the same bits for the same formula.
#include <span>
#include <vector>

#include "chem/AtomPasses.h"
#include "chem/UnitMassPattern.h"

namespace tess::chem {

// Up to this many multiply-adds of the passes (counted as PassWork does), a pattern goes atom by
// atom, as quick as anything at that size.
inline constexpr long long kSmallPatternWork = 100'000;

// One element of the pattern: its whole number of atoms (rounded, halves to even) and its
// abundance line. `usable` is false for a line whose fields did not convert: the passes stop at
// it, and the plan counts no further.
struct RoadElement {
    long long atoms = 0;
    int offsets[10] = {};     // offsets[0] is 0
    double percent[10] = {};  // abundance at each offset, in percent
    bool usable = true;
};

struct PatternRoad {
    bool powers = false;
    long long work = 0;  // multiply-adds of the road chosen (above `cap`: some number above it)
    std::vector<ElementAtoms> elements;  // the powers' elements, when they are the road
};

// The road for elements placed at centre mz with half-width lz on an array of `bins` bins, from a
// start peak of 300. The powers are taken only when no pass would lose anything at the window's
// edges and every value stays in the range of a double: every element usable, no abundance
// negative or infinite, every element with atoms having some abundance, offsets that never reach
// outside the window, and a total far from overflow. `cap` bounds the counting of the passes'
// work (a pattern above it is refused by the caller).
PatternRoad PlanPatternRoad(std::span<const RoadElement> elements, long long mz, long long lz,
                            long long bins, long long cap);

// The pattern by the planned road, from `start` at bin mz of `mc` (3 lz + mz + 1 bins, 0 but
// there): the passes of each element in turn, or the powers placed on the array. Returns the
// support. `progress` receives the fraction done (0 .. 1) and may throw to stop; `workLeft`
// counts down the passes' multiply-adds (AtomPasses.h).
PatternSupport PatternOnBins(std::vector<double>& mc, std::span<const RoadElement> elements,
                             long long mz, long long lz, const PatternRoad& road, double start,
                             int vectorBits, long long* workLeft = nullptr,
                             const std::function<void(double)>& progress = {});

// The powers' pattern placed on the array (the passes' part of the work skipped): bin mz becomes
// 0 and the pattern, times `start`, its support. Returns the support.
PatternSupport PlacePowers(std::vector<double>& mc, long long mz, const PatternRoad& road,
                           double start, int vectorBits, const PatternProgress& progress = {});

}  // namespace tess::chem
