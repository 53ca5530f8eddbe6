// Typed formulas in the main window, built against the shipped data set: the library lines
// point at their fragments, a refused formula leaves the tables as they were, blank text does
// nothing, the library route gives the same formula, the history, and the window's commands on
// typed lines. What the reader makes of a text is tested on chem values in tests/chem.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Recording.h"
#include "app/FormulaLibrary.h"
#include "app/Workspace.h"
#include "composition/Editing.h"
#include "composition/HandOff.h"
#include "composition/Hill.h"
#include "composition/TypedFormula.h"
#include "core/FolderWatch.h"
#include "core/NumberText.h"
#include "core/TextFile.h"
#include "fitting/Fitting.h"
#include "fragments/Library.h"

namespace tess {
namespace {

using form1::ElementRow;
using form1::FormulaCol;
using form1::kFirstLine;
using form1::kHeaderRow;
using form1::ResultsCol;
using form1::TotalsRow;
using ::testing::HasSubstr;
using testing::RecordingPlatform;
using ::testing::StartsWith;

const std::string kData = TESSALINE_DATAFILES_DIR;

// Every cell of a table, row by row.
std::vector<std::vector<std::string>> Cells(const CellGrid& g) {
    std::vector<std::vector<std::string>> rows(g.RowCount());
    for (int r = 0; r < g.RowCount(); ++r)
        for (int c = 0; c < g.ColCount(); ++c) rows[r].push_back(g.Cell(c, r));
    return rows;
}

class TypedFormula : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!FileExists(JoinPath(kData, "Kestra.ini"))) GTEST_SKIP() << "no shipped data set";
    }

    // Atom totals of the main window by symbol, elements with a total of 0 left out.
    static std::map<std::string, double> Totals(const Workspace& ws) {
        std::map<std::string, double> t;
        for (int k = 1; k < ws.Form1.StringGrid4.ColCount(); ++k) {
            const double v =
                static_cast<double>(StrToFloat(ws.Form1.StringGrid4.Cell(k, TotalsRow::Total)));
            if (v != 0) t[ws.Form1.StringGrid2.Cell(k, ElementRow::Symbol)] = v;
        }
        return t;
    }

    RecordingPlatform p;
    Workspace ws{p, kData};
};

// A line that is a library fragment points at it: the group and fragment numbers name a fragment
// of that name and those counts in that group file.
TEST_F(TypedFormula, LibraryLinesPointAtTheirFragment) {
    form1::BuildFormulaClick(ws, "[Ru(bpy)3]Cl2·6H2O");
    const FormulaLibrary lib = FormulaLibraryOf(ws);
    const CellGrid& f = ws.Form1.StringGrid1;
    for (int r = 1; r < f.RowCount(); ++r) {
        SCOPED_TRACE(f.Cell(FormulaCol::Name, r));
        const int g = StrToInt(f.Cell(FormulaCol::Group, r));
        const int n = StrToInt(f.Cell(FormulaCol::Fragment, r));
        const chem::Fragment& fragment = lib.groups.at(g - 1).fragments.at(n - 1);
        EXPECT_EQ(fragment.name, f.Cell(FormulaCol::Name, r));
        for (int k = 1; k <= ws.nelem; ++k)
            EXPECT_EQ(IntToStr(fragment.counts[k - 1]), ws.Form1.StringGrid3.Cell(k, r)) << k;
        EXPECT_EQ(f.Cell(FormulaCol::Composition, r),
                  CompositionText(ws.Form1.StringGrid3, r, ws.Form1.StringGrid2, ws.nelem));
    }
    EXPECT_EQ(lib.groups.at(StrToInt(f.Cell(FormulaCol::Group, 4)) - 1).file, "solvents.txt");
}

