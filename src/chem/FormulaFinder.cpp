/*
 * Searches the formulas whose calculated ion m/z lies within a ppm tolerance of a measured one,
 * then scores and ranks them. For each ion type, FindFormulas turns a target m/z into a mass
 * window for M, has MassDecomposer list the count combinations inside it, and puts each new
 * formula through PassesFilters. Survivors are scored in a second pass: PatternCache builds the
 * isotope pattern compared with the measured peaks, and Analysis compares found percentages with
 * and without a solvate. The chi-squares and degrees of freedom of these parts are added into one
 * tail probability, which sets the order. Atom vectors are indexed like the request's element
 * table throughout.
 */
#include "chem/FormulaFinder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <stdexcept>

#include "chem/Hill.h"
#include "chem/LeastSquares.h"

namespace tess::chem {

namespace {

// Ordered by atomic number, so the symbol at index z belongs to element z + 1. AtomicNumberOf
// depends on that order and on the length of 118.
constexpr const char* kSymbols[] = {
    "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",
    "S",  "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn",
    "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh",
    "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd",
    "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Re",
    "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th",
    "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr", "Rf", "Db",
    "Sg", "Bh", "Hs", "Mt", "Ds", "Rg", "Cn", "Nh", "Fl", "Mc", "Lv", "Ts", "Og"};

// The valence of the organic elements for RDBE and SENIOR; 0 for the others.
int Valence(int z) {
    // P and S count with their lowest valences, so the bonds of S=O or P=O add nothing to the
    // RDBE: C2H6OS gives 1 + 2 - 3 = 0.
    switch (z) {
        case 1:
        case 9:
        case 17:
        case 35:
        case 53:
            return 1;
        case 8:
        case 16:
        case 34:
            return 2;
        case 5:
        case 7:
        case 15:
            return 3;
        case 6:
        case 14:
            return 4;
        default:
            return 0;
    }
}

// The common ranges of organic formulas (ratios to carbon).
struct Ratio {
    int z;
    double low, high;
};
// Each row is atomic number, lowest and highest ratio. Only hydrogen has a lower limit above 0, so
// it is the one element here whose absence can reject a formula.
constexpr Ratio kRatios[] = {{1, 0.2, 3.1}, {7, 0, 1.3},  {8, 0, 1.2},  {15, 0, 0.3}, {16, 0, 0.8},
                             {9, 0, 1.5},   {17, 0, 0.8}, {35, 0, 0.8}, {14, 0, 0.5}};

// Applies the filters that are switched on and stops at the first failure. The electron count is
// taken from the ion's atoms; nitrogen rule, SENIOR and ratios look at M, as does the RDBE passed
// in.
bool PassesFilters(const FinderFilters& f, std::span<const FinderElement> table,
                   std::span<const int> m, std::span<const int> ion, const FinderIon& type,
                   double rdbe) {
    if (f.rdbe && (rdbe < f.rdbeMin - 1e-9 || rdbe > f.rdbeMax + 1e-9)) return false;
    // Electrons are the sum of the atomic numbers less the charge. C22H31N6O4S with charge +1 has
    // 253 - 1 = 252, even, so it passes for an ion type that is not a radical; a radical type
    // needs an odd count.
    if (f.electrons) {
        long long electrons = -type.charge;
        for (size_t k = 0; k < ion.size(); ++k)
            electrons += static_cast<long long>(ion[k]) * table[k].atomicNumber;
        if ((electrons % 2 != 0) != type.radical) return false;
    }
    // The nominal mass uses the most abundant isotope of each element, and its parity must equal
    // that of the nitrogen count. NH3 has 14 + 3 = 17 and one nitrogen, both odd, so it passes.
    if (f.nitrogenRule) {
        long long nominal = 0, nitrogen = 0;
        for (size_t k = 0; k < m.size(); ++k) {
            if (!m[k]) continue;
            const ElementIsotopes& e = table[k].isotopes;
            const Isotope* best = nullptr;
            for (const Isotope& i : e.isotopes)
                if (!best || i.abundance > best->abundance) best = &i;
            if (best) nominal += static_cast<long long>(m[k]) * best->massNumber;
            if (table[k].atomicNumber == 7) nitrogen += m[k];
        }
        if ((nominal % 2) != (nitrogen % 2)) return false;
    }
    // Tests whether the atoms can form one connected molecule. CH4 passes with a valence sum of 8
    // over 5 atoms. A formula without any element of known valence passes too, since all the sums
    // stay 0.
    if (f.senior) {
        long long sum = 0, atoms = 0, odd = 0;
        int most = 0;
        for (size_t k = 0; k < m.size(); ++k) {
            if (!m[k]) continue;
            const int v = Valence(table[k].atomicNumber);
            if (v == 0) continue;  // no rule for an element of other valence
            sum += static_cast<long long>(m[k]) * v;
            atoms += m[k];
            if (v % 2) odd += m[k];
            most = std::max(most, v);
        }
        // Every bond uses two valences, so the number of atoms with odd valence must be even: CH5
        // fails with five.
        if (odd % 2 != 0) return false;
        // The other atoms must supply at least as many valences as the atom of highest valence
        // has. CO has 4 + 2 = 6, less than 2 x 4, and fails.
        if (sum < 2 * most) return false;
        // Joining the atoms into one piece takes at least atoms - 1 bonds of two valences each.
        // CH6 has a sum of 10 for 7 atoms, below 12, and fails.
        if (sum < 2 * (atoms - 1)) return false;
    }
    if (f.ratios) {
        // By atomic number: deuterium counts as hydrogen.
        int carbon = 0;
        // Runs parallel to kRatios: byRatio[r] counts the atoms of the element in row r.
        int byRatio[std::size(kRatios)] = {};
        for (size_t k = 0; k < m.size(); ++k) {
            if (table[k].atomicNumber == 6) carbon += m[k];
            for (size_t r = 0; r < std::size(kRatios); ++r)
                if (table[k].atomicNumber == kRatios[r].z) byRatio[r] += m[k];
        }
        // Without carbon the ratios have no denominator, so the formula is rejected before the
        // division below.
        if (carbon == 0) return false;
        for (size_t r = 0; r < std::size(kRatios); ++r) {
            const double q = static_cast<double>(byRatio[r]) / carbon;
            if (q < kRatios[r].low - 1e-12 || q > kRatios[r].high + 1e-12) return false;
        }
    }
    return true;
}

// Needs one count in c for each fragment, in the same order. Fragments with count 0 are left out,
// and a count of 1 is not written.
std::string FragmentText(const std::vector<FinderFragment>& fragments, std::span<const int> c) {
    std::string s;
    for (size_t i = 0; i < fragments.size(); ++i) {
        if (c[i] == 0) continue;
        if (!s.empty()) s += " + ";
        if (c[i] != 1) s += std::to_string(c[i]) + " ";
        s += fragments[i].name;
    }
    return s;
}

// Writes the number in front of the solvent name: nothing for 1, "2" for 2, "0.5" for a half.
std::string SolvateCount(double n) {
    if (n == std::floor(n)) return n == 1 ? "" : std::to_string(static_cast<long long>(n));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", n);
    return buf;
}

// The analysis part: chi-square of the found percentages against the formula's, alone or with the
// solvate (in steps of one half, from the least-squares fit of the solvent) that fits best.
void Analysis(const FindRequest& q, const std::vector<long double>& weights, FoundCandidate& cand) {
    // Computes chi-square for the candidate plus n solvent molecules, or for the candidate alone
    // when the pointer is null. The formula weight has to be complete before any percentage is
    // taken, hence two loops.
    auto chi2At = [&](const std::vector<int>* solvent, long double n) {
        std::vector<long double> atoms(weights.size(), 0);
        long double fw = 0;
        for (size_t k = 0; k < weights.size(); ++k) {
            atoms[k] = cand.atoms[k] + (solvent ? n * (*solvent)[k] : 0);
            if (atoms[k] > 0) fw += atoms[k] * weights[k];
        }
        double chi2 = 0;
        for (const auto& [k, found] : q.found) {
            const long double calc =
                fw > 0 && atoms[static_cast<size_t>(k)] > 0
                    ? 100 * atoms[static_cast<size_t>(k)] * weights[static_cast<size_t>(k)] / fw
                    : 0;
            const double d = static_cast<double>(calc) - found;
            // Each deviation counts in units of analysisSigma: 0.4 % off at a sigma of 0.2 adds 4.
            chi2 += d * d / (q.analysisSigma * q.analysisSigma);
        }
        return chi2;
    };
    double best = chi2At(nullptr, 0);
    std::string solvate;
    // Solvents are tried one at a time, never mixed, and the best over all of them is kept.
    for (const FinderSolvent& s : q.solvents) {
        FitProblem p;
        p.weights = weights;
        p.lines.push_back({cand.atoms, 1, false});
        // The solvent goes in as the second line, so its fitted amount is read from scales[1]
        // below.
        p.lines.push_back({s.atoms, 1, true});
        for (const auto& [k, found] : q.found)
            p.found.push_back({FoundValue::Of::Element, k, static_cast<long double>(found)});
        const FitResult fit = FitScales(p);
        if (fit.status != FitStatus::Converged) continue;
        // Rounds to the nearest half: 1.8 becomes 2, while 0.2 becomes 0 and is skipped by the
        // next line, as is any amount above 20.
        const long double n = std::round(fit.scales[1] * 2) / 2;
        if (!(n > 0) || n > 20) continue;
        // The fit gave an unrounded amount, so chi-square is computed again at the rounded one
        // that will be reported.
        const double chi2 = chi2At(&s.atoms, n);
        // Strictly smaller, so on a tie the bare formula, or the solvent listed earlier, stays.
        if (chi2 < best) {
            best = chi2;
            solvate = "\u00b7" + SolvateCount(static_cast<double>(n)) + s.name;
        }
    }
    cand.analysis.chi2 = best;
    cand.analysis.dof = static_cast<int>(q.found.size());
    cand.analysis.probability = ChiSquareTail(best, cand.analysis.dof);
    cand.solvate = solvate;
    cand.hasAnalysis = true;
}

}  // namespace

int AtomicNumberOf(const std::string& symbol) {
    // The hydrogen isotopes have symbols of their own that are not in kSymbols. Giving them 1
    // makes them count as hydrogen in the valence, electron and ratio rules.
    if (symbol == "D" || symbol == "T") return 1;
    for (int z = 0; z < 118; ++z)
        if (symbol == kSymbols[z]) return z + 1;
    return 0;
}

// Each atom of valence v adds (v - 2) / 2, so divalent oxygen and sulfur change nothing. C5H5N
// gives 1 + 5 - 2.5 + 0.5 = 4. A half-integer result means an odd number of odd-valence atoms.
double Rdbe(std::span<const FinderElement> table, std::span<const int> atoms) {
    double r = 1;
    for (size_t k = 0; k < atoms.size(); ++k) {
        const int v = Valence(table[k].atomicNumber);
        if (v) r += atoms[k] * (v - 2) / 2.0;
    }
    return r;
}

// Returns the isotope distribution of `count` atoms of one element, computed on first request and
// then kept. The reference points into a vector that a later call with a higher count for the same
// element may reallocate, so use it before calling again.
const PatternCache::Dist& PatternCache::Power(size_t element, int count) {
    // The outer vectors get their size on the first call, one slot per table element.
    if (powers_.size() < table_.size()) {
        powers_.resize(table_.size());
        ready_.resize(table_.size());
    }
    auto& list = powers_[element];
    auto& ready = ready_[element];
    if (list.size() <= static_cast<size_t>(count)) {
        list.resize(static_cast<size_t>(count) + 1);
        ready.resize(static_cast<size_t>(count) + 1, false);
    }
    // ready_ marks which counts were really computed; resizing to a high count also creates empty
    // entries for the lower ones.
    if (ready[static_cast<size_t>(count)]) return list[static_cast<size_t>(count)];
    const ElementIsotopes& e = table_[element].isotopes;
    Dist one;
    {
        double total = 0;
        int lo = 0, hi = 0;
        bool any = false;
        for (const Isotope& i : e.isotopes)
            if (i.abundance > 0) {
                total += i.abundance;
                lo = any ? std::min(lo, i.massNumber) : i.massNumber;
                hi = any ? std::max(hi, i.massNumber) : i.massNumber;
                any = true;
            }
        // Thrown before the entry is marked ready, so a failed request leaves nothing in the cache
        // that looks computed.
        if (!any) throw std::invalid_argument("the element " + e.symbol + " has no isotopes");
        one.first = lo;
        // One bin per mass number from lightest to heaviest isotope. For chlorine that is 35 to
        // 37, and the bin for 36 stays 0.
        one.p.assign(static_cast<size_t>(hi - lo + 1), 0);
        one.defect.assign(one.p.size(), 0);
        for (const Isotope& i : e.isotopes)
            if (i.abundance > 0) {
                const size_t at = static_cast<size_t>(i.massNumber - lo);
                // Dividing by the total makes the bins add up to 1 even when the listed abundances
                // do not.
                one.p[at] += i.abundance / total;
                // The defect is stored multiplied by its probability, so that contributions to a
                // bin can simply be added. Dividing by p at the end gives the mean deviation from
                // the mass number.
                one.defect[at] += i.abundance / total * (i.mass - i.massNumber);
            }
    }
    // Combines two independent distributions: mass numbers add and probabilities multiply. The
    // weighted defects follow the product rule, because the mass deviation of a pair is the sum of
    // both deviations.
    auto convolve = [](const Dist& a, const Dist& b) {
        Dist out;
        out.first = a.first + b.first;
        out.p.assign(a.p.size() + b.p.size() - 1, 0);
        out.defect.assign(out.p.size(), 0);
        for (size_t i = 0; i < a.p.size(); ++i)
            for (size_t j = 0; j < b.p.size(); ++j) {
                out.p[i + j] += a.p[i] * b.p[j];
                out.defect[i + j] += a.defect[i] * b.p[j] + a.p[i] * b.defect[j];
            }
        // Bins below 1e-9 of the strongest change no peak the score looks at.
        double top = 0;
        for (double v : out.p) top = std::max(top, v);
        size_t lo = 0, hi = out.p.size();
        while (lo < hi && out.p[lo] <= top * 1e-9) ++lo;
        while (hi > lo && out.p[hi - 1] <= top * 1e-9) --hi;
        // Bins cut off at the low end move the mass number of the first remaining bin up by as
        // many; without this every peak would shift.
        out.first += static_cast<long long>(lo);
        out.p = std::vector<double>(out.p.begin() + static_cast<long>(lo),
                                    out.p.begin() + static_cast<long>(hi));
        out.defect = std::vector<double>(out.defect.begin() + static_cast<long>(lo),
                                         out.defect.begin() + static_cast<long>(hi));
        return out;
    };
    // Raises to the power by repeated squaring, starting from the distribution of no atoms. For
    // count 5, binary 101, result takes the single atom, base grows to 2 and then 4 atoms, and
    // result takes the 4.
    Dist result{0, {1.0}, {0.0}}, base = one;
    for (int n = count; n > 0;) {
        if (n & 1) result = convolve(result, base);
        n >>= 1;
        if (n > 0) base = convolve(base, base);
    }
    list[static_cast<size_t>(count)] = std::move(result);
    ready[static_cast<size_t>(count)] = true;
    return list[static_cast<size_t>(count)];
}

// Convolves the distributions of all elements in the ion, then turns each bin into a peak at its
// mean mass. Peaks come out in rising mass number, with the strongest at 100.
PeakList PatternCache::Pattern(std::span<const int> ionAtoms, int charge) {
    Dist d{0, {1.0}, {0.0}};
    for (size_t k = 0; k < ionAtoms.size(); ++k) {
        if (ionAtoms[k] <= 0) continue;
        // The reference is used up within this turn of the loop, before Power is called again.
        const Dist& b = Power(k, ionAtoms[k]);
        Dist out;
        out.first = d.first + b.first;
        out.p.assign(d.p.size() + b.p.size() - 1, 0);
        out.defect.assign(out.p.size(), 0);
        for (size_t i = 0; i < d.p.size(); ++i)
            for (size_t j = 0; j < b.p.size(); ++j) {
                out.p[i + j] += d.p[i] * b.p[j];
                out.defect[i + j] += d.defect[i] * b.p[j] + d.p[i] * b.defect[j];
            }
        d = std::move(out);
    }
    double top = 0;
    for (double v : d.p) top = std::max(top, v);
    PeakList peaks;
    for (size_t i = 0; i < d.p.size(); ++i) {
        // Drops negligible bins, and also the empty ones between isotopes, where defect / p would
        // divide by zero.
        if (!(d.p[i] > top * 1e-6)) continue;
        // Mass number plus mean deviation: the lightest bin of C6H6 is 78 + 6 x 0.007825 =
        // 78.04695.
        const double mass =
            static_cast<double>(d.first + static_cast<long long>(i)) + d.defect[i] / d.p[i];
        peaks.push_back({MzOfMass(mass, charge), d.p[i] / top * 100});
    }
    return peaks;
}

// Works in two passes: the first collects distinct formulas for all ion types and targets, the
// second scores them. When both fragments and elements are given, the fragments are searched and
// the elements ignored.
FindResult FindFormulas(const FindRequest& q) {
    const bool byFragments = !q.fragments.empty();
    if (!byFragments && q.elements.empty())
        throw std::invalid_argument("give the elements or the fragments to search");
    if (q.ions.empty()) throw std::invalid_argument("give at least one ion type");
    if (!(q.ppm > 0)) throw std::invalid_argument("the tolerance must be above 0 ppm");
    const size_t n = q.table.size();

    FindResult result;
    std::vector<double> targets = q.targets;
    PeakList peaks = q.peaks;
    // The search for nearby peaks below uses lower_bound, which needs them in order of m/z.
    std::sort(peaks.begin(), peaks.end(), [](const Peak& a, const Peak& b) { return a.mz < b.mz; });
    if (targets.empty()) {
        double top = 0;
        for (const Peak& p : peaks) top = std::max(top, p.intensity);
        for (const Peak& p : peaks)
            if (p.intensity >= 0.05 * top && top > 0) targets.push_back(p.mz);
    }
    if (targets.empty()) throw std::invalid_argument("give an m/z or a peak list with a peak");

    // The alphabet: the elements, or the fragments' monoisotopic masses.
    auto monoOf = [&](std::span<const int> atoms) {
        // Throws as soon as an atom is used whose element has no isotopes, because its mass would
        // otherwise enter the sum unchecked. Ion deltas go through this check as well.
        double m = 0;
        for (size_t k = 0; k < n && k < atoms.size(); ++k)
            if (atoms[k]) {
                if (q.table[k].isotopes.isotopes.empty())
                    throw std::invalid_argument("no exact masses for " + q.table[k].symbol);
                m += atoms[k] * q.table[k].monoisotopicMass;
            }
        return m;
    };
    std::vector<double> masses;
    std::vector<CountRange> ranges;
    if (byFragments) {
        for (const FinderFragment& f : q.fragments) {
            masses.push_back(monoOf(f.atoms));
            if (!(masses.back() > 0))
                throw std::invalid_argument("the fragment " + f.name + " has no mass");
            ranges.push_back(f.range);
        }
    } else {
        for (const auto& [k, range] : q.elements) {
            if (k < 0 || static_cast<size_t>(k) >= n)
                throw std::invalid_argument("no such element");
            // A vector with a single atom lets monoOf make the same isotope check as for
            // fragments.
            std::vector<int> one(n, 0);
            one[static_cast<size_t>(k)] = 1;
            masses.push_back(monoOf(one));
            ranges.push_back(range);
        }
    }

    std::vector<long double> weights(n);
    for (size_t k = 0; k < n; ++k) weights[k] = q.table[k].weight;
    std::vector<std::string> symbols(n);
    for (size_t k = 0; k < n; ++k) symbols[k] = q.table[k].symbol;

    // One cache serves all candidates, which share many element counts.
    PatternCache cache(q.table);
    MatchSettings match = q.match;
    match.tolerance = q.ppm;
    match.unit = ToleranceUnit::Ppm;
    match.sentence = false;
    // Keeps a formula from being listed twice when several targets or fragment combinations lead
    // to it. The value is its index in `all`, or SIZE_MAX when the filters rejected it.
    std::map<std::pair<std::vector<int>, size_t>, size_t> seen;  // (M, ion) -> candidate
    std::vector<FoundCandidate> all;

    for (size_t ionIndex = 0; ionIndex < q.ions.size(); ++ionIndex) {
        const FinderIon& ion = q.ions[ionIndex];
        if (ion.charge == 0) throw std::invalid_argument("an ion type needs a charge");
        const double zAbs = std::abs(static_cast<double>(ion.charge));
        const double mult = static_cast<double>(ion.multiplier);
        // Atoms the ion takes away must be in M: the element searches start from them.
        std::vector<CountRange> ionRanges = ranges;
        bool possible = true;
        if (!byFragments)
            for (size_t a = 0; a < q.elements.size(); ++a) {
                const int d = ion.delta[static_cast<size_t>(q.elements[a].first)];
                if (d < 0) {
                    // M must hold enough atoms that multiplier x M covers the loss. Losing one H
                    // from 2M needs ceil(1 / 2) = 1 hydrogen in M.
                    const int need = static_cast<int>(std::ceil(-d / mult));
                    ionRanges[a].min = std::max(ionRanges[a].min, need);
                    if (ionRanges[a].min > ionRanges[a].max) possible = false;
                }
            }
        for (size_t k = 0; k < n && possible; ++k)
            if (ion.delta[k] < 0 && byFragments) {
                // Checked per candidate below.
            } else if (ion.delta[k] < 0) {
                // A lost element that is not searched would have count 0 in M, so this ion type
                // could never form.
                bool inSearch = false;
                for (const auto& e : q.elements) inSearch = inSearch || e.first == int(k);
                if (!inSearch) possible = false;
            }
        if (!possible) {
            result.warnings.push_back("no formula of the search can form " + ion.label +
                                      ": it loses atoms the ranges do not allow");
            // Only this ion type is skipped; the others are still searched.
            continue;
        }
        const MassDecomposer decomposer(masses, ionRanges);
        const double deltaMass = monoOf(ion.delta);
        for (double target : targets) {
            // The calculated m/z c must satisfy |target - c| <= ppm x c: c >= target / (1 + t).
            const double t = q.ppm * 1e-6;
            // Solves m/z for the mass of M: multiply by the charge number, restore the electron
            // mass the charge took away, subtract the delta and divide by the multiplier. For
            // 475.2122 at 5 ppm the m/z window is about 475.2098 to 475.2146.
            const double low =
                ((target / (1 + t)) * zAbs + ion.charge * kElectronMass - deltaMass) / mult;
            const double high =
                ((target / (1 - t)) * zAbs + ion.charge * kElectronMass - deltaMass) / mult;
            std::vector<int> m(n, 0), ionAtoms(n, 0);
            decomposer.Decompose(low, high, [&](std::span<const int> counts) {
                // m and ionAtoms are reused by every callback for this target, so the counts of
                // the previous combination must be cleared first.
                std::fill(m.begin(), m.end(), 0);
                if (byFragments) {
                    for (size_t i = 0; i < counts.size(); ++i)
                        for (size_t k = 0; k < n && k < q.fragments[i].atoms.size(); ++k)
                            m[k] += counts[i] * q.fragments[i].atoms[k];
                } else {
                    for (size_t i = 0; i < counts.size(); ++i)
                        m[static_cast<size_t>(q.elements[i].first)] += counts[i];
                }
                // Rejects an ion with a negative atom count. The fragment search depends on this
                // check, since its ranges were not adjusted for lost atoms.
                for (size_t k = 0; k < n; ++k) {
                    ionAtoms[k] = static_cast<int>(ion.multiplier) * m[k] + ion.delta[k];
                    if (ionAtoms[k] < 0) return;
                }
                const double calc = MzOfMass(monoOf(ionAtoms), ion.charge);
                const double ppm = (target - calc) / calc * 1e6;
                // Checks the tolerance again on the m/z that will be reported. The tiny slack
                // keeps a hit at the very edge from being lost to rounding.
                if (std::fabs(ppm) > q.ppm * (1 + 1e-9)) return;
                auto key = std::make_pair(m, ionIndex);
                auto it = seen.find(key);
                if (it != seen.end()) {
                    if (it->second == SIZE_MAX) return;
                    FoundCandidate& c = all[it->second];
                    // The calculated m/z is the same for every target, so only the error and the
                    // measured value move to the closer one. The fragment text stays that of the
                    // first combination.
                    if (std::fabs(ppm) < std::fabs(c.ppm)) c.ppm = ppm, c.measuredMz = target;
                    return;
                }
                // Counted before the filters and once per formula and ion type, so it shows what
                // the mass alone allows.
                ++result.inTolerance;
                const double rdbe = Rdbe(q.table, m);
                if (!PassesFilters(q.filters, q.table, m, ionAtoms, ion, rdbe)) {
                    // Remembers the rejection, so another target does not count or filter the same
                    // formula again.
                    seen.emplace(std::move(key), SIZE_MAX);
                    return;
                }
                FoundCandidate c;
                c.atoms = m;
                c.ion = ionIndex;
                c.mz = calc;
                c.measuredMz = target;
                c.ppm = ppm;
                c.rdbe = rdbe;
                if (byFragments) c.fragments = FragmentText(q.fragments, counts);
                // The index must be taken before push_back, while all.size() is still the position
                // the candidate will get.
                seen.emplace(std::move(key), all.size());
                all.push_back(std::move(c));
            });
        }
    }
    // Taken before the list is cut to `top`, so it counts every formula that passed.
    result.passed = static_cast<long long>(all.size());

    for (FoundCandidate& c : all) {
        const FinderIon& ion = q.ions[c.ion];
        std::vector<int> ionAtoms(n);
        for (size_t k = 0; k < n; ++k)
            ionAtoms[k] = static_cast<int>(ion.multiplier) * c.atoms[k] + ion.delta[k];
        std::vector<double> mc(c.atoms.begin(), c.atoms.end()),
            ic(ionAtoms.begin(), ionAtoms.end());
        c.formula = HillFormula(symbols, mc);
        c.ionFormula = HillFormula(symbols, ic);
        if (!peaks.empty()) {
            // The pattern is that of the ion, not of M, since the atoms gained or lost and the
            // multiplier change it.
            CalculatedPattern calc{c.formula, ion.charge, cache.Pattern(ionAtoms, ion.charge)};
            // The measured peaks near the cluster only: a species far away says nothing here.
            const double lo = calc.peaks.front().mz - 1.5, hi = calc.peaks.back().mz + 1.5;
            const auto first = std::lower_bound(peaks.begin(), peaks.end(), lo,
                                                [](const Peak& p, double v) { return p.mz < v; });
            PeakList near;
            for (auto it = first; it != peaks.end() && it->mz <= hi; ++it) near.push_back(*it);
            const MatchReport r = MatchPeaks(calc, near, match);
            c.mass = r.mass;
            c.pattern = r.pattern;
            c.cosine = r.cosine;
            c.hasPattern = true;
        } else {
            // Without peaks only the mass error is scored. Both sigmas are fractions of the
            // tolerance, and as independent errors their squares add.
            const double cal = match.calibrationSigma * q.ppm, rnd = match.randomSigma * q.ppm;
            c.mass.chi2 = c.ppm * c.ppm / (cal * cal + rnd * rnd);
            c.mass.dof = 1;
            c.mass.probability = ChiSquareTail(c.mass.chi2, 1);
        }
        if (!q.found.empty()) Analysis(q, weights, c);
        // Independent chi-squares add and so do their degrees of freedom, which allows one tail
        // probability for all the evidence.
        c.chi2 = c.mass.chi2 + c.pattern.chi2 + c.analysis.chi2;
        c.dof = c.mass.dof + c.pattern.dof + c.analysis.dof;
        c.logScore = LogChiSquareTail(c.chi2, c.dof);
        c.score = std::exp(c.logScore);
    }
    // Sorts on the logarithm because exp turns very small scores into 0, where they could no
    // longer be told apart. Ties go to the smaller chi-square, then to the smaller mass error, and
    // then keep the order of discovery.
    std::stable_sort(all.begin(), all.end(), [](const FoundCandidate& a, const FoundCandidate& b) {
        if (a.logScore != b.logScore) return a.logScore > b.logScore;
        if (a.chi2 != b.chi2) return a.chi2 < b.chi2;
        return std::fabs(a.ppm) < std::fabs(b.ppm);
    });
    if (all.size() > q.top) all.resize(q.top);
    result.candidates = std::move(all);
    return result;
}

}  // namespace tess::chem
