#include "composition/Editing.h"

#include "app/Initialize.h"
#include "app/Workspace.h"
#include "composition/Calculate.h"
#include "composition/CellPlaces.h"
#include "core/NumberText.h"
#include "fragments/Library.h"

namespace tess {

namespace form1 {

void StringGrid1SelectCell(Workspace& ws, int col, int row) {
    TForm1& f1 = ws.Form1;
    f1.SpinEdit1.MaxValue = f1.StringGrid1.ColCount() - 1;
    f1.SpinEdit2.MaxValue = f1.StringGrid1.RowCount() - 1;
    f1.SpinEdit1.SetValue(col);
    f1.SpinEdit2.SetValue(row);
}

void StringGrid1MouseDown(Workspace& ws, int screenX, int screenY) {
    ws.xmouse = screenX;
    ws.ymouse = screenY;
}

void StringGrid1Click(Workspace& ws) {
    LazyLoadGuard(ws);
    TForm1& f1 = ws.Form1;
    TForm3& f3 = ws.Form3;
    const int col = f1.SpinEdit1.Value();
    const int row = f1.SpinEdit2.Value();

    if (col == FormulaCol::Scale) {
        // The Scale of a line that holds a fragment opens the amount dialog where the mouse was.
        if (!Trim(f1.StringGrid1.Cell(FormulaCol::Composition, row)).empty()) {
            ws.Form2.Edit1.Text = f1.StringGrid1.Cell(FormulaCol::Scale, row);
            ws.Form2.Window.MoveTo(ws.xmouse, ws.ymouse);
            ws.Form2.Window.Show();
        }
        return;
    }

    f3.Window.Show();
    if (ws.ngroup <= 0) return;

    if (!f1.StringGrid1.Cell(FormulaCol::Group, row).empty()) {
        // The library moves to the line's fragment, ready to replace it by another.
        const int group = IntAt(f1.StringGrid1.Cell(FormulaCol::Group, row),
                                [&] { return mainplace::GroupNumber(row); });
        if (group != f3.SpinEdit1.Value()) f3.SpinEdit1.SetValue(group);
        const int fragment = IntAt(f1.StringGrid1.Cell(FormulaCol::Fragment, row),
                                   [&] { return mainplace::FragmentNumber(row); });
        if (fragment != f3.SpinEdit2.Value()) f3.SpinEdit2.SetValue(fragment);
        return;
    }

    f3.SpinEdit1.MinValue = 1;
    f3.SpinEdit1.MaxValue = ws.ngroup;
    if (Trim(f3.Group.Text).empty()) {
        f3.SpinEdit1.SetValue(1);
        f3.Group.Text = ws.groupf[1];
    }
    LoadGroupFile(ws, f3.Group.Text);

    using form3::ElementGridRow;
    f3.StringGrid1.SetCell(form3::kLabelCol, ElementGridRow::Count, "Scl");
    for (int k = 1; k <= ws.nelem; ++k)
        f3.StringGrid1.SetCell(k, ElementGridRow::Count, f3.StringGrid2.Cell(k, 0));
    f3.Fragment.Text = f3.StringGrid2.Cell(form3::FragmentCol::Name, 0);
    f3.SpinEdit2.SetValue(1);
    f3.Composition.Text =
        CompositionText(f3.StringGrid1, ElementGridRow::Count, f3.StringGrid1, ws.nelem);
}

void AddFragment1Click(Workspace& ws) {
    LazyLoadGuard(ws);
    TForm1& f1 = ws.Form1;
    CellGrid& formula = f1.StringGrid1;
    if (formula.RowCount() > kFirstLine + 1 ||
        !formula.Cell(FormulaCol::Composition, kFirstLine).empty()) {
        formula.SetRowCount(formula.RowCount() + 1);
        f1.StringGrid3.SetRowCount(formula.RowCount());
        StringGrid1SelectCell(ws, f1.SpinEdit1.Value(), formula.RowCount() - 1);
    } else {
        // The window's first line is still empty: use it rather than add another.
        StringGrid1SelectCell(ws, FormulaCol::Composition, kFirstLine);
    }
    StringGrid1Click(ws);
    ws.Form3.Window.Show();
}

void AddClick(Workspace& ws) { AddFragment1Click(ws); }

}  // namespace form1

namespace form2 {

void OK1Click(Workspace& ws) {
    TForm1& f1 = ws.Form1;
    const int col = f1.SpinEdit1.Value();
    const int row = f1.SpinEdit2.Value();
    // The dialog is modeless: by now the selection may be another kind of cell (a composition,
    // a name, a group number), which a Scale must not overwrite.
    if (col != 0 || row < 1 || row >= f1.StringGrid1.RowCount()) {
        ws.platform.ShowMessage(
            "Select the Scale cell of a formula line first, then press OK again.");
        return;
    }
    f1.StringGrid1.SetCell(col, row, ws.Form2.Edit1.Text);
    form1::Calculate1Click(ws);
    ws.Form2.Window.Hide();
}

}  // namespace form2

}  // namespace tess
