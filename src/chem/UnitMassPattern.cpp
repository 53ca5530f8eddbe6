#include "chem/UnitMassPattern.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "chem/ProductLoops.h"

namespace tess::chem {

namespace {

// Totals are kept in [2^500, 2^501): the product of two stays below 2^1003, far from overflow,
// and every contribution above 2^-1500 of its total stays a normal number.
constexpr int kTotalLog2 = 500;
// The tails are cut where a bin falls below 2^-1100 of its array's total. A cut drops less than
// the array's length times that; a hundred cuts of ten thousand bins change a bin of 1e-305 of
// the total (1e-300 of the largest) by less than 1e-14 of itself.
constexpr int kTrimLog2 = -1100;

// A distribution on the unit-mass grid: the bins first .. first + len - 1 hold v()[0 .. len - 1]
// times 2^exp; kProductPad zeros lie on either side, as the product loops read them.
struct Distribution {
    long long first = 0;
    long long len = 0;
    long long exp = 0;
    long long at = kProductPad;  // where v()[0] lies in the buffer
    std::vector<double> buffer;

    double* v() { return buffer.data() + at; }
    const double* v() const { return buffer.data() + at; }
    void Allocate(long long n) {
        len = n;
        at = kProductPad;
        buffer.assign(static_cast<size_t>(n + 2 * kProductPad), 0.0);
    }
};

// The sum of n values in eight running sums, which the compiler keeps in one vector register: a
// single running sum would wait for each addition before the next.
double Sum(const double* v, long long n) {
    double part[8] = {};
    long long i = 0;
    for (; i + 8 <= n; i += 8)
        for (int j = 0; j < 8; ++j) part[j] += v[i + j];
    double sum = 0;
    for (; i < n; ++i) sum += v[i];
    for (double p : part) sum += p;
    return sum;
}

// Multiplies every value by 2^-k (exactly, but for what falls below the normal range).
void ScaleByPowerOfTwo(double* v, long long n, long long k) {
    while (k != 0) {
        const long long step = std::clamp(k, -1000LL, 1000LL);
        const double s = std::ldexp(1.0, static_cast<int>(-step));
        for (long long i = 0; i < n; ++i) v[i] *= s;
        k -= step;
    }
}

// Brings the total into [2^500, 2^501) and cuts the ends below 2^-1100 of it. An array whose
// values are all 0 becomes empty.
void Settle(Distribution& d) {
    double* v = d.v();
    const double sum = Sum(v, d.len);
    if (!(sum > 0)) {
        d.len = 0;
        return;
    }
    const long long k = std::ilogb(sum) - kTotalLog2;
    ScaleByPowerOfTwo(v, d.len, k);
    d.exp += k;
    const double cut = std::ldexp(std::ldexp(sum, static_cast<int>(-k)), kTrimLog2);
    long long lo = 0, hi = d.len - 1;
    while (lo < hi && v[lo] < cut) ++lo;
    while (hi > lo && v[hi] < cut) --hi;
    // The values cut become the zeros the product loops read around the array; beyond its old
    // ends the buffer holds zeros already.
    std::fill(v + std::max(0LL, lo - kProductPad), v + lo, 0.0);
    std::fill(v + hi + 1, v + std::min(d.len, hi + 1 + kProductPad), 0.0);
    d.at += lo;
    d.first += lo;
    d.len = hi - lo + 1;
}

// The multiply-adds of the product loops for two lengths, the edges of their blocks included.
double ProductWork(double la, double lb) {
    return la * lb + static_cast<double>(kProductPad) * (la + lb);
}

// The vector width, and the progress of the products.
struct Run {
    int bits;
    const PatternProgress& progress;
    double atomsBefore = 0;  // of the elements done
    double atoms = 0;        // of the current element
    double planned = 1;      // its estimated multiply-adds
    double done = 0;         // its multiply-adds so far
    double sinceReport = 0;
    double total = 0;  // la * lb of every product: the arithmetic the algorithm needs