// A formula that cannot be read leaves every table and the weight as they were. (What the
// reader says about each is tested on chem values in tests/chem/FormulaReadingTest.cpp.)
TEST_F(TypedFormula, ErrorsLeaveTheLines) {
    const std::vector<std::string> formulas = {"CuSO4·Xy",
                                               "C6H6Xy",
                                               "(bpyy)",
                                               "[Ru(bpy)3]Cl2·6H2O·(Cp**)",
                                               "Cp*",
                                               "C6H6#",
                                               "[PtCl4Xy]",
                                               "Ca(OH2",
                                               "CaOH)2",
                                               "[Ru(bpy]3)",
                                               "C1,5H4",
                                               "C6H6·0,5H2O",
                                               "C99999999999",
                                               "C6H6 6",
                                               "(2H2O)",
                                               "CuSO4··5H2O",
                                               "·H2O",
                                               "H2O·",
                                               "H2O· 5 ",
                                               "()",
                                               "K2[ ]",
                                               "Ru(bpy)2 p-cymene",
                                               "Sr2FeO3.5Cl",
                                               "H0",
                                               "C0H4",
                                               "(H)0C",
                                               "C0.0H4",
                                               "CuSO4·0H2O",
                                               "13CH4",
                                               "12C",
                                               "2H2O",
                                               "15NH3",
                                               "37Cl2",
                                               "[13C]H4",
                                               "((C)2147483647)2147483647",
                                               "((C)1000)1001",
                                               "C999999C2",
                                               "C1000001",
                                               std::string(65, '(') + "C" + std::string(65, ')'),
                                               std::string(10001, 'C'),
                                               "cuso4",
                                               "nacl",
                                               "NaCl 2",
                                               "(NaCl 2H2O)",
                                               "½H2O"};
    form1::BuildFormulaClick(ws, "C6H6·0.5H2O");
    const auto formula = Cells(ws.Form1.StringGrid1);
    const auto counts = Cells(ws.Form1.StringGrid3);
    const auto totals = Cells(ws.Form1.StringGrid4);
    const std::string weight = ws.Form1.Weight.Text;
    for (const std::string& f : formulas) {
        SCOPED_TRACE(f.substr(0, 40));
        EXPECT_THROW(form1::BuildFormulaClick(ws, f), FormulaError);
        EXPECT_EQ(Cells(ws.Form1.StringGrid1), formula);
        EXPECT_EQ(Cells(ws.Form1.StringGrid3), counts);
        EXPECT_EQ(Cells(ws.Form1.StringGrid4), totals);
        EXPECT_EQ(ws.Form1.Weight.Text, weight);
    }
    // 64 levels are still read.
    form1::BuildFormulaClick(ws, std::string(64, '(') + "C" + std::string(64, ')'));
    EXPECT_NE(Cells(ws.Form1.StringGrid1), formula);
}

// Blank text builds nothing and reports nothing.
TEST_F(TypedFormula, BlankTextDoesNothing) {
    form1::BuildFormulaClick(ws, "C6H6");
    const auto formula = Cells(ws.Form1.StringGrid1);
    form1::BuildFormulaClick(ws, "   ");
    EXPECT_EQ(Cells(ws.Form1.StringGrid1), formula);
    EXPECT_TRUE(p.messages.empty());
}

// The formula built through the library, one fragment at a time with the amount dialog, and the
// same formula typed: the same lines, totals, percentages and weight.
TEST_F(TypedFormula, SameFormulaAsTheLibraryRoute) {
    auto fragmentNumber = [this](const std::string& name) {
        const CellGrid& table = ws.Form3.StringGrid2;
        for (int r = 0; r < table.RowCount(); ++r)
            if (table.Cell(form3::FragmentCol::Name, r) == name) return r + 1;
        ADD_FAILURE() << name << " not in " << ws.Form3.Group.Text;
        return 1;
    };
    auto groupNumber = [this](const std::string& file) {
        for (int g = 1; g <= ws.ngroup; ++g)
            if (ws.groupf[g] == file) return g;
        ADD_FAILURE() << file;
        return 1;
    };
    struct Pick {
        const char* group;
        const char* fragment;
        const char* scale;
    };
    const Pick picks[] = {{"metals.txt", "Ru", "1"},
                          {"ligands.txt", "bpy", "3"},
                          {"counterions.txt", "Cl", "2"},
                          {"solvents.txt", "water", "6"}};
    int row = 0;
    for (const Pick& pick : picks) {
        ++row;
        if (row == 1) {
            form1::StringGrid1SelectCell(ws, FormulaCol::Composition, kFirstLine);
            form1::StringGrid1Click(ws);
        } else {
            form1::AddFragment1Click(ws);
        }
        ws.Form3.SpinEdit1.SetValue(groupNumber(pick.group));
        ws.Form3.SpinEdit2.SetValue(fragmentNumber(pick.fragment));
        form3::OKClick(ws);
        form1::StringGrid1SelectCell(ws, FormulaCol::Scale, row);
        form1::StringGrid1Click(ws);
        ws.Form2.Edit1.Text = pick.scale;
        form2::OK1Click(ws);
    }
    const CellGrid libraryFormula = ws.Form1.StringGrid1;
    const auto libraryCounts = Cells(ws.Form1.StringGrid3);
    const auto libraryTotals = Cells(ws.Form1.StringGrid4);
    const auto libraryResults = Cells(ws.Form1.StringGrid5);
    const std::string libraryWeight = ws.Form1.Weight.Text;
    EXPECT_EQ(HillFormula(ws), "C30H36Cl2N6O6Ru");
    EXPECT_EQ(form1::FormulaWeightText(ws), "748.62 g/mol");

    form1::BuildFormulaClick(ws, "[Ru(bpy)3]Cl2·6H2O");
    const CellGrid& typed = ws.Form1.StringGrid1;
    ASSERT_EQ(typed.RowCount(), 5);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c <= 2; ++c)
            EXPECT_EQ(typed.Cell(c, r), libraryFormula.Cell(c, r)) << c << "," << r;
    // Cl is the same fragment in two groups; the typed formula takes the first listed (ligands).
    for (int r : {1, 2, 4})
        for (int c : {3, 4})
            EXPECT_EQ(typed.Cell(c, r), libraryFormula.Cell(c, r)) << c << "," << r;
    EXPECT_EQ(Cells(ws.Form1.StringGrid3), libraryCounts);
    EXPECT_EQ(Cells(ws.Form1.StringGrid4), libraryTotals);
    EXPECT_EQ(Cells(ws.Form1.StringGrid5), libraryResults);
    EXPECT_EQ(ws.Form1.Weight.Text, libraryWeight);
    EXPECT_EQ(HillFormula(ws), "C30H36Cl2N6O6Ru");
    EXPECT_EQ(form1::FormulaWeightText(ws), "748.62 g/mol");
}

