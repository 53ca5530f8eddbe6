/*
 * Turns a list of elements with atom counts and abundances into two descriptions of one isotope
 * pattern. NominalPatternOf checks the input, plans the calculation, computes raw bins by one of
 * two routes, then trims and normalises them and takes their centroid; the methods choosing the
 * bins to show read only that result. ExactPatternOf works from the isotope masses instead, and
 * must be given the nominal pattern's centre, because the offset it derives from it is all that
 * links the two bin numberings. Unusable input ends in a PatternError or MassError, whereas a
 * doubtful atomic weight is only recorded for a note.
 */
#include "chem/NominalPattern.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "chem/Hill.h"
#include "chem/PatternRoad.h"
#include "chem/UnitMassPattern.h"
#include "core/NumberText.h"

namespace tess::chem {

namespace {

// A number in a message: up to 15 significant digits, '.' as the decimal point.
std::string NumberText(double x) {
    char buf[64];
    // to_chars writes no terminating zero, so the string is built up to r.ptr. Fifteen digits with
    // sign and exponent fit easily in the buffer.
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 15);
    return std::string(buf, r.ptr);
}

std::string LinePlace(const PatternElement& e) {
    // A line number of 0 means the element came without one, and the message then names only the
    // symbol.
    return (e.line > 0 ? "Line " + std::to_string(e.line) + " of abundances.txt"
                       : std::string("The abundance line")) +
           " (" + e.symbol + ")";
}

// The window refuses lines in use that a pattern cannot come from: a negative abundance, or
// abundances that do not add up to 100 %.
void CheckLine(const PatternElement& e) {
    double sum = 0;
    for (int k = 0; k <= 9; ++k) {
        // Tested slot by slot, because the sum alone would let -10 and 110 pass as 100 %.
        if (e.percent[k] < 0)
            throw PatternError(LinePlace(e) + " has a negative abundance, " +
                               NumberText(e.percent[k]) + " %: abundances must be 0 or more.");
        sum += e.percent[k];
    }
    // Written so that a NaN sum fails the comparison and is refused like an infinite one.
    if (std::fabs(sum - 100.0) <= 0.5) return;
    throw PatternError(LinePlace(e) + ": its abundances x0 .. x9 add up to " +
                       (std::isfinite(sum) ? NumberText(sum) : "more than any number") +
                       " %, where 100 % (within 0.5) is expected. The line is damaged: correct "
                       "abundances.txt.");
}

}  // namespace

// This is a count of bins, not the distance to the outermost one: 100, 66.67 and 11.11 at bins 71,
// 73 and 75 give 3, and the empty bins between them add nothing.
long long NominalPattern::PlottedHalfWidth() const {
    long long ll = 0;
    const long long lo = centre - halfWidth, hi = centre + halfWidth;
    for (size_t i = 0; i < intensity.size(); ++i) {
        const long long bin = first + static_cast<long long>(i);
        if (bin >= lo && bin <= hi && intensity[i] > 0.001) ++ll;
    }
    return ll;
}

long long ShownBinShift(double wcal, long long mz, long long ll) {
    const double d = wcal - static_cast<double>(mz);
    // Dividing by 2.0 keeps the half of an odd ll: with ll 3 the limit is 1.5, so a distance of
    // 1.5 gives 0 and one of 1.6 gives 2. A centroid that is not finite, or is more than 1e9 bins
    // away, moves nothing.
    if (!std::isfinite(d) || !(std::fabs(d) > static_cast<double>(ll) / 2.0) || std::fabs(d) > 1e9)
        return 0;
    return RoundEven(d);
}

long long NominalPattern::ShownFirst() const {
    // ShownLast must use the same ll and shift, so that the range keeps its length of 2 ll + 1
    // bins.
    const long long ll = PlottedHalfWidth();
    return centre - ll + ShownBinShift(centroid, centre, ll);
}

long long NominalPattern::ShownLast() const {
    const long long ll = PlottedHalfWidth();
    return centre + ll + ShownBinShift(centroid, centre, ll);
}

