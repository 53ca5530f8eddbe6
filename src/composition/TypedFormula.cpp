#include "composition/TypedFormula.h"

#include <algorithm>

#include "app/FormulaLibrary.h"
#include "app/Workspace.h"
#include "chem/Ion.h"
#include "composition/Calculate.h"
#include "composition/Editing.h"
#include "composition/Hill.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "fitting/Forms.h"
#include "fragments/Library.h"

namespace tess::form1 {

namespace {

void Remember(TFormulaBar& bar, const std::string& text) {
    if (bar.history.empty() || bar.history.back() != text) bar.history.push_back(text);
    bar.historyPos = bar.history.size();
    bar.draft.clear();
}

// The lines go in as the library's OK writes one line: headers, Scale, counts, composition,
// name, group and fragment numbers.
void WriteLines(Workspace& ws, const std::vector<FormulaLine>& lines) {
    TForm1& f1 = ws.Form1;
    CellGrid& formula = f1.StringGrid1;
    CellGrid& counts = f1.StringGrid3;
    const int rows = static_cast<int>(lines.size()) + 1;

    formula.SetCell(FormulaCol::Scale, kHeaderRow, "Scale");
    formula.SetCell(FormulaCol::Composition, kHeaderRow, "Composition");
    formula.SetCell(FormulaCol::Name, kHeaderRow, "Name of Fragment");
    for (int k = 1; k < f1.StringGrid2.ColCount(); ++k)
        counts.SetCell(k, kHeaderRow, f1.StringGrid2.Cell(k, ElementRow::Symbol));

    formula.SetRowCount(rows);
    counts.SetRowCount(rows);
    for (int r = kFirstLine; r < rows; ++r) {
        const FormulaLine& line = lines[r - 1];
        for (int k = 1; k <= ws.nelem; ++k)
            counts.SetCell(
                k, r, IntToStr(k <= static_cast<int>(line.counts.size()) ? line.counts[k - 1] : 0));
        formula.SetCell(FormulaCol::Scale, r, GeneralText(line.scale));
        formula.SetCell(FormulaCol::Composition, r,
                        CompositionText(counts, r, f1.StringGrid2, ws.nelem));
        formula.SetCell(FormulaCol::Name, r, line.name);
        // A line that names no library fragment keeps these empty: a click on it opens the
        // library on its current group, ready to put a library fragment in its place.
        formula.SetCell(FormulaCol::Group, r, line.group > 0 ? IntToStr(line.group) : "");
        formula.SetCell(FormulaCol::Fragment, r, line.fragment > 0 ? IntToStr(line.fragment) : "");
    }

    // The selection stays on the table.
    if (f1.SpinEdit2.Value() >= rows) StringGrid1SelectCell(ws, f1.SpinEdit1.Value(), rows - 1);
}

// Every cell of the formula lines and their counts, row by row.
std::vector<std::string> LineCells(const Workspace& ws) {
    std::vector<std::string> cells;
    for (const CellGrid* g : {&ws.Form1.StringGrid1, &ws.Form1.StringGrid3}) {
        cells.push_back(std::to_string(g->RowCount()));
        for (int r = kFirstLine; r < g->RowCount(); ++r)
            for (int c = 0; c < g->ColCount(); ++c) cells.push_back(g->Cell(c, r));
    }
    return cells;
}

// The fitting window's Opt marks belong to the lines they were set on: a typed formula replaces
// every line, so the marks go, except on the lines of an unknown amount (X·nH2O), which are marked
// "Selected", ready for Found_Matching and Optimize.
void MarkUnknownAmounts(Workspace& ws, const std::vector<FormulaLine>& lines) {
    CellGrid& unit = ws.Form8.StringGrid1;
    const bool any =
        std::any_of(lines.begin(), lines.end(), [](const FormulaLine& l) { return l.selected; });
    if (any && unit.RowCount() < static_cast<int>(lines.size()) + 1)
        unit.SetRowCount(static_cast<int>(lines.size()) + 1);
    for (int r = 1; r < unit.RowCount(); ++r)
        unit.SetCell(
            form8::UnitCol::Opt, r,
            r <= static_cast<int>(lines.size()) && lines[r - 1].selected ? "Selected" : "");
}

}  // namespace

void BuildFormulaClick(Workspace& ws, const std::string& text) {
    if (Trim(text).empty()) return;
    TFormulaBar& bar = ws.Form1.FormulaBar;
    Remember(bar, text);
    LazyLoadGuard(ws);
    // A charge at the end ("[Ru(bpy)3]2+", "SO4^2-") is no part of the formula lines: it names
    // the ion of the isotope window.
    chem::Ion charged;
    try {
        charged = chem::SplitCharge(text);
    } catch (const chem::IonError& e) {
        throw FormulaError(e.message, e.position, text);
    }
    // Without a charge the formula goes on as typed, so that its messages quote it whole.
    FormulaReading reading =
        ReadFormula(charged.charge != 0 ? charged.formula : text, FormulaLibraryOf(ws));
    bar.error.clear();
    bar.errorNote.clear();
    bar.errorPosition = 0;
    bar.warnings = std::move(reading.warnings);
    WriteLines(ws, reading.lines);
    MarkUnknownAmounts(ws, reading.lines);
    bar.builtHydrate.clear();
    for (const FormulaLine& l : reading.lines) bar.builtHydrate.push_back(l.hydrate);
    TForm11& f11 = ws.Form11;
    // A formula without charge drops the ion that an earlier charged formula set, not one the
    // user chose in the isotope window.
    if (charged.charge != 0 || f11.ionFromFormula) {
        f11.Ion.Text = charged.charge != 0
                           ? "[M]" + chem::ChargeText(charged.charge, charged.radical)
                           : std::string();
        f11.ionFromFormula = charged.charge != 0;
        auto onChange = std::move(f11.SpinEdit1.OnChange);
        f11.SpinEdit1.OnChange = nullptr;
        f11.SpinEdit1.SetText(IntToStr(charged.charge != 0 ? charged.charge : 1));
        f11.SpinEdit1.OnChange = std::move(onChange);
    }
    bar.builtLines = LineCells(ws);
    Calculate1Click(ws);
    bar.builtLines = LineCells(ws);
}

void BuildClick(Workspace& ws) { BuildFormulaClick(ws, ws.Form1.FormulaBar.Formula.Text); }

void BuildBoxClick(Workspace& ws) {
    TFormulaBar& bar = ws.Form1.FormulaBar;
    try {
        BuildClick(ws);
    } catch (const FormulaError& e) {
        bar.error = e.message;
        bar.errorPosition = e.position;
        bar.errorNote = e.note;
        bar.warnings.clear();
    }
}

bool FormulaDescribesLines(const Workspace& ws) {
    const TFormulaBar& bar = ws.Form1.FormulaBar;
    return !bar.builtLines.empty() && bar.builtLines == LineCells(ws);
}

void FormulaHistoryUp(Workspace& ws) {
    TFormulaBar& bar = ws.Form1.FormulaBar;
    if (bar.historyPos == 0 || bar.history.empty()) return;
    if (bar.historyPos >= bar.history.size()) {
        bar.draft = bar.Formula.Text;
        bar.historyPos = bar.history.size();
    }
    --bar.historyPos;
    bar.Formula.Text = bar.history[bar.historyPos];
}

void FormulaHistoryDown(Workspace& ws) {
    TFormulaBar& bar = ws.Form1.FormulaBar;
    if (bar.historyPos >= bar.history.size()) return;
    ++bar.historyPos;
    bar.Formula.Text =
        bar.historyPos == bar.history.size() ? bar.draft : bar.history[bar.historyPos];
}

std::string HillText(const Workspace& ws) { return HillFormula(ws); }

std::string FormulaWeightText(const Workspace& ws) {
    try {
        return TwoDecimalText(StrToFloat(ws.Form1.Weight.Text)) + " g/mol";
    } catch (const ConversionError&) {
        return "";
    }
}

}  // namespace tess::form1