// Up recalls the formulas built in this run, newest first, and Down goes back to what was being
// typed; a formula that failed is recalled too, to be mended.
TEST_F(TypedFormula, History) {
    TFormulaBar& bar = ws.Form1.FormulaBar;
    form1::BuildFormulaClick(ws, "C6H6");
    EXPECT_THROW(form1::BuildFormulaClick(ws, "C6H6Xy"), FormulaError);
    form1::BuildFormulaClick(ws, "CuSO4·5H2O");
    form1::BuildFormulaClick(ws, "CuSO4·5H2O");  // once only
    bar.Formula.Text = "Ru";
    form1::FormulaHistoryUp(ws);
    EXPECT_EQ(bar.Formula.Text, "CuSO4·5H2O");
    form1::FormulaHistoryUp(ws);
    EXPECT_EQ(bar.Formula.Text, "C6H6Xy");
    form1::FormulaHistoryUp(ws);
    EXPECT_EQ(bar.Formula.Text, "C6H6");
    form1::FormulaHistoryUp(ws);
    EXPECT_EQ(bar.Formula.Text, "C6H6");
    form1::FormulaHistoryDown(ws);
    form1::FormulaHistoryDown(ws);
    EXPECT_EQ(bar.Formula.Text, "CuSO4·5H2O");
    form1::FormulaHistoryDown(ws);
    EXPECT_EQ(bar.Formula.Text, "Ru");
    form1::FormulaHistoryDown(ws);
    EXPECT_EQ(bar.Formula.Text, "Ru");

    bar.Formula.Text = "[Ru(bpy)3]Cl2";
    form1::BuildClick(ws);
    EXPECT_EQ(ws.Form1.StringGrid1.Cell(FormulaCol::Name, 2), "bpy");
    form1::FormulaHistoryUp(ws);
    EXPECT_EQ(bar.Formula.Text, "[Ru(bpy)3]Cl2");
}

