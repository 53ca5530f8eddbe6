// The fitting window's tables: Found_Matching, the unit percentages, the found columns, the
// selection/click/double-click rules and the two "Found" dialogs.
//
// Numbers: the worked example of the fitting window's description (C 12.011, H 1.008, O 15.999;
// C6H6 x 1 and H2O x 0.5, fw 87.1215). Unit weights 6*12.011+6*1.008 = 78.114 and
// 0.5*(2*1.008+15.999) = 9.0075; their shares 100*78.114/87.1215 = 89.66099068542208... and
// 100*9.0075/87.1215 = 10.33900931457791... (40-digit decimal arithmetic by hand).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FittingSetup.h"
#include "core/Errors.h"
#include "fitting/Fitting.h"

namespace tess {
namespace {

using namespace fittingtest;

// Reads as many cells as the grid has columns at the moment, so comparing the result with a list
// checks the column count along with the texts.
std::vector<std::string> Row(const CellGrid& g, int r) {
    std::vector<std::string> out;
    for (int c = 0; c < g.ColCount(); ++c) out.push_back(g.Cell(c, r));
    return out;
}

// The parameter is the decimal separator in force while the test runs.
class FoundMatchingLocale : public ::testing::TestWithParam<char> {};

TEST_P(FoundMatchingLocale, WorkedExampleFillsBothTablesAndShowsTheWindow) {
    // Set before the session exists, so the setup and the handler both work with this separator.
    // Being declared first, it is also destroyed last, after the session.
    ScopedDecimalSeparator sep(GetParam());
    Session s;
    SetElements(s.ws, ExampleElements());
    SetFormula(s.ws, ExampleLines());

    form1::FoundMatching1Click(s.ws);

    const TForm8& f8 = s.ws.Form8;
    EXPECT_TRUE(f8.Window.Visible);
    // The header plus one row for each of the two formula lines.
    ASSERT_EQ(f8.StringGrid1.RowCount(), 3);
    EXPECT_EQ(Row(f8.StringGrid1, 0),
              (std::vector<std::string>{"Opt", "Scale", "Composition", "Calcd (%)", "Found1 (%)"}));
    EXPECT_EQ(f8.StringGrid1.Cell(form8::UnitCol::Scale, 1), "1");
    EXPECT_EQ(f8.StringGrid1.Cell(form8::UnitCol::Composition, 1), "C6H6");
    EXPECT_EQ(f8.StringGrid1.Cell(form8::UnitCol::Scale, 2), loc("0.5"));
    EXPECT_EQ(f8.StringGrid1.Cell(form8::UnitCol::Composition, 2), "H2O");
    // Unit weights are stored by table row, so slot 0 belongs to no unit and two units need three
    // slots. The assertion stops the test before the reads below could run past the end.
    ASSERT_GE(f8.wunit.size(), 3u);
    EXPECT_NEAR(f8.wunit[1], 78.114, 1e-12);
    EXPECT_NEAR(f8.wunit[2], 9.0075, 1e-12);
    // 15 significant digits are written.
    EXPECT_NEAR(static_cast<double>(StrToFloat(f8.StringGrid1.Cell(form8::UnitCol::Calcd, 1))),
                89.6609906854221, 1e-12);
    EXPECT_NEAR(static_cast<double>(StrToFloat(f8.StringGrid1.Cell(form8::UnitCol::Calcd, 2))),
                10.3390093145779, 1e-12);
    // The tolerance above would also accept a longer text such as 89.66099068542208. Comparing the
    // length, 16 characters with the separator, pins the 15 digits.
    EXPECT_EQ(f8.StringGrid1.Cell(form8::UnitCol::Calcd, 1).size(),
              std::string("89.6609906854221").size());

    ASSERT_EQ(f8.StringGrid2.RowCount(), 4);
    EXPECT_EQ(Row(f8.StringGrid2, 0),
              (std::vector<std::string>{"Elem", "Count", "Calcd (%)", "Found1 (%)", "Found2 (%)",
                                        "Found3 (%)"}));
    // Element percentages have two decimals, unlike the unit shares: 100 * 6 * 12.011 / 87.1215 =
    // 82.719..., written as 82.72.
    EXPECT_EQ(Row(f8.StringGrid2, 1),
              (std::vector<std::string>{"C", "6", loc("82.72"), "", "", ""}));
    // Counts are summed over the lines with their scales: 6 * 1 + 2 * 0.5 = 7. The share 100 *
    // 7.056 / 87.1215 = 8.099... keeps its trailing zero as 8.10.
    EXPECT_EQ(Row(f8.StringGrid2, 2),
              (std::vector<std::string>{"H", "7", loc("8.10"), "", "", ""}));
    EXPECT_EQ(Row(f8.StringGrid2, 3),
              (std::vector<std::string>{"O", loc("0.5"), loc("9.18"), "", "", ""}));
}

INSTANTIATE_TEST_SUITE_P(Separators, FoundMatchingLocale, ::testing::Values('.', ','));

TEST(CalcUnitW, UnitSharesFromScaleAndWeights) {
    struct Case {
        const char* name;
        std::vector<Line> lines;
        std::vector<std::string> calcd;  // column 3, rows 1..
    };
    const std::vector<Case> cases = {
        // One unit holds the whole weight, whatever it is made of.
        {"single unit", {{"2.5", "C6H6", {"6", "6", "0"}}}, {"100"}},
        {"scale 0 unit",
         {{"1", "C6H6", {"6", "6", "0"}}, {"0", "H2O", {"0", "2", "1"}}},
         {"100", "0"}},
        // Atom counts of 0 or below add nothing to the unit's weight (H -2 skipped:
        // 100*12.011/12.011).
        {"negative count skipped", {{"1", "CH-2", {"1", "-2", "0"}}}, {"100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        SetElements(s.ws, ExampleElements());
        // SetFormula also leaves a calculated formula weight in Form1.Weight, which Found_Matching
        // then divides by.
        SetFormula(s.ws, c.lines);
        form1::FoundMatching1Click(s.ws);
        // The expected list counts from 0 and the table's units from row 1, hence the + 1.
        for (size_t i = 0; i < c.calcd.size(); ++i)
            EXPECT_EQ(s.ws.Form8.StringGrid1.Cell(form8::UnitCol::Calcd, static_cast<int>(i) + 1),
                      c.calcd[i]);
    }
}

TEST(CalcUnitW, SizesTheUnitWeightsToAFormulaOfAnyLength) {
    Session s;
    SetElements(s.ws, ExampleElements());
    // Sixty equal lines of 2 * 1.008 + 15.999 = 18.015 each give a formula weight of 1080.9, so
    // each share is 100 / 60 = 1.666...
    std::vector<Line> lines(60, Line{"1", "H2O", {"0", "2", "1"}});
    SetFormula(s.ws, lines);
    form1::FoundMatching1Click(s.ws);
    // Slot 0 plus one slot for each of the 60 lines.
    ASSERT_EQ(s.ws.Form8.wunit.size(), 61u);
    EXPECT_NEAR(s.ws.Form8.wunit[60], 18.015, 1e-12);
    EXPECT_NEAR(
        static_cast<double>(StrToFloat(s.ws.Form8.StringGrid1.Cell(form8::UnitCol::Calcd, 60))),
        100.0 / 60, 1e-12);
}

// The Weight text is what CalcUnitW divides by; Found_Matching does not recalculate first.
TEST(CalcUnitW, BadFormulaWeightStopsAfterTheCopiedColumns) {
    struct Case {
        const char* weight;
        bool divisionByZero;  // else a conversion error
    };
    for (const Case& c : std::vector<Case>{{"0", true}, {"Weight", false}, {"", false}}) {
        SCOPED_TRACE(c.weight);
        Session s;
        SetElements(s.ws, ExampleElements());
        SetFormula(s.ws, ExampleLines());
        // Replaces the good weight that SetFormula left behind. "0" converts but cannot divide;
        // the other two texts fail at the conversion.
        s.ws.Form1.Weight.Text = c.weight;
        // A marker in the Calcd column: if it survives, the failure came before the first
        // percentage was written.
        s.ws.Form8.StringGrid1.SetCell(form8::UnitCol::Calcd, 1, "old");
        if (c.divisionByZero)
            EXPECT_THROW(form1::FoundMatching1Click(s.ws), DivisionByZero);
        else
            EXPECT_THROW(form1::FoundMatching1Click(s.ws), ConversionError);
        const TForm8& f8 = s.ws.Form8;
        EXPECT_EQ(f8.StringGrid1.Cell(form8::UnitCol::Scale, 2),
                  loc("0.5"));  // copied before the failure
        EXPECT_EQ(f8.StringGrid1.Cell(form8::UnitCol::Calcd, 1), "old");
        // Found_Matching works in a fixed order: copy Scale and Composition, calculate the unit
        // percentages, fill the element table, show the window. An error in the second step leaves
        // the last two undone.
        EXPECT_EQ(f8.StringGrid2.Cell(form8::ElementCol::Elem, 1), "");  // never reached
        EXPECT_FALSE(f8.Window.Visible);
    }
}

// A formula whose every total came out 0 has the formula weight "0".
TEST(CalcUnitW, ZeroFormulaWeightFromTheCalculationIsADivisionByZero) {
    Session s;
    SetElements(s.ws, ExampleElements());
    SetFormula(s.ws, {{"0", "H2O", {"0", "2", "1"}}});
    // Confirms that the weight of zero comes from the calculation itself, since this test does not
    // type it in. Scale 0 turns both atom counts into 0, and with them the total weight.
    ASSERT_EQ(s.ws.Form1.Weight.Text, "0");
    EXPECT_THROW(form1::FoundMatching1Click(s.ws), DivisionByZero);
    EXPECT_EQ(s.ws.Form8.StringGrid1.Cell(form8::UnitCol::Calcd, 1), "");
}

// Nothing changes, and one sentence says why and what to do.
TEST(FoundMatching, EmptyFirstCompositionChangesNothingAndSaysWhy) {
    // SetFormula is left out on purpose here, so the first composition cell is still empty.
    Session s;
    SetElements(s.ws, ExampleElements());
    // A successful run writes "Opt" into this header cell, so the marker shows that the handler
    // stopped before touching the table.
    s.ws.Form8.StringGrid1.SetCell(form8::UnitCol::Opt, form8::kHeaderRow, "untouched");
    form1::FoundMatching1Click(s.ws);
    EXPECT_FALSE(s.ws.Form8.Window.Visible);
    EXPECT_EQ(s.ws.Form8.StringGrid1.Cell(form8::UnitCol::Opt, form8::kHeaderRow), "untouched");
    // Comparing the whole list also proves that the message was shown just once.
    EXPECT_EQ(s.platform.messages, std::vector<std::string>{kEmptyFormulaMessage});
}

// The description's case: the user deletes the second of three formula entries and runs
// Found_Matching again. Rows are bound by number, not by unit.
TEST(FoundMatching, RowsStayBoundByNumberAfterADeletedFormulaLine) {
    Session s;
    SetElements(s.ws, ExampleElements());
    SetFormula(s.ws, {{"1", "C6H6", {"6", "6", "0"}},
                      {"0.5", "H2O", {"0", "2", "1"}},
                      {"2", "CO2", {"1", "0", "2"}}});
    form1::FoundMatching1Click(s.ws);
    // Adds Found2 to the unit table (5 columns become 6); the next call adds Found4 to the element
    // table (6 become 7).
    form8::MoreFoundAboveClick(s.ws);
    form8::MoreFoundBelowClick(s.ws);
    TForm8& f8 = s.ws.Form8;
    // From here on, each table gets a value whose row number can be followed through the second
    // run: row 2 stays in the unit table, row 3 drops out of it.
    f8.StringGrid1.SetCell(form8::UnitCol::Opt, 2, "Selected");
    f8.StringGrid1.SetCell(form8::UnitCol::FirstFound, 2, "10");      // typed for H2O
    f8.StringGrid1.SetCell(form8::UnitCol::FirstFound + 1, 3, "30");  // typed for CO2
    f8.StringGrid2.SetCell(form8::ElementCol::FirstFound, 3, "40");   // O row
    f8.StringGrid3.SetCell(form8::DeviationCol::FirstFound, 1, "dev");

    // With H2O gone, CO2 moves up from row 3 to row 2 and the unit table shrinks to the header and
    // two rows.
    SetFormula(s.ws, {{"1", "C6H6", {"6", "6", "0"}}, {"2", "CO2", {"1", "0", "2"}}});
    form1::FoundMatching1Click(s.ws);

    ASSERT_EQ(f8.StringGrid1.RowCount(), 3);
    EXPECT_EQ(f8.StringGrid1.ColCount(), 6);
    EXPECT_EQ(f8.StringGrid1.Cell(form8::UnitCol::FirstFound + 1, form8::kHeaderRow), "Found2 (%)");
    // The Opt mark was set for H2O. It stays in row 2 and so now selects CO2 for the optimiser.
    EXPECT_EQ(Row(f8.StringGrid1, 2)[0], "Selected");
    EXPECT_EQ(f8.StringGrid1.Cell(form8::UnitCol::Composition, 2), "CO2");
    EXPECT_EQ(f8.StringGrid1.Cell(form8::UnitCol::FirstFound, 2), "10");  // now beside CO2
    // Row 3 now lies outside the table, and reading a cell there gives an empty text.
    EXPECT_EQ(f8.StringGrid1.Cell(form8::UnitCol::FirstFound + 1, 3),
              "");  // row 3 gone with its value
    // Found_Matching leaves the deviation table alone, so its old contents remain even though the
    // units have changed.
    EXPECT_EQ(f8.StringGrid3.Cell(form8::DeviationCol::FirstFound, 1), "dev");
    // C, H, O present before and after; the element table keeps its column and found value.
    EXPECT_EQ(f8.StringGrid2.RowCount(), 4);
    EXPECT_EQ(f8.StringGrid2.ColCount(), 7);
    EXPECT_EQ(f8.StringGrid2.Cell(form8::ElementCol::Elem, 3), "O");
    EXPECT_EQ(f8.StringGrid2.Cell(form8::ElementCol::FirstFound, 3), "40");
}

TEST(MoreFound, ColumnsGrowWithNumberedHeaders) {
    Session s;
    SetElements(s.ws, ExampleElements());
    SetFormula(s.ws, ExampleLines());
    form1::FoundMatching1Click(s.ws);
    // Typed before the columns are added, to show that widening the table keeps the values already
    // in it.
    s.ws.Form8.StringGrid1.SetCell(form8::UnitCol::FirstFound, 1, "89");
    form8::MoreFoundAboveClick(s.ws);
    form8::MoreFoundAboveClick(s.ws);
    form8::MoreFoundBelowClick(s.ws);
    const TForm8& f8 = s.ws.Form8;
    // Two clicks on a table that starts with one found column: 5 + 2 = 7. The element table starts
    // with three, so a single click takes it from 6 to 7 as well.
    ASSERT_EQ(f8.StringGrid1.ColCount(), 7);
    EXPECT_EQ(Row(f8.StringGrid1, 0),
              (std::vector<std::string>{"Opt", "Scale", "Composition", "Calcd (%)", "Found1 (%)",
                                        "Found2 (%)", "Found3 (%)"}));
    EXPECT_EQ(f8.StringGrid1.Cell(form8::UnitCol::FirstFound, 1), "89");
    EXPECT_EQ(f8.StringGrid1.RowCount(), 3);
    ASSERT_EQ(f8.StringGrid2.ColCount(), 7);
    EXPECT_EQ(f8.StringGrid2.Cell(form8::ElementCol::FirstFound + 3, form8::kHeaderRow),
              "Found4 (%)");
    // Found_Matching again keeps the added columns.
    form1::FoundMatching1Click(s.ws);
    EXPECT_EQ(f8.StringGrid1.ColCount(), 7);
    EXPECT_EQ(f8.StringGrid2.Cell(form8::ElementCol::FirstFound + 3, form8::kHeaderRow),
              "Found4 (%)");
}

// Select, press (screen position), click: the dialog opens at the press on found cells only.
TEST(DataTableClick, OpensTheFoundDialogOnFoundCellsOnly) {
    struct Case {
        int grid;  // 1 units, 2 elements
        int col, row;
        bool opens;
    };
    // Found cells start at column 4 in the unit table and at column 3 in the element table, so
    // column 3 of row 1 opens a dialog in one and not in the other. Row 0 is the header and opens
    // none.
    const std::vector<Case> cases = {
        {1, 4, 1, true},  {1, 4, 2, true},  {1, 4, 0, false}, {1, 3, 1, false},
        {1, 0, 1, false}, {1, 2, 2, false}, {2, 3, 1, true},  {2, 5, 3, true},
        {2, 3, 0, false}, {2, 2, 1, false}, {2, 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "grid " << c.grid << " cell " << c.col << "," << c.row);
        Session s;
        SetElements(s.ws, ExampleElements());
        SetFormula(s.ws, ExampleLines());
        form1::FoundMatching1Click(s.ws);
        TForm8& f8 = s.ws.Form8;
        CellGrid& grid = c.grid == 1 ? f8.StringGrid1 : f8.StringGrid2;
        // The cell gets a text of its own, so the dialog can be seen to take over what the clicked
        // cell holds.
        grid.SetCell(c.col, c.row, "12.5");
        if (c.grid == 1) {
            // The order matters: selecting sets the cell, pressing sets the screen position, and
            // the click uses both when it opens the dialog.
            form8::StringGrid1SelectCell(s.ws, c.col, c.row);
            form8::StringGrid1MouseDown(s.ws, 300, 240);
            form8::StringGrid1Click(s.ws);
        } else {
            form8::StringGrid2SelectCell(s.ws, c.col, c.row);
            form8::StringGrid2MouseDown(s.ws, 300, 240);
            form8::StringGrid2Click(s.ws);
        }
        const WindowState& target = c.grid == 1 ? s.ws.Form9.Window : s.ws.Form10.Window;
        // Each table has its own dialog, Form9 for units and Form10 for elements; the one that
        // belongs to the other table must stay hidden.
        const WindowState& other = c.grid == 1 ? s.ws.Form10.Window : s.ws.Form9.Window;
        const EditBox& edit = c.grid == 1 ? s.ws.Form9.Edit1 : s.ws.Form10.Edit1;
        EXPECT_FALSE(other.Visible);
        EXPECT_EQ(target.Visible, c.opens);
        if (c.opens) {
            EXPECT_EQ(target.Left, 300);
            EXPECT_EQ(target.Top, 240);
            EXPECT_EQ(edit.Text, "12.5");
        } else {
            // The edit box still holds the text it starts with, so a click that opens nothing does
            // not copy the cell either.
            EXPECT_EQ(edit.Text, "1");
        }
    }
}

TEST(DataTableDoubleClick, TogglesSelectedInColumnZeroOnly) {
    struct Case {
        const char* name;
        int grid, col, row;
        std::string before;
        int clicks;
        std::string after;
    };
    // The toggle tests for an empty cell, not for the word: lower-case "selected" is cleared, not
    // replaced by "Selected".
    const std::vector<Case> cases = {
        {"empty becomes Selected", 1, 0, 1, "", 1, "Selected"},
        {"twice returns to empty", 1, 0, 2, "", 2, ""},
        {"any text becomes empty", 1, 0, 1, "selected", 1, ""},
        {"header stays", 1, 0, 0, "Opt", 1, "Opt"},
        {"other column stays", 1, 1, 1, "1", 1, "1"},
        {"found column stays", 1, 4, 1, "", 1, ""},
        {"element table has no action", 2, 0, 1, "C", 1, "C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        SetElements(s.ws, ExampleElements());
        SetFormula(s.ws, ExampleLines());
        form1::FoundMatching1Click(s.ws);
        CellGrid& grid = c.grid == 1 ? s.ws.Form8.StringGrid1 : s.ws.Form8.StringGrid2;
        grid.SetCell(c.col, c.row, c.before);
        for (int i = 0; i < c.clicks; ++i) {
            if (c.grid == 1) {
                // A double click reaches the window as selection, click and then double click, so
                // the handlers run in that order. In the found column the click opens the dialog,
                // but the cell itself stays as it was.
                form8::StringGrid1SelectCell(s.ws, c.col, c.row);
                form8::StringGrid1Click(s.ws);
                form8::StringGrid1DblClick(s.ws);
            } else {
                form8::StringGrid2SelectCell(s.ws, c.col, c.row);
                form8::StringGrid2Click(s.ws);
            }
        }
        EXPECT_EQ(grid.Cell(c.col, c.row), c.after);
    }
}

// OK writes into the cell selected when it is pressed, not the one that opened the dialog.
TEST(FoundDialogs, OkWritesTheTextIntoTheFoundCellSelectedAtThatMoment) {
    struct Case {
        const char* name;
        int grid;
        int openCol, openRow;
        int okCol, okRow;  // selection when OK is pressed
        bool written;
    };
    // The targets 5,2 and 6,3 lie in the found columns added below, so they also show that OK
    // accepts columns beyond the initial ones.
    const std::vector<Case> cases = {
        {"same cell", 1, 4, 1, 4, 1, true},
        {"selection moved to another found cell", 1, 4, 1, 5, 2, true},
        {"selection moved to the Opt column", 1, 4, 1, 0, 2, false},
        {"selection moved to the header", 1, 4, 2, 5, 0, false},
        {"selection moved to Calcd", 1, 4, 2, 3, 2, false},
        {"element: another found cell", 2, 3, 1, 6, 3, true},
        {"element: Calcd column", 2, 3, 1, 2, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        SetElements(s.ws, ExampleElements());
        SetFormula(s.ws, ExampleLines());
        form1::FoundMatching1Click(s.ws);
        form8::MoreFoundAboveClick(s.ws);
        form8::MoreFoundBelowClick(s.ws);
        TForm8& f8 = s.ws.Form8;
        CellGrid& grid = c.grid == 1 ? f8.StringGrid1 : f8.StringGrid2;
        // Taken after the columns were added, so it has the same size as the grid that is compared
        // with it cell by cell at the end.
        const CellGrid before = grid;
        if (c.grid == 1) {
            form8::StringGrid1SelectCell(s.ws, c.openCol, c.openRow);
            form8::StringGrid1Click(s.ws);
            ASSERT_TRUE(s.ws.Form9.Window.Visible);
            s.ws.Form9.Edit1.Text = " 9,9x ";  // any text is accepted as typed
            // Moves the selection while the dialog is open; OK has to go by this cell and not by
            // the one that was clicked.
            form8::StringGrid1SelectCell(s.ws, c.okCol, c.okRow);
            form9::OK1Click(s.ws);
            // The dialog closes in the cases where nothing is written too.
            EXPECT_FALSE(s.ws.Form9.Window.Visible);
        } else {
            form8::StringGrid2SelectCell(s.ws, c.openCol, c.openRow);
            form8::StringGrid2Click(s.ws);
            ASSERT_TRUE(s.ws.Form10.Window.Visible);
            s.ws.Form10.Edit1.Text = " 9,9x ";
            form8::StringGrid2SelectCell(s.ws, c.okCol, c.okRow);
            form10::OK1Click(s.ws);
            EXPECT_FALSE(s.ws.Form10.Window.Visible);
        }
        for (int r = 0; r < grid.RowCount(); ++r)
            for (int col = 0; col < grid.ColCount(); ++col) {
                // At most one cell may differ from the snapshot. When the selection is not a found
                // cell, the whole grid has to match it.
                const bool target = c.written && col == c.okCol && r == c.okRow;
                EXPECT_EQ(grid.Cell(col, r), target ? " 9,9x " : before.Cell(col, r))
                    << "cell " << col << "," << r;
            }
    }
}

// OptCalc copies the results by row number: rows the results table no longer has keep their old
// texts, rows beyond the element data table are not added.
TEST(OptCalc, CopiesResultRowsByNumberWithoutResizing) {
    Session s;
    SetElements(s.ws, ExampleElements());
    SetFormula(s.ws, ExampleLines());
    form1::FoundMatching1Click(s.ws);
    CellGrid& formula = s.ws.Form1.StringGrid1;
    const TForm8& f8 = s.ws.Form8;

    formula.SetCell(form1::FormulaCol::Scale, 2,
                    "0");  // O leaves the formula: results shrink to C, H
    // Recalculates the composition and then copies the scales, the unit shares and the element
    // results into the fitting window's tables.
    form1::OptCalcClick(s.ws);
    EXPECT_EQ(f8.StringGrid1.Cell(form8::UnitCol::Scale, 2), "0");
    EXPECT_EQ(f8.StringGrid1.Cell(form8::UnitCol::Calcd, 2), "0");
    EXPECT_EQ(f8.StringGrid1.Cell(form8::UnitCol::Calcd, 1), "100");
    ASSERT_EQ(f8.StringGrid2.RowCount(), 4);
    // Only benzene's hydrogen is left: the count falls from 7 to 6, and 100 * 6.048 / 78.114 =
    // 7.742... is written as 7.74.
    EXPECT_EQ(Row(f8.StringGrid2, 2),
              (std::vector<std::string>{"H", "6", loc("7.74"), "", "", ""}));
    // The results now end at H, so nothing is copied into row 3 and it still shows the oxygen
    // values from Found_Matching.
    EXPECT_EQ(Row(f8.StringGrid2, 3),
              (std::vector<std::string>{"O", loc("0.5"), loc("9.18"), "", "", ""}));

    // Benzene alone at Found_Matching, water added later: the O row has no place.
    Session t;
    SetElements(t.ws, ExampleElements());
    // Water is listed with scale 0, so the oxygen total is 0 and the element table gets just the
    // header, C and H.
    SetFormula(t.ws, {{"1", "C6H6", {"6", "6", "0"}}, {"0", "H2O", {"0", "2", "1"}}});
    form1::FoundMatching1Click(t.ws);
    ASSERT_EQ(t.ws.Form8.StringGrid2.RowCount(), 3);
    // Oxygen now has a total and becomes the third result row, one more than the element table can
    // take.
    t.ws.Form1.StringGrid1.SetCell(form1::FormulaCol::Scale, 2, "1");
    form1::OptCalcClick(t.ws);
    EXPECT_EQ(t.ws.Form8.StringGrid2.RowCount(), 3);
    EXPECT_EQ(t.ws.Form8.StringGrid2.Cell(form8::ElementCol::Elem, 2), "H");
}

}  // namespace
}  // namespace tess