    void Count(long long la, long long lb) {
        const double work = static_cast<double>(la) * static_cast<double>(lb);
        total += work;
        done += work;
        sinceReport += work;
        if (progress && sinceReport >= static_cast<double>(kPatternProgressWork)) {
            sinceReport = 0;
            progress(atomsBefore + atoms * std::min(0.99, done / planned));
        }
    }
};

Distribution Product(const Distribution& x, const Distribution& y, Run& run) {
    // The shorter one is spread over the longer: each block of outputs then visits every value of
    // the shorter once, and the longer is read under it.
    const Distribution& a = x.len <= y.len ? x : y;
    const Distribution& b = x.len <= y.len ? y : x;
    Distribution c;
    c.Allocate(a.len + b.len - 1);
    c.first = a.first + b.first;
    c.exp = a.exp + b.exp;
    MultiplyDistributions(c.v(), a.v(), a.len, b.v(), b.len, run.bits);
    Settle(c);
    run.Count(a.len, b.len);
    return c;
}

// The element's distribution, abundances as fractions, offsets from its lightest isotope.
Distribution Single(const ElementAtoms& e) {
    long long pmin = 0, pmax = 0;
    bool any = false;
    for (const IsotopeSlot& s : e.isotopes) {
        if (s.percent == 0) continue;
        pmin = any ? std::min(pmin, s.offset) : s.offset;
        pmax = any ? std::max(pmax, s.offset) : s.offset;
        any = true;
    }
    Distribution d;
    if (!any) return d;
    d.Allocate(pmax - pmin + 1);
    d.first = pmin;
    for (const IsotopeSlot& s : e.isotopes)
        if (s.percent != 0) d.v()[s.offset - pmin] += s.percent / 100.0;
    Settle(d);
    return d;
}

// x^n by repeated squaring, n >= 1.
Distribution Power(Distribution x, long long n, Run& run) {
    Distribution r;
    bool have = false;
    while (true) {
        if (n & 1) {
            r = have ? Product(r, x, run) : x;
            have = true;
            if (r.len == 0) return r;
        }
        n >>= 1;
        if (n == 0) return r;
        x = Product(x, x, run);
    }
}

// Bounds the length of the trimmed powers of one element's distribution before computing any:
// bin k of x^m is at most P(S >= k) <= exp(m K(l) - l k) for every l > 0 (Chernoff), K the log of
// the moment function of the offsets. Where that is below the cut, the bin is cut; the same from
// the other end with the offsets mirrored.
class PowerLengths {
  public:
    explicit PowerLengths(const ElementAtoms& e) {
        long long pmin = 0, pmax = 0;
        double total = 0;
        bool any = false;
        for (const IsotopeSlot& s : e.isotopes) {
            if (s.percent == 0) continue;
            pmin = any ? std::min(pmin, s.offset) : s.offset;
            pmax = any ? std::max(pmax, s.offset) : s.offset;
            total += s.percent;
            any = true;
        }
        span_ = pmax - pmin;
        if (!any || !(total > 0)) {
            empty_ = true;
            return;
        }
        for (int j = 0; j < kSteps; ++j) {
            const double l = std::ldexp(1.0, kFirstStepLog2 + j);
            inverse_[j] = 1 / l;
            // log sum f exp(l o), with the largest exponent taken out.
            double up = 0, down = 0;
            for (const IsotopeSlot& s : e.isotopes) {
                if (s.percent == 0) continue;
                const double f = s.percent / total;
                up += f * std::exp(-l * static_cast<double>(pmax - s.offset));
                down += f * std::exp(-l * static_cast<double>(s.offset - pmin));
            }
            up_[j] = l * static_cast<double>(span_) + std::log(up);
            down_[j] = l * static_cast<double>(span_) + std::log(down);
        }
    }

    // The length of x^m after its trim, at most.
    long long Length(long long m) const {
        if (empty_) return 0;
        const double full = static_cast<double>(m) * static_cast<double>(span_);
        double hi = full, lo = full;  // reach above the lightest, below the heaviest
        const double md = static_cast<double>(m);
        for (int j = 0; j < kSteps; ++j) {
            hi = std::min(hi, (md * up_[j] + kCutLog) * inverse_[j]);
            lo = std::min(lo, (md * down_[j] + kCutLog) * inverse_[j]);
        }
        // The bins kept lie in [full - lo, hi]; a rounding's slack either side.
        const double len = std::floor(hi) - std::ceil(full - lo) + 3;
        return static_cast<long long>(std::clamp(len, 1.0, full + 1));
    }