// Every command of the described windows works on typed lines, also on a line that names no
// library fragment (S of CuSO4): its Scale opens the amount dialog, a click on its other cells
// opens the library on its current group, as on a line not yet filled, and the fitting window
// fits the water line of a typed trihydrate to the water content of the pentahydrate.
TEST_F(TypedFormula, CommandsWorkOnTypedLines) {
    form1::BuildFormulaClick(ws, "CuSO4·5H2O");
    form1::FoundMatching1Click(ws);
    const std::string waterPercent = ws.Form8.StringGrid1.Cell(form8::UnitCol::Calcd, 4);
    ASSERT_FALSE(waterPercent.empty());

    form1::BuildFormulaClick(ws, "CuSO4·3H2O");
    ASSERT_EQ(ws.Form1.StringGrid1.Cell(FormulaCol::Name, 2), "S");
    ASSERT_EQ(ws.Form1.StringGrid1.Cell(FormulaCol::Group, 2), "");
    form1::StringGrid1SelectCell(ws, FormulaCol::Scale, 2);
    form1::StringGrid1Click(ws);
    EXPECT_TRUE(ws.Form2.Window.Visible);
    EXPECT_EQ(ws.Form2.Edit1.Text, "1");
    form2::OK1Click(ws);
    EXPECT_FALSE(ws.Form2.Window.Visible);

    form1::StringGrid1SelectCell(ws, FormulaCol::Name, 2);
    form1::StringGrid1Click(ws);
    EXPECT_TRUE(ws.Form3.Window.Visible);
    EXPECT_EQ(ws.Form3.Fragment.Text, ws.Form3.StringGrid2.Cell(form3::FragmentCol::Name, 0));
    form3::CancelClick(ws);

    form1::FoundMatching1Click(ws);
    ASSERT_TRUE(ws.Form8.Window.Visible);
    ASSERT_EQ(ws.Form8.StringGrid1.RowCount(), 5);
    EXPECT_EQ(ws.Form8.StringGrid1.Cell(form8::UnitCol::Composition, 4), "H2O");
    ws.Form8.StringGrid1.SetCell(form8::UnitCol::FirstFound, 4, waterPercent);
    form8::StringGrid1SelectCell(ws, form8::UnitCol::Opt, 4);
    form8::StringGrid1DblClick(ws);
    form8::OptimizeClick(ws);
    EXPECT_NEAR(static_cast<double>(StrToFloat(ws.Form1.StringGrid1.Cell(FormulaCol::Scale, 4))), 5,
                0.01);

    // The isotope window reads the totals; the abundance file is opened in the current folder.
    char saved[4096];
    ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
    ASSERT_NO_THROW(ChangeWorkingDirectory(kData));
    form1::Mass_SpecClick(ws);
    ASSERT_NO_THROW(ChangeWorkingDirectory(saved));
    EXPECT_TRUE(ws.Form11.Window.Visible);
    EXPECT_THAT(ws.Form11.Formula.Text, HasSubstr("Cu1"));
    EXPECT_TRUE(p.messages.empty()) << p.messages.front();
}

TEST(TypedFormulaGroupFiles, AnEditedGroupFileIsReadAtTheNextBuild) {
    // The group files are read again only when they changed; an edit of the same size, or a
    // file put in place under the same name and time, must still be seen.
    namespace fs = std::filesystem;
    enum class Edit { InPlace, Replaced };
    for (Edit edit : {Edit::InPlace, Edit::Replaced}) {
        SCOPED_TRACE(edit == Edit::InPlace ? "edited in place" : "replaced by another file");
        testing::TempDir dir;
        for (const auto& e : fs::directory_iterator(kData))
            fs::copy_file(e.path(), fs::path(dir.path()) / e.path().filename());
        const fs::path ligands = fs::path(dir.path()) / "ligands.txt";
        // Long settled, so that the first build keeps what it read.
        const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
        fs::last_write_time(ligands, old);

        RecordingPlatform p;
        Workspace ws{p, dir.path()};
        form1::BuildFormulaClick(ws, "[Ru(bpy)3]Cl2");
        ASSERT_TRUE(p.messages.empty()) << p.messages.front();
        EXPECT_EQ(ws.Form1.StringGrid1.Cell(FormulaCol::Name, 2), "bpy");

        std::string text;
        {
            std::ifstream in(ligands, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        const size_t at = text.find("\tbpy\r");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 4, "\tbpz");  // the same size
        if (edit == Edit::InPlace) {
            std::ofstream(ligands, std::ios::binary | std::ios::trunc) << text;
            fs::last_write_time(ligands, old - std::chrono::hours(1));
        } else {
            const fs::path fresh = fs::path(dir.path()) / "ligands.new";
            std::ofstream(fresh, std::ios::binary) << text;
            fs::last_write_time(fresh, old);  // the same size and time, another file
            fs::rename(fresh, ligands);
        }

        form1::BuildFormulaClick(ws, "[Ru(bpz)3]Cl2");
        ASSERT_TRUE(p.messages.empty()) << p.messages.front();
        EXPECT_EQ(ws.Form1.StringGrid1.Cell(FormulaCol::Name, 2), "bpz");
        EXPECT_THROW(form1::BuildFormulaClick(ws, "[Ru(bpy)3]Cl2"), FormulaError)
            << "bpy is no longer in the library";
    }
}

}  // namespace
}  // namespace tess
