/*
 * Turns the texts of the formula and fitting tables into numbers, has the best fit, its statistics
 * and the nearest formulas worked out from them, and gathers the results in a Report. ReadInput
 * makes one snapshot of the grids, and MakeReport passes it to each calculation, so all of them
 * see the same data. Whether the last Optimize still stands is decided by comparing a stored text
 * signature of the tables with a fresh one. The two Apply functions go the other way: they write
 * Scales into the formula grid and then have the fitting window recalculated.
 */
#include "fitting/Verdict.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "app/Workspace.h"
#include "chem/VerdictText.h"
#include "composition/Hill.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "fitting/Fitting.h"

namespace tess::verdict {

namespace {

using form1::FormulaCol;
using form8::ElementCol;
using form8::UnitCol;

// The place of a cell in the platform's error text, so that a chemist knows what to mend.
[[noreturn]] void Rethrow(const ConversionError& e, const std::string& place) {
    throw ConversionError(place + ": " + e.what());
}

// On a text that is not a number the exception leaves before the assignment, so `value` keeps what
// it held and only the result tells the caller not to use it.
bool ReadFound(const std::string& text, long double& value) {
    try {
        value = StrToFloat(text);
        return true;
    } catch (const ConversionError&) {
        return false;
    }
}

}  // namespace

// Lines are stored in row order without gaps, so grid row r is in.lines[r - form1::kFirstLine].
// CompareWithBest, MakeReport and ApplyBestFit index by this rule, so no row may be skipped here,
// not even one without atoms.
Input ReadInput(const Workspace& ws) {
    const TForm1& f1 = ws.Form1;
    const CellGrid& formula = f1.StringGrid1;
    const CellGrid& counts = f1.StringGrid3;
    Input in;
    // Column 0 of the count grid holds no element. Grid column k belongs to index k - 1 in
    // symbols, weights and counts, and the max keeps a grid without columns from giving a negative
    // size.
    const int elements = std::max(0, counts.ColCount() - 1);
    for (int k = 1; k <= elements; ++k)
        in.symbols.push_back(f1.StringGrid2.Cell(k, form1::ElementRow::Symbol));
    in.weights.assign(elements, 0);
    std::vector<bool> used(elements, false);

    const CellGrid& unit = ws.Form8.StringGrid1;
    for (int r = form1::kFirstLine; r <= counts.RowCount() - 1; ++r) {
        Line line;
        line.row = r;
        line.name = Trim(formula.Cell(FormulaCol::Name, r));
        if (line.name.empty()) line.name = Trim(formula.Cell(FormulaCol::Composition, r));
        if (line.name.empty()) line.name = "line " + IntToStr(r);
        line.scaleText = formula.Cell(FormulaCol::Scale, r);
        line.counts.assign(elements, 0);
        bool any = false;
        for (int k = 1; k <= elements; ++k) {
            const std::string& text = counts.Cell(k, r);
            // A shortcut for the exact text "0" only. Any other spelling of zero is converted and
            // then caught by the test for a nonzero count below, so it marks neither the line nor
            // the element as used.
            if (text == "0") continue;
            try {
                line.counts[k - 1] = StrToInt(text);
            } catch (const ConversionError& e) {
                Rethrow(e, "Formula line " + IntToStr(r) + ", " + in.symbols[k - 1]);
            }
            if (line.counts[k - 1] != 0) {
                any = true;
                used[k - 1] = true;
            }
        }
        // A line without atoms never has its Scale read by the calculation either.
        if (any) {
            try {
                line.scale = StrToFloat(line.scaleText);
            } catch (const ConversionError& e) {
                Rethrow(e, "Formula line " + IntToStr(r) + ", Scale");
            }
        }
        line.selected = unit.Cell(UnitCol::Opt, r) == "Selected";
        in.lines.push_back(std::move(line));
    }
    for (int k = 1; k <= elements; ++k) {
        // Only elements with a nonzero count in some line need a weight. An unreadable weight of
        // an unused element therefore does not stop the report; its entry stays 0.
        if (!used[k - 1]) continue;
        try {
            in.weights[k - 1] = StrToFloat(f1.StringGrid2.Cell(k, form1::ElementRow::Weight));
        } catch (const ConversionError& e) {
            Rethrow(e, "Atomic weight of " + in.symbols[k - 1]);
        }
    }

    const CellGrid& elem = ws.Form8.StringGrid2;
    for (int r = form8::kFirstRow; r <= elem.RowCount() - 1; ++r)
        for (int c = ElementCol::FirstFound; c <= elem.ColCount() - 1; ++c) {
            const std::string& text = elem.Cell(c, r);
            if (text.empty()) continue;
            ElementFound f;
            f.symbol = elem.Cell(ElementCol::Elem, r);
            const auto it = std::find(in.symbols.begin(), in.symbols.end(), f.symbol);
            // -1 marks a found value whose symbol matches no element column exactly. It stays in
            // the input instead of being dropped.
            f.element = it == in.symbols.end() ? -1 : static_cast<int>(it - in.symbols.begin());
            // Determinations count from 1: the first found column gives 1, the next 2.
            f.determination = c - ElementCol::FirstFound + 1;
            f.text = text;
            f.readable = ReadFound(text, f.value);
            in.elementFound.push_back(std::move(f));
        }
    // Found values of unit rows that no longer have a formula line compare with nothing.
    const int unitRows = std::min(unit.RowCount(), static_cast<int>(in.lines.size()) + 1);
    // The bound is the smaller of the table's rows and the lines plus the header: with 3 lines and
    // 6 table rows it is 4, so row 3 is the last one read and becomes line index 2.
    for (int r = form8::kFirstRow; r <= unitRows - 1; ++r)
        for (int c = UnitCol::FirstFound; c <= unit.ColCount() - 1; ++c) {
            const std::string& text = unit.Cell(c, r);
            if (text.empty()) continue;
            UnitFound f;
            f.line = r - 1;
            f.determination = c - UnitCol::FirstFound + 1;
            f.text = text;
            f.readable = ReadFound(text, f.value);
            in.unitFound.push_back(std::move(f));
        }
    return in;
}

// Joins the cell texts a fit depends on, with control characters between fields, records and
// tables so that neighbouring texts cannot run together. Texts are compared, not numbers: a Scale
// retyped from "6" to "6.0" gives another signature. Calculated cells are left out, so a
// recalculation alone changes nothing.
std::string FitSignature(const Workspace& ws) {
    std::string sig;
    const CellGrid& formula = ws.Form1.StringGrid1;
    const CellGrid& unit = ws.Form8.StringGrid1;
    for (int r = form1::kFirstLine; r <= formula.RowCount() - 1; ++r)
        sig += formula.Cell(FormulaCol::Scale, r) + '\x1f' +
               formula.Cell(FormulaCol::Composition, r) + '\x1f' + unit.Cell(UnitCol::Opt, r) +
               '\x1e';
    for (const CellGrid* g : {&ws.Form8.StringGrid1, &ws.Form8.StringGrid2}) {
        const int first = g == &unit ? int(UnitCol::FirstFound) : int(ElementCol::FirstFound);
        sig += '\x1d';
        // Each found text carries its column and row, so moving a value to another cell changes
        // the signature even though the text is the same.
        for (int r = 1; r <= g->RowCount() - 1; ++r)
            for (int c = first; c <= g->ColCount() - 1; ++c)
                if (!g->Cell(c, r).empty())
                    sig += IntToStr(c) + ',' + IntToStr(r) + '=' + g->Cell(c, r) + '\x1e';
        // Element found values are matched to elements by the symbol in their row, so a changed
        // symbol gives the same numbers another meaning and has to count as a change.
        if (g == &ws.Form8.StringGrid2)
            for (int r = 1; r <= g->RowCount() - 1; ++r) sig += g->Cell(ElementCol::Elem, r) + ';';
    }
    return sig;
}

void NoteOptimized(const Workspace& ws, State& state) { state.fit = FitSignature(ws); }

namespace {

// A Scale as the one line shows it: up to four decimals ("9.9965", "6").
std::string ShortScale(long double x) {
    // 6 becomes "6.0000", loses its zeros and then the separator, and ends as "6"; 9.9965 stays
    // whole. A difference of 0.00004 ends as "0", which is what CompareWithBest tests for.
    std::string text = FixedDecimals(x, 4);
    const char sep = formatSettings().DecimalSeparator;
    if (text.find(sep) != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == sep) text.pop_back();
    }
    return text;
}

// "6.13 ± 0.06": the standard error to one significant digit, the Scale to the same place.
std::string WithError(long double x, const LineStatistic* ls) {
    // Written as !(x > 0) so that a NaN error also falls back to the plain Scale, as a zero one
    // does.
    if (!ls || !ls->hasError || !(ls->standardError > 0)) return ShortScale(x);
    const std::string se = SignificantText(ls->standardError, 1);
    const size_t dot = se.find(formatSettings().DecimalSeparator);
    // The characters after the separator give the places for the Scale: "0.06" has two, so 6.13 is
    // shown; "0.9" has one, so 5.7057 is shown as 5.7.
    const int decimals = dot == std::string::npos ? 0 : static_cast<int>(se.size() - dot - 1);
    return FixedDecimals(x, decimals) + " \xC2\xB1 " + se;
}

// A largest deviation in the words of the line: "0.40 (H)".
std::string LargestText(const LargestDeviation& d) {
    return FixedDecimals(d.value, 2) + " (" + d.symbol + ")";
}

// The line that says where the formula's Scales (Optimize's result while it stands) and the
// least-squares best fit differ, by how much in each Scale and in the largest deviation, and
// whether to offer the best fit: whenever a Scale differs at the four decimals the line shows.
void CompareWithBest(const Input& in, Report& rep) {
    const BestFit& best = rep.best;
    std::string now, fit, apart;
    bool differ = false;
    const bool named = best.rows.size() > 1;
    for (size_t i = 0; i < best.rows.size(); ++i) {
        // Two kinds of index meet here: best.names and statistics.lines run parallel to best.rows
        // and take i, while in.lines and best.scales hold every formula line and take the line
        // index.
        const size_t line = static_cast<size_t>(best.rows[i] - form1::kFirstLine);
        const long double s = in.lines[line].scale, b = best.scales[line];
        const LineStatistic* ls = rep.statisticsAtBest && i < rep.statistics.lines.size() &&
                                          rep.statistics.problem.empty()
                                      ? &rep.statistics.lines[i]
                                      : nullptr;
        const std::string name = named ? best.names[i] + " " : "";
        const std::string by = ShortScale(std::fabs(b - s));
        const std::string bestText = WithError(b, ls);
        now += (i ? ", " : "") + name + ShortScale(s);
        fit += (i ? ", " : "") + name + bestText +
               (bestText == ShortScale(b) ? "" : " (" + ShortScale(b) + ")");
        // A line that agrees at four decimals is left out of the list of differences only; its
        // Scales are already in `now` and `fit`, which name all fitted lines.
        if (by == "0") continue;
        differ = true;
        apart += (apart.empty() ? "" : ", ") + name + by + (b < s ? " lower" : " higher");
    }
    rep.offerBestFit = differ;
    if (!differ) return;
    const std::string at = rep.fitCurrent ? "Optimize's" : "the formula's";
    rep.bestFitLine = (rep.fitCurrent ? "Optimize stopped at " : "The formula has ") + now +
                      "; the least-squares best fit is " + fit + ": " + apart + ".";
    // The fit minimises a sum of squares, not the largest single deviation, so the best fit can
    // show the larger value of the two. Both are given only when both exist.
    const LargestDeviation here = LargestDeviationAt(in, CurrentScales(in));
    const LargestDeviation there = LargestDeviationAt(in, best.scales);
    if (here.any && there.any)
        rep.bestFitLine += " Largest |" + std::string(kDeviationName) + "|: " + LargestText(here) +
                           " at " + at + " Scale" + (best.rows.size() > 1 ? "s" : "") + ", " +
                           LargestText(there) + " at the best fit.";
    // Why the two differ: the walk reads the elements' two-decimal percentages.
    if (rep.fitCurrent)
        rep.bestFitLine +=
            " Optimize stops where a step no longer changes a shown percentage; the best fit "
            "minimises the same sum at full precision.";
}

}  // namespace

