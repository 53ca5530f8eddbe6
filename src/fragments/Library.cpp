#include "fragments/Library.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "app/Initialize.h"
#include "app/Workspace.h"
#include "composition/Calculate.h"
#include "core/CellGrid.h"
#include "core/CellNumber.h"
#include "core/FolderLock.h"
#include "core/NumberText.h"
#include "core/TextFile.h"
#include "data/DataFolder.h"

namespace tess {

std::string CompositionText(const CellGrid& counts, int row, const CellGrid& symbols, int nelem) {
    std::string text;
    for (int k = 1; k <= nelem; ++k) {
        const std::string& count = counts.Cell(k, row);
        const int n = StrToInt(count);
        if (n == 0) continue;
        text += symbols.Cell(k, form3::ElementGridRow::Symbol);
        if (n != 1) text += count;  // as it stands, sign and all
    }
    return text;
}

std::string CompositionText(const CellGrid& counts, int row, const CellGrid& symbols, int nelem,
                            const std::function<std::string(int)>& place) {
    std::string text;
    for (int k = 1; k <= nelem; ++k) {
        const std::string& count = counts.Cell(k, row);
        const int n = IntAt(count, [&] { return place(k); });
        if (n == 0) continue;
        text += symbols.Cell(k, form3::ElementGridRow::Symbol);
        if (n != 1) text += count;  // as it stands, sign and all
    }
    return text;
}

namespace fragplace {

std::string Symbol(const CellGrid& elementGrid, int k) {
    std::string s = Trim(elementGrid.Cell(k, form3::ElementGridRow::Symbol));
    return s.empty() ? "element " + IntToStr(k) : s;
}

std::string TableCount(const CellGrid& elementGrid, int row, int k) {
    return CellPlace("Fragment table", 0,
                     "fragment " + IntToStr(row + 1) + ", " + Symbol(elementGrid, k));
}

std::string EditorCount(const CellGrid& elementGrid, int k) {
    return CellPlace("Fragment editor", 0, Symbol(elementGrid, k));
}

}  // namespace fragplace

namespace form3 {

namespace {

// Puts fragment table row `row` into the editor (counts into element grid row 2, name into the
// Fragment box). A row that is not in the table (a group left without fragments, or a fragment
// number typed beyond the group) shows an empty fragment: zero counts and no name, so that
// nothing outside the table is read and a later OK places no stale counts.
void ShowFragmentRow(Workspace& ws, int row) {
    TForm3& f3 = ws.Form3;
    const bool inTable = row >= 0 && row < f3.StringGrid2.RowCount();
    for (int k = 1; k <= ws.nelem; ++k)
        f3.StringGrid1.SetCell(k, ElementGridRow::Count,
                               inTable ? f3.StringGrid2.Cell(k, row) : std::string("0"));
    f3.Fragment.Text = inTable ? f3.StringGrid2.Cell(FragmentCol::Name, row) : std::string();
}

void ShowComposition(Workspace& ws) {
    ws.Form3.Composition.Text =
        CompositionText(ws.Form3.StringGrid1, ElementGridRow::Count, ws.Form3.StringGrid1, ws.nelem,
                        [&](int k) { return fragplace::EditorCount(ws.Form3.StringGrid1, k); });
}

void RepaintMainWindowAndPause(Workspace& ws) {
    ws.platform.Repaint(1);
    ws.platform.Sleep(100);
}

void WriteFormulaHeaders(Workspace& ws) {
    TForm1& f1 = ws.Form1;
    using form1::FormulaCol;
    using form1::kHeaderRow;
    f1.StringGrid1.SetCell(FormulaCol::Scale, kHeaderRow, "Scale");
    f1.StringGrid1.SetCell(FormulaCol::Composition, kHeaderRow, "Composition");
    f1.StringGrid1.SetCell(FormulaCol::Name, kHeaderRow, "Name of Fragment");
    for (int k = form1::kFirstElement; k < f1.StringGrid2.ColCount(); ++k)
        f1.StringGrid3.SetCell(k, kHeaderRow, f1.StringGrid2.Cell(k, form1::ElementRow::Symbol));
}

bool LineIsUnfilled(const CellGrid& formula, int row) {
    using form1::FormulaCol;
    return formula.Cell(FormulaCol::Scale, row).empty() &&
           formula.Cell(FormulaCol::Composition, row).empty() &&
           formula.Cell(FormulaCol::Name, row).empty();
}

bool LineIsFilled(const CellGrid& formula, int row) {
    using form1::FormulaCol;
    return !formula.Cell(FormulaCol::Scale, row).empty() &&
           !formula.Cell(FormulaCol::Composition, row).empty() &&
           !formula.Cell(FormulaCol::Name, row).empty();
}

}  // namespace

// Select group, steps 2 to 6: the group file named `name` into the table, fragment 1 shown.
void LoadAndShowGroup(Workspace& ws, const std::string& name) {
    TForm3& f3 = ws.Form3;
    LoadGroupFile(ws, name);
    ShowFragmentRow(ws, 0);
    f3.SpinEdit2.SetValue(1);
    ShowComposition(ws);
}

void SpinEdit1Change(Workspace& ws) {
    TForm3& f3 = ws.Form3;
    const int g = f3.SpinEdit1.Value();
    // A typed number that names no listed group selects nothing.
    if (g < 1 || g > ws.ngroup || g > kMaxGroups) return;
    f3.Group.Text = ws.groupf[g];
    LoadAndShowGroup(ws, ws.groupf[g]);
}

void SpinEdit2Change(Workspace& ws) {
    ShowFragmentRow(ws, ws.Form3.SpinEdit2.Value() - 1);
    ShowComposition(ws);
}

void StringGrid2SelectCell(Workspace& ws, int col, int row) { ws.Form3.Sel2 = {col, row}; }

void StringGrid2DblClick(Workspace& ws) { ws.Form3.SpinEdit2.SetValue(ws.Form3.Sel2.Row + 1); }

void StringGrid1SelectCell(Workspace& ws, int col, int row) { ws.Form3.Sel1 = {col, row}; }

void StringGrid1MouseDown(Workspace& ws, int screenX, int screenY) {
    ws.Form3.xmouse = screenX;
    ws.Form3.ymouse = screenY;
}

void StringGrid1Click(Workspace& ws) {
    TForm3& f3 = ws.Form3;
    if (f3.Sel1.Row != ElementGridRow::Count) return;
    ws.Form5.Edit1.Text = f3.StringGrid1.Cell(f3.Sel1.Col, f3.Sel1.Row);
    ws.Form5.Window.MoveTo(f3.xmouse, f3.ymouse);
    ws.Form5.Window.Show();
}

void OKClick(Workspace& ws) {
    TForm1& f1 = ws.Form1;
    TForm3& f3 = ws.Form3;
    const int s = f1.SpinEdit2.Value();
    WriteFormulaHeaders(ws);
    using form1::FormulaCol;
    f1.StringGrid1.SetCell(FormulaCol::Scale, s, "1");
    RepaintMainWindowAndPause(ws);
    for (int k = 1; k <= ws.nelem; ++k)
        f1.StringGrid3.SetCell(k, s, f3.StringGrid1.Cell(k, ElementGridRow::Count));
    f1.StringGrid1.SetCell(FormulaCol::Composition, s, f3.Composition.Text);
    f1.StringGrid1.SetCell(FormulaCol::Name, s, f3.Fragment.Text);
    f1.StringGrid1.SetCell(FormulaCol::Group, s, IntToStr(f3.SpinEdit1.Value()));
    f1.StringGrid1.SetCell(FormulaCol::Fragment, s, IntToStr(f3.SpinEdit2.Value()));
    RepaintMainWindowAndPause(ws);
    form1::Calculate1Click(ws);
    f3.Window.Hide();
}

void DeleteClick(Workspace& ws) {
    TForm1& f1 = ws.Form1;
    CellGrid& formula = f1.StringGrid1;
    CellGrid& counts = f1.StringGrid3;

    // A line added at the end but never filled goes first, whatever line is selected.
    if (LineIsUnfilled(formula, formula.RowCount() - 1)) {
        if (formula.RowCount() > 2) {
            formula.SetRowCount(formula.RowCount() - 1);
            counts.SetRowCount(counts.RowCount() - 1);
        }
        ws.Form3.Window.Hide();
        return;
    }

    using form1::FormulaCol;
    using form1::kFirstLine;
    const int s = f1.SpinEdit2.Value();
    int target = kFirstLine;
    for (int r = kFirstLine; r < formula.RowCount(); ++r) {
        if (r == s) continue;
        if (r != target) {
            for (int c = FormulaCol::Scale; c <= FormulaCol::Fragment; ++c)
                formula.SetCell(c, target, formula.Cell(c, r));
            for (int c = 0; c < counts.ColCount(); ++c)
                counts.SetCell(c, target, counts.Cell(c, r));
        }
        ++target;
    }

    if (formula.RowCount() == 2) {
        for (int c = FormulaCol::Scale; c <= FormulaCol::Fragment; ++c)
            formula.SetCell(c, kFirstLine, "");
    } else {
        formula.SetRowCount(formula.RowCount() - 1);
    }

    if (counts.RowCount() == 2) {
        for (int c = 0; c < counts.ColCount(); ++c) counts.SetCell(c, kFirstLine, "");
        CellGrid& totals = f1.StringGrid4;
        for (int r : {form1::TotalsRow::Total, form1::TotalsRow::Percent})
            for (int k = form1::kFirstElement; k < totals.ColCount(); ++k)
                totals.SetCell(k, r, "0");
        CellGrid& results = f1.StringGrid5;
        for (int r = kFirstLine; r < results.RowCount(); ++r)
            for (int c = form1::ResultsCol::Element; c <= form1::ResultsCol::Percent; ++c)
                results.SetCell(c, r, "");
        f1.Weight.Text.clear();
    } else {
        counts.SetRowCount(counts.RowCount() - 1);
    }

    WriteFormulaHeaders(ws);
    if (LineIsFilled(formula, formula.RowCount() - 1)) form1::Calculate1Click(ws);
    ws.Form3.Window.Hide();
}

void CancelClick(Workspace& ws) { ws.Form3.Window.Hide(); }

void NewGroupClick(Workspace& ws) {
    ws.Form6.Window.MoveTo(ws.Form3.xmouse, ws.Form3.ymouse);
    ws.Form6.Window.Show();
}

void NewClick(Workspace& ws) {
    TForm3& f3 = ws.Form3;
    const int cols = f3.StringGrid1.ColCount();
    for (int k = 1; k < cols; ++k) f3.StringGrid1.SetCell(k, ElementGridRow::Count, "0");
    f3.Fragment.Text = "Enter_New_Name";
    f3.Composition.Text.clear();

    CellGrid& table = f3.StringGrid2;
    const int row = table.RowCount();
    table.SetRowCount(row + 1);
    for (int k = FragmentCol::FirstCount; k < cols; ++k)
        table.SetCell(k, row, f3.StringGrid1.Cell(k, ElementGridRow::Count));
    table.SetCell(FragmentCol::Name, row, f3.Fragment.Text);

    f3.SpinEdit2.MaxValue += 1;
    f3.SpinEdit2.SetValue(f3.SpinEdit2.MaxValue);
}

void UpdateClick(Workspace& ws) {
    TForm3& f3 = ws.Form3;
    // The group file holds one fragment per line and a TAB before the name: a name holding one
    // of these (a line end pasted into the box) would no longer load.
    if (f3.Fragment.Text.find_first_of(std::string_view("\t\r\n\0", 4)) != std::string::npos) {
        ws.platform.ShowMessage(
            "The fragment name must not contain tabs, line ends or NUL characters: the group "
            "file could not be read again. The fragment was not updated.");
        return;
    }
    std::replace(f3.Fragment.Text.begin(), f3.Fragment.Text.end(), ' ', '_');
    // Writes to a fragment number beyond the table are dropped by the table itself.
    const int row = f3.SpinEdit2.Value() - 1;
    for (int k = FragmentCol::FirstCount; k < f3.StringGrid1.ColCount(); ++k)
        f3.StringGrid2.SetCell(k, row, f3.StringGrid1.Cell(k, ElementGridRow::Count));
    f3.StringGrid2.SetCell(FragmentCol::Name, row, f3.Fragment.Text);
}

void RemoveClick(Workspace& ws) {
    TForm3& f3 = ws.Form3;
    CellGrid& table = f3.StringGrid2;
    const int removed = f3.SpinEdit2.Value() - 1;
    // A fragment number that names no row removes nothing (instead of dropping the last row).
    if (removed < 0 || removed >= table.RowCount()) return;
    for (int r = removed + 1; r < table.RowCount(); ++r)
        for (int c = 0; c < table.ColCount(); ++c) table.SetCell(c, r - 1, table.Cell(c, r));
    table.SetRowCount(table.RowCount() - 1);
    f3.SpinEdit2.MaxValue -= 1;

    // Fragment 1 is shown afresh even when it was selected already. With the last fragment gone
    // the selector clamps to 0 and the editor shows an empty fragment.
    const std::string before = f3.SpinEdit2.Text();
    f3.SpinEdit2.SetValue(1);
    if (f3.SpinEdit2.Text() == before) SpinEdit2Change(ws);
}

void SaveClick(Workspace& ws) {
    TForm3& f3 = ws.Form3;
    const CellGrid& table = f3.StringGrid2;
    const std::string name = f3.Group.Text;
    const std::string quotedName = "\"" + name + "\"";
    // Only a table loaded whole from the named file may replace it: after a load that stopped
    // part-way the rows after the bad line would be lost.
    if (f3.loadedGroup.empty() || f3.loadedGroup != name) {
        ws.platform.ShowMessage("The fragment table does not hold the whole group " + quotedName +
                                ": its file could not be read to the end. Choose the group "
                                "again to load it. The group file was not saved.");
        return;
    }
    if (!NameStaysInDataFolder(name)) {
        ws.platform.ShowMessage("The group file " + quotedName +
                                " lies outside the data folder; Tessaline reads it but never "
                                "writes it. The group file was not saved.");
        return;
    }
    // A file without lines is no group file: the loader would refuse it for ever after.
    if (table.RowCount() == 0) {
        ws.platform.ShowMessage("The group " + quotedName +
                                " has no fragments left, and a group file needs at least one. "
                                "Add a fragment with New first. The group file was not saved.");
        return;
    }
    // A count that is not a whole number (a typo stored with Update) would make the group file
    // unreadable from that line on; such a table is not saved.
    for (int r = 0; r < table.RowCount(); ++r) {
        for (int c = FragmentCol::FirstCount; c < table.ColCount(); ++c) {
            int count;
            if (!TryStrToInt(table.Cell(c, r), count)) {
                ws.platform.ShowMessage("Fragment " + IntToStr(r + 1) + " (" +
                                        table.Cell(FragmentCol::Name, r) + "): the count of " +
                                        ws.Form3.StringGrid1.Cell(c, ElementGridRow::Symbol) +
                                        " is \"" + table.Cell(c, r) +
                                        "\", not a whole number. The group file was not saved.");
                return;
            }
        }
    }
    std::string content;
    for (int r = 0; r < table.RowCount(); ++r) {
        for (int c = FragmentCol::FirstCount; c < table.ColCount(); ++c) {
            content += table.Cell(c, r);
            content += '\t';
        }
        content += table.Cell(FragmentCol::Name, r);
        content += kLineEnd;
    }
    // Through a temporary file and a rename: a failed write leaves the old group file whole.
    // Under the data folder's lock, and only over the file that was loaded: when another window
    // or program wrote it meanwhile, the user decides (never while the lock is held).
    const std::string path = JoinPath(ws.dirinfo0, name);
    std::optional<FileIdentity> expected = f3.loadedIdentity;
    for (;;) {
        std::optional<FileIdentity> now;
        {
            FolderLock lock(ws.dirinfo0);
            now = IdentityOf(path);
            if (now == expected) {
                f3.loadedIdentity = ReplaceFile(path, content, WriteFor::DataFolder);
                return;
            }
        }
        const int answer = ws.platform.Ask(
            "The group file " + quotedName +
                " has changed on disk since it was loaded (another Tessaline window or another "
                "program wrote it).\nOverwrite it with this table, reload it from the disk "
                "(the changes made here are lost), or cancel?",
            {"Overwrite", "Reload", "Cancel"});
        if (answer == 0) {
            expected = now;  // asked again should it change once more before the write
            continue;
        }
        if (answer == 1) LoadAndShowGroup(ws, name);
        return;
    }
}

void GroupClick(Workspace& ws) {
    TForm7& f7 = ws.Form7;
    f7.Window.Show();
    const int rows = std::clamp(ws.Form3.SpinEdit1.MaxValue, 0, kMaxGroups);
    f7.StringGrid1.SetRowCount(rows);
    for (int i = 1; i <= rows; ++i)
        f7.StringGrid1.SetCell(form7::GroupCol::File, i - 1, ws.groupf[i]);
}

void CompositionClick(Workspace& ws) {
    TForm4& f4 = ws.Form4;
    const CellGrid& table = ws.Form3.StringGrid2;
    f4.Window.Show();
    f4.StringGrid1.SetRowCount(table.RowCount());
    for (int r = 0; r < table.RowCount(); ++r) {
        f4.StringGrid1.SetCell(form4::PickCol::Name, r, table.Cell(FragmentCol::Name, r));
        f4.StringGrid1.SetCell(
            form4::PickCol::Composition, r,
            CompositionText(table, r, ws.Form3.StringGrid1, ws.nelem, [&](int k) {
                return fragplace::TableCount(ws.Form3.StringGrid1, r, k);
            }));
    }
}

}  // namespace form3

}  // namespace tess
