// The nearest sensible formulas: chemists report solvates in halves or quarters.
#include <algorithm>
#include <cmath>

#include "chem/Hill.h"
#include "chem/Verdict.h"
#include "chem/VerdictText.h"
#include "core/NumberText.h"

namespace tess::verdict {

namespace {

// Ties of the largest |Δ| are decided by the objective; differences below this are noise.
constexpr long double kSame = 1e-9L;

// A candidate with the sum of its absolute Scale changes, which serves only as the last sorting
// key and is left out of the result.
struct Scored {
    Alternative alt;
    long double distance = 0;
};

}  // namespace

Alternatives MakeAlternatives(const Input& in, long double step) {
    return MakeAlternatives(in, step, CurrentScales(in));
}

// Builds up to three Scales for each selected line, walks through every combination, composes and
// scores each one, then sorts. Unselected lines keep their Scale from `around`, which needs an
// entry for every line.
Alternatives MakeAlternatives(const Input& in, long double step,
                              const std::vector<long double>& around) {
    Alternatives out;
    std::vector<size_t> fitted;
    for (size_t r = 0; r < in.lines.size(); ++r)
        if (in.lines[r].selected) {
            fitted.push_back(r);
            out.rows.push_back(in.lines[r].row);
            out.names.push_back(in.lines[r].name);
        }
    if (fitted.empty()) {
        out.problem = "Mark the lines to fit \"Selected\" to list the nearest formulas.";
        return out;
    }
    // The work triples with each line: seven lines already give up to 3^7 = 2187 compositions.
    if (static_cast<int>(fitted.size()) > kMaxAlternativeLines) {
        out.problem =
            "Too many selected lines (" + IntToStr(static_cast<long long>(fitted.size())) +
            ") to list every nearest formula; at most " + IntToStr(kMaxAlternativeLines) + ".";
        return out;
    }
    // Written as a negation so that NaN, as well as 0 and negative steps, falls back to quarters.
    if (!(step > 0)) step = 0.25L;

    for (const ElementFound& f : in.elementFound)
        if (std::find(out.symbols.begin(), out.symbols.end(), Trim(f.symbol)) == out.symbols.end())
            out.symbols.push_back(Trim(f.symbol));
    std::stable_sort(out.symbols.begin(), out.symbols.end(), AnalysisOrder);

    // The nearest multiple of the step and one step either side; never below 0.
    std::vector<std::vector<long double>> choices;
    for (size_t j : fitted) {
        const long double s = around[j];
        // With s = 6.03 and step 0.5, floor(12.06 + 0.5) = 12, so the choices are 5.5, 6 and 6.5.
        // With s = 0.1, m is 0 and -0.5 is dropped, leaving 0 and 0.5.
        const long double m = std::floor(s / step + 0.5L);
        std::vector<long double> c;
        for (int d = -1; d <= 1; ++d) {
            const long double v = (m + d) * step;
            if (v >= 0) c.push_back(v);
        }
        // A Scale far enough below 0 loses all three choices; the combination loop reads
        // choices[i][0] and needs at least one.
        if (c.empty()) c.push_back(0);
        choices.push_back(c);
    }

    const std::vector<long double>& current = around;
    std::vector<Scored> scored;
    std::vector<size_t> pick(fitted.size(), 0);
    for (;;) {
        Scored sc;
        std::vector<long double> scales = current;
        for (size_t i = 0; i < fitted.size(); ++i) {
            const long double v = choices[i][pick[i]];
            scales[fitted[i]] = v;
            sc.alt.scales.push_back(v);
            sc.distance += std::fabs(v - current[fitted[i]]);
            sc.alt.label += (i ? ", " : "") + GeneralText(v) + " \xC3\x97 " + out.names[i];
        }
        const Composition c = Compose(in, scales);
        sc.alt.formula = chem::HillFormula(in.symbols, c.atoms);
        for (const std::string& symbol : out.symbols) {
            const auto it = std::find(in.symbols.begin(), in.symbols.end(), symbol);
            const long double p = it == in.symbols.end() ? 0 : c.percent[it - in.symbols.begin()];
            sc.alt.calcdTexts.push_back(TwoDecimalText(p));
        }
        // Passing needs at least one found element value, and a single unreadable one rules it out
        // for every candidate.
        sc.alt.passes = !in.elementFound.empty();
        for (const ElementFound& f : in.elementFound) {
            if (!f.readable) {
                sc.alt.passes = false;
                continue;
            }
            const long double p = f.element >= 0 ? c.percent[f.element] : 0;
            // The difference uses the two-decimal text, as the table does, while the objective
            // below uses p unrounded and so can separate candidates that print alike.
            const long double diff = std::fabs(f.value - StrToFloat(TwoDecimalText(p)));
            sc.alt.largestDifference =
                sc.alt.hasDifference ? std::max(sc.alt.largestDifference, diff) : diff;
            sc.alt.hasDifference = true;
            if (!Within(diff)) sc.alt.passes = false;
            // A found value of 0 has no relative deviation and would divide by 0; it still counts
            // in the largest difference.
            if (f.value != 0)
                sc.alt.objective += ((p - f.value) / f.value) * ((p - f.value) / f.value);
        }
        // Unit data values enter the objective only; they affect neither the largest difference
        // nor whether the candidate passes.
        for (const UnitFound& f : in.unitFound)
            if (f.readable && f.value != 0) {
                const long double u = c.linePercent[f.line];
                sc.alt.objective += ((u - f.value) / f.value) * ((u - f.value) / f.value);
            }
        scored.push_back(std::move(sc));

        // Counts like an odometer with the first line turning fastest. For 3 and 2 choices, pick
        // runs 00, 10, 20, 01, 11, 21; then both positions wrap to 0, i reaches pick.size() and
        // the loop ends.
        size_t i = 0;
        while (i < pick.size() && ++pick[i] == choices[i].size()) pick[i++] = 0;
        if (i == pick.size()) break;
    }

    // Every candidate is scored against the same found values, so hasDifference is the same for
    // all; without a readable element value the objective decides first. Two objectives of 0 count
    // as equal and leave the choice to the distance.
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
        if (a.alt.hasDifference && b.alt.hasDifference &&
            std::fabs(a.alt.largestDifference - b.alt.largestDifference) > kSame)
            return a.alt.largestDifference < b.alt.largestDifference;
        if (std::fabs(a.alt.objective - b.alt.objective) >
            1e-15L * std::max(a.alt.objective, b.alt.objective))
            return a.alt.objective < b.alt.objective;
        return a.distance < b.distance;
    });
    for (Scored& s : scored) out.list.push_back(std::move(s.alt));
    return out;
}

}  // namespace tess::verdict
