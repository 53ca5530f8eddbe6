/*
 * Chooses between two ways of computing an isotope pattern and runs the chosen one on an array of
 * bins. The planner first counts the work of the passes, and only above the small-pattern limit
 * does it test whether the powers apply and which road is cheaper. The plan carries the powers'
 * converted elements with it, so the run must get the same centre bin and an array of the size
 * that was planned. Both roads write into the caller's array and return the range of bins they
 * filled.
 */
#include "chem/PatternRoad.h"

#include <algorithm>
#include <cmath>

namespace tess::chem {

namespace {

// Checks and converts in one loop, so `out` may be partly filled when the result is false and is
// meaningful only after true.
bool PowersFit(std::span<const RoadElement> elements, long long mz, long long lz, long long bins,
               std::vector<ElementAtoms>& out) {
    const long long wlo = std::max(0LL, mz - lz);
    const long long whi = std::min(bins - 1, mz + lz);
    long long lo = mz, hi = mz;
    for (const RoadElement& s : elements) {
        if (!s.usable) return false;
        ElementAtoms e;
        e.atoms = s.atoms;
        long long pmin = 0, pmax = 0;
        bool any = false;
        for (int k = 0; k <= 9; ++k) {
            const double x = s.percent[k];
            // The negated comparison also refuses NaN, which fails every comparison.
            if (!(x >= 0) || !std::isfinite(x)) return false;
            if (x == 0) continue;
            const long long off = k == 0 ? 0 : s.offsets[k];
            e.isotopes.push_back({off, x});
            pmin = any ? std::min(pmin, off) : off;
            pmax = any ? std::max(pmax, off) : off;
            any = true;
        }
        // Skipped only after its abundances were checked, so a negative or infinite value refuses
        // the powers even for an element without atoms.
        if (e.atoms <= 0) continue;
        if (!any || pmax - pmin > (1 << 16)) return false;
        // The support after each element; within one element it moves linearly, so its ends are
        // the widest it reaches.
        if (__builtin_mul_overflow(e.atoms, pmin, &pmin) ||
            __builtin_mul_overflow(e.atoms, pmax, &pmax))
            return false;
        // For example, 100 atoms with offsets 0 to 1 leave `lo` alone and move `hi` up by 100,
        // which fits only if the half-width is at least 100 and the array reaches that far.
        lo += pmin;
        hi += pmax;
        if (lo < wlo || hi > whi) return false;
        out.push_back(std::move(e));
    }
    // A normal double spans roughly 2^-1022 to 2^1023, so a bound of 900 either way leaves a
    // margin for intermediate values.
    const double log2 = UnitMassPatternLog2(out, 300.0);
    return log2 > -900 && log2 < 900;
}

// The multiply-adds the passes will take, exact up to `cap`; the count stops at an element that
// is not usable.
long long PlannedPassWork(std::span<const RoadElement> elements, long long mz, long long lz,
                          long long bins, long long cap) {
    PatternSupport sup{mz, mz};
    long long work = 0;
    for (const RoadElement& s : elements) {
        if (!s.usable) break;
        work += PassWork(sup, bins, static_cast<int>(mz), static_cast<int>(lz),
                         static_cast<int>(s.atoms), IsotopeSlots{s.offsets, s.percent}, cap - work);
        // Past the cap the sum is no longer a full count; callers may only conclude that the work
        // is above the cap.
        if (work > cap) break;
    }
    return work;
}

}  // namespace

// The passes' work is counted only as far as the choice needs it: up to kSmallPatternWork, then
// up to the powers' work (a 300 kDa protein's passes would count some 40 million multiply-adds
// one pass at a time, its powers 4 million).
PatternRoad PlanPatternRoad(std::span<const RoadElement> elements, long long mz, long long lz,
                            long long bins, long long cap) {
    PatternRoad road;
    road.work = PlannedPassWork(elements, mz, lz, bins, kSmallPatternWork);
    if (road.work <= kSmallPatternWork) return road;
    std::vector<ElementAtoms> powers;
    if (!PowersFit(elements, mz, lz, bins, powers)) {
        road.work = PlannedPassWork(elements, mz, lz, bins, cap);
        return road;
    }
    const long long work = UnitMassPatternWork(powers);
    // The passes need counting only until they exceed the powers' work. If the powers cost 4
    // million, a count that stops just above 4 million already decides for them; on a tie the
    // passes are taken.
    const long long passWork = PlannedPassWork(elements, mz, lz, bins, std::min(work, cap));
    if (work >= passWork) {
        road.work = passWork;
        return road;
    }
    road.powers = true;
    road.work = work;
    road.elements = std::move(powers);
    return road;
}

PatternSupport PlacePowers(std::vector<double>& mc, long long mz, const PatternRoad& road,
                           double start, int vectorBits, const PatternProgress& progress) {
    const UnitMassPattern pattern = UnitMassPatternOf(road.elements, start, vectorBits, progress);
    // The pattern already contains the start intensity, so the start peak must go, or it would
    // remain as a false peak wherever the pattern does not cover the centre bin.
    mc[static_cast<size_t>(mz)] = 0.0;
    PatternSupport sup;
    const long long n = static_cast<long long>(pattern.intensity.size());
    // Zeros at both ends are trimmed so that the support is tight. If all values are zero, the
    // loops cross, nothing is copied and the default support is returned.
    long long first = 0, last = n - 1;
    while (first <= last && pattern.intensity[first] == 0) ++first;
    while (last >= first && pattern.intensity[last] == 0) --last;
    if (first <= last) {
        // Here `pattern.first` is an offset from the centre bin. The copy has no bounds check of
        // its own: it relies on the planner having kept the support inside the array.
        const long long lo = mz + pattern.first + first;
        std::copy(pattern.intensity.begin() + first, pattern.intensity.begin() + last + 1,
                  mc.begin() + lo);
        sup = {lo, lo + (last - first)};
    }
    return sup;
}

PatternSupport PatternOnBins(std::vector<double>& mc, std::span<const RoadElement> elements,
                             long long mz, long long lz, const PatternRoad& road, double start,
                             int vectorBits, long long* workLeft,
                             const std::function<void(double)>& progress) {
    mc[static_cast<size_t>(mz)] = start;
    if (road.powers) {
        double atoms = 0;
        for (const ElementAtoms& e : road.elements) atoms += static_cast<double>(e.atoms);
        return PlacePowers(mc, mz, road, start, vectorBits, [&](double done) {
            if (progress) progress(atoms > 0 ? done / atoms : 0.0);
        });
    }
    double passes = 0;
    for (const RoadElement& e : elements) passes += static_cast<double>(e.atoms);
    double done = 0;
    // The support starts as the single start bin and is handed from one element's passes to the
    // next, ending as the return value.
    PatternSupport known{mz, mz};
    std::vector<double> scratch;
    for (const RoadElement& e : elements) {
        if (progress) progress(passes > 0 ? done / passes : 0.0);
        Convolve(
            mc, static_cast<int>(mz), static_cast<int>(lz), static_cast<int>(e.atoms),
            IsotopeSlots{e.offsets, e.percent}, scratch, workLeft,
            [&](int d) {
                if (progress) progress((done + d) / passes);
            },
            &known, vectorBits);
        done += static_cast<double>(e.atoms);
    }
    return known;
}

}  // namespace tess::chem
