/*
 * Turns the workspace's live tables and boxes into a Worksheet value and puts such a value back.
 * Saving, and the test for unsaved changes in Document.cpp, go through CaptureWorksheet, which
 * only reads. Opening calls ApplyWorksheet first, which checks the names against the loaded data,
 * takes a Snapshot, fills the formula, recalculates, and then fills the fitting and isotope
 * windows. RestoreIsotopePattern must follow it, because it draws from the formula and boxes
 * ApplyWorksheet has set. Cell texts use the user's decimal separator, while a number's text
 * inside a Worksheet uses '.', so cells cross over through ValueOfCell and CellOfValue.
 */
#include "worksheet/Worksheet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>

#include "app/Workspace.h"
#include "composition/Calculate.h"
#include "composition/HandOff.h"
#include "core/NumberText.h"
#include "core/TextFile.h"
#include "fitting/Fitting.h"
#include "isotopes/Plot.h"

namespace tess {

namespace {

using form1::FormulaCol;
using form8::ElementCol;
using form8::UnitCol;

std::string quoted(const std::string& s) { return "\"" + s + "\""; }
std::string Escape(std::string_view s) { return WorksheetEscape(s); }

// Sorts a cell into Empty, Number or Text by trying to convert it. Text that is not a number is
// kept as typed instead of being refused, so a remark in a Found cell survives saving and opening.
WorksheetValue ValueOfCell(const std::string& text) {
    WorksheetValue v;
    if (text.empty()) return v;
    try {
        v.number = static_cast<double>(StrToFloat(text));
        v.kind = WorksheetValue::Number;
        // 48.10 stays 48.10: the trailing zero says how precisely the value was measured.
        v.text = WorksheetTypedDigits(text, v.number, formatSettings().DecimalSeparator);
    } catch (const ConversionError&) {
        // The conversion threw before the kind was set, so both fields are filled here.
        v.kind = WorksheetValue::Text;
        v.text = text;
    }
    return v;
}

// The inverse of ValueOfCell, for the separator in use now: a value typed as 48,10 under a decimal
// comma is shown as 48.10 where the point is used.
std::string CellOfValue(const WorksheetValue& v) {
    switch (v.kind) {
        case WorksheetValue::Empty:
            return {};
        case WorksheetValue::Number: {
            // The typed digits are used only while they still agree with the number. Without them,
            // or when the check gives nothing, the cell is written from the number itself.
            if (v.text.empty() || WorksheetTypedDigits(v.text, v.number, '.').empty())
                return WorksheetCellText(v.number);
            std::string cell = v.text;
            for (char& c : cell)
                if (c == '.') c = formatSettings().DecimalSeparator;
            return cell;
        }
        case WorksheetValue::Text:
            return v.text;
    }
    return {};
}

// Decides which rows CaptureWorksheet leaves out. A count of "0" is text too, so a row whose name,
// composition and Scale were cleared still counts as a line while its counts hold zeros. Column 0
// of the counts is not looked at.
bool LineIsEmpty(const Workspace& ws, int r) {
    const CellGrid& formula = ws.Form1.StringGrid1;
    const CellGrid& counts = ws.Form1.StringGrid3;
    if (!formula.Cell(FormulaCol::Scale, r).empty() ||
        !formula.Cell(FormulaCol::Composition, r).empty() ||
        !formula.Cell(FormulaCol::Name, r).empty())
        return false;
    for (int k = 1; k < counts.ColCount(); ++k)
        if (!counts.Cell(k, r).empty()) return false;
    return true;
}

// A spin edit's text set without its change action: the controls are restored as a whole and
// the pattern is redrawn once, at the end.
void SetQuietly(SpinEdit& s, const std::string& text) {
    auto onChange = std::move(s.OnChange);
    // Moving from the action does not promise to leave it empty, so it is cleared explicitly
    // before the text changes.
    s.OnChange = nullptr;
    s.SetText(text);
    s.OnChange = std::move(onChange);
}

std::string FoundHeaderText(int number) { return "Found" + IntToStr(number) + " (%)"; }

// Copies a table cell by cell, so that its revision only ever grows and every view notices.
void AssignGrid(CellGrid& dst, const CellGrid& src) {
    // The size is set first, so that each cell copied below exists in the target and surplus rows
    // and columns are gone.
    dst.SetColCount(src.ColCount());
    dst.SetRowCount(src.RowCount());
    for (int r = 0; r < src.RowCount(); ++r)
        for (int c = 0; c < src.ColCount(); ++c) dst.SetCell(c, r, src.Cell(c, r));
}

// The fitting window's tables, selections and weights from another copy of it; where the window
// is and whether it shows stay.
void AssignFittingTables(TForm8& to, const TForm8& from) {
    AssignGrid(to.StringGrid1, from.StringGrid1);
    AssignGrid(to.StringGrid2, from.StringGrid2);
    AssignGrid(to.StringGrid3, from.StringGrid3);
    AssignGrid(to.StringGrid4, from.StringGrid4);
    to.Sel1 = from.Sel1;
    to.Sel2 = from.Sel2;
    to.Squares = from.Squares;
    to.wunit = from.wunit;
}

// What ApplyWorksheet may change before the isotope pattern, to put back when it fails.
struct Snapshot {
    // A copy of the whole window, though Restore puts back only its tables, weight, check box and
    // the two spin edits; the formula box is kept separately in formulaBox.
    TForm1 form1;
    double fw;
    TForm8 form8;
    // Only the window states of these four are held here; the isotope window's contents follow
    // field by field.
    WindowState form2, form9, form10, form11;
    std::string formula, charge, threshold, edit1, edit2;
    bool labels;
    EditBox ion, foundMz, tolerance, method;
    bool exactLabels;
    bool keepSolvent;
    std::string formulaBox;

