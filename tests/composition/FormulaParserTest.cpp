// Typed formulas, built against the shipped data set: the atom totals of real formulas, with the
// formula weight checked against the standard atomic weights of the reference table (read here,
// not through the program's element table); the lines a formula makes; the errors, which leave
// the formula lines as they were; and the library route giving the same formula.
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
const std::string kWeightsTsv =
    TESSALINE_DATAFILES_DIR "/../tools/reference-data/standard-atomic-weights.tsv";

// Symbol -> standard atomic weight (the `value` column), from the reference table.
const std::map<std::string, double>& StandardWeights() {
    static const std::map<std::string, double> weights = [] {
        std::map<std::string, double> w;
        std::ifstream in(kWeightsTsv);
        std::string line;
        std::getline(in, line);  // header
        while (std::getline(in, line)) {
            std::vector<std::string> f;
            std::stringstream ss(line);
            std::string field;
            while (std::getline(ss, field, '\t')) f.push_back(field);
            if (f.size() > 5 && !f[5].empty()) w[f[1]] = std::stod(f[5]);
        }
        return w;
    }();
    return weights;
}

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
        ASSERT_FALSE(StandardWeights().empty()) << kWeightsTsv;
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

struct TotalsCase {
    const char* formula;
    std::map<std::string, double> totals;
};

