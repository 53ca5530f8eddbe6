// The user's editing of the formula in the main window: selection, the click that opens the amount
// dialog or the fragment library, Add_Fragment, and the amount dialog's OK. Data:
// tests/fixtures/fragments (C, H, O; group 1 solvents: benzene, methane, ethanol, water, acetone;
// group 2 ligands: acetate, vacancy).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../fragments/LibraryFixture.h"
#include "composition/Editing.h"
#include "core/Errors.h"
#include "fragments/Library.h"

namespace tess {
namespace {

using form1::ElementRow;
using form1::FormulaCol;
using form1::kFirstLine;
using form1::kHeaderRow;
using form1::ResultsCol;
using form1::TotalsRow;
using testing::LibraryData;

// Puts fragment `fragment` of group `group` on formula line `line` through the library's OK.
void Place(LibraryData& d, int line, int group, int fragment) {
    // A library that is already visible is not opened again, so several placements can follow one
    // another in one test.
    if (!d.ws.Form3.Window.Visible) d.Open();
    TForm1& f1 = d.ws.Form1;
    // Row 0 is the header, so line n needs n + 1 rows. Both tables grow together because row r of
    // StringGrid3 holds the atom counts of formula line r. Tables that are long enough are not
    // shortened, which keeps lines placed earlier.
    if (f1.StringGrid1.RowCount() <= line) {
        f1.StringGrid1.SetRowCount(line + 1);
        f1.StringGrid3.SetRowCount(line + 1);
    }
    // OK fills the selected formula line, so the selection has to be made before OKClick.
    form1::StringGrid1SelectCell(d.ws, FormulaCol::Composition, line);
    // The group is set first, because a fragment number only means something within its group: 2
    // is methane in group 1 and vacancy in group 2.
    d.ws.Form3.SpinEdit1.SetValue(group);
    d.ws.Form3.SpinEdit2.SetValue(fragment);
    form3::OKClick(d.ws);
}

TEST(FormulaSelection, RecordsTheCellWithinTheTableAndThePressPosition) {
    LibraryData d;
    TForm1& f1 = d.ws.Form1;
    f1.StringGrid1.SetRowCount(4);
    form1::StringGrid1SelectCell(d.ws, FormulaCol::Name, 3);
    EXPECT_EQ(f1.SpinEdit1.Value(), 2);
    EXPECT_EQ(f1.SpinEdit2.Value(), 3);
    EXPECT_EQ(f1.SpinEdit1.MaxValue, 4);
    EXPECT_EQ(f1.SpinEdit2.MaxValue, 3);
    form1::StringGrid1MouseDown(d.ws, 415, 96);
    EXPECT_EQ(d.ws.xmouse, 415);
    EXPECT_EQ(d.ws.ymouse, 96);
}

// Load() is deliberately not called here: the click itself has to read the data, and init_check
// turning 1 is the sign that it did.
TEST(FormulaClick, OnAnEmptyLineLoadsTheDataAndOpensTheLibraryOnGroupOne) {
    LibraryData d;
    form1::StringGrid1SelectCell(d.ws, FormulaCol::Composition, kFirstLine);
    form1::StringGrid1Click(d.ws);
    const TForm3& f3 = d.ws.Form3;
    EXPECT_EQ(d.ws.init_check, 1);
    EXPECT_TRUE(f3.Window.Visible);
    EXPECT_EQ(f3.SpinEdit1.Value(), 1);
    EXPECT_EQ(f3.Group.Text, "solvents.txt");
    // This table has no header row: the five solvents take rows 0 to 4, so fragment n stands in
    // row n - 1.
    EXPECT_EQ(f3.StringGrid2.RowCount(), 5);
    EXPECT_EQ(f3.StringGrid1.Cell(form3::kLabelCol, form3::ElementGridRow::Count), "Scl");
    // The counts are in the order of the element list, C, H, O.
    EXPECT_EQ(d.EditorCounts(), "6|6|0");
    EXPECT_EQ(f3.Fragment.Text, "benzene");
    EXPECT_EQ(f3.SpinEdit2.Value(), 1);
    EXPECT_EQ(f3.Composition.Text, "C6H6");
    EXPECT_FALSE(d.ws.Form2.Window.Visible);
}

TEST(FormulaClick, ALoadThatFailsStopsBeforeAnythingIsShown) {
    LibraryData d;
    d.dir.write("Kestra.ini", "elems.txt\r\nmissing.txt\r\n");
    form1::StringGrid1SelectCell(d.ws, FormulaCol::Composition, kFirstLine);
    EXPECT_THROW(form1::StringGrid1Click(d.ws), InOutError);
    // The flag stays 0 after a load that broke off, so half-read data do not count as loaded.
    EXPECT_EQ(d.ws.init_check, 0);
    EXPECT_FALSE(d.ws.Form3.Window.Visible);
}

TEST(FormulaClick, ScaleCellOpensTheAmountDialogOnlyOnAFilledLine) {
    LibraryData d;
    d.Load();
    // Hidden first, so that the check below can tell whether the click opened the library.
    d.ws.Form3.Window.Hide();
    form1::StringGrid1SelectCell(d.ws, FormulaCol::Scale, kFirstLine);
    form1::StringGrid1MouseDown(d.ws, 120, 80);
    form1::StringGrid1Click(d.ws);  // empty line: nothing opens
    EXPECT_FALSE(d.ws.Form2.Window.Visible);
    EXPECT_FALSE(d.ws.Form3.Window.Visible);

    Place(d, 1, 1, 3);
    // Placing a fragment writes the Scale "1"; a different text shows that the dialog takes its
    // value from the cell.
    d.ws.Form1.StringGrid1.SetCell(FormulaCol::Scale, kFirstLine, "0.25");
    form1::StringGrid1SelectCell(d.ws, FormulaCol::Scale, kFirstLine);
    form1::StringGrid1MouseDown(d.ws, 130, 90);
    form1::StringGrid1Click(d.ws);
    EXPECT_TRUE(d.ws.Form2.Window.Visible);
    EXPECT_EQ(d.ws.Form2.Edit1.Text, "0.25");
    // The dialog opens where the mouse was last pressed, (130, 90), not at the earlier press on
    // the empty line.
    EXPECT_EQ(d.ws.Form2.Window.Left, 130);
    EXPECT_EQ(d.ws.Form2.Window.Top, 90);
    EXPECT_FALSE(d.ws.Form3.Window.Visible);
}

TEST(FormulaClick, AFilledLineMovesTheLibraryToItsFragment) {
    LibraryData d;
    d.Load();
    Place(d, 1, 2, 2);  // vacancy
    Place(d, 2, 1, 4);  // water
    form1::StringGrid1SelectCell(d.ws, FormulaCol::Name, kFirstLine);
    form1::StringGrid1Click(d.ws);
    EXPECT_TRUE(d.ws.Form3.Window.Visible);
    EXPECT_EQ(d.ws.Form3.SpinEdit1.Value(), 2);
    EXPECT_EQ(d.ws.Form3.SpinEdit2.Value(), 2);
    EXPECT_EQ(d.ws.Form3.Group.Text, "ligands.txt");
    EXPECT_EQ(d.ws.Form3.Fragment.Text, "vacancy");

    // Its fragment already shown: the library keeps what the user has edited since.
    d.ws.Form3.Fragment.Text = "vacancy, edited";
    form1::StringGrid1Click(d.ws);
    EXPECT_EQ(d.ws.Form3.Fragment.Text, "vacancy, edited");
}

TEST(FormulaClick, WithNoGroupListedOnlyShowsTheLibrary) {
    LibraryData d;
    d.ws.init_check = 1;  // loaded from a list that names no group
    form1::StringGrid1SelectCell(d.ws, FormulaCol::Composition, kFirstLine);
    form1::StringGrid1Click(d.ws);
    EXPECT_TRUE(d.ws.Form3.Window.Visible);
    // With no group to read, the fields still hold their initial texts.
    EXPECT_EQ(d.ws.Form3.Group.Text, "Group");
    EXPECT_EQ(d.ws.Form3.Fragment.Text, "Fragment");
}

TEST(FormulaClick, AGroupNumberThatIsNotAnIntegerStops) {
    LibraryData d;
    d.Load();
    Place(d, 1, 1, 2);
    // The group number is kept as cell text and converted only when a click follows it to the
    // library. An empty group cell is no error; text that is not an integer is.
    d.ws.Form1.StringGrid1.SetCell(FormulaCol::Group, kFirstLine, "two");
    form1::StringGrid1SelectCell(d.ws, FormulaCol::Composition, kFirstLine);
    EXPECT_THROW(form1::StringGrid1Click(d.ws), ConversionError);
}

TEST(AddFragment, FirstUseTakesTheEmptyLineThenAppends) {
    LibraryData d;
    TForm1& f1 = d.ws.Form1;
    form1::AddFragment1Click(d.ws);
    // The table starts with the header and one empty line, and that line is used instead of adding
    // a second.
    EXPECT_EQ(f1.StringGrid1.RowCount(), 2);
    EXPECT_EQ(f1.SpinEdit1.Value(), 1);
    EXPECT_EQ(f1.SpinEdit2.Value(), 1);
    EXPECT_TRUE(d.ws.Form3.Window.Visible);
    EXPECT_EQ(d.ws.Form3.Fragment.Text, "benzene");
    form3::OKClick(d.ws);

    form1::StringGrid1SelectCell(d.ws, FormulaCol::Name, kFirstLine);
    form1::AddClick(d.ws);
    EXPECT_EQ(f1.StringGrid1.RowCount(), 3);
    EXPECT_EQ(f1.StringGrid3.RowCount(), 3);
    EXPECT_EQ(f1.SpinEdit1.Value(), 2);  // the column stays
    EXPECT_EQ(f1.SpinEdit2.Value(), 2);
    EXPECT_TRUE(d.ws.Form3.Window.Visible);
}

TEST(AddFragment, AfterDeletionsAppendsAfterTheLastLine) {
    LibraryData d;
    d.Load();
    Place(d, 1, 1, 1);
    Place(d, 2, 1, 2);
    Place(d, 3, 1, 3);
    form1::StringGrid1SelectCell(d.ws, FormulaCol::Composition, kFirstLine);
    form3::DeleteClick(d.ws);
    form1::StringGrid1SelectCell(d.ws, FormulaCol::Composition, kFirstLine);
    form1::AddFragment1Click(d.ws);
    EXPECT_EQ(d.ws.Form1.StringGrid1.RowCount(), 4);
    EXPECT_EQ(d.ws.Form1.SpinEdit2.Value(), 3);
}

TEST(AddFragment, ColumnZeroLeftSelectedOpensNoDialogAndKeepsTheLibrary) {
    LibraryData d;
    d.Load();
    Place(d, 1, 1, 2);
    d.ws.Form3.SpinEdit2.SetValue(4);  // the library shows water
    form1::StringGrid1SelectCell(d.ws, FormulaCol::Scale, kFirstLine);
    form1::AddFragment1Click(d.ws);
    EXPECT_EQ(d.ws.Form1.SpinEdit1.Value(), 0);
    EXPECT_EQ(d.ws.Form1.SpinEdit2.Value(), 2);
    // Column 0 is the Scale, whose click opens the amount dialog on a filled line; the line just
    // added is still empty.
    EXPECT_FALSE(d.ws.Form2.Window.Visible);
    EXPECT_TRUE(d.ws.Form3.Window.Visible);
    EXPECT_EQ(d.ws.Form3.Fragment.Text, "water");
}

TEST(AmountDialog, OkWritesTheScaleAndRecalculates) {
    // The description's example: a Scale of 2.5 on a line whose fragment holds C 2 adds 5 to the
    // total of C. Line 1 benzene C6H6 x 1, line 2 ethanol C2H6O x 2.5: C 6 + 5 = 11, H 6 + 15.
    LibraryData d;
    d.Load();
    Place(d, 1, 1, 1);
    Place(d, 2, 1, 3);
    // Placing has already calculated with both Scales at 1: C 6 + 2 = 8.
    ASSERT_EQ(d.ws.Form1.StringGrid4.Cell(1, TotalsRow::Total), "8");
    form1::StringGrid1SelectCell(d.ws, FormulaCol::Scale, 2);
    form1::StringGrid1Click(d.ws);
    ASSERT_TRUE(d.ws.Form2.Window.Visible);
    d.ws.Form2.Edit1.Text = "2.5";
    form2::OK1Click(d.ws);
    EXPECT_EQ(d.ws.Form1.StringGrid1.Cell(FormulaCol::Scale, 2), "2.5");
    EXPECT_EQ(d.ws.Form1.StringGrid4.Cell(1, TotalsRow::Total), "11");
    EXPECT_EQ(d.ws.Form1.StringGrid4.Cell(2, TotalsRow::Total), "21");
    // Only ethanol contains O: 1 x 2.5.
    EXPECT_EQ(d.ws.Form1.StringGrid4.Cell(3, TotalsRow::Total), "2.5");
    EXPECT_FALSE(d.ws.Form2.Window.Visible);
}

TEST(AmountDialog, AScaleThatIsNotANumberStaysInTheCellAndTheDialogStaysOpen) {
    LibraryData d;
    d.Load();
    Place(d, 1, 1, 3);
    form1::StringGrid1SelectCell(d.ws, FormulaCol::Scale, kFirstLine);
    form1::StringGrid1Click(d.ws);
    d.ws.Form2.Edit1.Text = "two";
    // OK writes the cell, then calculates, then hides the dialog. The C count 2 makes the
    // calculation convert the Scale, and the error leaves before the hiding, so the text can be
    // corrected in the open dialog.
    EXPECT_THROW(form2::OK1Click(d.ws), ConversionError);
    EXPECT_EQ(d.ws.Form1.StringGrid1.Cell(FormulaCol::Scale, kFirstLine), "two");
    EXPECT_TRUE(d.ws.Form2.Window.Visible);
}

TEST(AmountDialog, SelectionMovedOffTheScaleColumnWritesNothing) {
    // Mend: the dialog is modeless; a Scale typed for one cell must not overwrite a composition,
    // a name or a group number selected meanwhile.
    LibraryData d;
    d.Load();
    Place(d, 1, 1, 3);
    form1::StringGrid1SelectCell(d.ws, FormulaCol::Scale, kFirstLine);
    form1::StringGrid1Click(d.ws);
    for (int col :
         {FormulaCol::Composition, FormulaCol::Name, FormulaCol::Group, FormulaCol::Fragment}) {
        SCOPED_TRACE(col);
        const std::string before = d.ws.Form1.StringGrid1.Cell(col, kFirstLine);
        form1::StringGrid1SelectCell(d.ws, col, kFirstLine);
        // A valid Scale, so only the selected column can be the reason that nothing is written.
        d.ws.Form2.Edit1.Text = "2";
        form2::OK1Click(d.ws);
        EXPECT_EQ(d.ws.Form1.StringGrid1.Cell(col, kFirstLine), before);
        // The Scale typed is not redirected to the line's Scale cell either; it keeps the "1" from
        // placing.
        EXPECT_EQ(d.ws.Form1.StringGrid1.Cell(FormulaCol::Scale, kFirstLine), "1");
        EXPECT_TRUE(d.ws.Form2.Window.Visible);
    }
    // Each of the four refused columns gives one message, so the user learns that the Scale was
    // not taken.
    EXPECT_EQ(d.platform.messages.size(), 4u);
}

}  // namespace
}  // namespace tess
