#include "composition/Calculate.h"

#include <cmath>

#include "app/Workspace.h"
#include "composition/CellPlaces.h"
#include "composition/HandOff.h"
#include "core/Errors.h"
#include "core/NumberText.h"

namespace tess::form1 {

namespace {

// An extended-precision result stored as a double. A value beyond the range of a double stops
// the command, in words that say which value, before anything infinite reaches a cell or fw.
template <class What>
double toDouble(long double x, What what) {
    const double d = static_cast<double>(x);
    if (!std::isfinite(d)) throw InvalidOperation(what());
    return d;
}

}  // namespace

void Calculate1Click(Workspace& ws) {
    TForm1& f = ws.Form1;
    CellGrid& formula = f.StringGrid1;
    CellGrid& elements = f.StringGrid2;
    CellGrid& counts = f.StringGrid3;
    CellGrid& totals = f.StringGrid4;
    CellGrid& results = f.StringGrid5;

    // 1. Symbols over the totals.
    for (int k = kFirstElement; k < elements.ColCount(); ++k)
        totals.SetCell(k, TotalsRow::Symbol, elements.Cell(k, ElementRow::Symbol));

    // 2. Reset the totals.
    for (int k = kFirstElement; k < totals.ColCount(); ++k)
        totals.SetCell(k, TotalsRow::Total, "0");

    // 3. Sum line by line. The running total lives in its cell as text, so every partial sum is
    // rounded to 15 significant digits before the next one is added; other windows read the
    // same texts. Only the exact text "0" is skipped: "00" or " 0" still go through conversion.
    for (int r = kFirstLine; r < counts.RowCount(); ++r) {
        for (int k = kFirstElement; k < counts.ColCount(); ++k) {
            const std::string& countText = counts.Cell(k, r);
            if (countText == "0") continue;
            const long double current =
                FloatAt(totals.Cell(k, TotalsRow::Total), [&] { return mainplace::Total(f, k); });
            const int n = IntAt(countText, [&] { return mainplace::Count(f, r, k); });
            const long double s =
                FloatAt(formula.Cell(FormulaCol::Scale, r), [&] { return mainplace::Scale(r); });
            const double total = toDouble(s * n + current, [&] {
                return "The number of " + Trim(elements.Cell(k, ElementRow::Symbol)) +
                       " atoms is too large to calculate: formula line " + IntToStr(r) +
                       " has the Scale " + formula.Cell(FormulaCol::Scale, r) + " times " +
                       IntToStr(n) + " atoms. Check the Scale.";
            });
            totals.SetCell(k, TotalsRow::Total, GeneralText(total));
        }
    }

    // 4. Formula weight over the elements present; a total of 0 or below takes no part.
    ws.fw = 0;
    int ncon = 0;
    for (int k = kFirstElement; k < counts.ColCount(); ++k) {
        const long double t =
            FloatAt(totals.Cell(k, TotalsRow::Total), [&] { return mainplace::Total(f, k); });
        if (t > 0) {
            const long double w = FloatAt(elements.Cell(k, ElementRow::Weight),
                                          [&] { return mainplace::AtomicWeight(f, k); });
            ws.fw = toDouble(w * t + ws.fw, [&] {
                return "The formula weight is too large to calculate: " +
                       totals.Cell(k, TotalsRow::Total) + " atoms of " +
                       Trim(elements.Cell(k, ElementRow::Symbol)) +
                       " weigh more than any number Tessaline holds. Check the Scales.";
            });
            ++ncon;
        }
    }

    // 5. Show the formula weight.
    f.Weight.Text = GeneralText(ws.fw);

    // 6. Percentages. fw is 0 here only when the weights of the elements present cancel out
    // (zero or negative atomic weights); that is a division by zero, never an infinite cell.
    for (int k = kFirstElement; k < counts.ColCount(); ++k) {
        double p = 0;
        const long double t =
            FloatAt(totals.Cell(k, TotalsRow::Total), [&] { return mainplace::Total(f, k); });
        if (t > 0) {
            const long double w = FloatAt(elements.Cell(k, ElementRow::Weight),
                                          [&] { return mainplace::AtomicWeight(f, k); });
            if (ws.fw == 0) throw DivisionByZero();
            p = toDouble(w * 100 * t / ws.fw, [&] {
                return "The weight percentage of " + Trim(elements.Cell(k, ElementRow::Symbol)) +
                       " cannot be calculated: the formula weight " + GeneralText(ws.fw) +
                       " is too small beside its weight. Check the atomic weights.";
            });
        }
        totals.SetCell(k, TotalsRow::Percent, GeneralText(p));
    }

    // 7. Results header.
    results.SetRowCount(ncon + 1);
    results.SetCell(ResultsCol::Element, kHeaderRow, "Element");
    results.SetCell(ResultsCol::Content, kHeaderRow, "Content");
    results.SetCell(ResultsCol::Percent, kHeaderRow, "Weight (%)");

    // 8. One row per element present, in element order; the symbol untrimmed.
    ncon = 0;
    for (int k = kFirstElement; k < totals.ColCount(); ++k) {
        if (FloatAt(totals.Cell(k, TotalsRow::Total), [&] { return mainplace::Total(f, k); }) > 0) {
            ++ncon;
            results.SetCell(ResultsCol::Element, ncon, elements.Cell(k, ElementRow::Symbol));
            results.SetCell(ResultsCol::Content, ncon, totals.Cell(k, TotalsRow::Total));
            results.SetCell(ResultsCol::Percent, ncon,
                            TwoDecimalText(FloatAt(totals.Cell(k, TotalsRow::Percent),
                                                   [&] { return mainplace::Percentage(f, k); })));
        }
    }

    // 9. The isotope pattern follows when the window asks for it.
    if (f.Correlate_with_MS.Checked) form1::Mass_SpecClick(ws);
}

}  // namespace tess::form1
