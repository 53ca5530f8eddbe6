/*
 * Compares calculated percentages with found ones by the ±0.40 criterion. MakeTable takes a
 * composition already computed, groups the found values into a row per symbol and a cell per
 * determination, and words the pass or fail summary from the failures it collects on the way.
 * LargestDeviationAt instead computes the composition itself through Compose at the Scales it is
 * given, and keeps one number. Both subtract from the calculated percentage after rounding it to
 * two decimals, so that the result agrees with the printed figures.
 */
#include "chem/Verdict.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "chem/VerdictText.h"
#include "core/NumberText.h"

namespace tess::verdict {

namespace {

std::string FoundHeader(int determination) { return "Found" + IntToStr(determination) + " (%)"; }

}  // namespace

std::vector<long double> CurrentScales(const Input& in) {
    std::vector<long double> s;
    for (const Line& line : in.lines) s.push_back(line.scale);
    return s;
}

// Scales and lines are paired by index, so `scales` needs an entry for every line, in the order
// CurrentScales uses.
Composition Compose(const Input& in, const std::vector<long double>& scales) {
    std::vector<chem::LineAtoms> lines;
    lines.reserve(in.lines.size());
    for (size_t r = 0; r < in.lines.size(); ++r) lines.push_back({scales[r], in.lines[r].counts});
    return chem::Compose(in.weights, lines);
}

Table MakeTable(const Input& in, const Composition& now) {
    Table t;
    // The set sorts and drops repeats: determinations 2, 1, 2 become columns 1, 2. Unreadable
    // values count here too.
    std::set<int> dets;
    for (const ElementFound& f : in.elementFound) dets.insert(f.determination);
    t.determinations.assign(dets.begin(), dets.end());
    t.anyFound = !in.elementFound.empty();

    std::vector<std::string> failures;
    for (const ElementFound& f : in.elementFound) {
        auto row = std::find_if(t.rows.begin(), t.rows.end(),
                                [&](const Row& x) { return x.symbol == f.symbol; });
        if (row == t.rows.end()) {
            Row fresh;
            fresh.symbol = f.symbol;
            fresh.calcdText = TwoDecimalText(f.element >= 0 ? now.percent[f.element] : 0);
            // Every row gets a cell for each determination, so a position in t.determinations is
            // also a position in row->cells.
            for (int d : t.determinations) {
                Cell cell;
                cell.determination = d;
                fresh.cells.push_back(cell);
            }
            t.rows.push_back(std::move(fresh));
            // push_back may reallocate the rows, so the iterator is taken afresh.
            row = t.rows.end() - 1;
        }
        Cell& cell = row->cells[std::find(t.determinations.begin(), t.determinations.end(),
                                          f.determination) -
                                t.determinations.begin()];
        // The same element twice in one determination (a stale row): the first one counts.
        if (cell.determined) continue;
        // Set before the readability test: an unreadable text also occupies its cell, and fails
        // the analysis.
        cell.determined = true;
        cell.foundText = f.text;
        cell.readable = f.readable;
        const std::string who = Trim(f.symbol) + " in " + FoundHeader(f.determination);
        if (!f.readable) {
            failures.push_back(who + " is not a number ('" + f.text + "')");
            continue;
        }
        // Calculated 48.128 is shown as 48.13; against 48.10 found the deviation is +0.03, not
        // +0.028.
        cell.deviation = StrToFloat(row->calcdText) - f.value;
        cell.within = Within(cell.deviation);
        // In words, so that no reader needs to know which way the sign goes.
        if (!cell.within) {
            std::string size = DifferenceText(std::fabs(cell.deviation));
            if (size[0] == '+') size.erase(0, 1);
            failures.push_back(who + " is " + size + (cell.deviation > 0 ? " below" : " above") +
                               " the calculated value");
        }
    }
    t.passes = t.anyFound && failures.empty();
    if (!t.anyFound)
        t.summary = "Enter found values for the elements to judge the analysis.";
    else if (t.passes)
        t.summary =
            "Passes the \xC2\xB1"
            "0.4 criterion: every found value lies within 0.40 of "
            "the calculated one.";
    else {
        t.summary =
            "Fails the \xC2\xB1"
            "0.4 criterion: ";
        for (size_t i = 0; i < failures.size(); ++i) t.summary += (i ? "; " : "") + failures[i];
        t.summary += ".";
    }
    return t;
}

LargestDeviation LargestDeviationAt(const Input& in, const std::vector<long double>& scales) {
    LargestDeviation largest;
    const Composition c = Compose(in, scales);
    for (const ElementFound& f : in.elementFound) {
        if (!f.readable) continue;
        const long double calcd =
            StrToFloat(TwoDecimalText(f.element >= 0 ? c.percent[f.element] : 0));
        const long double d = std::fabs(calcd - f.value);
        // The 1e-9 margin keeps the first symbol when two deviations differ only by binary
        // rounding.
        if (!largest.any || d > largest.value + 1e-9L) {
            largest.any = true;
            largest.value = d;
            largest.symbol = Trim(f.symbol);
        }
    }
    return largest;
}

}  // namespace tess::verdict
