#include <cmath>
#include <string>

#include "app/Workspace.h"
#include "composition/CellPlaces.h"
#include "composition/HandOff.h"
#include "core/CellNumber.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/Progress.h"
#include "fitting/Fitting.h"

namespace tess::form8 {

namespace {

bool IsSelected(const CellGrid& unit, int row) {
    return unit.Cell(UnitCol::Opt, row) == "Selected";
}

// The fitting window's cells as the user sees them: "Unit data line 2, Found1 (%)",
// "Element data line 3 (C), Calcd (%)". The column is named by its header text.
std::string UnitPlace(const CellGrid& unit, int c, int r) {
    return CellPlace("Unit data", r, unit.Cell(c, kHeaderRow));
}
std::string ElementPlace(const CellGrid& elem, int c, int r) {
    const std::string symbol = Trim(elem.Cell(ElementCol::Elem, r));
    return CellPlace("Element data", r, "") + (symbol.empty() ? "" : " (" + symbol + ")") + ", " +
           elem.Cell(c, kHeaderRow);
}

// The texts convert to at most the range of a double, but a found value can be as small as the
// extended range allows (1E-4000), and its square divides: such a term overflows even the extended
// range. It stops the run like the platform's overflow would, before an infinity gets into the sum
// and makes the loop's comparisons meaningless.
long double Finite(long double x) {
    if (!std::isfinite(x)) throw InvalidOperation("Floating point overflow");
    return x;
}

// The squared relative deviation of one found value. The divisor comes from the user's text, so a
// found value of 0 stops the run instead of putting an infinity into the sum.
long double Term(long double calcd, long double found) {
    if (found == 0) throw DivisionByZero();
    return Finite((calcd - found) * (calcd - found) / found / found);
}

// Sum over every found value of both tables, read from the texts as the last refresh left them.
long double Objective(const TForm8& f8) {
    long double vtemp = 0;
    const CellGrid& unit = f8.StringGrid1;
    for (int r = kFirstRow; r <= unit.RowCount() - 1; ++r)
        for (int c = UnitCol::FirstFound; c <= unit.ColCount() - 1; ++c) {
            const std::string& found = unit.Cell(c, r);
            if (found.empty()) continue;
            const long double calcd = FloatAt(unit.Cell(UnitCol::Calcd, r),
                                              [&] { return UnitPlace(unit, UnitCol::Calcd, r); });
            const long double f = FloatAt(found, [&] { return UnitPlace(unit, c, r); });
            vtemp = Finite(vtemp + Term(calcd, f));
        }
    const CellGrid& elem = f8.StringGrid2;
    for (int r = kFirstRow; r <= elem.RowCount() - 1; ++r)
        for (int c = ElementCol::FirstFound; c <= elem.ColCount() - 1; ++c) {
            const std::string& found = elem.Cell(c, r);
            if (found.empty()) continue;
            const long double calcd = FloatAt(elem.Cell(ElementCol::Calcd, r), [&] {
                return ElementPlace(elem, ElementCol::Calcd, r);
            });
            const long double f = FloatAt(found, [&] { return ElementPlace(elem, c, r); });
            vtemp = Finite(vtemp + Term(calcd, f));
        }
    return vtemp;
}

// Turns the isotope hand-off off for the trials; the destructor puts the tick back however the run
// ends.
struct HandOffPaused {
    explicit HandOffPaused(CheckBox& box) : box(box), wasChecked(box.Checked) {
        box.Checked = false;
    }
    ~HandOffPaused() { box.Checked = wasChecked; }
    HandOffPaused(const HandOffPaused&) = delete;
    HandOffPaused& operator=(const HandOffPaused&) = delete;
    CheckBox& box;
    const bool wasChecked;
};

int CountFound(const CellGrid& grid, int firstCol) {
    int n = 0;
    for (int r = kFirstRow; r <= grid.RowCount() - 1; ++r)
        for (int c = firstCol; c <= grid.ColCount() - 1; ++c)
            if (!grid.Cell(c, r).empty()) ++n;
    return n;
}

void SizeDeviations(const CellGrid& data, int firstFound, CellGrid& dev) {
    dev.SetRowCount(data.RowCount());
    dev.SetColCount(data.ColCount() - firstFound);
}

// Calculated minus found for every found cell. After Optimize, cells without a found value keep
// what they held, and a text that is not a number stops the run. Written for Scales changed
// elsewhere (`afterFit` false) every cell says what its found value says now: empty without one,
// or with one that is not a number.
void WriteDeviations(const CellGrid& data, int calcdCol, int firstFound, CellGrid& dev,
                     std::string (*place)(const CellGrid&, int, int), bool afterFit) {
    for (int r = kFirstRow; r <= data.RowCount() - 1; ++r)
        for (int c = firstFound; c <= data.ColCount() - 1; ++c) {
            const std::string& found = data.Cell(c, r);
            if (found.empty()) {
                if (!afterFit) dev.SetCell(c - firstFound, r, "");
                continue;
            }
            std::string text;
            try {
                text = GeneralText(
                    FloatAt(data.Cell(calcdCol, r), [&] { return place(data, calcdCol, r); }) -
                    FloatAt(found, [&] { return place(data, c, r); }));
            } catch (const ConversionError&) {
                if (afterFit) throw;
            }
            dev.SetCell(c - firstFound, r, text);
        }
}

// Optimize's last steps after the final OptCalc: the objective into Squares, then both deviation
// tables sized to their data tables and written.
void WriteFitResult(Workspace& ws, bool afterFit) {
    TForm8& f8 = ws.Form8;
    if (afterFit) {
        f8.Squares.Text = GeneralText(Objective(f8));
    } else {
        // No sum without found values, nor with one that is not a number or 0: an empty box
        // rather than a number that belongs to other Scales.
        const bool any = CountFound(f8.StringGrid1, UnitCol::FirstFound) +
                             CountFound(f8.StringGrid2, ElementCol::FirstFound) >
                         0;
        try {
            f8.Squares.Text = any ? GeneralText(Objective(f8)) : "";
        } catch (const PlatformError&) {
            f8.Squares.Text = "";
        }
    }
    SizeDeviations(f8.StringGrid1, UnitCol::FirstFound, f8.StringGrid3);
    SizeDeviations(f8.StringGrid2, ElementCol::FirstFound, f8.StringGrid4);
    WriteDeviations(f8.StringGrid1, UnitCol::Calcd, UnitCol::FirstFound, f8.StringGrid3, UnitPlace,
                    afterFit);
    WriteDeviations(f8.StringGrid2, ElementCol::Calcd, ElementCol::FirstFound, f8.StringGrid4,
                    ElementPlace, afterFit);
}

// The data tables were filled for the formula lines as they are now, up to their Scales.
bool SameLines(const Workspace& ws) {
    const CellGrid& formula = ws.Form1.StringGrid1;
    const CellGrid& unit = ws.Form8.StringGrid1;
    if (ws.Form8.Window.shown == 0 || unit.RowCount() != formula.RowCount()) return false;
    for (int r = kFirstRow; r <= formula.RowCount() - 1; ++r)
        if (unit.Cell(UnitCol::Composition, r) != formula.Cell(form1::FormulaCol::Composition, r))
            return false;
    return true;
}

}  // namespace

void ShowScales(Workspace& ws) {
    form1::OptCalcClick(ws);
    WriteFitResult(ws, false);
}

bool FollowScales(Workspace& ws) {
    if (!SameLines(ws)) return false;
    const CellGrid& formula = ws.Form1.StringGrid1;
    const CellGrid& unit = ws.Form8.StringGrid1;
    bool moved = false;
    for (int r = kFirstRow; r <= formula.RowCount() - 1; ++r)
        if (unit.Cell(UnitCol::Scale, r) != formula.Cell(form1::FormulaCol::Scale, r)) moved = true;
    if (!moved) return false;
    try {
        // The composition was calculated by the command that changed the Scales.
        form1::CopyCalculatedColumns(ws);
        // A fit's result on show follows the Scales; before any fit there is none to follow.
        if (ws.Form8.Squares.Text != kSquaresInitial) WriteFitResult(ws, false);
    } catch (const PlatformError&) {
        // Scales the unit percentages cannot be calculated for (a formula weight of 0): the
        // command that wrote them has said what it could; the window says it is out of date.
        return false;
    }
    return true;
}

void OptimizeClick(Workspace& ws) { OptimizeClick(ws, OptimizeLimits{}); }

void OptimizeClick(Workspace& ws, const OptimizeLimits& limits) {
    TForm8& f8 = ws.Form8;
    CellGrid& unit = f8.StringGrid1;
    CellGrid& formula = ws.Form1.StringGrid1;

    int nopt = 0;
    for (int r = kFirstRow; r <= unit.RowCount() - 1; ++r)
        if (IsSelected(unit, r)) ++nopt;
    if (nopt <= 0) {
        ws.platform.ShowMessage(kNothingSelectedMessage);
        return;
    }
    const int nfound =
        CountFound(unit, UnitCol::FirstFound) + CountFound(f8.StringGrid2, ElementCol::FirstFound);
    if (nfound <= 0) {
        ws.platform.ShowMessage(kNothingFoundMessage);
        return;
    }

    // With Correlate_with_MS ticked every composition calculation ends with the isotope
    // hand-off, which would compute a whole pattern for each of the thousands of trial Scales.
    // The fit runs without it and hands the final formula over once at the end, which draws the
    // same pattern the last trial would have.
    CheckBox& correlate = ws.Form1.Correlate_with_MS;
    const HandOffPaused paused(correlate);
    Progress progress(ws.platform);

    const int lastRow = unit.RowCount() - 1;
    int linesDone = 0;
    for (int kk = kFirstRow; kk <= lastRow; ++kk) {
        if (!IsSelected(unit, kk)) continue;
        form1::OptCalcClick(ws);
        long double dev = Objective(f8);
        f8.Squares.Text = GeneralText(dev);
        long double shift = 0.01L;
        long double fugo = 1;
        long double predev;
        std::int64_t steps = 0;
        const std::string what = "Optimize: fitting the Scale of formula line " + IntToStr(kk) +
                                 " (" + IntToStr(linesDone + 1) + " of " + IntToStr(nopt) + ")";
        // Every trial goes through the formula cell's text, so a step below the 15th significant
        // digit leaves the Scale and the objective unchanged and ends the loop.
        do {
            if (steps >= limits.maxStepsPerLine)
                throw TooLarge("Optimize stopped: the Scale of line " + IntToStr(kk) +
                               " did not settle within " + IntToStr(limits.maxStepsPerLine) +
                               " steps.");
            ++steps;
            predev = dev;
            const long double scale = FloatAt(formula.Cell(form1::FormulaCol::Scale, kk),
                                              [&] { return mainplace::Scale(kk); });
            formula.SetCell(form1::FormulaCol::Scale, kk, GeneralText(scale + shift * fugo));
            form1::OptCalcClick(ws);
            dev = Objective(f8);
            f8.Squares.Text = GeneralText(dev);
            if (limits.afterTrial) limits.afterTrial(kk);
            if (predev < dev) {
                // Worse: the position stays, the next step goes back a little shorter.
                shift = shift * 0.9L;
                fugo = fugo * -1;
            }
            // How many steps a line takes is not known in advance: the bar creeps towards the
            // next line's share, ever more slowly, and jumps there when this line settles; the
            // label counts the trials, so that a long walk is seen to move.
            const double withinLine = 1 - 1 / (1 + std::log1p(static_cast<double>(steps) / 50) / 4);
            progress.Step(what + ", trial " + IntToStr(steps), (linesDone + withinLine) / nopt,
                          kCancelledMessage);
        } while (!(std::fabs(predev - dev) < 1e-8L));
        const long double scale = FloatAt(formula.Cell(form1::FormulaCol::Scale, kk),
                                          [&] { return mainplace::Scale(kk); });
        formula.SetCell(form1::FormulaCol::Scale, kk, GeneralText(scale - fugo * shift / 2));
        ++linesDone;
    }

    form1::OptCalcClick(ws);
    WriteFitResult(ws, true);

    // The fit's results are all written; a pattern that fails or is cancelled now loses none.
    if (paused.wasChecked) {
        correlate.Checked = true;
        form1::Mass_SpecClick(ws);
    }
}

}  // namespace tess::form8
