// A cell that does not convert is named by its table, line and column in front of the platform's
// own text, in every handler that reads the main window's or the fitting window's cells. The error
// stays a ConversionError and the command stops where it did before.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FittingSetup.h"
#include "composition/Editing.h"
#include "composition/HandOff.h"
#include "core/Errors.h"
#include "fitting/Fitting.h"

namespace tess {
namespace {

using namespace fittingtest;

// The worked example after Found_Matching, water "Selected" with 10 % found.
void WorkedExample(Workspace& ws) {
    SetElements(ws, ExampleElements());
    SetFormula(ws, ExampleLines());
    // Found_Matching gives the unit table its rows, so the marks for row 2 go in afterwards. Row 0
    // is the header and row 2 is the H2O line.
    form1::FoundMatching1Click(ws);
    ws.Form8.StringGrid1.SetCell(form8::UnitCol::Opt, 2, "Selected");
    ws.Form8.StringGrid1.SetCell(form8::UnitCol::FirstFound, 2, "10");
}

// Each case starts from its own valid worked example, spoils an input, runs one handler and
// compares the whole message, so a change in wording, line number or column name shows up here.
TEST(ConversionPlace, NamesTableLineAndColumn) {
    struct Case {
        const char* name;
        std::function<void(Workspace&)> spoil;
        std::function<void(Workspace&)> run;
        std::string message;
    };
    const auto calculate = [](Workspace& ws) { form1::Calculate1Click(ws); };
    const std::vector<Case> cases = {
        {"Scale in the composition calculation",
         [](Workspace& ws) { ws.Form1.StringGrid1.SetCell(form1::FormulaCol::Scale, 2, ""); },
         calculate, "Formula line 2, Scale: '' is not a valid floating point value"},
        {"atom count",
         [](Workspace& ws) { ws.Form1.StringGrid3.SetCell(2, form1::kFirstLine, "x"); }, calculate,
         "Atom counts line 1, H: 'x' is not a valid integer value"},
        {"atomic weight",
         [](Workspace& ws) { ws.Form1.StringGrid2.SetCell(3, form1::ElementRow::Weight, "abc"); },
         calculate, "Element list, atomic weight of O: 'abc' is not a valid floating point value"},
        {"atomic weight of an element without a symbol",
         [](Workspace& ws) {
             // A symbol of one space counts as no symbol, so the message falls back to the column
             // number, element 3, where the case above says O.
             ws.Form1.StringGrid2.SetCell(3, form1::ElementRow::Symbol, " ");
             ws.Form1.StringGrid2.SetCell(3, form1::ElementRow::Weight, "");
         },
         calculate,
         "Element list, atomic weight of element 3: '' is not a valid floating point value"},
        {"Scale typed into the amount dialog",
         [](Workspace& ws) {
             form1::StringGrid1SelectCell(ws, form1::FormulaCol::Scale, 2);
             ws.Form2.Edit1.Text = "1/2";
         },
         [](Workspace& ws) { form2::OK1Click(ws); },
         "Formula line 2, Scale: '1/2' is not a valid floating point value"},
        {"group number of a formula line",
         [](Workspace& ws) {
             ws.init_check = 1;
             ws.ngroup = 1;
             ws.Form1.StringGrid1.SetCell(form1::FormulaCol::Group, form1::kFirstLine, "g");
             // The click lands on the Name cell, yet the group cell of the same row is what fails:
             // the handler reads it with init_check and ngroup both 1.
             form1::StringGrid1SelectCell(ws, form1::FormulaCol::Name, form1::kFirstLine);
         },
         [](Workspace& ws) { form1::StringGrid1Click(ws); },
         "Formula line 1, group number: 'g' is not a valid integer value"},
        {"total handed to the isotope window",
         [](Workspace& ws) { ws.Form1.StringGrid4.SetCell(1, form1::TotalsRow::Total, "z"); },
         [](Workspace& ws) { form1::Mass_SpecClick(ws); },
         "Totals, C: 'z' is not a valid floating point value"},
        {"formula weight in the unit percentages",
         [](Workspace& ws) { ws.Form1.Weight.Text = "Weight"; },
         [](Workspace& ws) { form1::FoundMatching1Click(ws); },
         "Formula Weight: 'Weight' is not a valid floating point value"},
        {"unit found value",
         [](Workspace& ws) { ws.Form8.StringGrid1.SetCell(form8::UnitCol::FirstFound, 2, "10 %"); },
         [](Workspace& ws) { form8::OptimizeClick(ws); },
         "Unit data line 2, Found1 (%): '10 %' is not a valid floating point value"},
        {"element found value, added column",
         [](Workspace& ws) {
             // The element table starts with three found columns, so Found4 has to be added before
             // column FirstFound + 3 (3 + 3 = 6) can be filled.
             form8::MoreFoundBelowClick(ws);
             ws.Form8.StringGrid2.SetCell(form8::ElementCol::FirstFound + 3, 3, "n/a");
         },
         [](Workspace& ws) { form8::OptimizeClick(ws); },
         "Element data line 3 (O), Found4 (%): 'n/a' is not a valid floating point value"},
        {"Scale read back by the optimiser",
         [](Workspace& ws) {
             // A line of no atoms: only the optimiser's step reads its Scale.
             for (int k = 1; k <= 3; ++k) ws.Form1.StringGrid3.SetCell(k, 2, "0");
             ws.Form1.StringGrid1.SetCell(form1::FormulaCol::Scale, 2, "half");
         },
         [](Workspace& ws) { form8::OptimizeClick(ws); },
         "Formula line 2, Scale: 'half' is not a valid floating point value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        WorkedExample(s.ws);
        // Spoiling comes after the worked example, so that the setup runs on valid cells, and
        // outside the try block, so an error thrown while spoiling is not taken for the expected
        // one.
        c.spoil(s.ws);
        try {
            c.run(s.ws);
            // Reached when the handler returns normally. ADD_FAILURE records that and lets the
            // loop go on to the next case.
            ADD_FAILURE() << "no conversion error";
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace tess
