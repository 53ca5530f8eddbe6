#include <cmath>
#include <string>

#include "app/Workspace.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "fitting/Fitting.h"

namespace tess::form8 {

namespace {

bool IsSelected(const CellGrid& unit, int row) { return unit.Cell(0, row) == "Selected"; }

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
    for (int r = 1; r <= unit.RowCount() - 1; ++r)
        for (int c = 4; c <= unit.ColCount() - 1; ++c) {
            const std::string& found = unit.Cell(c, r);
            if (found.empty()) continue;
            const long double calcd = StrToFloat(unit.Cell(3, r));
            vtemp = Finite(vtemp + Term(calcd, StrToFloat(found)));
        }
    const CellGrid& elem = f8.StringGrid2;
    for (int r = 1; r <= elem.RowCount() - 1; ++r)
        for (int c = 3; c <= elem.ColCount() - 1; ++c) {
            const std::string& found = elem.Cell(c, r);
            if (found.empty()) continue;
            const long double calcd = StrToFloat(elem.Cell(2, r));
            vtemp = Finite(vtemp + Term(calcd, StrToFloat(found)));
        }
    return vtemp;
}

int CountFound(const CellGrid& grid, int firstCol) {
    int n = 0;
    for (int r = 1; r <= grid.RowCount() - 1; ++r)
        for (int c = firstCol; c <= grid.ColCount() - 1; ++c)
            if (!grid.Cell(c, r).empty()) ++n;
    return n;
}

void SizeDeviations(const CellGrid& data, int firstFound, CellGrid& dev) {
    dev.SetRowCount(data.RowCount());
    dev.SetColCount(data.ColCount() - firstFound);
}

// Calculated minus found for every found cell; cells without a found value keep what they held.
void WriteDeviations(const CellGrid& data, int calcdCol, int firstFound, CellGrid& dev) {
    for (int r = 1; r <= data.RowCount() - 1; ++r)
        for (int c = firstFound; c <= data.ColCount() - 1; ++c) {
            const std::string& found = data.Cell(c, r);
            if (found.empty()) continue;
            dev.SetCell(c - firstFound, r,
                        GeneralText(StrToFloat(data.Cell(calcdCol, r)) - StrToFloat(found)));
        }
}

}  // namespace

void OptimizeClick(Workspace& ws) { OptimizeClick(ws, OptimizeLimits{}); }

void OptimizeClick(Workspace& ws, const OptimizeLimits& limits) {
    TForm8& f8 = ws.Form8;
    CellGrid& unit = f8.StringGrid1;
    CellGrid& formula = ws.Form1.StringGrid1;

    int nopt = 0;
    for (int r = 1; r <= unit.RowCount() - 1; ++r)
        if (IsSelected(unit, r)) ++nopt;
    if (nopt <= 0) return;
    const int nfound = CountFound(unit, 4) + CountFound(f8.StringGrid2, 3);
    if (nfound <= 0) return;

    const int lastRow = unit.RowCount() - 1;
    for (int kk = 1; kk <= lastRow; ++kk) {
        if (!IsSelected(unit, kk)) continue;
        form1::OptCalcClick(ws);
        long double dev = Objective(f8);
        f8.Squares.Text = GeneralText(dev);
        long double shift = 0.01L;
        long double fugo = 1;
        long double predev;
        std::int64_t steps = 0;
        // Every trial goes through the formula cell's text, so a step below the 15th significant
        // digit leaves the Scale and the objective unchanged and ends the loop.
        do {
            if (steps >= limits.maxStepsPerLine)
                throw TooLarge("Optimize stopped: the Scale of line " + IntToStr(kk) +
                               " did not settle within " + IntToStr(limits.maxStepsPerLine) +
                               " steps.");
            ++steps;
            predev = dev;
            formula.SetCell(0, kk, GeneralText(StrToFloat(formula.Cell(0, kk)) + shift * fugo));
            form1::OptCalcClick(ws);
            dev = Objective(f8);
            f8.Squares.Text = GeneralText(dev);
            if (limits.afterTrial) limits.afterTrial(kk);
            if (predev < dev) {
                // Worse: the position stays, the next step goes back a little shorter.
                shift = shift * 0.9L;
                fugo = fugo * -1;
            }
        } while (!(std::fabs(predev - dev) < 1e-8L));
        formula.SetCell(0, kk, GeneralText(StrToFloat(formula.Cell(0, kk)) - fugo * shift / 2));
    }

    form1::OptCalcClick(ws);
    const long double vtemp = Objective(f8);
    f8.Squares.Text = GeneralText(vtemp);

    SizeDeviations(unit, 4, f8.StringGrid3);
    SizeDeviations(f8.StringGrid2, 3, f8.StringGrid4);
    WriteDeviations(unit, 3, 4, f8.StringGrid3);
    WriteDeviations(f8.StringGrid2, 2, 3, f8.StringGrid4);
}

}  // namespace tess::form8