NominalPattern NominalPatternOf(std::span<const PatternElement> elements, int vectorBits) {
    NominalPattern p;
    std::vector<ElementAtoms> atoms;
    std::vector<RoadElement> road;
    for (const PatternElement& e : elements) {
        // Also skips negative and NaN counts. An unused element is passed over before CheckLine,
        // so its damaged line does no harm.
        if (!(e.atoms > 0)) continue;
        CheckLine(e);
        // Rounded element by element, not once over the total, and from the atom count as given:
        // one atom of weight 35.5 adds 36, two add 71.
        p.centre += RoundEven(e.weight * e.atoms);
        p.halfWidth += RoundEven(e.width * e.atoms);
        ElementAtoms a;
        a.atoms = RoundEven(e.atoms);
        for (int k = 0; k <= 9; ++k)
            if (e.percent[k] > 0) a.isotopes.push_back({k == 0 ? 0 : e.offsets[k], e.percent[k]});
        // A count such as 0.5 rounds to 0 atoms. Such an element still adds to the centre and
        // half-width above, but puts no atoms into the pattern.
        if (a.atoms > 0 && a.isotopes.empty())
            throw PatternError(LinePlace(e) + " has no isotope with an abundance.");
        if (a.atoms > kMaxNominalPatternBins)
            throw PatternError(
                "The isotope pattern of this formula is too large to calculate: "
                "it holds " +
                NumberText(e.atoms) + " atoms of " + e.symbol + "; at most " +
                std::to_string(kMaxNominalPatternBins) + " atoms are possible.");
        RoadElement r;
        r.atoms = a.atoms;
        std::copy(std::begin(e.offsets), std::end(e.offsets), r.offsets);
        // Slot 0 is the reference position, so its offset is forced to 0 here as in the isotope
        // list above; both routes then place the atoms alike.
        r.offsets[0] = 0;
        std::copy(std::begin(e.percent), std::end(e.percent), r.percent);
        road.push_back(r);
        if (a.atoms > 0) atoms.push_back(std::move(a));
    }
    if (p.centre < 0 || p.halfWidth < 0)
        throw PatternError("The isotope pattern cannot be placed: the centre bin mz = " +
                           std::to_string(p.centre) +
                           " and the half-width lz = " + std::to_string(p.halfWidth) +
                           " must not be negative (check the atomic weights and the Width column"
                           " of abundances.txt).");
    // Bins are numbered from 0 to mz + 3 lz: mz 71 and lz 4 need 84. The size and work limits are
    // both tested before the array is allocated.
    const long long bins = 3 * p.halfWidth + p.centre + 1;
    const std::string tooLarge = "The isotope pattern of this formula is too large to calculate: ";
    if (bins > kMaxNominalPatternBins)
        throw PatternError(tooLarge + "it needs " + std::to_string(bins) + " bins; at most " +
                           std::to_string(kMaxNominalPatternBins) + " bins are possible.");
    // The same road as the isotope window's, so that both give the same bits.
    const PatternRoad plan =
        PlanPatternRoad(road, p.centre, p.halfWidth, bins, kMaxNominalPatternWork);
    if (plan.work > kMaxNominalPatternWork)
        throw PatternError(tooLarge + "it would take more than " +
                           std::to_string(kMaxNominalPatternWork) +
                           " multiply-adds, more than a few seconds.");
    // The start peak of 300 that the window's pattern starts from, scaled by a power of two (which
    // changes no bit of the normalised values) where the total would leave a double's range.
    const double log2 = UnitMassPatternLog2(atoms, 300.0);
    const double start =
        log2 > -900 && log2 < 900 ? 300.0 : std::ldexp(300.0, -static_cast<int>(std::round(log2)));
    UnitMassPattern raw;
    if (plan.powers) {
        raw = UnitMassPatternOf(plan.elements, start, vectorBits);
    } else {
        // Atom by atom on the window's bins, as the window computes it; the pattern is then read
        // from the support as the powers' would be.
        std::vector<double> mc(static_cast<size_t>(bins), 0.0);
        PatternSupport s;
        try {
            s = PatternOnBins(mc, road, p.centre, p.halfWidth, plan, start, vectorBits);
        } catch (const std::exception& e) {
            // Rethrown as PatternError, so that a failure in this route reaches the caller as the
            // same type as the checks above.
            throw PatternError(e.what());
        }
        if (s.lo <= s.hi) {
            // The array is indexed by absolute bin, while raw.first counts from the centre as in
            // the powers route. An empty support leaves raw without intensities.
            raw.first = s.lo - p.centre;
            raw.intensity.assign(mc.begin() + s.lo, mc.begin() + s.hi + 1);
        }
        raw.multiplyAdds = static_cast<double>(plan.work);
    }
    p.multiplyAdds = raw.multiplyAdds;

    // The window mz − lz .. mz + lz (no bin below 0) holds what is normalised and weighed.
    const long long lo = std::max(0LL, p.centre - p.halfWidth), hi = p.centre + p.halfWidth;
    // Clamping to both the window and the raw support keeps every index passed to rawAt in range.
    long long a = std::max(lo, p.centre + raw.first);
    long long b =
        std::min(hi, p.centre + raw.first + static_cast<long long>(raw.intensity.size()) - 1);
    auto rawAt = [&](long long bin) {
        return raw.intensity[static_cast<size_t>(bin - p.centre - raw.first)];
    };
    while (a <= b && rawAt(a) == 0) ++a;
    while (b >= a && rawAt(b) == 0) --b;
    // Also reached when the support is empty or lies wholly outside the window. Past this point
    // the largest value is above 0, so the divisions below are defined.
    if (a > b) throw PatternError("The isotope pattern of this formula is 0 in every bin.");
    double largest = 0;
    for (long long bin = a; bin <= b; ++bin) largest = std::max(largest, rawAt(bin));
    p.first = a;
    p.intensity.resize(static_cast<size_t>(b - a + 1));
    double sum = 0, moment = 0;
    for (long long bin = a; bin <= b; ++bin) {
        const double x = rawAt(bin);
        // The strongest bin is 100 exactly, and no bin exceeds it.
        const double v = x == largest ? 100.0 : std::min(100.0, x * 100 / largest);
        p.intensity[static_cast<size_t>(bin - a)] = v;
        sum += v;
        moment += static_cast<double>(bin) * v;
    }
    // For raw values 168.75, 112.5 and 18.75 at bins 71, 73 and 75, the normalised values sum to
    // 177.78 and the centroid is 72.
    p.centroid = moment / sum;
    return p;
}

