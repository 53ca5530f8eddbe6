#include "chem/Verdict.h"

#include <algorithm>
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

Composition Compose(const Input& in, const std::vector<long double>& scales) {
    std::vector<chem::LineAtoms> lines;
    lines.reserve(in.lines.size());
    for (size_t r = 0; r < in.lines.size(); ++r) lines.push_back({scales[r], in.lines[r].counts});
    return chem::Compose(in.weights, lines);
}

Table MakeTable(const Input& in, const Composition& now) {
    Table t;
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
            for (int d : t.determinations) {
                Cell cell;
                cell.determination = d;
                fresh.cells.push_back(cell);
            }
            t.rows.push_back(std::move(fresh));
            row = t.rows.end() - 1;
        }
        Cell& cell = row->cells[std::find(t.determinations.begin(), t.determinations.end(),
                                          f.determination) -
                                t.determinations.begin()];
        // The same element twice in one determination (a stale row): the first one counts.
        if (cell.determined) continue;
        cell.determined = true;
        cell.foundText = f.text;
        cell.readable = f.readable;
        const std::string who = Trim(f.symbol) + " in " + FoundHeader(f.determination);
        if (!f.readable) {
            failures.push_back(who + " is not a number ('" + f.text + "')");
            continue;
        }
        cell.difference = f.value - StrToFloat(row->calcdText);
        cell.within = Within(cell.difference);
        if (!cell.within) failures.push_back(who + " is off by " + DifferenceText(cell.difference));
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

}  // namespace tess::verdict
