#include <cfloat>
#include <cmath>
#include <string>

#include "app/Workspace.h"
#include "composition/Calculate.h"
#include "composition/CellPlaces.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "fitting/Fitting.h"

namespace tess {

namespace {

using form1::FormulaCol;
using form1::ResultsCol;
using form8::ElementCol;
using form8::kFirstRow;
using form8::kHeaderRow;
using form8::UnitCol;

std::string FoundHeader(int number) { return "Found" + IntToStr(number) + " (%)"; }

// The calculated columns of both data tables from the main window's formula and results, as the
// last calculation left them.
void CopyFormulaColumns(Workspace& ws) {
    const CellGrid& formula = ws.Form1.StringGrid1;
    CellGrid& unit = ws.Form8.StringGrid1;
    for (int r = form1::kFirstLine; r <= formula.RowCount() - 1; ++r) {
        unit.SetCell(UnitCol::Scale, r, formula.Cell(FormulaCol::Scale, r));
        unit.SetCell(UnitCol::Composition, r, formula.Cell(FormulaCol::Composition, r));
    }
}

// Results rows beyond the element data table (an element that came in during a fit) are dropped:
// the table shows and the objective reads only its own rows.
void CopyResultColumns(Workspace& ws) {
    const CellGrid& results = ws.Form1.StringGrid5;
    CellGrid& elem = ws.Form8.StringGrid2;
    for (int r = form1::kFirstLine; r <= results.RowCount() - 1; ++r) {
        elem.SetCell(ElementCol::Elem, r, results.Cell(ResultsCol::Element, r));
        elem.SetCell(ElementCol::Count, r, results.Cell(ResultsCol::Content, r));
        elem.SetCell(ElementCol::Calcd, r, results.Cell(ResultsCol::Percent, r));
    }
}

}  // namespace

namespace form1 {

void FoundMatching1Click(Workspace& ws) {
    const CellGrid& formula = ws.Form1.StringGrid1;
    if (formula.Cell(FormulaCol::Composition, form1::kFirstLine).empty()) {
        ws.platform.ShowMessage(kEmptyFormulaMessage);
        return;
    }

    CellGrid& unit = ws.Form8.StringGrid1;
    unit.SetRowCount(formula.RowCount());
    unit.SetCell(UnitCol::Opt, form8::kHeaderRow, "Opt");
    unit.SetCell(UnitCol::Scale, form8::kHeaderRow, "Scale");
    unit.SetCell(UnitCol::Composition, form8::kHeaderRow, "Composition");
    unit.SetCell(UnitCol::Calcd, form8::kHeaderRow, "Calcd (%)");
    unit.SetCell(UnitCol::FirstFound, form8::kHeaderRow, FoundHeader(1));
    CopyFormulaColumns(ws);
    form8::CalcUnitW(ws);

    CellGrid& elem = ws.Form8.StringGrid2;
    elem.SetRowCount(ws.Form1.StringGrid5.RowCount());
    elem.SetCell(ElementCol::Elem, form8::kHeaderRow, "Elem");
    elem.SetCell(ElementCol::Count, form8::kHeaderRow, "Count");
    elem.SetCell(ElementCol::Calcd, form8::kHeaderRow, "Calcd (%)");
    for (int n = 1; n <= 3; ++n)
        elem.SetCell(ElementCol::FirstFound + n - 1, form8::kHeaderRow, FoundHeader(n));
    CopyResultColumns(ws);

    ws.Form8.Window.Show();
}

void OptCalcClick(Workspace& ws) {
    Calculate1Click(ws);
    CopyCalculatedColumns(ws);
}

void CopyCalculatedColumns(Workspace& ws) {
    CopyFormulaColumns(ws);
    form8::CalcUnitW(ws);
    CopyResultColumns(ws);
}

}  // namespace form1

namespace form8 {

void CalcUnitW(Workspace& ws) {
    const TForm1& f1 = ws.Form1;
    CellGrid& unit = ws.Form8.StringGrid1;
    std::vector<double>& wunit = ws.Form8.wunit;
    const int rows = unit.RowCount();
    wunit.resize(rows > 0 ? rows : 0);
    for (int r = kFirstRow; r <= rows - 1; ++r) {
        double uw = 0;
        for (int j = form1::kFirstElement; j <= f1.StringGrid3.ColCount() - 1; ++j) {
            // Most of a big element table is "0"; that text is known to be 0 without converting.
            const std::string& count = f1.StringGrid3.Cell(j, r);
            const long double a =
                count == "0" ? 0 : FloatAt(count, [&] { return mainplace::Count(f1, r, j); });
            if (a > 0) {
                const long double scale = FloatAt(f1.StringGrid1.Cell(FormulaCol::Scale, r),
                                                  [&] { return mainplace::Scale(r); });
                const long double weight =
                    FloatAt(f1.StringGrid2.Cell(j, form1::ElementRow::Weight),
                            [&] { return mainplace::AtomicWeight(f1, j); });
                const long double sum = uw + (scale * weight) * a;
                // A Scale near the top of the double range can push the sum past it; stop
                // before an infinity gets stored.
                if (std::fabs(sum) > DBL_MAX) throw InvalidOperation("Floating point overflow");
                uw = static_cast<double>(sum);
            }
        }
        wunit[r] = uw;
        const long double fwText =
            FloatAt(f1.Weight.Text, [] { return mainplace::FormulaWeight(); });
        if (fwText == 0) throw DivisionByZero();
        unit.SetCell(UnitCol::Calcd, r, GeneralText(100.0L * uw / fwText));
    }
}

void MoreFoundAboveClick(Workspace& ws) {
    CellGrid& unit = ws.Form8.StringGrid1;
    const int c = unit.ColCount();
    unit.SetColCount(c + 1);
    unit.SetCell(c, kHeaderRow, FoundHeader(c - UnitCol::FirstFound + 1));
}

void MoreFoundBelowClick(Workspace& ws) {
    CellGrid& elem = ws.Form8.StringGrid2;
    const int c = elem.ColCount();
    elem.SetColCount(c + 1);
    elem.SetCell(c, kHeaderRow, FoundHeader(c - ElementCol::FirstFound + 1));
}

void StringGrid1SelectCell(Workspace& ws, int col, int row) { ws.Form8.Sel1 = {col, row}; }

void StringGrid1MouseDown(Workspace& ws, int screenX, int screenY) {
    ws.Form8.xmouse = screenX;
    ws.Form8.ymouse = screenY;
}

void StringGrid1Click(Workspace& ws) {
    TForm8& f8 = ws.Form8;
    if (f8.Sel1.Col >= UnitCol::FirstFound && f8.Sel1.Row >= kFirstRow) {
        ws.Form9.Window.MoveTo(f8.xmouse, f8.ymouse);
        ws.Form9.Window.Show();
        ws.Form9.Edit1.Text = f8.StringGrid1.Cell(f8.Sel1.Col, f8.Sel1.Row);
    }
}

void StringGrid1DblClick(Workspace& ws) {
    TForm8& f8 = ws.Form8;
    if (f8.Sel1.Col == UnitCol::Opt && f8.Sel1.Row >= kFirstRow) {
        const bool empty = f8.StringGrid1.Cell(UnitCol::Opt, f8.Sel1.Row).empty();
        f8.StringGrid1.SetCell(UnitCol::Opt, f8.Sel1.Row, empty ? "Selected" : "");
    }
}

void StringGrid2SelectCell(Workspace& ws, int col, int row) { ws.Form8.Sel2 = {col, row}; }

void StringGrid2MouseDown(Workspace& ws, int screenX, int screenY) {
    ws.Form8.xmouse = screenX;
    ws.Form8.ymouse = screenY;
}

void StringGrid2Click(Workspace& ws) {
    TForm8& f8 = ws.Form8;
    if (f8.Sel2.Col >= ElementCol::FirstFound && f8.Sel2.Row >= kFirstRow) {
        ws.Form10.Window.MoveTo(f8.xmouse, f8.ymouse);
        ws.Form10.Window.Show();
        ws.Form10.Edit1.Text = f8.StringGrid2.Cell(f8.Sel2.Col, f8.Sel2.Row);
    }
}

}  // namespace form8

// The dialogs write into the cell selected when OK is pressed, which may differ from the one that
// opened them; a selection that has meanwhile moved off the found cells (a header, a calculated
// column, an "Opt" mark) receives nothing, so a found value can never overwrite those.
namespace form9 {

void OK1Click(Workspace& ws) {
    TForm8& f8 = ws.Form8;
    const CellPos sel = f8.Sel1;
    if (sel.Col >= UnitCol::FirstFound && sel.Row >= kFirstRow)
        f8.StringGrid1.SetCell(sel.Col, sel.Row, ws.Form9.Edit1.Text);
    ws.Form9.Window.Hide();
}

}  // namespace form9

namespace form10 {

void OK1Click(Workspace& ws) {
    TForm8& f8 = ws.Form8;
    const CellPos sel = f8.Sel2;
    if (sel.Col >= ElementCol::FirstFound && sel.Row >= kFirstRow)
        f8.StringGrid2.SetCell(sel.Col, sel.Row, ws.Form10.Edit1.Text);
    ws.Form10.Window.Hide();
}

}  // namespace form10

}  // namespace tess
