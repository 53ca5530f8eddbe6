// Worksheets: the file a chemist keeps a compound's work in. The worked examples of the composition
// (C6H6 x 1 + H2O x 0.5 with C 12.011, H 1.008, O 15.999: fw 87.1215, 82.72 / 8.10 / 9.18 %) and
// of the fit (water "Selected", 10 % found for it: Scale 0.481781874497327) are built, saved and
// opened in a fresh program, which must show the same tables and texts.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "../isotopes/PatternTestSupport.h"
#include "WorksheetSetup.h"
#include "core/Errors.h"
#include "core/TextFile.h"
#include "fitting/Fitting.h"

namespace tess {
namespace {

using namespace worksheettest;
using testing::TempDir;

// The composition example as the file holds it: counts by symbol, the group file by name.
const char* const kCompositionFile =
    "Tessaline worksheet 1\r\n"
    "# line: Scale, composition, fragment name, group file, fragment number, atom counts\r\n"
    "line\t1\tC6H6\tbenzene\tsolvents.txt\t1\tC=6\tH=6\r\n"
    "line\t0.5\tH2O\twater\tsolvents.txt\t2\tH=2\tO=1\r\n"
    "isotope\t1\t1\ton\t-\t-\tno\r\n"
    "correlate\tno\r\n"
    "end\r\n";

// The fit example: Found_Matching, water "Selected" with 10 % found, Optimize; then the analysis
// arrives: C found at 82.5 and 82.9 (two determinations, a fourth column added) and H at 8.1.
void BuildFit(Workspace& ws) {
    Place(ws, WorkedExample());
    form1::FoundMatching1Click(ws);
    ws.Form8.StringGrid1.SetCell(form8::UnitCol::Opt, 2, "Selected");
    ws.Form8.StringGrid1.SetCell(form8::UnitCol::FirstFound, 2, loc("10"));
    ws.Form8.StringGrid1.SetCell(form8::UnitCol::Opt, 1, "Selected");
    ws.Form8.StringGrid1.SetCell(form8::UnitCol::Opt, 1, "");  // marked and unmarked again
    form8::OptimizeClick(ws);
    form8::MoreFoundBelowClick(ws);
    ws.Form8.StringGrid2.SetCell(form8::ElementCol::FirstFound, 1, loc("82.5"));
    ws.Form8.StringGrid2.SetCell(form8::ElementCol::FirstFound + 1, 1, loc("82.9"));
    ws.Form8.StringGrid2.SetCell(form8::ElementCol::FirstFound, 2, loc("8.1"));
}

TEST(WorksheetRoundTrip, CompositionExampleFileAndScreen) {
    TempDir data;
    WriteDataSet(data);
    Session before(data.path());
    Place(before.ws, WorkedExample());
    const std::string path = data.file("benzene.tessaline");
    SaveNew(before.ws, path);
    EXPECT_EQ(data.read("benzene.tessaline"), kCompositionFile);

    Session after(data.path());
    Open(after.ws, path);
    EXPECT_EQ(Differences(Screen(after.ws), Screen(before.ws)), "");
    EXPECT_EQ(after.ws.Form1.Weight.Text, "87.1215");
    EXPECT_EQ(after.ws.Form1.StringGrid5.Cell(form1::ResultsCol::Percent, form1::kFirstLine),
              "82.72");
    EXPECT_FALSE(after.ws.Form8.Window.Visible) << "no fitting data, no fitting window";
}

TEST(WorksheetRoundTrip, FitExampleKeepsFoundValuesSelectionAndFittedScale) {
    TempDir data;
    WriteDataSet(data);
    Session before(data.path());
    BuildFit(before.ws);
    EXPECT_EQ(before.ws.Form1.StringGrid1.Cell(form1::FormulaCol::Scale, 2), "0.481781874497327");
    const std::string path = data.file("fit.tessaline");
    const std::string text = SaveNew(before.ws, path);
    EXPECT_NE(text.find("line\t0.481781874497327\tH2O\twater\tsolvents.txt\t2\tH=2\tO=1\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("fitting\t1\t4\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("found-line\t2\tSelected\t10\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("found-element\tC\t82.5\t82.9\t-\t-\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("found-element\tH\t8.1\t-\t-\t-\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("found-line\t1\t"), std::string::npos) << "line 1 has nothing to keep";

    Session after(data.path());
    Open(after.ws, path);
    EXPECT_EQ(Differences(Screen(after.ws), Screen(before.ws)), "");
    EXPECT_TRUE(after.ws.Form8.Window.Visible);
    EXPECT_EQ(after.ws.Form8.StringGrid1.Cell(form8::UnitCol::Calcd, 2),
              before.ws.Form8.StringGrid1.Cell(form8::UnitCol::Calcd, 2));
    EXPECT_EQ(after.ws.Form8.Squares.Text, "Squares")
        << "the fit's run results are not part of the worksheet";
}

// Saved by a chemist whose notation writes 0,5 and opened by one who writes 0.5: the same
// numbers, each shown in the notation of the program that opened it.
TEST(WorksheetRoundTrip, CommaLocaleSavesDotLocaleOpens) {
    TempDir commaData, dotData;
    std::vector<std::string> commaScreen;
    std::string text;
    {
        ScopedDecimalSeparator comma(',');
        WriteDataSet(commaData);
        Session before(commaData.path());
        BuildFit(before.ws);
        before.ws.Form11.Formula.Text = "C6H6.96O0.48";  // as Mass_Spec leaves it
        before.ws.Form11.Edit1.Text = "75,5";
        before.ws.Form11.Edit2.Text = "81,25";
        EXPECT_EQ(before.ws.Form1.StringGrid1.Cell(form1::FormulaCol::Scale, 2),
                  "0,481781874497327");
        text = SaveNew(before.ws, commaData.file("fit.tessaline"));
        commaScreen = Screen(before.ws);
    }
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        if (line[0] != '#') {
            EXPECT_EQ(line.find(','), std::string::npos)
                << "no ',' in a worksheet's numbers: " << line;
        }
        at = end + 1;
    }
    EXPECT_NE(text.find("isotope\t1\t1\ton\t75.5\t81.25\tyes"), std::string::npos) << text;

    ScopedDecimalSeparator dot('.');
    WriteDataSet(dotData);
    Session after(dotData.path());
    // Applied without the isotope pattern, which needs an abundance file for these elements.
    const std::string path = commaData.file("fit.tessaline");
    ApplyWorksheet(after.ws, ReadWorksheetFile(path), path);
    std::vector<std::string> expected;
    for (std::string s : commaScreen) {
        // The design texts of the range boxes are no numbers in a ',' notation and stay texts.
        std::replace(s.begin(), s.end(), ',', '.');
        expected.push_back(s);
    }
    EXPECT_EQ(Differences(Screen(after.ws), expected), "");
}

TEST(WorksheetRoundTrip, OpensUnderAnotherElementTableByElementSymbol) {
    TempDir data, other;
    WriteDataSet(data);
    Session before(data.path());
    Place(before.ws, WorkedExample());
    SaveNew(before.ws, data.file("w.tessaline"));

    // Another order and more elements, other weights: the counts follow the symbols and the
    // totals and percentages come from the new weights.
    WriteDataSet(other, "Symbol\tN\tO\tH\tC\r\nWeight\t14.007\t16\t1\t12\r\n",
                 "0\t0\t6\t6\tbenzene\r\n0\t1\t2\t0\twater\r\n");
    Session after(other.path());
    Open(after.ws, data.file("w.tessaline"));
    const CellGrid& counts = after.ws.Form1.StringGrid3;
    EXPECT_EQ((std::vector<std::string>{counts.Cell(1, 1), counts.Cell(2, 1), counts.Cell(3, 1),
                                        counts.Cell(4, 1)}),
              (std::vector<std::string>{"0", "0", "6", "6"}));
    EXPECT_EQ((std::vector<std::string>{counts.Cell(1, 2), counts.Cell(2, 2), counts.Cell(3, 2),
                                        counts.Cell(4, 2)}),
              (std::vector<std::string>{"0", "1", "2", "0"}));
    EXPECT_EQ(after.ws.Form1.Weight.Text, "87") << "6 x 12 + 7 x 1 + 0.5 x 16";
}

TEST(WorksheetRoundTrip, TextsThatAreNoNumbersAndOddNamesSurvive) {
    TempDir data;
    WriteDataSet(data);
    Session before(data.path());
    Place(before.ws, WorkedExample());
    form1::FoundMatching1Click(before.ws);
    before.ws.Form8.StringGrid1.SetCell(form8::UnitCol::FirstFound, 1,
                                        "n.d.");  // typed, not a number: kept as typed
    before.ws.Form8.StringGrid1.SetCell(form8::UnitCol::FirstFound, 2,
                                        "0");  // 0 is a value, distinct from nothing
    before.ws.Form1.StringGrid1.SetCell(form1::FormulaCol::Name, form1::kFirstLine,
                                        "benzene\t\"dry\" \\ 100%\x01");
    const std::string text = SaveNew(before.ws, data.file("odd.tessaline"));
    EXPECT_NE(text.find("found-line\t1\t-\t\"n.d.\""), std::string::npos) << text;
    EXPECT_NE(text.find("found-line\t2\t-\t0\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("benzene\\t\"dry\" \\\\ 100%\\x01\t"), std::string::npos) << text;

    Session after(data.path());
    Open(after.ws, data.file("odd.tessaline"));
    EXPECT_EQ(Differences(Screen(after.ws), Screen(before.ws)), "");
}

TEST(WorksheetRoundTrip, TheHrmsBoxesSurvive) {
    TempDir data;
    WriteDataSet(data);
    Session before(data.path());
    Place(before.ws, WorkedExample());
    TForm11& f = before.ws.Form11;
    f.Ion.Text = "[M \u2212 H]\u2212";
    f.FoundMz.Text = "85,0649";  // as typed, with a decimal comma
    f.Tolerance.Text = "2.5";
    f.Method.Text = "APCI";
    f.ExactLabels.Checked = true;
    const std::string text = SaveNew(before.ws, data.file("hrms.tessaline"));
    EXPECT_NE(text.find("hrms\t[M \u2212 H]\u2212\t85,0649\t2.5\tAPCI\texact\r\n"),
              std::string::npos)
        << text;

    Session after(data.path());
    Open(after.ws, data.file("hrms.tessaline"));
    const TForm11& g = after.ws.Form11;
    EXPECT_EQ(g.Ion.Text, f.Ion.Text);
    EXPECT_EQ(g.FoundMz.Text, f.FoundMz.Text);
    EXPECT_EQ(g.Tolerance.Text, "2.5");
    EXPECT_EQ(g.Method.Text, "APCI");
    EXPECT_TRUE(g.ExactLabels.Checked);

    // A worksheet without the record opens with the defaults, and one without HRMS has none.
    Session fresh(data.path());
    fresh.ws.Form11.Ion.Text = "[M+H]+";
    Open(fresh.ws, data.file("hrms.tessaline"));
    data.write("plain.tessaline", kCompositionFile);
    Open(fresh.ws, data.file("plain.tessaline"));
    EXPECT_EQ(fresh.ws.Form11.Ion.Text, "");
    EXPECT_EQ(fresh.ws.Form11.Tolerance.Text, "5");
    EXPECT_EQ(fresh.ws.Form11.Method.Text, "ESI");
    EXPECT_FALSE(fresh.ws.Form11.ExactLabels.Checked);
}

// Keep solvent in M is written only when ticked, as a last field of the hrms record, so that
// a worksheet without it reads in every earlier reader; an unknown last field is refused.
TEST(WorksheetRoundTrip, KeepSolventIsKeptOnlyWhenTicked) {
    TempDir data;
    WriteDataSet(data);
    struct Case {
        bool keep;
        const char* record;
    };
    for (const Case& c : {Case{false, "hrms\t[M+H]+\t\t5\tESI\tpositions\r\n"},
                          Case{true, "hrms\t[M+H]+\t\t5\tESI\tpositions\tkeep-solvent\r\n"}}) {
        SCOPED_TRACE(c.record);
        Session before(data.path());
        Place(before.ws, WorkedExample());
        before.ws.Form11.Ion.Text = "[M+H]+";
        before.ws.Form11.KeepSolvent.Checked = c.keep;
        const std::string text = SaveNew(before.ws, data.file("keep.tessaline"));
        EXPECT_NE(text.find(c.record), std::string::npos) << text;
        Session after(data.path());
        after.ws.Form11.KeepSolvent.Checked = !c.keep;
        Open(after.ws, data.file("keep.tessaline"));
        EXPECT_EQ(after.ws.Form11.KeepSolvent.Checked, c.keep);
    }
    std::ifstream in(data.file("keep.tessaline"), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(ReadWorksheet(text, "keep.tessaline").keepSolvent);
    const size_t at = text.find("keep-solvent");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 12, "keep-water");
    EXPECT_THROW(ReadWorksheet(text, "bad.tessaline"), WorksheetError);
}

TEST(WorksheetRoundTrip, UnfilledLinesAreLeftOutWithWhatWasTypedBesideThem) {
    TempDir data;
    WriteDataSet(data);
    Session before(data.path());
    Place(before.ws, WorkedExample());
    form1::FoundMatching1Click(before.ws);
    before.ws.Form8.StringGrid1.SetCell(form8::UnitCol::FirstFound, 2, "10");
    // Add_Fragment left an empty line between the two (the water moved down).
    TForm1& f = before.ws.Form1;
    f.StringGrid1.SetRowCount(4);
    f.StringGrid3.SetRowCount(4);
    for (int c = 0; c < 5; ++c)
        f.StringGrid1.SetCell(c, 3, f.StringGrid1.Cell(c, 2)), f.StringGrid1.SetCell(c, 2, "");
    for (int k = 0; k < 4; ++k)
        f.StringGrid3.SetCell(k, 3, f.StringGrid3.Cell(k, 2)), f.StringGrid3.SetCell(k, 2, "");
    before.ws.Form8.StringGrid1.SetRowCount(4);
    before.ws.Form8.StringGrid1.SetCell(form8::UnitCol::FirstFound, 3, "10");
    const std::string text = SaveNew(before.ws, data.file("gap.tessaline"));
    EXPECT_NE(text.find("found-line\t2\t-\t10\r\n"), std::string::npos)
        << "the water's found value stays with it\n"
        << text;

    Session after(data.path());
    Open(after.ws, data.file("gap.tessaline"));
    EXPECT_EQ(after.ws.Form1.StringGrid1.RowCount(), 3);
    EXPECT_EQ(after.ws.Form1.StringGrid1.Cell(form1::FormulaCol::Name, 2), "water");
    EXPECT_EQ(after.ws.Form8.StringGrid1.Cell(form8::UnitCol::FirstFound, 2), "10");
}

// Found values and Scales keep the digits the chemist typed, in the file and back in the cell:
// the trailing zero of 48.10 says how precisely the value was measured. Digits that read back to
// another double, or that are no plain decimal, go as the shortest text of the value.
TEST(WorksheetNumbers, TypedDigitsSurviveSaveAndOpen) {
    struct Case {
        const char* typedDot;  // the cell as typed, with '.'
        const char* file;      // in the found-element record
        const char* cellDot;   // the cell after opening, with '.'
    } cases[] = {
        {"48.10", "48.10", "48.10"},
        {"4.00", "4.00", "4.00"},
        {"11.2", "11.2", "11.2"},
        {"0.500", "0.500", "0.500"},
        {"-0.40", "-0.40", "-0.40"},
        {"7", "7", "7"},
        // More digits than a double holds, still read back to the same value: kept as typed.
        {"48.100000000000000000001", "48.100000000000000000001", "48.100000000000000000001"},
        {"48.1E0", "48.1", "48.1"},  // not as a chemist types a percentage
    };
    for (char sep : {'.', ','}) {
        ScopedDecimalSeparator s(sep);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.typedDot) + " with '" + sep + "'");
            TempDir data;
            WriteDataSet(data);
            Session before(data.path());
            Place(before.ws, WorkedExample());
            form1::FoundMatching1Click(before.ws);
            std::string typed = c.typedDot;
            std::replace(typed.begin(), typed.end(), '.', sep);
            before.ws.Form8.StringGrid2.SetCell(form8::ElementCol::FirstFound, 1, typed);
            const std::string path = data.file("found.tessaline");
            const std::string text = SaveNew(before.ws, path);
            EXPECT_NE(text.find(std::string("found-element\tC\t") + c.file + "\t-\t-\r\n"),
                      std::string::npos)
                << text;
            Session after(data.path());
            Open(after.ws, path);
            std::string cell = c.cellDot;
            std::replace(cell.begin(), cell.end(), '.', sep);
            EXPECT_EQ(after.ws.Form8.StringGrid2.Cell(form8::ElementCol::FirstFound, 1), cell);
        }
    }
}

// The formula box comes back as it was typed, also when it is not the formula the lines hold now;
// an empty box writes no record, so that such a worksheet reads as before.
TEST(WorksheetRoundTrip, FormulaBoxTextAsTyped) {
    TempDir data;
    WriteDataSet(data);
    Session before(data.path());
    Place(before.ws, WorkedExample());
    const std::string plain = SaveNew(before.ws, data.file("plain.tessaline"));
    EXPECT_EQ(plain.find("formula-box"), std::string::npos) << plain;

    const std::string typed =
        "C6H6\xC2\xB7"
        "0.5H2O \t(draft)";
    before.ws.Form1.FormulaBar.Formula.Text = typed;
    const std::string path = data.file("typed.tessaline");
    const std::string text = SaveNew(before.ws, path);
    EXPECT_NE(text.find("formula-box\tC6H6\xC2\xB7"
                        "0.5H2O \\t(draft)\r\n"),
              std::string::npos)
        << text;
    Session after(data.path());
    Open(after.ws, path);
    EXPECT_EQ(after.ws.Form1.FormulaBar.Formula.Text, typed);

    Session empty(data.path());
    empty.ws.Form1.FormulaBar.Formula.Text = "left over";
    Open(empty.ws, data.file("plain.tessaline"));
    EXPECT_EQ(empty.ws.Form1.FormulaBar.Formula.Text, "") << "the worksheet's box, not the old one";
}

// A worksheet saved with an m/z range opens over that range while it still shows some of the
// pattern; a range that holds none of it (the data set changed since) is replaced by the
// pattern's own range, with a message, instead of an empty plot.
TEST(WorksheetRoundTrip, SavedRangeWithoutThePatternIsResetAndSaid) {
    struct Case {
        const char* from;
        const char* to;
        bool kept;
    } cases[] = {
        {"77", "80", true},     // inside the pattern of benzene (78, 79, 80 ... at charge 1)
        {"60", "78.5", true},   // overlapping its lower end
        {"500", "510", false},  // far above it
        {"10", "60", false},    // far below it
        {"510", "500", false},  // reversed, still without it
    };
    TempDir data;
    for (const char* name : {"Kestra.ini", "elems.txt", "metals.txt", "ligands.txt",
                             "counterions.txt", "solvents.txt", "abundances.txt"}) {
        std::ifstream in(std::string(TESSALINE_DATAFILES_DIR) + "/" + name, std::ios::binary);
        data.write(name, std::string((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>()));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " .. " + c.to);
        data.write("range.tessaline", std::string("Tessaline worksheet 1\r\n"
                                                  "line\t1\tC6H6\tbenzene\t-\t-\tC=6\tH=6\r\n"
                                                  "isotope\t1\t1\ton\t") +
                                          c.from + "\t" + c.to +
                                          "\tyes\r\ncorrelate\tno\r\nend\r\n");
        // The abundance file is opened by its bare name, as the program does.
        testing::ScopedCurrentDir here(data.path());
        Session s(data.path());
        Open(s.ws, data.file("range.tessaline"));
        const TForm11& f11 = s.ws.Form11;
        ASSERT_EQ(f11.Formula.Text, "H6C6");  // in the shipped element table's order
        if (c.kept) {
            EXPECT_TRUE(s.platform.messages.empty());
            EXPECT_EQ(f11.Edit1.Text, c.from);
            EXPECT_EQ(f11.Edit2.Text, c.to);
        } else {
            // The pattern's own range holds the peaks at 78 and 79.
            EXPECT_LT(f11.dxmin, 78);
            EXPECT_GT(f11.dxmax, 79);
            EXPECT_EQ(f11.Edit1.Text, GeneralText(f11.dxmin));
            EXPECT_EQ(f11.Edit2.Text, GeneralText(f11.dxmax));
            ASSERT_EQ(s.platform.messages.size(), 1u);
            EXPECT_EQ(s.platform.messages[0],
                      std::string("The saved m/z range ") + c.from + " to " + c.to +
                          " no longer contains the pattern of H6C6, which lies between " +
                          f11.Edit1.Text + " and " + f11.Edit2.Text +
                          ". The plot shows the pattern's own range.");
        }
    }
}

// Numbers go to the file in the shortest text that reads back to the same double, and come back
// into a cell as the general text wherever that reads back exactly.
TEST(WorksheetNumbers, ShortestRoundTripInTheFileGeneralTextInTheCell) {
    struct Case {
        double x;
        const char* file;
        const char* cellDot;
    } cases[] = {
        {0.5, "0.5", "0.5"},
        {6, "6", "6"},
        {-0.25, "-0.25", "-0.25"},
        {0.481781874497327, "0.481781874497327", "0.481781874497327"},
        {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
        {1.0 / 3.0, "0.3333333333333333", "0.33333333333333331"},
        {1e-5, "1e-05", "0.00001"},
        {1.5e-7, "1.5e-07", "1.5E-7"},
        {1e300, "1e+300", "1E300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(WorksheetNumberText(c.x), c.file);
        for (char sep : {'.', ','}) {
            ScopedDecimalSeparator s(sep);
            const std::string cell = WorksheetCellText(c.x);
            EXPECT_EQ(cell, loc(c.cellDot));
            EXPECT_EQ(static_cast<double>(StrToFloat(cell)), c.x);
        }
    }
}

}  // namespace
}  // namespace tess