// The two try blocks differ in what survives: if reading fails, only `problem` is set; if a later
// calculation fails, the parts filled before it stay in the report beside `problem`.
Report MakeReport(const Workspace& ws, const State& state) {
    Report rep;
    Input in;
    try {
        in = ReadInput(ws);
    } catch (const std::exception& e) {
        rep.problem = e.what();
        return rep;
    }
    try {
        const Composition now = Compose(in, CurrentScales(in));
        rep.table = MakeTable(in, now);

        const bool anySelected =
            std::any_of(in.lines.begin(), in.lines.end(), [](const Line& l) { return l.selected; });
        // The order of the tests matters: state.fit is empty until an Optimize has been noted, and
        // it may be dereferenced only after that check.
        rep.fitCurrent = anySelected && state.fit && *state.fit == FitSignature(ws);
        // Found texts that are not numbers count here too, since ReadInput keeps them with
        // `readable` false.
        const bool anyFound = !in.elementFound.empty() || !in.unitFound.empty();
        if (!anySelected) {
            rep.statisticsNote =
                "Mark the lines to fit \"Selected\" to see the least-squares best fit and how "
                "sure it is.";
        } else if (!anyFound) {
            rep.statisticsNote = "Enter found values to see the least-squares best fit.";
        } else {
            rep.best = MakeBestFit(in);
            if (rep.best.found) {
                rep.statistics = MakeStatistics(in, rep.best.scales, rep.best.atBound);
                rep.statisticsAtBest = true;
                // Has to come after the statistics and their flag are set, because it takes the
                // standard errors from them.
                CompareWithBest(in, rep);
            } else {
                // No optimum: the statistics at the formula's Scales say why, where they can.
                rep.statistics = MakeStatistics(in);
                if (rep.statistics.problem.empty()) rep.statistics.problem = rep.best.problem;
            }
        }

        // Does not depend on found values: with lines selected but nothing found, the nearest
        // formulas are still listed, around the formula's own Scales.
        if (anySelected) {
            if (rep.best.found) {
                rep.alternatives = MakeAlternatives(in, state.step, rep.best.scales);
                rep.alternativesNote = "Ranked around the least-squares best fit.";
            } else {
                rep.alternatives = MakeAlternatives(in, state.step);
                rep.alternativesNote = "Ranked around the formula's Scales: there is no best fit.";
            }
        } else {
            rep.alternatives.problem =
                "Mark the lines to fit \"Selected\" to list the nearest formulas.";
        }
        // The line for the paper names a whole formula: the best-ranked nearest one when lines
        // are fitted, else the formula as it stands.
        if (anySelected && !rep.alternatives.list.empty()) {
            const Alternative& top = rep.alternatives.list.front();
            // Starting from the current Scales keeps the lines that are not fitted as they stand;
            // only the rows the alternatives cover are replaced.
            std::vector<long double> scales = CurrentScales(in);
            for (size_t i = 0; i < rep.alternatives.rows.size(); ++i)
                scales[static_cast<size_t>(rep.alternatives.rows[i] - form1::kFirstLine)] =
                    top.scales[i];
            rep.analysis = MakeAnalysisAt(in, scales, state.determination, state.solvate);
            rep.analysisNote = "For the best-ranked nearest formula: " + top.label + ".";
        } else {
            rep.analysis = MakeAnalysis(in, now, state.determination, state.solvate);
        }
    } catch (const std::exception& e) {
        rep.problem = e.what();
    }
    return rep;
}

