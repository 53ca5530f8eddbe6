// How typed formulas are read where a chemist's writing can be taken two ways: decimal counts
// and hydrate dots, zero counts, bracket contents against library names, blanks before numbers,
// mass numbers, abbreviations against elements, limits, D and T, Unicode, unknown amounts and case
// slips. Every case is either read as meant (atom totals written out here by hand, the weight
// from the reference table's standard atomic weights and isotope masses) or refused with a
// message that names its position; the hydrates and brackets that were read right before stay
// right.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Recording.h"
#include "app/FormulaLibrary.h"
#include "app/Workspace.h"
#include "composition/TypedFormula.h"
#include "core/NumberText.h"
#include "core/TextFile.h"
#include "fitting/Fitting.h"

namespace tess {
namespace {

using form1::ElementRow;
using form1::FormulaCol;
using form1::TotalsRow;
using ::testing::HasSubstr;
using testing::RecordingPlatform;

const std::string kData = TESSALINE_DATAFILES_DIR;
const std::string kReference = TESSALINE_DATAFILES_DIR "/../tools/reference-data/";

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string field;
    while (std::getline(ss, field, '\t')) f.push_back(field);
    return f;
}

// Symbol -> weight: the standard atomic weights of the reference table, D its 2H atomic mass and
// T the AME2020 atomic mass of 3H.
const std::map<std::string, long double>& Weights() {
    static const std::map<std::string, long double> weights = [] {
        std::map<std::string, long double> w;
        std::ifstream in(kReference + "standard-atomic-weights.tsv");
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            const auto f = Fields(line);
            if (f.size() > 5 && !f[5].empty()) w[f[1]] = std::stold(f[5]);
        }
        std::ifstream iso(kReference + "isotopic-compositions.tsv");
        std::getline(iso, line);
        while (std::getline(iso, line)) {
            const auto f = Fields(line);
            if (f.size() > 3 && f[1] == "H" && f[2] == "2") w["D"] = std::stold(f[3]);
        }
        w["T"] = 3.01604928132L;
        return w;
    }();
    return weights;
}

