#include "isotopes/Convolution.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/Errors.h"

namespace tess {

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

// acc[i] += src[i] * x / 100 for i < n. Kept apart so that the compiler sees two arrays that do
// not overlap and vectorises across bins; the order of additions into each acc[i] is the caller's.
void AddScaled(double* __restrict acc, const double* __restrict src, long long n, double x) {
    for (long long i = 0; i < n; ++i) acc[i] += src[i] * x / 100.0;
}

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
                        std::vector<double>& scratch, long long* workLeft, const PassProgress& progress) {
    const Window w = ClippedWindow(mc, mz, lz);
    PatternSupport sup;
    if (w.lo > w.hi) return sup;
    sup.lo = w.lo;
    sup.hi = w.hi;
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

    auto clearSupport = [&] {
        if (sup.lo <= sup.hi) std::fill(mc.begin() + sup.lo, mc.begin() + sup.hi + 1, 0.0);
        sup = PatternSupport{};
    };

    long long sinceProgress = 0;
    for (int pass = 0; pass < n1 && sup.lo <= sup.hi; ++pass) {
        if (progress && sinceProgress >= kProgressWork) {
            sinceProgress = 0;
            progress(pass);
        }
        const long long lo = std::max(w.lo, sup.lo + pmin);
        const long long hi = std::min(w.hi, sup.hi + pmax);
        if (ns == 0 || lo > hi) {
            clearSupport();
            break;
        }
        const long long len = hi - lo + 1;
        sinceProgress += len * ns;
        if (workLeft) {
            const long long work = len * ns;
            if (work > *workLeft)
                throw TooLarge(
                    "The isotope pattern of this formula would take too long to calculate: its "
                    "abundance data spread it over too many mass units. Check the Width and offsets "
                    "in abundances.txt.");
            *workLeft -= work;
        }
        scratch.assign(static_cast<size_t>(len), 0.0);
        for (int k = 0; k < ns; ++k) {
            const long long tlo = std::max(lo, sup.lo + slots[k].off);
            const long long thi = std::min(hi, sup.hi + slots[k].off);
            if (tlo > thi) continue;
            AddScaled(scratch.data() + (tlo - lo), mc.data() + (tlo - slots[k].off), thi - tlo + 1,
                      slots[k].x);
        }
        // A pass that overflowed is not stored: no infinity or NaN reaches the pattern.
        bool finite = true;
        for (long long i = 0; i < len; ++i) finite &= std::fabs(scratch[i]) <= DBL_MAX;
        if (!finite) throw InvalidOperation("Floating point overflow");
        long long first = 0, last = len - 1;
        while (first <= last && scratch[first] == 0) ++first;
        while (last >= first && scratch[last] == 0) --last;
        clearSupport();
        if (first <= last) {
            std::copy(scratch.begin() + first, scratch.begin() + last + 1, mc.begin() + lo + first);
            sup.lo = lo + first;
            sup.hi = lo + last;
        }
    }
    return sup;
}

}  // namespace tess
