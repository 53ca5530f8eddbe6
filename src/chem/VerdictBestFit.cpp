// The least-squares best fit of the selected lines, from the tables' typed values.
#include <algorithm>

#include "chem/Verdict.h"
#include "chem/VerdictText.h"
#include "core/NumberText.h"

namespace tess::verdict {

// Lines are passed in Input order, unselected ones included, because the found values refer to
// them by index and MakeBestFit reads the result's indices back into in.lines. Unreadable values
// are left out.
chem::FitProblem FitProblemOf(const Input& in) {
    chem::FitProblem p;
    p.weights = in.weights;
    for (const Line& line : in.lines) p.lines.push_back({line.counts, line.scale, line.selected});
    for (const ElementFound& f : in.elementFound)
        if (f.readable) p.found.push_back({chem::FoundValue::Of::Element, f.element, f.value});
    for (const UnitFound& f : in.unitFound)
        if (f.readable) p.found.push_back({chem::FoundValue::Of::Line, f.line, f.value});
    return p;
}

BestFit MakeBestFit(const Input& in) {
    BestFit best;
    // Filled before any early return, so rows and names are there even when no fit is found.
    for (const Line& line : in.lines)
        if (line.selected) {
            best.rows.push_back(line.row);
            best.names.push_back(line.name);
        }
    // FitProblemOf would drop an unreadable value silently and fit the rest, so the fit is refused
    // here first.
    for (const ElementFound& f : in.elementFound)
        if (!f.readable) {
            best.problem = "The found value of " + Trim(f.symbol) + ", '" + f.text +
                           "', is not a number: there is no best fit.";
            return best;
        }
    for (const UnitFound& f : in.unitFound)
        if (!f.readable) {
            best.problem = "The found value of " + in.lines[f.line].name + ", '" + f.text +
                           "', is not a number: there is no best fit.";
            return best;
        }
    // An element the element list lacks weighs nothing in any formula: its found value cannot be
    // reached, and counts as found against 0, as the table shows it.
    const chem::FitResult r = chem::FitScales(FitProblemOf(in));
    best.iterations = r.iterations;
    switch (r.status) {
        // Only this case sets `found` and fills scales, atBound and squares; in the others they
        // keep their defaults and `problem` gives the reason.
        case chem::FitStatus::Converged:
            best.found = true;
            best.scales = r.scales;
            best.atBound = r.atBound;
            best.squares = r.squares;
            return best;
        // One line involved means that its Scale does not change the calculated values being
        // fitted; several mean that their Scales can change together without the found values
        // telling the difference.
        case chem::FitStatus::Flat: {
            std::vector<std::string> names;
            for (int line : r.involved) names.push_back(in.lines[static_cast<size_t>(line)].name);
            best.problem = names.size() == 1
                               ? "The found values do not depend on the Scale of " + names[0] +
                                     ": there is no best fit."
                               : "The found values cannot tell the Scales of " + NameList(names) +
                                     " apart (a flat direction): there is no best fit.";
            return best;
        }
        default:
            best.problem = r.message;
            return best;
    }
}

}  // namespace tess::verdict