class FormulaReading : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!FileExists(JoinPath(kData, "Kestra.ini"))) GTEST_SKIP() << "no shipped data set";
        ASSERT_EQ(Weights().count("D"), 1u);
    }
    std::map<std::string, double> Totals() const {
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

struct ReadCase {
    const char* formula;
    std::map<std::string, double> totals;
    const char* warning;  // a part of the one expected warning, or nullptr for none
};

TEST_F(FormulaReading, ReadAsMeant) {
    const std::map<std::string, double> cuso4_5 = {{"Cu", 1}, {"S", 1}, {"O", 9}, {"H", 10}};
    const std::vector<ReadCase> cases = {
        // decimal counts
        {"Fe0.95O", {{"Fe", 0.95}, {"O", 1}}, nullptr},
        {"La0.7Sr0.3MnO3", {{"La", 0.7}, {"Sr", 0.3}, {"Mn", 1}, {"O", 3}}, nullptr},
        {"Li1.2Ni0.2Mn0.6O2", {{"Li", 1.2}, {"Ni", 0.2}, {"Mn", 0.6}, {"O", 2}}, nullptr},
        {"Na0.5CoO2", {{"Na", 0.5}, {"Co", 1}, {"O", 2}}, nullptr},
        {"YBa2Cu3O6.5", {{"Y", 1}, {"Ba", 2}, {"Cu", 3}, {"O", 6.5}}, nullptr},
        {"CH1.5", {{"C", 1}, {"H", 1.5}}, nullptr},
        {"(CH1.5)2", {{"C", 2}, {"H", 3}}, nullptr},
        {"C6H6·CH1.5", {{"C", 7}, {"H", 7.5}}, nullptr},
        {"Na0.5CoO2.1.3H2O", {{"Na", 0.5}, {"Co", 1}, {"O", 3.3}, {"H", 2.6}}, nullptr},
        // hydrates that stay hydrates
        {"CuSO4.5H2O", cuso4_5, nullptr},
        {"CuSO4·5H2O", cuso4_5, nullptr},
        {"Na2SO4.10H2O", {{"Na", 2}, {"S", 1}, {"O", 14}, {"H", 20}}, nullptr},
        {"CaCl2.2H2O", {{"Ca", 1}, {"Cl", 2}, {"H", 4}, {"O", 2}}, nullptr},
        {"CaSO4·0.5H2O", {{"Ca", 1}, {"S", 1}, {"O", 4.5}, {"H", 1}}, nullptr},
        {"C6H6.0.5H2O", {{"C", 6}, {"H", 7}, {"O", 0.5}}, nullptr},
        {"[Ru(bpy)3]Cl2.6H2O",
         {{"C", 30}, {"H", 36}, {"N", 6}, {"O", 6}, {"Cl", 2}, {"Ru", 1}},
         nullptr},
        {"NiCl2.2(thf)", {{"Ni", 1}, {"Cl", 2}, {"C", 8}, {"H", 16}, {"O", 2}}, nullptr},
        // brackets: the content as written before a name in another case
        {"B(HO)3", {{"B", 1}, {"H", 3}, {"O", 3}}, nullptr},
        {"RhCl(CS)(PPh3)2",
         {{"Rh", 1}, {"Cl", 1}, {"C", 37}, {"S", 1}, {"H", 30}, {"P", 2}},
         nullptr},
        {"Fe2(CO)6(PH)2", {{"Fe", 2}, {"C", 6}, {"O", 6}, {"P", 2}, {"H", 2}}, nullptr},
        {"Ca(OH)2", {{"Ca", 1}, {"O", 2}, {"H", 2}}, nullptr},
        {"(Thf)", {{"C", 4}, {"H", 8}, {"O", 1}}, nullptr},
        {"(ETHYL_ACETATE)", {{"C", 4}, {"H", 8}, {"O", 2}}, nullptr},
        {"[Co(NH3)6]Cl3", {{"Co", 1}, {"N", 6}, {"H", 18}, {"Cl", 3}}, nullptr},
        // a blank and a number begin a new part
        {"NaCl 2H2O", {{"Na", 1}, {"Cl", 1}, {"H", 4}, {"O", 2}}, "NaCl\u00B72H2O"},
        {"Na2S 9H2O", {{"Na", 2}, {"S", 1}, {"H", 18}, {"O", 9}}, "Na2S\u00B79H2O"},
        {"CH1.5 2H2O", {{"C", 1}, {"H", 5.5}, {"O", 2}}, "CH1.5\u00B72H2O"},
        {"K4[Fe(CN)6] 3H2O",
         {{"K", 4}, {"Fe", 1}, {"C", 6}, {"N", 6}, {"H", 6}, {"O", 3}},
         "K4[Fe(CN)6]\u00B73H2O"},
        {" [Ru (bpy) 3] Cl2 · 6 H2O ",
         {{"C", 30}, {"H", 36}, {"N", 6}, {"O", 6}, {"Cl", 2}, {"Ru", 1}},
         nullptr},
        // leading multipliers that are no mass number
        {"2NaCl", {{"Na", 2}, {"Cl", 2}}, nullptr},
        {"3CdSO4·8H2O", {{"Cd", 3}, {"S", 3}, {"O", 20}, {"H", 16}}, nullptr},
        {"2(H2O)", {{"H", 4}, {"O", 2}}, nullptr},
        // abbreviations
        {"NaOAc", {{"Na", 1}, {"C", 2}, {"H", 3}, {"O", 2}}, "OAc"},
        {"TsCl", {{"C", 7}, {"H", 7}, {"S", 1}, {"O", 2}, {"Cl", 1}}, "tennessine"},
        {"AcOH", {{"C", 2}, {"H", 4}, {"O", 2}}, "actinium"},
        {"Pr3N", {{"Pr", 3}, {"N", 1}}, "(nPr) or (iPr)"},
        {"IPrAuCl", {{"I", 1}, {"Pr", 1}, {"Au", 1}, {"Cl", 1}}, "write (IPr)"},
        {"PPNCl", {{"P", 2}, {"N", 1}, {"Cl", 1}}, "write (PPN)"},
        {"NaBArF", {{"Na", 1}, {"B", 1}, {"Ar", 1}, {"F", 1}}, "write (BArF)"},
        {"THF", {{"C", 4}, {"H", 8}, {"O", 1}}, "tritium"},
        {"Ph3P", {{"C", 18}, {"H", 15}, {"P", 1}}, nullptr},
        {"Et3N", {{"C", 6}, {"H", 15}, {"N", 1}}, nullptr},
        {"nBu4NCl", {{"C", 16}, {"H", 36}, {"N", 1}, {"Cl", 1}}, nullptr},
        {"(nPr)3N", {{"C", 9}, {"H", 21}, {"N", 1}}, nullptr},
        {"Ti(OiPr)4", {{"Ti", 1}, {"C", 12}, {"H", 28}, {"O", 4}}, nullptr},
        {"(Boc)2O", {{"C", 10}, {"H", 18}, {"O", 5}}, nullptr},
        {"TMSCl", {{"C", 3}, {"H", 9}, {"Si", 1}, {"Cl", 1}}, nullptr},
        {"CH3CN", {{"C", 2}, {"H", 3}, {"N", 1}}, nullptr},
        {"NaOH", {{"Na", 1}, {"O", 1}, {"H", 1}}, nullptr},
        // D and T
        {"D2O", {{"D", 2}, {"O", 1}}, nullptr},
        {"CDCl3", {{"C", 1}, {"D", 1}, {"Cl", 3}}, nullptr},
        {"CD3OD", {{"C", 1}, {"D", 4}, {"O", 1}}, nullptr},
        {"(CD3)2SO", {{"C", 2}, {"D", 6}, {"S", 1}, {"O", 1}}, nullptr},
        {"[2H]2O", {{"D", 2}, {"O", 1}}, nullptr},
        {"[3H]2O", {{"T", 2}, {"O", 1}}, nullptr},
        {"T2O", {{"T", 2}, {"O", 1}}, nullptr},
        {"[Ru(bpy)3]Cl2·CDCl3",
         {{"C", 31}, {"H", 24}, {"D", 1}, {"N", 6}, {"Cl", 5}, {"Ru", 1}},
         nullptr},
        // Unicode
        {"H₂O", {{"H", 2}, {"O", 1}}, nullptr},
        {"CuSO4·5H₂O", cuso4_5, nullptr},
        {"CaSO4·½H2O", {{"Ca", 1}, {"S", 1}, {"O", 4.5}, {"H", 1}}, nullptr},
        {"CaSO4·¼H2O", {{"Ca", 1}, {"S", 1}, {"O", 4.25}, {"H", 0.5}}, nullptr},
        {"CaSO4·1½H2O", {{"Ca", 1}, {"S", 1}, {"O", 5.5}, {"H", 3}}, nullptr},
        // limits, just inside
        {"C1000000", {{"C", 1000000}}, nullptr},
        {"((C)1000)1000", {{"C", 1000000}}, nullptr},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.formula);
        FormulaReading* self = this;
        (void)self;
        try {
            form1::BuildFormulaClick(ws, c.formula);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        EXPECT_EQ(Totals(), c.totals);
        long double weight = 0;
        for (const auto& [symbol, n] : c.totals) weight += Weights().at(symbol) * n;
        EXPECT_NEAR(ws.fw, static_cast<double>(weight), 1e-12 * static_cast<double>(weight));
        const std::vector<std::string>& warnings = ws.Form1.FormulaBar.warnings;
        if (c.warning) {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_THAT(warnings[0], HasSubstr(c.warning));
        } else {
            EXPECT_EQ(warnings, std::vector<std::string>{});
        }
    }
}

struct RefusedCase {
    const char* formula;
    const char* message;
    const char* note;  // a part of the note, or ""
};

TEST_F(FormulaReading, RefusedWithThePlace) {
    const std::string deep65 = std::string(65, '(') + "C" + std::string(65, ')');
    const std::string long10001 = std::string(10001, 'C');
    const std::vector<RefusedCase> cases = {
        {"Sr2FeO3.5Cl", "'.' may be a decimal point or a hydrate dot at position 8",
         "Write Sr2FeO3\u00B75Cl (or with '*') for a hydrate, Sr2Fe(O3.5)Cl for 3.5 atoms"},
        {"H0", "Count '0' is zero at position 2", "zero count"},
        {"C0H4", "Count '0' is zero at position 2", ""},
        {"(H)0C", "Count '0' is zero at position 4", ""},
        {"C0.0H4", "Count '0.0' is zero at position 2", ""},
        {"CuSO4·0H2O", "Multiplier '0' is zero at position 7", ""},
        {"13CH4", "'13C' may be a mass number or a multiplier at position 1",
         "Write [13C]H4 for a labelled atom, 13(CH4) for a multiple."},
        {"12C", "'12C' may be a mass number or a multiplier at position 1", "12(C)"},
        {"2H2O", "'2H' may be a mass number or a multiplier at position 1", "[2H]2O"},
        {"15NH3", "'15N' may be a mass number or a multiplier at position 1", "15(NH3)"},
        {"37Cl2", "'37Cl' may be a mass number or a multiplier at position 1", "[37Cl]2"},
        {"[13C]H4", "Isotope label '[13C]' is not supported at position 1", "[2H] (D)"},
        {"((C)2147483647)2147483647", "Count '2147483647' is too large at position 5", "1000000"},
        {"((C)1000)1001", "Count 1001000 of 'C' is too large at position 9", ""},
        {"C999999C2", "Count 1000001 is too large at position 8", ""},
        {"C1000001", "Count '1000001' is too large at position 2", ""},
        {deep65.c_str(), "Brackets nested deeper than 64 levels at position 65", ""},
        {long10001.c_str(), "Formula longer than 10000 bytes at position 10001", ""},
        {"cuso4", "Unknown element or fragment 'cuso' at position 1", "CuSO4?"},
        {"nacl", "Unknown element or fragment 'nacl' at position 1", "NaCl?"},
        {"NaCl 2", "Unexpected count '2' at position 6", "no blank"},
        {"(NaCl 2H2O)", "Unexpected count '2' at position 7", ""},
        {"½H2O", "'½' as a count is only written after a hydrate dot at position 1", ""},
        {"Cp*", "Unknown element or fragment 'Cp*' at position 1", "(Cp*)"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(std::string(c.formula).substr(0, 40));
        form1::BuildFormulaClick(ws, "C6H6");
        const std::string before = ws.Form1.StringGrid1.Cell(FormulaCol::Name, 1);
        try {
            form1::BuildFormulaClick(ws, c.formula);
            ADD_FAILURE() << "no error";
        } catch (const FormulaError& e) {
            EXPECT_EQ(e.message, c.message);
            EXPECT_THAT(e.note, HasSubstr(c.note));
        }
        EXPECT_EQ(ws.Form1.StringGrid1.RowCount(), 3);
        EXPECT_EQ(ws.Form1.StringGrid1.Cell(FormulaCol::Name, 1), before);
    }
    // 64 levels are still read.
    form1::BuildFormulaClick(ws, std::string(64, '(') + "C" + std::string(64, ')'));
    EXPECT_EQ(Totals(), (std::map<std::string, double>{{"C", 1}}));
}

// X·nH2O: the water line with Scale 1, marked Selected for the fit, and a note that says so.
TEST_F(FormulaReading, UnknownAmountIsMarkedForTheFit) {
    form1::BuildFormulaClick(ws, "CuSO4·nH2O");
    const CellGrid& lines = ws.Form1.StringGrid1;
    ASSERT_EQ(lines.RowCount(), 5);
    EXPECT_EQ(lines.Cell(FormulaCol::Name, 4), "water");
    EXPECT_EQ(lines.Cell(FormulaCol::Scale, 4), "1");
    ASSERT_EQ(ws.Form1.FormulaBar.warnings.size(), 1u);
    EXPECT_THAT(ws.Form1.FormulaBar.warnings[0], HasSubstr("Selected"));
    form1::FoundMatching1Click(ws);
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(ws.Form8.StringGrid1.Cell(0, r), r == 4 ? "Selected" : "") << r;
    // nBu after a dot is the group, not n times Bu.
    form1::BuildFormulaClick(ws, "Li·nBu");
    EXPECT_EQ(Totals(), (std::map<std::string, double>{{"Li", 1}, {"C", 4}, {"H", 9}}));
}

// A data folder made before D and T were shipped keeps its element table; there D is explained.
TEST(FormulaReadingOldFolder, DWithoutAColumnSaysHowToGetOne) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tessaline-old-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto put = [&](const char* name, const char* text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    };
    put("Kestra.ini", "elems.txt\r\nsolvents.txt\r\n");
    put("elems.txt", "Symbol\tC\tH\tO\r\nWeight\t12.011\t1.008\t15.999\r\n");
    put("solvents.txt", "0\t2\t1\twater\r\n");
    RecordingPlatform p;
    Workspace ws(p, dir.string());
    for (const char* formula : {"D2O", "[2H]2O", "T2O"}) {
        SCOPED_TRACE(formula);
        try {
            form1::BuildFormulaClick(ws, formula);
            ADD_FAILURE() << "no error";
        } catch (const FormulaError& e) {
            EXPECT_THAT(e.message, HasSubstr("Unknown element '"));
            EXPECT_THAT(e.note, HasSubstr("element table has no"));
            EXPECT_THAT(e.note, HasSubstr("earlier version"));
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tess