TEST_F(TypedFormula, RealFormulasGiveTheirAtomTotalsAndWeight) {
    const std::map<std::string, double> ruBpy3Cl2 = {
        {"C", 30}, {"H", 24}, {"N", 6}, {"Cl", 2}, {"Ru", 1}};
    const std::map<std::string, double> ruBpy3Cl2Hexahydrate = {{"C", 30}, {"H", 36}, {"N", 6},
                                                                {"O", 6},  {"Cl", 2}, {"Ru", 1}};
    const std::map<std::string, double> copperSulfatePentahydrate = {
        {"Cu", 1}, {"S", 1}, {"O", 9}, {"H", 10}};
    const std::vector<TotalsCase> cases = {
        {"C6H6", {{"C", 6}, {"H", 6}}},
        {"RuC30H24N6Cl2", ruBpy3Cl2},
        {"K2Mo2O7", {{"K", 2}, {"Mo", 2}, {"O", 7}}},
        {"Ca(OH)2", {{"Ca", 1}, {"O", 2}, {"H", 2}}},
        {"K2[PtCl4]", {{"K", 2}, {"Pt", 1}, {"Cl", 4}}},
        {"[Ru(bpy)3]Cl2", ruBpy3Cl2},
        {"[Co(NH3)6]Cl3", {{"Co", 1}, {"N", 6}, {"H", 18}, {"Cl", 3}}},
        {"(bpy)", {{"C", 10}, {"H", 8}, {"N", 2}}},
        {"(PPh3)", {{"C", 18}, {"H", 15}, {"P", 1}}},
        {"(Cp*)", {{"C", 10}, {"H", 15}}},
        {"(OTf)", {{"C", 1}, {"F", 3}, {"S", 1}, {"O", 3}}},
        {"(NBu4)", {{"C", 16}, {"H", 36}, {"N", 1}}},
        {"CuSO4·5H2O", copperSulfatePentahydrate},
        {"CuSO4.5H2O", copperSulfatePentahydrate},
        {"CuSO4*5H2O", copperSulfatePentahydrate},
        {"CuSO4\xB7"
         "5H2O",
         copperSulfatePentahydrate},  // the middle dot as one Latin-1 byte
        {"CuSO4•5H2O", copperSulfatePentahydrate},
        {"[Ru(bpy)3]Cl2·6H2O", ruBpy3Cl2Hexahydrate},
        {"[Ru(bpy)3]Cl2.6H2O", ruBpy3Cl2Hexahydrate},
        {" [Ru (bpy) 3] Cl2 · 6 H2O ", ruBpy3Cl2Hexahydrate},
        {"[Ru(bpy)3]Cl2·0.5CH2Cl2", {{"C", 30.5}, {"H", 25}, {"N", 6}, {"Cl", 3}, {"Ru", 1}}},
        {"[Ru(bpy)3]Cl2·2.5 H2O",
         {{"C", 30}, {"H", 29}, {"N", 6}, {"O", 2.5}, {"Cl", 2}, {"Ru", 1}}},
        {"C6H6.0.5H2O", {{"C", 6}, {"H", 7}, {"O", 0.5}}},
        {"[Ru(bpy)3]2", {{"C", 60}, {"H", 48}, {"N", 12}, {"Ru", 2}}},
        {"2(H2O)", {{"H", 4}, {"O", 2}}},
        // CO and NO: elements unbracketed, the fragments CO and NO in brackets; the totals agree.
        {"CO", {{"C", 1}, {"O", 1}}},
        {"Fe(CO)5", {{"Fe", 1}, {"C", 5}, {"O", 5}}},
        {"[Fe(CN)5(NO)]Na2", {{"Fe", 1}, {"C", 5}, {"N", 6}, {"O", 1}, {"Na", 2}}},
        {"Co(NO3)2·6H2O", {{"Co", 1}, {"N", 2}, {"O", 12}, {"H", 12}}},
        // Nested brackets without names, counts multiplying through.
        {"[[CH2]2]3", {{"C", 6}, {"H", 12}}},
        {"Al2(SO4)3", {{"Al", 2}, {"S", 3}, {"O", 12}}},
        {"K4[Fe(CN)6]·3H2O", {{"K", 4}, {"Fe", 1}, {"C", 6}, {"N", 6}, {"H", 6}, {"O", 3}}},
        {"C6H5CH3", {{"C", 7}, {"H", 8}}},
        // Names with brackets, blanks, case and '_'.
        {"[Fe(Cp)2](BArF)", {{"Fe", 1}, {"C", 42}, {"H", 22}, {"B", 1}, {"F", 24}}},
        {"(NBu4)(B(C6F5)4)", {{"C", 40}, {"H", 36}, {"N", 1}, {"B", 1}, {"F", 20}}},
        {"(K(18-crown-6))Cl", {{"K", 1}, {"C", 12}, {"H", 24}, {"O", 6}, {"Cl", 1}}},
        {"(ethyl acetate)", {{"C", 4}, {"H", 8}, {"O", 2}}},
        {"(ETHYL_ACETATE)", {{"C", 4}, {"H", 8}, {"O", 2}}},
        {"[Pd(PPh3)4]·(toluene)", {{"Pd", 1}, {"C", 79}, {"H", 68}, {"P", 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        form1::BuildFormulaClick(ws, c.formula);
        EXPECT_EQ(Totals(ws), c.totals);
        double expectedWeight = 0;
        for (const auto& [symbol, count] : c.totals) {
            ASSERT_TRUE(StandardWeights().count(symbol)) << symbol;
            expectedWeight += count * StandardWeights().at(symbol);
        }
        EXPECT_NEAR(ws.fw, expectedWeight, 1e-9);
        EXPECT_TRUE(p.messages.empty());
    }
}

struct Line {
    std::string scale, name;
    bool library;  // group and fragment numbers given
    bool operator==(const Line&) const = default;
};

void PrintTo(const Line& l, std::ostream* os) {
    *os << "{" << l.scale << ", " << l.name << ", " << (l.library ? "library" : "typed") << "}";
}

struct LinesCase {
    const char* formula;
    std::vector<Line> lines;
};

TEST_F(TypedFormula, LinesAFormulaMakes) {
    const std::vector<LinesCase> cases = {
        {"[Ru(bpy)3]Cl2·6H2O",
         {{"1", "Ru", true}, {"3", "bpy", true}, {"2", "Cl", true}, {"6", "water", true}}},
        {"[Ru(bpy)3]2", {{"2", "Ru", true}, {"6", "bpy", true}}},
        // No single-atom fragment of S: the line is named by the symbol and is no library line.
        {"CuSO4·5H2O",
         {{"1", "Cu", true}, {"1", "S", false}, {"4", "O", true}, {"5", "water", true}}},
        {"C6H5CH3", {{"7", "C", false}, {"8", "H", true}}},
        {"CO", {{"1", "C", false}, {"1", "O", true}}},
        {"(CO)", {{"1", "CO", true}}},
        {"Fe(CO)5", {{"1", "Fe", true}, {"5", "CO", true}}},
        {"Ca(OH)2", {{"1", "Ca", true}, {"2", "OH", true}}},
        {"(bpy)2Ru(bpy)", {{"3", "bpy", true}, {"1", "Ru", true}}},
        {"[Ru(bpy)3]Cl2·0.5CH2Cl2",
         {{"1", "Ru", true},
          {"3", "bpy", true},
          {"2", "Cl", true},
          {"0.5", "dichloromethane", true}}},
        {"[Ru(bpy)3]Cl2·2 C7H8",
         {{"1", "Ru", true}, {"3", "bpy", true}, {"2", "Cl", true}, {"2", "toluene", true}}},
        // A solvate part the library does not hold is named by its own text, blanks left out.
        {"Zn·3 CH3 NH2", {{"1", "Zn", true}, {"3", "CH3NH2", false}}},
        {"Zn·2(thf)", {{"1", "Zn", true}, {"2", "thf", true}}},
        {"2[Ru(bpy)3]Cl2", {{"2", "Ru", true}, {"6", "bpy", true}, {"4", "Cl", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        form1::BuildFormulaClick(ws, c.formula);
        const CellGrid& f = ws.Form1.StringGrid1;
        std::vector<Line> lines;
        for (int r = 1; r < f.RowCount(); ++r) {
            lines.push_back({f.Cell(FormulaCol::Scale, r), f.Cell(FormulaCol::Name, r),
                             !f.Cell(FormulaCol::Group, r).empty()});
            EXPECT_EQ(f.Cell(FormulaCol::Group, r).empty(),
                      f.Cell(FormulaCol::Fragment, r).empty());
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(ws.Form1.StringGrid3.RowCount(), f.RowCount());
    }
}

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

struct ErrorCase {
    const char* formula;
    const char* message;
};

TEST_F(TypedFormula, ErrorsPointAtThePlaceAndLeaveTheLines) {
    const std::vector<ErrorCase> cases = {
        {"CuSO4·Xy", "Unknown element or fragment 'Xy' at position 7"},
        {"C6H6Xy", "Unknown element or fragment 'Xy' at position 5"},
        {"(bpyy)", "Unknown element or fragment 'bpyy' at position 2"},
        {"[Ru(bpy)3]Cl2·6H2O·(Cp**)", "Unknown element or fragment 'Cp**' at position 21"},
        {"Cp*", "Unknown element or fragment 'Cp*' at position 1"},
        {"C6H6#", "Unknown element or fragment '#' at position 5"},
        {"[PtCl4Xy]", "Unknown element or fragment 'Xy' at position 7"},
        {"Ca(OH2", "Unbalanced bracket '(' at position 3"},
        {"CaOH)2", "Unbalanced bracket ')' at position 5"},
        {"[Ru(bpy]3)", "Unbalanced bracket ']' at position 8"},
        {"C1,5H4", "Count '1,5' is not a number (decimals take a '.') at position 2"},
        {"C6H6·0,5H2O", "Multiplier '0,5' is not a number (decimals take a '.') at position 6"},
        {"C99999999999", "Count '99999999999' is too large at position 2"},
        {"C6H6 6", "Unexpected count '6' at position 6"},
        {"(2H2O)", "Unexpected count '2' at position 2"},
        {"CuSO4··5H2O", "Empty part at position 6"},
        {"·H2O", "Empty part at position 1"},
        {"H2O·", "Empty part at position 4"},
        {"H2O· 5 ", "Empty part at position 4"},
        {"()", "Empty brackets '()' at position 1"},
        {"K2[ ]", "Empty brackets '[]' at position 3"},
    };
    form1::BuildFormulaClick(ws, "C6H6·0.5H2O");
    const auto formula = Cells(ws.Form1.StringGrid1);
    const auto counts = Cells(ws.Form1.StringGrid3);
    const auto totals = Cells(ws.Form1.StringGrid4);
    const std::string weight = ws.Form1.Weight.Text;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        try {
            form1::BuildFormulaClick(ws, c.formula);
            ADD_FAILURE() << "no error";
        } catch (const FormulaError& e) {
            EXPECT_EQ(e.message, c.message);
            EXPECT_THAT(e.what(),
                        StartsWith(std::string(c.message) + "\nin \"" + c.formula + "\""));
        }
        EXPECT_EQ(Cells(ws.Form1.StringGrid1), formula);
        EXPECT_EQ(Cells(ws.Form1.StringGrid3), counts);
        EXPECT_EQ(Cells(ws.Form1.StringGrid4), totals);
        EXPECT_EQ(ws.Form1.Weight.Text, weight);
    }
}

TEST_F(TypedFormula, AnUnbracketedNameIsToldToTakeBrackets) {
    try {
        form1::BuildFormulaClick(ws, "Ru(bpy)2 p-cymene");
        ADD_FAILURE() << "no error";
    } catch (const FormulaError& e) {
        EXPECT_THAT(e.what(), HasSubstr("Fragment names are written in brackets: (p-cymene)"));
        EXPECT_EQ(e.position, 10);
    }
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
    ASSERT_EQ(::chdir(kData.c_str()), 0);
    form1::Mass_SpecClick(ws);
    ASSERT_EQ(::chdir(saved), 0);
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
