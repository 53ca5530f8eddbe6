#include "chem/AtomPasses.h"

#include <algorithm>
#include <cmath>

#include "chem/PassLoops.h"
#include "core/Errors.h"

namespace tess::chem {

namespace {

struct Window {
    long long lo, hi;  // lo > hi: empty
};

// The window clipped to the array.
Window ClippedWindow(const std::vector<double>& mc, int mz, int lz) {
    const long long n = static_cast<long long>(mc.size());
    return {std::max(0LL, static_cast<long long>(mz) - lz),
            std::min(n - 1, static_cast<long long>(mz) + lz)};
}

long long SlotOffset(IsotopeSlots s, int k) { return k == 0 ? 0 : s.p[k]; }

const char* const kTooLong =
    "The isotope pattern of this formula would take too long to calculate: its abundance data "
    "spread it over too many mass units. Check the Width and offsets in abundances.txt.";
constexpr double kSafe = 1e300;

// Offsets further apart than this go slot by slot (the buffers below grow by twice the spread).
constexpr long long kFusedSpanLimit = 1 << 16;

// Takes a pass's multiply-adds from the budget, or throws TooLarge (after `beforeThrow`) when
// they would exceed it; nothing is taken when there is no budget.
template <typename F>
void ChargeWork(long long* workLeft, long long work, F beforeThrow) {
    if (!workLeft) return;
    if (work > *workLeft) {
        beforeThrow();
        throw TooLarge(kTooLong);
    }
    *workLeft -= work;
}

// After a pass over o[0 .. len): false when it overflowed. No value of a pass exceeds the largest
// magnitude before it times `growth` (see Convolve), so the values are looked at only when that
// bound leaves the safe range; `bound` then becomes their largest magnitude.
bool PassIsFinite(const PassLoops& kernels, const double* o, long long len, double growth,
                  double& bound) {
    bound *= growth;
    if (bound <= kSafe) return true;
    if (!kernels.finite(o, len)) return false;
    bound = 0;
    for (long long i = 0; i < len; ++i) bound = std::max(bound, std::fabs(o[i]));
    return true;
}

// The first and last i of o[0 .. len) with o[i] not 0; first > last when every one is 0.
struct NonZeroEnds {
    long long first, last;
    NonZeroEnds(const double* o, long long len) : first(0), last(len - 1) {
        while (first <= last && o[first] == 0) ++first;
        while (last >= first && o[last] == 0) --last;
    }
};

// The passes of one element, every slot of a pass in one loop (PassLoops::pass): each
// bin's sum stays in a register, and the tails of the pattern, subnormal and slow on some
// processors, are visited once per pass instead of once per slot. The pattern alternates between
// two buffers covering the window and `span` = pmax - pmin bins either side, so that every slot
// reads its source bins without clipping: bins outside the support hold 0, whose contributions
// (+0 or -0) leave every sum as it is, as no sum is ever -0. mc receives the pattern when the
// passes end or stop.
struct Fused {
    std::vector<double>& mc;
    long long wlo, whi, pmin, pmax;
    int ns;
    const long long* off;  // descending
    const double* x;
    std::vector<double>& scratch;
    const PassLoops& kernels;

    long long span() const { return pmax - pmin; }

