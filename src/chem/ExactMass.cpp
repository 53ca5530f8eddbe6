#include "chem/ExactMass.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "core/NumberText.h"

namespace tess::chem {

namespace {

// Abundances over a run of consecutive nominal masses, with the abundance-weighted mass defect
// (mass - nominal mass) beside them. Keeping defects rather than masses keeps the moments small,
// so that the centroid of a bin of a large molecule loses no digits.
struct Distribution {
    long long first = 0;         // nominal mass of p[0]
    std::vector<double> p;       // abundance
    std::vector<double> defect;  // sum of abundance x (mass - nominal mass)
};

// Drops the ends that hold nothing of account: values under 1e-15 of the largest cannot move a
// reported bin by a visible amount, and without the trim a large molecule's tails grow to
// thousands of bins of underflowing values.
void Trim(Distribution& d) {
    double top = 0;
    for (double v : d.p) top = std::max(top, v);
    const double cut = top * 1e-15;
    size_t lo = 0, hi = d.p.size();
    while (lo < hi && d.p[lo] <= cut) ++lo;
    while (hi > lo && d.p[hi - 1] <= cut) --hi;
    d.p = std::vector<double>(d.p.begin() + static_cast<long>(lo),
                              d.p.begin() + static_cast<long>(hi));
    d.defect = std::vector<double>(d.defect.begin() + static_cast<long>(lo),
                                   d.defect.begin() + static_cast<long>(hi));
    d.first += static_cast<long long>(lo);
}

Distribution Convolve(const Distribution& a, const Distribution& b) {
    Distribution out;
    out.first = a.first + b.first;
    const size_t n = a.p.size() + b.p.size() - 1;
    out.p.assign(n, 0.0);
    out.defect.assign(n, 0.0);
    for (size_t i = 0; i < a.p.size(); ++i) {
        if (a.p[i] == 0 && a.defect[i] == 0) continue;
        for (size_t j = 0; j < b.p.size(); ++j) {
            out.p[i + j] += a.p[i] * b.p[j];
            out.defect[i + j] += a.defect[i] * b.p[j] + a.p[i] * b.defect[j];
        }
    }
    Trim(out);
    return out;
}

Distribution One() { return Distribution{0, {1.0}, {0.0}}; }

void CheckElement(const ElementIsotopes& e) {
    double total = 0;
    for (const Isotope& iso : e.isotopes) {
        if (!(iso.abundance >= 0) || !std::isfinite(iso.abundance))
            throw MassError("The isotope " + std::to_string(iso.massNumber) + e.symbol +
                            " has no usable abundance.");
        if (iso.abundance > 0 && !(iso.mass > 0))
            throw MassError("The isotope " + std::to_string(iso.massNumber) + e.symbol +
                            " has no exact mass.");
        total += iso.abundance;
    }
    if (!(total > 0)) throw MassError("The element " + e.symbol + " has no isotope abundances.");
}

Distribution ElementDistribution(const ElementIsotopes& e) {
    CheckElement(e);
    double total = 0;
    int lo = 0, hi = 0;
    bool any = false;
    for (const Isotope& iso : e.isotopes)
        if (iso.abundance > 0) {
            total += iso.abundance;
            lo = any ? std::min(lo, iso.massNumber) : iso.massNumber;
            hi = any ? std::max(hi, iso.massNumber) : iso.massNumber;
            any = true;
        }
    Distribution d;
    d.first = lo;
    d.p.assign(static_cast<size_t>(hi - lo + 1), 0.0);
    d.defect.assign(d.p.size(), 0.0);
    for (const Isotope& iso : e.isotopes)
        if (iso.abundance > 0) {
            const double f = iso.abundance / total;
            d.p[static_cast<size_t>(iso.massNumber - lo)] += f;
            d.defect[static_cast<size_t>(iso.massNumber - lo)] += f * (iso.mass - iso.massNumber);
        }
    return d;
}

// The distribution of n atoms, by repeated squaring: log2(n) convolutions instead of n.
Distribution Power(const Distribution& d, long long n) {
    Distribution result = One(), base = d;
    while (n > 0) {
        if (n & 1) result = Convolve(result, base);
        n >>= 1;
        if (n > 0) base = Convolve(base, base);
    }
    return result;
}

// The most abundant isotope; ties go to the lighter one.
const Isotope& MostAbundant(const ElementIsotopes& e) {
    const Isotope* best = nullptr;
    for (const Isotope& iso : e.isotopes)
        if (iso.abundance > 0 &&
            (!best || iso.abundance > best->abundance ||
             (iso.abundance == best->abundance && iso.massNumber < best->massNumber)))
            best = &iso;
    return *best;
}

// The mass of the most probable way to share n atoms among the isotopes (the mode of the
// multinomial distribution). log P = sum k_i log p_i - log k_i! is separable and concave in the
// k_i, so handing out the atoms one at a time to the isotope whose next atom raises P the most
// (ratio p_i / (k_i + 1)) reaches the maximum; starting from floor(n p_i), which lies below
// it, only a few atoms are left to hand out, and a final exchange pass settles ties of rounding.
double ModeMass(const ElementIsotopes& e, long long n) {
    std::vector<const Isotope*> isos;
    double total = 0;
    for (const Isotope& iso : e.isotopes)
        if (iso.abundance > 0) {
            isos.push_back(&iso);
            total += iso.abundance;
        }
    std::sort(isos.begin(), isos.end(),
              [](const Isotope* a, const Isotope* b) { return a->massNumber < b->massNumber; });
    const size_t k = isos.size();
    std::vector<double> p(k);
    std::vector<long long> c(k);
    long long given = 0;
    for (size_t i = 0; i < k; ++i) {
        p[i] = isos[i]->abundance / total;
        c[i] = std::min(n, static_cast<long long>(std::floor(static_cast<double>(n) * p[i])));
        given += c[i];
    }
    while (given > n) {  // only through rounding of n p_i; never in practice
        for (size_t i = 0; i < k && given > n; ++i)
            if (c[i] > 0) --c[i], --given;
    }
    // The gain of one more atom of isotope i, log(p_i / (c_i + 1)), compared as logs to avoid
    // underflow for tiny abundances.
    auto gain = [&](size_t i) { return std::log(p[i]) - std::log(static_cast<double>(c[i] + 1)); };
    auto loss = [&](size_t i) { return std::log(p[i]) - std::log(static_cast<double>(c[i])); };
    for (; given < n; ++given) {
        size_t best = 0;
        for (size_t i = 1; i < k; ++i)
            if (gain(i) > gain(best)) best = i;
        ++c[best];
    }
    for (bool moved = true; moved;) {
        moved = false;
        for (size_t from = 0; from < k; ++from)
            for (size_t to = 0; to < k; ++to)
                if (from != to && c[from] > 0 && gain(to) > loss(from) + 1e-12) {
                    --c[from];
                    ++c[to];
                    moved = true;
                }
    }
    double mass = 0;
    for (size_t i = 0; i < k; ++i) mass += static_cast<double>(c[i]) * isos[i]->mass;
    return mass;
}

// PhysicalMassRange's band, mass minus mass number in u, for A from 20k to 20k + 19 (the last
// step for every A beyond). Made from tools/reference-data (AME2020): the lowest and highest
// mass excess over the isotopes of steps k - 1, k and k + 1, less and plus 0.05 u, rounded
// outwards to 0.001 u.
constexpr double kExcessBand[][2] = {
    {-0.088, 0.067},  {-0.117, 0.067},  {-0.133, 0.044},  {-0.146, 0.014}, {-0.149, -0.018},
    {-0.149, -0.033}, {-0.149, -0.024}, {-0.148, -0.004}, {-0.145, 0.019}, {-0.125, 0.038},
    {-0.104, 0.101},  {-0.082, 0.151},  {-0.033, 0.204},  {0.011, 0.267},  {0.069, 0.267}};

}  // namespace

MassRange PhysicalMassRange(int massNumber) {
    constexpr int steps = static_cast<int>(std::size(kExcessBand));
    const int step = std::clamp(massNumber / 20, 0, steps - 1);
    const double a = static_cast<double>(massNumber);
    return {a + kExcessBand[step][0], a + kExcessBand[step][1]};
}

ElementIsotopes IsotopesOf(const SlotMasses& m, const int offsets[10], const double abundances[10],
                           double atomicWeight) {
    ElementIsotopes e;
    e.symbol = m.symbol;
    e.atomicWeight = atomicWeight;
    for (int k = 0; k < 10; ++k) {
        if (abundances[k] == 0) continue;
        const long long a = static_cast<long long>(m.referenceMassNumber) + offsets[k];
        if (!(m.masses[k] > 0))
            throw MassError("No exact mass for the isotope " + std::to_string(a) + m.symbol +
                            " (slot " + std::to_string(k) + ").");
        if (a < 1 || a > INT_MAX || !PhysicalMassRange(static_cast<int>(a)).Holds(m.masses[k]))
            throw MassError("The exact mass " + DecimalsText(m.masses[k], 6) + " of slot " +
                            std::to_string(k) + " of " + m.symbol +
                            " does not belong to its isotope " + std::to_string(a) + m.symbol +
                            ": the masses and the abundances describe different isotopes, or "
                            "the mass is damaged.");
        e.isotopes.push_back(Isotope{static_cast<int>(a), m.masses[k], abundances[k]});
    }
    return e;
}

double MzOfMass(double mass, int charge) {
    if (charge == 0) return mass;
    return (mass - charge * kElectronMass) / std::abs(static_cast<double>(charge));
}

ExactMasses ComputeMasses(const std::vector<Constituent>& ion, int charge) {
    double mono = 0, mode = 0, average = 0;
    for (const Constituent& c : ion) {
        if (c.count < 0)
            throw MassError("The ion would hold " + std::to_string(c.count) + " atoms of " +
                            c.element.symbol + ".");
        if (c.count == 0) continue;
        CheckElement(c.element);
        const double n = static_cast<double>(c.count);
        mono += n * MostAbundant(c.element).mass;
        mode += ModeMass(c.element, c.count);
        average += n * c.element.atomicWeight;
    }
    ExactMasses m;
    m.monoisotopicMass = mono;
    m.monoisotopicMz = MzOfMass(mono, charge);
    m.mostAbundantMz = MzOfMass(mode, charge);
    m.averageMz = MzOfMass(average, charge);
    return m;
}

std::vector<CentroidBin> CentroidPattern(const std::vector<Constituent>& ion, int charge,
                                         double minPercent) {
    Distribution d = One();
    for (const Constituent& c : ion) {
        if (c.count < 0)
            throw MassError("The ion would hold " + std::to_string(c.count) + " atoms of " +
                            c.element.symbol + ".");
        if (c.count == 0) continue;
        d = Convolve(d, Power(ElementDistribution(c.element), c.count));
    }
    double top = 0;
    for (double v : d.p) top = std::max(top, v);
    std::vector<CentroidBin> bins;
    for (size_t i = 0; i < d.p.size(); ++i) {
        const double percent = d.p[i] == top ? 100.0 : d.p[i] / top * 100.0;
        if (!(percent > minPercent) || d.p[i] == 0) continue;
        CentroidBin b;
        b.nominalMass = d.first + static_cast<long long>(i);
        b.intensity = percent;
        b.mass = static_cast<double>(b.nominalMass) + d.defect[i] / d.p[i];
        b.mz = MzOfMass(b.mass, charge);
        bins.push_back(b);
    }
    return bins;
}

FoundCheck CheckFound(double calcdMz, double foundMz, double tolerancePpm) {
    FoundCheck c;
    c.ppm = (foundMz - calcdMz) / calcdMz * 1e6;
    c.mda = (foundMz - calcdMz) * 1000.0;
    c.passes = std::fabs(c.ppm) <= tolerancePpm;
    std::string tol = DecimalsText(tolerancePpm, 6);
    while (tol.back() == '0') tol.pop_back();
    if (tol.back() == '.') tol.pop_back();
    c.rule = "within \u00b1" + tol + " ppm";
    return c;
}

std::string MzText(double mz) { return DecimalsText(mz, 4); }

std::string HrmsLine(const std::string& method, const std::string& ionLabel,
                     const std::string& hillFormula, double calcdMz, const std::string& foundText) {
    std::string s = "HRMS (" + method + ") m/z: " + ionLabel + " Calcd for " + hillFormula + " " +
                    MzText(calcdMz);
    if (foundText.empty()) return s + ".";
    return s + "; Found " + foundText + ".";
}

}  // namespace tess::chem