  private:
    // l = 2^-16 .. 2^8, doubling: the bound is convex in log l and flat near its least value, so
    // the best of these is within a few bins of the best of all.
    static constexpr int kSteps = 25;
    static constexpr int kFirstStepLog2 = -16;
    // -ln of the cut, and a little more for the roundings of the products.
    static constexpr double kCutLog = 1100 * 0.69314718055994531 + 1;
    bool empty_ = false;
    long long span_ = 0;
    double inverse_[kSteps] = {};  // 1 / l
    double up_[kSteps] = {}, down_[kSteps] = {};
};

// The multiply-adds of raising one element to its count (the loops', edges included), and the
// length of the result at most.
double PowerWork(const ElementAtoms& e, double& length) {
    const PowerLengths bound(e);
    double work = 0;
    long long n = e.atoms, m = 1, r = 0;  // x^m is being squared, x^r collected
    while (true) {
        if (n & 1) {
            if (r > 0)
                work += ProductWork(static_cast<double>(bound.Length(r)),
                                    static_cast<double>(bound.Length(m)));
            r += m;
        }
        n >>= 1;
        if (n == 0) break;
        const double l = static_cast<double>(bound.Length(m));
        work += ProductWork(l, l);
        m *= 2;
    }
    length = static_cast<double>(bound.Length(e.atoms));
    return work;
}

}  // namespace

UnitMassPattern UnitMassPatternOf(std::span<const ElementAtoms> elements, double start,
                                  int vectorBits, const PatternProgress& progress) {
    Run run{ProductVectorWidth(vectorBits), progress};
    std::vector<Distribution> parts;
    {
        FlushSubnormals flush;
        for (const ElementAtoms& e : elements) {
            if (e.atoms <= 0) continue;
            if (progress) progress(run.atomsBefore);
            double length = 0;
            run.atoms = static_cast<double>(e.atoms);
            // The estimate only spaces the reports of progress.
            run.planned = progress ? std::max(1.0, PowerWork(e, length)) : 1.0;
            run.done = 0;
            Distribution d = Single(e);
            if (d.len == 0) return {};
            d = Power(std::move(d), e.atoms, run);
            if (d.len == 0) return {};
            parts.push_back(std::move(d));
            run.atomsBefore += run.atoms;
        }
        // The shortest first: the product grows from the small ones.
        std::sort(parts.begin(), parts.end(),
                  [](const Distribution& a, const Distribution& b) { return a.len < b.len; });
        run.atoms = 0;
        for (size_t i = 1; i < parts.size(); ++i) {
            parts[0] = Product(parts[0], parts[i], run);
            if (parts[0].len == 0) return {};
        }
    }
    UnitMassPattern out;
    out.multiplyAdds = run.total;
    if (parts.empty()) {
        out.intensity.assign(1, start);
        return out;
    }
    // Back to the caller's scale, subnormals allowed again: start * v * 2^exp.
    const Distribution& p = parts[0];
    out.first = p.first;
    out.intensity.assign(p.v(), p.v() + p.len);
    const long long exp = p.exp;
    const double factor = std::ldexp(start, static_cast<int>(std::clamp(exp, -2000LL, 2000LL)));
    if (std::isnormal(factor)) {
        for (double& v : out.intensity) v *= factor;
    } else {
        for (double& v : out.intensity)
            v = std::ldexp(v * start, static_cast<int>(std::clamp(exp, -4000LL, 4000LL)));
    }
    return out;
}

double UnitMassPatternLog2(std::span<const ElementAtoms> elements, double start) {
    double log2 = std::log2(start);
    for (const ElementAtoms& e : elements) {
        if (e.atoms <= 0) continue;
        double sum = 0;
        for (const IsotopeSlot& s : e.isotopes) sum += s.percent / 100.0;
        if (!(sum > 0)) return -std::numeric_limits<double>::infinity();
        log2 += static_cast<double>(e.atoms) * std::log2(sum);
    }
    return log2;
}

long long UnitMassPatternWork(std::span<const ElementAtoms> elements) {
    double work = 0;
    std::vector<double> lengths;
    for (const ElementAtoms& e : elements) {
        if (e.atoms <= 0) continue;
        double length = 0;
        work += PowerWork(e, length);
        lengths.push_back(length);
    }
    std::sort(lengths.begin(), lengths.end());
    // The product of the elements is at most as long as their lengths together.
    double acc = lengths.empty() ? 0 : lengths[0];
    for (size_t i = 1; i < lengths.size(); ++i) {
        work += ProductWork(std::min(acc, lengths[i]), std::max(acc, lengths[i]));
        acc += lengths[i] - 1;
    }
    return work >= 9e18 ? std::numeric_limits<long long>::max() : static_cast<long long>(work);
}

}  // namespace tess::chem