    PatternSupport Run(PatternSupport sup, int n1, double growth, double bound, long long* workLeft,
                       const PassProgress& progress) {
        const long long base = wlo - span();
        const long long width = whi - wlo + 1 + 2 * span();
        if (scratch.size() < static_cast<size_t>(2 * width))
            scratch.resize(static_cast<size_t>(2 * width));
        double* in = scratch.data();  // bin b at in[b - base]
        double* out = in + width;
        auto at = [base](double* buffer, long long bin) { return buffer + (bin - base); };
        double* const m = mc.data();
        PatternSupport stored = sup;  // what mc holds
        // mc := the pattern in `in`, of support sup.
        auto writeBack = [&] {
            if (stored.lo <= stored.hi) {
                if (sup.lo > sup.hi) {
                    std::fill(m + stored.lo, m + stored.hi + 1, 0.0);
                } else {
                    if (stored.lo < sup.lo)
                        std::fill(m + stored.lo, m + std::min(sup.lo, stored.hi + 1), 0.0);
                    if (stored.hi > sup.hi)
                        std::fill(m + std::max(sup.hi + 1, stored.lo), m + stored.hi + 1, 0.0);
                }
            }
            if (sup.lo <= sup.hi) std::copy(at(in, sup.lo), at(in, sup.hi + 1), m + sup.lo);
            stored = sup;
        };
        if (sup.lo <= sup.hi) {
            std::fill(at(in, sup.lo - span()), at(in, sup.lo), 0.0);
            std::copy(m + sup.lo, m + sup.hi + 1, at(in, sup.lo));
            std::fill(at(in, sup.hi + 1), at(in, sup.hi + span() + 1), 0.0);
        }
        long long sinceProgress = 0;
        const double* src[10];
        for (int pass = 0; pass < n1 && sup.lo <= sup.hi; ++pass) {
            if (progress && sinceProgress >= kProgressWork) {
                sinceProgress = 0;
                writeBack();
                progress(pass);
            }
            const long long lo = std::max(wlo, sup.lo + pmin);
            const long long hi = std::min(whi, sup.hi + pmax);
            if (lo > hi) {
                sup = PatternSupport{};
                break;
            }
            const long long len = hi - lo + 1;
            sinceProgress += len * ns;
            ChargeWork(workLeft, len * ns, writeBack);
            for (int k = 0; k < ns; ++k) src[k] = at(in, lo - off[k]);
            double* const o = at(out, lo);  // bins lo .. hi
            kernels.pass(o, src, x, ns, len);
            // A pass that overflowed is not stored: no infinity or NaN reaches the pattern.
            if (!PassIsFinite(kernels, o, len, growth, bound)) {
                writeBack();
                throw InvalidOperation("Floating point overflow");
            }
            const NonZeroEnds ends(o, len);
            const long long nlo = lo + ends.first, nhi = lo + ends.last;
            if (nlo > nhi) {
                sup = PatternSupport{};
                break;
            }
            // The next pass reads nlo - span .. nhi + span; what of it lies outside lo .. hi may
            // hold an older pattern.
            if (nlo - span() < lo) std::fill(at(out, nlo - span()), o, 0.0);
            if (nhi + span() > hi) std::fill(o + len, at(out, nhi + span() + 1), 0.0);
            std::swap(in, out);
            sup = {nlo, nhi};
        }
        writeBack();
        return sup;
    }
};

}  // namespace

void ConvolveFullLoop(std::vector<double>& mc, int mz, int lz, int n1, IsotopeSlots s) {
    const long long n = static_cast<long long>(mc.size());
    const Window w = ClippedWindow(mc, mz, lz);
    std::vector<double> mn;
    for (int pass = 0; pass < n1; ++pass) {
        mn.assign(static_cast<size_t>(n), 0.0);
        for (long long ii = w.lo; ii <= w.hi; ++ii) {
            const double v = mc[ii];
            for (int k = 0; k < 10; ++k) {
                const long long t = ii + SlotOffset(s, k);
                if (t >= 0 && t < n) mn[t] += v * s.x[k] / 100.0;
            }
        }
        for (long long ii = w.lo; ii <= w.hi; ++ii) mc[ii] = mn[ii];
    }
}

long long PassWork(PatternSupport& sup, long long bins, int mz, int lz, int n1, IsotopeSlots s,
                   long long cap) {
    const long long wlo = std::max(0LL, static_cast<long long>(mz) - lz);
    const long long whi = std::min(bins - 1, static_cast<long long>(mz) + lz);
    long long ns = 0, pmin = 0, pmax = 0;
    bool any = false;
    for (int k = 0; k < 10; ++k) {
        if (s.x[k] == 0) continue;
        const long long off = SlotOffset(s, k);
        pmin = any ? std::min(pmin, off) : off;
        pmax = any ? std::max(pmax, off) : off;
        any = true;
        ++ns;
    }
    long long work = 0;
    for (int pass = 0; pass < n1 && sup.lo <= sup.hi; ++pass) {
        const long long lo = std::max(wlo, sup.lo + pmin);
        const long long hi = std::min(whi, sup.hi + pmax);
        if (ns == 0 || lo > hi) {
            sup = PatternSupport{};
            break;
        }
        const long long len = hi - lo + 1;
        if (lo == sup.lo && hi == sup.hi) {
            // Clipped at both ends, or offsets that do not move them: every further pass alike.
            const long long left = n1 - pass;
            if (len * ns > (cap - work) / left + 1) return cap + 1;
            work += left * len * ns;
            break;
        }
        sup.lo = lo;
        sup.hi = hi;
        work += len * ns;
        if (work > cap) return work;
    }
    return work;
}

PatternSupport Convolve(std::vector<double>& mc, int mz, int lz, int n1, IsotopeSlots s,
                        std::vector<double>& scratch, long long* workLeft,
                        const PassProgress& progress, PatternSupport* known, int vectorBits) {
    const Window w = ClippedWindow(mc, mz, lz);
    PatternSupport sup;
    if (w.lo > w.hi) {
        if (known) *known = sup;
        return sup;
    }
    sup.lo = known ? std::max(w.lo, known->lo) : w.lo;
    sup.hi = known ? std::min(w.hi, known->hi) : w.hi;
    while (sup.lo <= sup.hi && mc[sup.lo] == 0) ++sup.lo;
    while (sup.hi >= sup.lo && mc[sup.hi] == 0) --sup.hi;

    // The slots that contribute, ordered by descending offset and, for equal offsets, by slot
    // number. For one target bin t the source bin is t - offset, so this is the full loop's order
    // of additions into t: ascending source bin, then ascending slot.
    struct Slot {
        long long off;
        double x;
    };
    Slot slots[10];
    int ns = 0;
    for (int k = 0; k < 10; ++k)
        if (s.x[k] != 0) slots[ns++] = {SlotOffset(s, k), s.x[k]};
    std::stable_sort(slots, slots + ns, [](const Slot& a, const Slot& b) { return a.off > b.off; });
    long long pmin = 0, pmax = 0;
    if (ns > 0) {
        pmin = slots[ns - 1].off;
        pmax = slots[0].off;
    }

    // No value of a pass exceeds the largest magnitude before it times the sum of the magnitudes
    // of the abundances (as fractions), give or take a few roundings per value. While that bound
    // stays far below the largest double, as it does for any real data (whose sums are 100 %), no
    // pass can overflow and none is checked.
    double growth = 0;
    for (int k = 0; k < ns; ++k) growth += std::fabs(slots[k].x) / 100.0;
    growth *= 1 + 1e-12;
    double bound = 0;
    for (long long i = sup.lo; i <= sup.hi; ++i) bound = std::max(bound, std::fabs(mc[i]));

    const PassLoops& kernels = PassLoopsAt(vectorBits);
    bool finiteAbundances = true;
    for (int k = 0; k < ns; ++k) finiteAbundances = finiteAbundances && std::isfinite(slots[k].x);
    if (ns > 0 && finiteAbundances && pmax - pmin <= kFusedSpanLimit) {
        long long off[10];
        double xs[10];
        for (int k = 0; k < ns; ++k) {
            off[k] = slots[k].off;
            xs[k] = slots[k].x;
        }
        Fused f{mc, w.lo, w.hi, pmin, pmax, ns, off, xs, scratch, kernels};
        sup = f.Run(sup, n1, growth, bound, workLeft, progress);
        if (known) *known = sup;
        return sup;
    }
    double* const m = mc.data();
    long long sinceProgress = 0;
    for (int pass = 0; pass < n1 && sup.lo <= sup.hi; ++pass) {
        if (progress && sinceProgress >= kProgressWork) {
            sinceProgress = 0;
            progress(pass);
        }
        const long long lo = std::max(w.lo, sup.lo + pmin);
        const long long hi = std::min(w.hi, sup.hi + pmax);
        if (ns == 0 || lo > hi) {
            std::fill(m + sup.lo, m + sup.hi + 1, 0.0);
            sup = PatternSupport{};
            break;
        }
        const long long len = hi - lo + 1;
        sinceProgress += len * ns;
        ChargeWork(workLeft, len * ns, [] {});
        if (scratch.size() < static_cast<size_t>(len)) scratch.resize(static_cast<size_t>(len));
        double* const acc = scratch.data();

        // The first slot writes its bins instead of adding to zeros (0 + y, as the full loop
        // computes it); the few bins of the pass that it does not reach start at 0.
        const long long tlo0 = std::max(lo, sup.lo + slots[0].off);
        const long long thi0 = std::min(hi, sup.hi + slots[0].off);
        if (tlo0 > thi0) {
            std::fill(acc, acc + len, 0.0);
        } else {
            std::fill(acc, acc + (tlo0 - lo), 0.0);
            kernels.first(acc + (tlo0 - lo), m + (tlo0 - slots[0].off), thi0 - tlo0 + 1,
                          slots[0].x);
            std::fill(acc + (thi0 - lo) + 1, acc + len, 0.0);
        }
        for (int k = 1; k < ns; ++k) {
            const long long tlo = std::max(lo, sup.lo + slots[k].off);
            const long long thi = std::min(hi, sup.hi + slots[k].off);
            if (tlo > thi) continue;
            kernels.add(acc + (tlo - lo), m + (tlo - slots[k].off), thi - tlo + 1, slots[k].x);
        }
        // A pass that overflowed is not stored: no infinity or NaN reaches the pattern.
        if (!PassIsFinite(kernels, acc, len, growth, bound))
            throw InvalidOperation("Floating point overflow");
        const auto [first, last] = NonZeroEnds(acc, len);
        // Only the bins that leave the support are cleared; the rest are overwritten.
        const long long nlo = lo + first, nhi = lo + last;
        if (first > last) {
            std::fill(m + sup.lo, m + sup.hi + 1, 0.0);
            sup = PatternSupport{};
            break;
        }
        if (sup.lo < nlo) std::fill(m + sup.lo, m + std::min(nlo, sup.hi + 1), 0.0);
        if (sup.hi > nhi) std::fill(m + std::max(nhi + 1, sup.lo), m + sup.hi + 1, 0.0);
        std::copy(acc + first, acc + last + 1, m + nlo);
        sup.lo = nlo;
        sup.hi = nhi;
    }
    if (known) *known = sup;
    return sup;
}

}  // namespace tess::chem