    // Copies by value, so later changes to the workspace do not reach the snapshot. It has to be
    // built before the first change.
    explicit Snapshot(const Workspace& ws)
        : form1(ws.Form1),
          fw(ws.fw),
          form8(ws.Form8),
          form2(ws.Form2.Window),
          form9(ws.Form9.Window),
          form10(ws.Form10.Window),
          form11(ws.Form11.Window),
          formula(ws.Form11.Formula.Text),
          charge(ws.Form11.SpinEdit1.Text()),
          threshold(ws.Form11.SpinEdit2.Text()),
          edit1(ws.Form11.Edit1.Text),
          edit2(ws.Form11.Edit2.Text),
          labels(ws.Form11.CheckBox1.Checked),
          ion(ws.Form11.Ion),
          foundMz(ws.Form11.FoundMz),
          tolerance(ws.Form11.Tolerance),
          method(ws.Form11.Method),
          exactLabels(ws.Form11.ExactLabels.Checked),
          keepSolvent(ws.Form11.KeepSolvent.Checked),
          formulaBox(ws.Form1.FormulaBar.Formula.Text) {}

    // Writes the saved values into the existing windows instead of replacing the window objects,
    // so the tables go through AssignGrid and the isotope spin edits keep their change actions. A
    // control that ApplyWorksheet newly changes needs a field here and a line below to be put
    // back.
    void Restore(Workspace& ws) const {
        TForm1& f1 = ws.Form1;
        AssignGrid(f1.StringGrid1, form1.StringGrid1);
        AssignGrid(f1.StringGrid2, form1.StringGrid2);
        AssignGrid(f1.StringGrid3, form1.StringGrid3);
        AssignGrid(f1.StringGrid4, form1.StringGrid4);
        AssignGrid(f1.StringGrid5, form1.StringGrid5);
        f1.Weight = form1.Weight;
        f1.Correlate_with_MS = form1.Correlate_with_MS;
        f1.SpinEdit1.SetText(form1.SpinEdit1.Text());
        f1.SpinEdit2.SetText(form1.SpinEdit2.Text());
        ws.fw = fw;
        AssignFittingTables(ws.Form8, form8);
        // AssignFittingTables leaves the window state alone, so it is restored separately:
        // PutFitting may have hidden the window.
        ws.Form8.Window = form8.Window;
        ws.Form2.Window = form2;
        ws.Form9.Window = form9;
        ws.Form10.Window = form10;
        ws.Form11.Window = form11;
        ws.Form11.Formula.Text = formula;
        SetQuietly(ws.Form11.SpinEdit1, charge);
        SetQuietly(ws.Form11.SpinEdit2, threshold);
        ws.Form11.Edit1.Text = edit1;
        ws.Form11.Edit2.Text = edit2;
        ws.Form11.CheckBox1.Checked = labels;
        ws.Form11.Ion = ion;
        ws.Form11.FoundMz = foundMz;
        ws.Form11.Tolerance = tolerance;
        ws.Form11.Method = method;
        ws.Form11.ExactLabels.Checked = exactLabels;
        ws.Form11.KeepSolvent.Checked = keepSolvent;
        ws.Form1.FormulaBar.Formula.Text = formulaBox;
    }
};

// The fitting window as it is before any Found_Matching; its place on the screen stays.
void ResetFittingWindow(Workspace& ws) {
    AssignFittingTables(ws.Form8, TForm8{});
    ws.Form8.Window.Hide();
}

// Fills the formula and count tables from the worksheet's lines, with line i of the list in row i
// + 1. `column` and `group` must hold each symbol and group file the lines name, which
// ApplyWorksheet has checked; at() would throw otherwise. Weights and totals of a non-empty
// formula are left to the calculation that follows.
void PutFormula(Workspace& ws, const Worksheet& sheet, const std::map<std::string, int>& column,
                const std::map<std::string, int>& group) {
    TForm1& f1 = ws.Form1;
    CellGrid& formula = f1.StringGrid1;
    CellGrid& counts = f1.StringGrid3;
    const int n = static_cast<int>(sheet.lines.size());
    // One header row and one row per line, but never fewer than two rows: 3 lines give 4 rows, and
    // no lines give 2, the second one blank.
    const int rows = n + 1 < 2 ? 2 : n + 1;
    formula.SetRowCount(rows);
    counts.SetRowCount(rows);
    for (int r = form1::kFirstLine; r < rows; ++r) {
        // Every column is cleared, Group and Fragment included, so a line without a group file
        // does not inherit the numbers of the line that stood in its row before.
        for (int c = 0; c < formula.ColCount(); ++c) formula.SetCell(c, r, "");
        for (int k = 0; k < counts.ColCount(); ++k) counts.SetCell(k, r, "");
    }
    if (n > 0) {
        // The headers, as placing a fragment writes them.
        formula.SetCell(FormulaCol::Scale, form1::kHeaderRow, "Scale");
        formula.SetCell(FormulaCol::Composition, form1::kHeaderRow, "Composition");
        formula.SetCell(FormulaCol::Name, form1::kHeaderRow, "Name of Fragment");
        for (int k = form1::kFirstElement; k < f1.StringGrid2.ColCount(); ++k)
            counts.SetCell(k, form1::kHeaderRow, f1.StringGrid2.Cell(k, form1::ElementRow::Symbol));
    }
    for (int i = 0; i < n; ++i) {
        const WorksheetLine& l = sheet.lines[i];
        const int r = i + 1;
        formula.SetCell(FormulaCol::Scale, r, CellOfValue(l.scale));
        formula.SetCell(FormulaCol::Composition, r, l.composition);
        formula.SetCell(FormulaCol::Name, r, l.name);
        if (!l.groupFile.empty()) {
            // The worksheet names the group by its file; the cell needs the number that file has
            // in the current list, which may differ from the one at saving.
            formula.SetCell(FormulaCol::Group, r, IntToStr(group.at(l.groupFile)));
            formula.SetCell(FormulaCol::Fragment, r, IntToStr(l.fragment));
        }
        // Elements the line does not name get "0", not an empty cell, since CaptureWorksheet reads
        // each count of a line as a whole number.
        for (int k = 1; k < counts.ColCount(); ++k) counts.SetCell(k, r, "0");
        for (const WorksheetCount& c : l.counts)
            counts.SetCell(column.at(c.symbol), r, IntToStr(c.count));
    }
    if (n == 0) {
        // No formula: the tables as deleting the last line leaves them.
        CellGrid& totals = f1.StringGrid4;
        for (int r = form1::TotalsRow::Total; r <= form1::TotalsRow::Percent; ++r)
            for (int k = 1; k < totals.ColCount(); ++k) totals.SetCell(k, r, "0");
        f1.StringGrid5.SetRowCount(2);
        for (int c = 0; c < f1.StringGrid5.ColCount(); ++c)
            f1.StringGrid5.SetCell(c, form1::kFirstLine, "");
        // No calculation runs for an empty formula, so the old weight has to be cleared here, both
        // the text and the number behind it.
        f1.Weight.Text.clear();
        ws.fw = 0;
    }
    // A new worksheet has no selected line.
    f1.SpinEdit1.SetValue(0);
    f1.SpinEdit2.SetValue(0);
}

// Rebuilds the fitting window in a fixed order: reset, widen the tables, let Found_Matching fill
// the calculated columns, then enter the found values. It must run after the main window has been
// recalculated.
void PutFitting(Workspace& ws, const Worksheet& sheet) {
    ResetFittingWindow(ws);
    // Found values belong to formula lines, so without lines the window stays reset and hidden,
    // whatever else the worksheet says.
    if (!sheet.hasFitting || sheet.lines.empty()) return;
    TForm8& f8 = ws.Form8;
    CellGrid& unit = f8.StringGrid1;
    CellGrid& elem = f8.StringGrid2;
    unit.SetColCount(UnitCol::FirstFound + sheet.lineFoundColumns);
    // The first Found column keeps the header it has after the reset. The next one, at FirstFound
    // + 1, gets number 2, so "Found2 (%)".
    for (int c = UnitCol::FirstFound + 1; c < unit.ColCount(); ++c)
        unit.SetCell(c, form8::kHeaderRow, FoundHeaderText(c - UnitCol::FirstFound + 1));
    elem.SetColCount(ElementCol::FirstFound + sheet.elementFoundColumns);
    // The element table starts with three Found columns of its own, so the first header written
    // here is for FirstFound + 3, "Found4 (%)".
    for (int c = ElementCol::FirstFound + 3; c < elem.ColCount(); ++c)
        elem.SetCell(c, form8::kHeaderRow, FoundHeaderText(c - ElementCol::FirstFound + 1));

    // The calculated columns come from the recalculated main window, as Found_Matching takes them.
    form1::FoundMatching1Click(ws);

    for (const WorksheetFoundLine& f : sheet.foundLines) {
        unit.SetCell(UnitCol::Opt, f.line, f.selected ? kWorksheetSelected : "");
        for (size_t i = 0; i < f.values.size(); ++i)
            unit.SetCell(UnitCol::FirstFound + static_cast<int>(i), f.line,
                         CellOfValue(f.values[i]));
    }
    for (const WorksheetFoundElement& f : sheet.foundElements) {
        int row = -1;
        for (int r = form8::kFirstRow; r < elem.RowCount() && row < 0; ++r)
            if (Trim(elem.Cell(ElementCol::Elem, r)) == f.symbol) row = r;
        if (row < 0) {
            // Found values of an element the formula no longer holds keep a row of their own.
            row = elem.RowCount();
            // The old row count is the index of the new last row: with 5 rows, 0 to 4, the element
            // goes into row 5 and the table grows to 6.
            elem.SetRowCount(row + 1);
            elem.SetCell(ElementCol::Elem, row, f.symbol);
        }
        for (size_t i = 0; i < f.values.size(); ++i)
            elem.SetCell(ElementCol::FirstFound + static_cast<int>(i), row,
                         CellOfValue(f.values[i]));
    }
}

// The x range boxes; nothing entered gives them the texts they start with.
void PutRange(TForm11& f11, const Worksheet& sheet) {
    const TForm11 fresh;
    f11.Edit1.Text =
        sheet.xFrom.kind == WorksheetValue::Empty ? fresh.Edit1.Text : CellOfValue(sheet.xFrom);
    f11.Edit2.Text =
        sheet.xTo.kind == WorksheetValue::Empty ? fresh.Edit2.Text : CellOfValue(sheet.xTo);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::string WorksheetCellText(double x) {
    // The short form is tried first and kept only if it reads back to exactly the same double. For
    // 0.1 + 0.2 a text of 15 digits gives 0.3, another double, so 0.30000000000000004 is written
    // instead.
    const std::string general = GeneralText(x);
    try {
        if (static_cast<double>(StrToFloat(general)) == x) return general;
    } catch (const ConversionError&) {
    }
    // More than 15 digits: 17 significant digits always read back to the same double, also
    // through the extended precision the tables are read with.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.17g", x);
    std::string s = buf;
    for (char& c : s)
        if (c == '.') c = formatSettings().DecimalSeparator;
    return s;
}

// Builds the worksheet from the state of the windows without changing them, and throws InOutError
// naming the line or element when something cannot be held. Because the text made from the result
// decides whether there are unsaved changes, whatever is read here marks the worksheet as changed
// when it is edited. The selected line and the window places are not read, so they do not.
Worksheet CaptureWorksheet(const Workspace& ws) {
    Worksheet sheet;
    const TForm1& f1 = ws.Form1;
    const CellGrid& formula = f1.StringGrid1;
    const CellGrid& counts = f1.StringGrid3;
    const CellGrid& elements = f1.StringGrid2;

    // Formula row -> worksheet line (0: left out).
    std::vector<int> lineOfRow(static_cast<size_t>(formula.RowCount()) + 1, 0);
    for (int r = form1::kFirstLine; r < formula.RowCount(); ++r) {
        if (LineIsEmpty(ws, r)) continue;
        const std::string where = "Formula line " + IntToStr(r);
        WorksheetLine l;
        l.scale = ValueOfCell(formula.Cell(FormulaCol::Scale, r));
        l.composition = formula.Cell(FormulaCol::Composition, r);
        l.name = formula.Cell(FormulaCol::Name, r);
        // What a worksheet may not hold is not written either: the file would not open again.
        if (l.scale.kind == WorksheetValue::Number && l.scale.number < 0)
            throw InOutError(where + " has the negative Scale " +
                             formula.Cell(FormulaCol::Scale, r) +
                             "; a worksheet holds Scales of 0 or more.");
        if (l.name.size() > kMaxWorksheetName || l.composition.size() > kMaxWorksheetComposition)
            throw InOutError(where + " has a name or composition of " +
                             std::to_string(std::max(l.name.size(), l.composition.size())) +
                             " characters, more than a worksheet holds.");
        const std::string& groupText = formula.Cell(FormulaCol::Group, r);
        if (!groupText.empty()) {
            int g = 0;
            // The range is tested before groupf is indexed; the order of these conditions matters.
            if (!TryStrToInt(groupText, g) || g < 1 || g > ws.ngroup || ws.groupf[g].empty())
                throw InOutError(where + " names the group " + quoted(groupText) +
                                 ", which is not listed.");
            // The file name is stored and not the group's number, so the worksheet still opens
            // when the list of groups has been reordered.
            l.groupFile = ws.groupf[g];
            if (!TryStrToInt(formula.Cell(FormulaCol::Fragment, r), l.fragment) || l.fragment < 1)
                throw InOutError(where + " has the fragment number " +
                                 quoted(formula.Cell(FormulaCol::Fragment, r)) +
                                 ", which is not 1 or more.");
        }
        std::set<std::string> seen;
        for (int k = 1; k < counts.ColCount(); ++k) {
            const std::string& text = counts.Cell(k, r);
            if (text == "0") continue;
            const std::string symbol = Trim(elements.Cell(k, form1::ElementRow::Symbol));
            int n = 0;
            if (!TryStrToInt(text, n))
                throw InOutError(where + ": the count " + quoted(text) + " of " + symbol +
                                 " is not a whole number.");
            // Catches a zero spelled otherwise than the plain "0" skipped above.
            if (n == 0) continue;
            if (n < 0)
                throw InOutError(where + " counts " + IntToStr(n) + " atoms of " + symbol +
                                 "; a worksheet holds counts of 0 or more.");
            if (symbol.empty())
                throw InOutError(where + " counts atoms of element " + IntToStr(k) +
                                 ", which has no symbol.");
            // Counts are stored by symbol, and on opening a symbol leads to one column only, so
            // two non-zero counts under the same symbol could not be told apart. A second column
            // of that name does no harm while its count is 0.
            if (!seen.insert(symbol).second)
                throw InOutError(where + " counts " + symbol +
                                 " twice: the element table names it twice.");
            l.counts.push_back({symbol, n});
        }
        sheet.lines.push_back(std::move(l));
        // Taken after the push, so line numbers start at 1 and 0 stays free to mean a row left
        // out.
        lineOfRow[r] = static_cast<int>(sheet.lines.size());
    }

    const TForm8& f8 = ws.Form8;
    const CellGrid& unit = f8.StringGrid1;
    const CellGrid& elem = f8.StringGrid2;
    sheet.lineFoundColumns =
        std::max(kWorksheetMinLineFound, unit.ColCount() - UnitCol::FirstFound);
    sheet.elementFoundColumns =
        std::max(kWorksheetMinElementFound, elem.ColCount() - ElementCol::FirstFound);
    // Bounded by both tables: lineOfRow has entries only for formula rows, and the fitting table
    // may have a different number of rows.
    for (int r = form8::kFirstRow; r < unit.RowCount() && r < formula.RowCount(); ++r) {
        if (lineOfRow[r] == 0) continue;
        WorksheetFoundLine f;
        f.line = lineOfRow[r];
        f.selected = unit.Cell(UnitCol::Opt, r) == kWorksheetSelected;
        bool any = f.selected;
        for (int i = 0; i < sheet.lineFoundColumns; ++i) {
            f.values.push_back(ValueOfCell(unit.Cell(UnitCol::FirstFound + i, r)));
            any = any || f.values.back().kind != WorksheetValue::Empty;
        }
        // A row with neither a selection nor a found value is not stored; on opening it comes back
        // blank from the reset tables.
        if (any) sheet.foundLines.push_back(std::move(f));
    }
    std::set<std::string> symbols;
    for (int r = form8::kFirstRow; r < elem.RowCount(); ++r) {
        WorksheetFoundElement f;
        bool any = false;
        for (int i = 0; i < sheet.elementFoundColumns; ++i) {
            f.values.push_back(ValueOfCell(elem.Cell(ElementCol::FirstFound + i, r)));
            any = any || f.values.back().kind != WorksheetValue::Empty;
        }
        // Rows without found values are skipped before the symbol is checked, so a blank row at
        // the end of the table is no error.
        if (!any) continue;
        f.symbol = Trim(elem.Cell(ElementCol::Elem, r));
        if (f.symbol.empty())
            throw InOutError(
                "Row " + IntToStr(r) +
                " of the fitting window's element table has found values but no element.");
        if (!symbols.insert(f.symbol).second)
            throw InOutError("The fitting window's element table holds found values for " +
                             f.symbol + " twice.");
        sheet.foundElements.push_back(std::move(f));
    }
    // Added Found columns count as fitting data even while they are empty, so that a widened table
    // keeps its width when the worksheet is opened again.
    sheet.hasFitting = !sheet.foundLines.empty() || !sheet.foundElements.empty() ||
                       sheet.lineFoundColumns > kWorksheetMinLineFound ||
                       sheet.elementFoundColumns > kWorksheetMinElementFound;

    const TForm11& f11 = ws.Form11;
    sheet.charge = f11.SpinEdit1.Value();
    sheet.threshold = f11.SpinEdit2.Value();
    sheet.positionLabels = f11.CheckBox1.Checked;
    // Only the fact that a pattern was drawn is stored, not its peaks; RestoreIsotopePattern
    // calculates it anew.
    sheet.pattern = !f11.Formula.Text.empty() && !sheet.lines.empty();
    // Without a pattern the range boxes hold nothing of the worksheet's: the next calculation
    // draws with the automatic range.
    if (sheet.pattern) {
        sheet.xFrom = ValueOfCell(f11.Edit1.Text);
        sheet.xTo = ValueOfCell(f11.Edit2.Text);
    }
    sheet.ion = f11.Ion.Text;
    sheet.foundMz = f11.FoundMz.Text;
    sheet.tolerance = f11.Tolerance.Text;
    sheet.method = f11.Method.Text;
    sheet.exactLabels = f11.ExactLabels.Checked;
    sheet.keepSolvent = f11.KeepSolvent.Checked;
    sheet.correlate = f1.Correlate_with_MS.Checked;
    sheet.formulaBox = f1.FormulaBar.Formula.Text;
    if (f11.measured.loaded) {
        sheet.measured = true;
        sheet.matchTolerance = f11.measured.Tolerance.Text;
        sheet.measuredSource = f11.measured.source;
        // Measured peaks are copied into the worksheet, so opening it does not need the file they
        // came from.
        for (const chem::Peak& p : f11.measured.peaks) sheet.peaks.emplace_back(p.mz, p.intensity);
    }
    return sheet;
}

// Replaces the work in the windows by the worksheet. Names and fragment numbers are checked first
// and throw WorksheetError before any change; a failure after that restores the snapshot and
// passes the exception on. The pattern itself is not drawn here.
void ApplyWorksheet(Workspace& ws, const Worksheet& sheet, const std::string& fileName) {
    // Everything the worksheet names must exist in the data set in use before anything changes.
    std::map<std::string, int> column;
    const CellGrid& elements = ws.Form1.StringGrid2;
    // Counting down lets the lowest column overwrite the others: for a symbol in columns 3 and 7,
    // 7 is entered first and then replaced by 3. The groups below are numbered the same way.
    for (int k = elements.ColCount() - 1; k >= 1; --k) {
        const std::string s = Trim(elements.Cell(k, form1::ElementRow::Symbol));
        if (!s.empty()) column[s] = k;  // the first column of a symbol wins
    }
    std::map<std::string, int> group;
    for (int g = ws.ngroup; g >= 1; --g)
        if (!ws.groupf[g].empty()) group[ws.groupf[g]] = g;
    std::vector<std::string> missingElements, missingGroups;
    // Lists each missing symbol once, in the order it is first needed.
    auto needElement = [&](const std::string& s) {
        if (!column.count(s) &&
            std::find(missingElements.begin(), missingElements.end(), s) == missingElements.end())
            missingElements.push_back(s);
    };
    for (const WorksheetLine& l : sheet.lines) {
        for (const WorksheetCount& c : l.counts) needElement(c.symbol);
        if (!l.groupFile.empty() && !group.count(l.groupFile) &&
            std::find(missingGroups.begin(), missingGroups.end(), l.groupFile) ==
                missingGroups.end())
            missingGroups.push_back(l.groupFile);
    }
    // Found values may name an element that no line counts any more, so those symbols are checked
    // as well.
    for (const WorksheetFoundElement& f : sheet.foundElements) needElement(f.symbol);
    // Both lists are complete before anything is thrown, so a single message names everything the
    // data set lacks.
    if (!missingElements.empty() || !missingGroups.empty()) {
        std::string msg =
            "The worksheet " + quoted(fileName) + " cannot be opened with the data in use:";
        if (!missingElements.empty()) {
            msg += missingElements.size() == 1 ? "\nthe element " : "\nthe elements ";
            for (size_t i = 0; i < missingElements.size(); ++i)
                msg += (i ? ", " : "") + Escape(missingElements[i]);
            msg += missingElements.size() == 1 ? " is" : " are";
            msg += " not in the element table " + quoted(ws.elemsfile);
        }
        if (!missingGroups.empty()) {
            msg += missingGroups.size() == 1 ? "\nthe group file " : "\nthe group files ";
            for (size_t i = 0; i < missingGroups.size(); ++i)
                msg += (i ? ", " : "") + quoted(Escape(missingGroups[i]));
            msg += missingGroups.size() == 1 ? " is" : " are";
            msg += " not listed in Kestra.ini";
        }
        throw WorksheetError(msg + ".\nNothing was changed.");
    }
    // A fragment number beyond its group would make a click on the line select another
    // fragment.
    std::map<std::string, size_t> fragments;
    for (const WorksheetLine& l : sheet.lines) {
        if (l.groupFile.empty()) continue;
        // Each group file is read once, however many lines use it, and its number of text lines is
        // taken as its number of fragments.
        if (!fragments.count(l.groupFile)) {
            try {
                fragments[l.groupFile] = ReadLines(JoinPath(ws.dirinfo0, l.groupFile)).size();
            } catch (const PlatformError&) {
                fragments[l.groupFile] = 0;  // unreadable: its own message comes when it is used
            }
        }
        const size_t n = fragments[l.groupFile];
        // The last fragment is still allowed: with 12 in the file, 12 passes and 13 is refused. A
        // count of 0, from an empty or unreadable file, skips the check.
        if (n > 0 && static_cast<size_t>(l.fragment) > n)
            throw WorksheetError("Cannot open the worksheet " + quoted(fileName) + ": line " +
                                 std::to_string(l.fileLine) + ": it names fragment " +
                                 std::to_string(l.fragment) + " of the group file " +
                                 quoted(Escape(l.groupFile)) + ", which holds " +
                                 std::to_string(n) + " fragments.\nNothing was changed.");
    }

    // Taken only after the checks, so a refused worksheet costs no copy, and outside the try
    // block, whose handler needs it.
    const Snapshot before(ws);
    try {
        // Dialogs that were opened on a cell of the old worksheet would write into the new one.
        ws.Form2.Window.Hide();
        ws.Form9.Window.Hide();
        ws.Form10.Window.Hide();

        PutFormula(ws, sheet, column, group);
        ws.Form1.Correlate_with_MS.Checked = false;  // the pattern comes last, once
        // Recalculates weights and totals from the new counts. PutFitting comes after it because
        // Found_Matching takes its calculated columns from these results.
        if (!sheet.lines.empty()) form1::Calculate1Click(ws);
        PutFitting(ws, sheet);

        TForm11& f11 = ws.Form11;
        SetQuietly(f11.SpinEdit1, IntToStr(sheet.charge));
        SetQuietly(f11.SpinEdit2, IntToStr(sheet.threshold));
        f11.CheckBox1.Checked = sheet.positionLabels;
        f11.Ion.Text = sheet.ion;
        f11.FoundMz.Text = sheet.foundMz;
        f11.Tolerance.Text = sheet.tolerance;
        f11.Method.Text = sheet.method;
        f11.ExactLabels.Checked = sheet.exactLabels;
        f11.KeepSolvent.Checked = sheet.keepSolvent;
        PutRange(f11, sheet);
        // Set only now, since the calculation above had to run with the box off.
        ws.Form1.Correlate_with_MS.Checked = sheet.correlate;
        ws.Form1.FormulaBar.Formula.Text = sheet.formulaBox;
        // The same condition under which RestoreIsotopePattern returns without drawing; the two
        // have to stay in step, or an old pattern would remain on show or a new one be missing.
        if (!(sheet.pattern || sheet.correlate) || sheet.lines.empty()) {
            // The isotope window would show another worksheet's pattern.
            f11.Formula.Text.clear();
            f11.Window.Hide();
        }
        // The measured list of this worksheet, or none; matched when the pattern is drawn.
        form11::MeasuredPeaks& m = f11.measured;
        // Starting from a fresh object drops the previous worksheet's peaks and matches even when
        // this one has no measured list.
        m = form11::MeasuredPeaks{};
        m.Tolerance.Text = sheet.matchTolerance;
        if (sheet.measured) {
            m.loaded = true;
            m.source = sheet.measuredSource;
            for (const auto& [mz, intensity] : sheet.peaks) m.peaks.push_back({mz, intensity});
            m.reading = "From " + m.source +
                        ", kept in the worksheet: " + std::to_string(m.peaks.size()) + " peaks.";
        }
        form11::UpdateMatch(ws);
    } catch (...) {
        before.Restore(ws);
        throw;
    }
}

// The last step of opening, called once the document already counts as opened: an exception here
// leaves the new worksheet in place, without the undo ApplyWorksheet has. It calculates the
// pattern, puts the saved range back into the boxes and redraws if that range still meets the
// pattern.
void RestoreIsotopePattern(Workspace& ws, const Worksheet& sheet) {
    if (!(sheet.pattern || sheet.correlate) || sheet.lines.empty()) return;
    form1::Mass_SpecClick(ws);
    TForm11& f11 = ws.Form11;
    // The calculation drew with the automatic range; the worksheet's range replaces it.
    PutRange(f11, sheet);
    // A range is applied only when both ends are numbers; otherwise the automatic drawing stays
    // and the boxes show the worksheet's texts.
    if (!form11::PatternReady(f11) || sheet.xFrom.kind != WorksheetValue::Number ||
        sheet.xTo.kind != WorksheetValue::Number)
        return;
    // The pattern's own range, from the calculation's automatic redraw.
    const double autoFrom = f11.dxmin, autoTo = f11.dxmax;
    // The two ends may have been entered in either order, so 82 to 76 is compared as 76 to 82.
    const double savedLow = std::min(sheet.xFrom.number, sheet.xTo.number);
    const double savedHigh = std::max(sheet.xFrom.number, sheet.xTo.number);
    // Ranges that only touch count as apart. With a pattern from 76 to 82, a saved range of 70 to
    // 76 is replaced, while 70 to 77 is kept and drawn.
    if (savedHigh <= std::min(autoFrom, autoTo) || savedLow >= std::max(autoFrom, autoTo)) {
        // Drawn over the saved range the plot would be empty: the element table or the
        // abundances changed since the worksheet was saved.
        f11.Edit1.Text = GeneralText(autoFrom);
        f11.Edit2.Text = GeneralText(autoTo);
        ws.platform.ShowMessage("The saved m/z range " + CellOfValue(sheet.xFrom) + " to " +
                                CellOfValue(sheet.xTo) + " no longer contains the pattern of " +
                                f11.Formula.Text + ", which lies between " + GeneralText(autoFrom) +
                                " and " + GeneralText(autoTo) +
                                ". The plot shows the pattern's own range.");
        return;
    }
    // Redraws the plot with the range now in the boxes.
    form11::Button1Click(ws);
}

}  // namespace tess