// The stored fit signature is not renewed here, so once a Scale's text changes, the next report no
// longer treats the Scales as Optimize's.
void ApplyBestFit(Workspace& ws, const BestFit& best) {
    if (!best.found) return;
    CellGrid& formula = ws.Form1.StringGrid1;
    for (int row : best.rows)
        formula.SetCell(form1::FormulaCol::Scale, row,
                        FittedScaleText(best.scales[static_cast<size_t>(row - form1::kFirstLine)]));
    // Called once after all rows are written, so the composition, Squares and deviations are never
    // calculated from a mix of old and new Scales.
    form8::ShowScales(ws);
}

void ApplyAlternative(Workspace& ws, const Alternatives& alts, int index) {
    // An index of -1 or one beyond the list, which includes any index into an empty list, leaves
    // the formula untouched and starts no recalculation.
    if (index < 0 || index >= static_cast<int>(alts.list.size())) return;
    const Alternative& alt = alts.list[index];
    CellGrid& formula = ws.Form1.StringGrid1;
    for (size_t i = 0; i < alts.rows.size() && i < alt.scales.size(); ++i)
        formula.SetCell(form1::FormulaCol::Scale, alts.rows[i], GeneralText(alt.scales[i]));
    form8::ShowScales(ws);
}

}  // namespace tess::verdict