bool WeightsDisagree(double implied, double table) {
    const double d = std::fabs(implied - table);
    // A weight that is not finite cannot be compared and counts as no disagreement.
    if (!std::isfinite(d)) return false;
    // 12.50 against 12.011 differs by 0.49 and disagrees; 97.907 against a whole 98 differs by
    // 0.093 and does not.
    return table == std::round(table) ? d > 0.25 : d > 0.02;
}

std::string ExactPattern::WeightMismatchNote() const {
    std::string note;
    for (const WeightMismatch& w : weightMismatches) {
        char implied[64], table[64];
        std::snprintf(implied, sizeof implied, "%.4f", w.implied);
        std::snprintf(table, sizeof table, "%.15g", w.table);
        note += std::string(note.empty() ? "" : " ") + "The abundances of " + w.symbol +
                " imply the atomic weight " + implied + ", the element table gives " + table + ".";
    }
    // The closing remark is added once, after all the elements; without mismatches the note stays
    // empty.
    if (!note.empty())
        note +=
            " An isotope-labelled compound? The peaks' m/z are placed from the exact isotope "
            "masses (bin centroids), not from the atomic weights.";
    return note;
}

// The binary search relies on bins ascending by nominal mass. The pointer refers into this
// object's own vector, so it must not outlive the object or a change to bins.
const CentroidBin* ExactPattern::OfBin(long long bin) const {
    const long long nominal = bin + nominalOffset;
    const auto it =
        std::lower_bound(bins.begin(), bins.end(), nominal,
                         [](const CentroidBin& b, long long n) { return b.nominalMass < n; });
    return it == bins.end() || it->nominalMass != nominal ? nullptr : &*it;
}

ExactPattern ExactPatternOf(std::span<const PatternElement> elements,
                            std::span<const SlotMasses* const> masses, long long centre,
                            int charge) {
    ExactPattern x;
    std::vector<Constituent> ion;
    std::vector<std::string> symbols;
    std::vector<long double> counts;
    long long nominal = 0;
    for (size_t i = 0; i < elements.size(); ++i) {
        const PatternElement& e = elements[i];
        if (!(e.atoms > 0)) continue;
        // A masses span shorter than the element list counts as missing entries, reported only for
        // elements in use.
        const SlotMasses* m = i < masses.size() ? masses[i] : nullptr;
        if (!m) throw MassError("masses.txt has no line for " + e.symbol + ".");
        if (m->symbol != e.symbol)
            throw MassError("masses.txt line " + std::to_string(e.line) + " is for \"" + m->symbol +
                            "\", but element " + std::to_string(e.line) +
                            " of the element table is \"" + e.symbol + "\".");
        // An infinite count fails here too, since its difference from itself is NaN.
        if (!(std::fabs(e.atoms - std::round(e.atoms)) < 1e-9))
            throw MassError("exact masses need whole numbers of atoms, and the ion has " +
                            NumberText(e.atoms) + " " + e.symbol + ".");
        Constituent c;
        c.element = IsotopesOf(*m, e.offsets, e.percent, e.weight);
        double implied = 0, total = 0;
        for (const Isotope& iso : c.element.isotopes) {
            implied += iso.abundance * iso.mass;
            total += iso.abundance;
        }
        // Dividing by the total makes this a true mean even if the abundances do not add up to 1.
        // A mismatch is kept as a warning and does not stop the calculation.
        if (total > 0 && WeightsDisagree(implied / total, e.weight))
            x.weightMismatches.push_back({e.symbol, implied / total, e.weight});
        c.count = std::llround(e.atoms);
        nominal += c.count * m->referenceMassNumber;
        ion.push_back(std::move(c));
        symbols.push_back(e.symbol);
        counts.push_back(e.atoms);
    }
    x.masses = ComputeMasses(ion, charge);
    x.bins = CentroidPattern(ion, charge);
    x.hill = HillFormula(symbols, counts);
    // Two atoms of reference mass number 35 have nominal mass 70; with centre 71 the offset is -1,
    // so OfBin(71) looks for nominal mass 70.
    x.nominalOffset = nominal - centre;
    return x;
}

}  // namespace tess::chem
