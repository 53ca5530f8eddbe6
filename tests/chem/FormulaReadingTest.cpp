// What the formula reader makes of a typed text, as chem values against the shipped data set:
// where a chemist's writing can be taken two ways (decimal counts and hydrate dots, zero counts,
// bracket contents against library names, blanks before numbers, mass numbers, abbreviations
// against elements, limits, D and T, Unicode, case slips), every case is either read as meant
// (atom totals written out here by hand, the weight from the reference table's standard atomic
// weights and isotope masses, not from the program's element table) or refused with a message
// that names its position. What the main window does with a reading (its cells, its messages,
// the lines it keeps after a refusal) is tested in tests/composition.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "chem/Composition.h"
#include "chem/Formula.h"
#include "data/DataSet.h"

namespace tess {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string kReference = TESSALINE_DATAFILES_DIR "/../tools/reference-data/";

const chem::FormulaLibrary& Shipped() {
    static const chem::FormulaLibrary lib = data::LoadDataSet(TESSALINE_DATAFILES_DIR).library;
    return lib;
}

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

// Atom totals by symbol, elements with a total of 0 left out.
std::map<std::string, long double> Totals(const std::vector<chem::FormulaLine>& lines) {
    std::map<std::string, long double> t;
    for (const chem::FormulaLine& l : lines)
        for (size_t k = 0; k < l.counts.size(); ++k)
            if (l.counts[k] != 0)
                t[Shipped().elements.symbol(static_cast<int>(k) + 1)] += l.scale * l.counts[k];
    for (auto it = t.begin(); it != t.end();) it = it->second == 0 ? t.erase(it) : std::next(it);
    return t;
}

// The formula weight of the lines with the element table's weights.
long double WeightOf(const std::vector<chem::FormulaLine>& lines) {
    std::vector<long double> weights;
    for (const chem::Element& e : Shipped().elements.elements())
        weights.push_back(e.weight.value_or(0));
    std::vector<chem::LineAtoms> atoms;
    for (const chem::FormulaLine& l : lines) atoms.push_back({l.scale, l.counts});
    return chem::Compose(weights, atoms).weight;
}

struct ReadCase {
    const char* formula;
    std::map<std::string, double> totals;
    const char* warning;  // a part of the one expected warning, or nullptr for none
};

// The totals as written by hand, the weight from the reference table; the warnings when given.
// Each formula is read twice: into a fresh reading, and into one reading that every formula of
// the table reuses in turn (after a refused formula every other time), as a batch reads them.
void ExpectRead(const std::vector<ReadCase>& cases, bool checkWarnings) {
    chem::FormulaReading reused;
    for (size_t i = 0; i < cases.size(); ++i) {
        const ReadCase& c = cases[i];
        SCOPED_TRACE(c.formula);
        if (i % 2 == 1) {
            EXPECT_THROW(chem::ReadFormula("Ru(bpy)3Xq", Shipped(), reused), chem::FormulaError);
            EXPECT_TRUE(reused.lines.empty());
            EXPECT_TRUE(reused.warnings.empty());
        }
        chem::FormulaReading fresh;
        try {
            fresh = chem::ReadFormula(c.formula, Shipped());
            chem::ReadFormula(c.formula, Shipped(), reused);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        for (const chem::FormulaReading* r : {&fresh, &reused}) {
            SCOPED_TRACE(r == &fresh ? "fresh" : "reused");
            const std::map<std::string, long double> totals = Totals(r->lines);
            ASSERT_EQ(totals.size(), c.totals.size());
            long double weight = 0;
            for (const auto& [symbol, n] : c.totals) {
                ASSERT_TRUE(totals.count(symbol)) << symbol;
                EXPECT_NEAR(static_cast<double>(totals.at(symbol)), n, 1e-12 * n) << symbol;
                ASSERT_TRUE(Weights().count(symbol)) << symbol;
                weight += Weights().at(symbol) * n;
            }
            EXPECT_NEAR(static_cast<double>(WeightOf(r->lines)), static_cast<double>(weight),
                        1e-12 * static_cast<double>(weight));
            for (const chem::FormulaLine& l : r->lines)
                EXPECT_EQ(l.counts.size(), static_cast<size_t>(Shipped().elements.size()));
            if (!checkWarnings) continue;
            if (c.warning) {
                ASSERT_EQ(r->warnings.size(), 1u);
                EXPECT_THAT(r->warnings[0], HasSubstr(c.warning));
            } else {
                EXPECT_EQ(r->warnings, std::vector<std::string>{});
            }
        }
    }
}

TEST(FormulaReading, RealFormulasGiveTheirAtomTotalsAndWeight) {
    const std::map<std::string, double> ruBpy3Cl2 = {
        {"C", 30}, {"H", 24}, {"N", 6}, {"Cl", 2}, {"Ru", 1}};
    const std::map<std::string, double> ruBpy3Cl2Hexahydrate = {{"C", 30}, {"H", 36}, {"N", 6},
                                                                {"O", 6},  {"Cl", 2}, {"Ru", 1}};
    const std::map<std::string, double> copperSulfatePentahydrate = {
        {"Cu", 1}, {"S", 1}, {"O", 9}, {"H", 10}};
    ExpectRead(
        {
            {"C6H6", {{"C", 6}, {"H", 6}}, nullptr},
            {"RuC30H24N6Cl2", ruBpy3Cl2, nullptr},
            {"K2Mo2O7", {{"K", 2}, {"Mo", 2}, {"O", 7}}, nullptr},
            {"Ca(OH)2", {{"Ca", 1}, {"O", 2}, {"H", 2}}, nullptr},
            {"K2[PtCl4]", {{"K", 2}, {"Pt", 1}, {"Cl", 4}}, nullptr},
            {"[Ru(bpy)3]Cl2", ruBpy3Cl2, nullptr},
            {"[Co(NH3)6]Cl3", {{"Co", 1}, {"N", 6}, {"H", 18}, {"Cl", 3}}, nullptr},
            {"(bpy)", {{"C", 10}, {"H", 8}, {"N", 2}}, nullptr},
            {"(PPh3)", {{"C", 18}, {"H", 15}, {"P", 1}}, nullptr},
            {"(Cp*)", {{"C", 10}, {"H", 15}}, nullptr},
            {"(OTf)", {{"C", 1}, {"F", 3}, {"S", 1}, {"O", 3}}, nullptr},
            {"(NBu4)", {{"C", 16}, {"H", 36}, {"N", 1}}, nullptr},
            {"CuSO4·5H2O", copperSulfatePentahydrate, nullptr},
            {"CuSO4.5H2O", copperSulfatePentahydrate, nullptr},
            {"CuSO4*5H2O", copperSulfatePentahydrate, nullptr},
            {"CuSO4\xB7"
             "5H2O",
             copperSulfatePentahydrate, nullptr},  // the middle dot as one Latin-1 byte
            {"CuSO4•5H2O", copperSulfatePentahydrate, nullptr},
            {"[Ru(bpy)3]Cl2·6H2O", ruBpy3Cl2Hexahydrate, nullptr},
            {"[Ru(bpy)3]Cl2.6H2O", ruBpy3Cl2Hexahydrate, nullptr},
            {" [Ru (bpy) 3] Cl2 · 6 H2O ", ruBpy3Cl2Hexahydrate, nullptr},
            {"[Ru(bpy)3]Cl2·0.5CH2Cl2",
             {{"C", 30.5}, {"H", 25}, {"N", 6}, {"Cl", 3}, {"Ru", 1}},
             nullptr},
            {"[Ru(bpy)3]Cl2·2.5 H2O",
             {{"C", 30}, {"H", 29}, {"N", 6}, {"O", 2.5}, {"Cl", 2}, {"Ru", 1}},
             nullptr},
            {"C6H6.0.5H2O", {{"C", 6}, {"H", 7}, {"O", 0.5}}, nullptr},
            {"[Ru(bpy)3]2", {{"C", 60}, {"H", 48}, {"N", 12}, {"Ru", 2}}, nullptr},
            {"2(H2O)", {{"H", 4}, {"O", 2}}, nullptr},
            // CO and NO: elements unbracketed, the fragments CO and NO in brackets; the totals
            // agree.
            {"CO", {{"C", 1}, {"O", 1}}, nullptr},
            {"Fe(CO)5", {{"Fe", 1}, {"C", 5}, {"O", 5}}, nullptr},
            {"[Fe(CN)5(NO)]Na2", {{"Fe", 1}, {"C", 5}, {"N", 6}, {"O", 1}, {"Na", 2}}, nullptr},
            {"Co(NO3)2·6H2O", {{"Co", 1}, {"N", 2}, {"O", 12}, {"H", 12}}, nullptr},
            // Nested brackets without names, counts multiplying through.
            {"[[CH2]2]3", {{"C", 6}, {"H", 12}}, nullptr},
            {"Al2(SO4)3", {{"Al", 2}, {"S", 3}, {"O", 12}}, nullptr},
            {"K4[Fe(CN)6]·3H2O",
             {{"K", 4}, {"Fe", 1}, {"C", 6}, {"N", 6}, {"H", 6}, {"O", 3}},
             nullptr},
            {"C6H5CH3", {{"C", 7}, {"H", 8}}, nullptr},
            // Names with brackets, blanks, case and '_'.
            {"[Fe(Cp)2](BArF)", {{"Fe", 1}, {"C", 42}, {"H", 22}, {"B", 1}, {"F", 24}}, nullptr},
            {"(NBu4)(B(C6F5)4)", {{"C", 40}, {"H", 36}, {"N", 1}, {"B", 1}, {"F", 20}}, nullptr},
            {"(K(18-crown-6))Cl", {{"K", 1}, {"C", 12}, {"H", 24}, {"O", 6}, {"Cl", 1}}, nullptr},
            {"(ethyl acetate)", {{"C", 4}, {"H", 8}, {"O", 2}}, nullptr},
            {"(ETHYL_ACETATE)", {{"C", 4}, {"H", 8}, {"O", 2}}, nullptr},
            {"[Pd(PPh3)4]·(toluene)", {{"Pd", 1}, {"C", 79}, {"H", 68}, {"P", 4}}, nullptr},
        },
        false);
}

TEST(FormulaReading, ReadAsMeant) {
    const std::map<std::string, double> cuso4_5 = {{"Cu", 1}, {"S", 1}, {"O", 9}, {"H", 10}};
    ExpectRead(
        {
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
            // read as written, with the word that (PH) also spells Ph in another case
            {"Fe2(CO)6(PH)2",
             {{"Fe", 2}, {"C", 6}, {"O", 6}, {"P", 2}, {"H", 2}},
             "'PH' at position 10 read as the elements P, H; for the fragment Ph write (Ph)"},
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
            {(std::string(64, '(') + "C" + std::string(64, ')')).c_str(), {{"C", 1}}, nullptr},
        },
        true);
}

struct Line {
    long double scale;
    std::string name;
    bool library;  // group and fragment numbers given
    bool operator==(const Line&) const = default;
};

void PrintTo(const Line& l, std::ostream* os) {
    *os << "{" << static_cast<double>(l.scale) << ", " << l.name << ", "
        << (l.library ? "library" : "typed") << "}";
}

TEST(FormulaReading, LinesAFormulaMakes) {
    struct Case {
        const char* formula;
        std::vector<Line> lines;
    };
    const std::vector<Case> cases = {
        {"[Ru(bpy)3]Cl2·6H2O",
         {{1, "Ru", true}, {3, "bpy", true}, {2, "Cl", true}, {6, "water", true}}},
        {"[Ru(bpy)3]2", {{2, "Ru", true}, {6, "bpy", true}}},
        // No single-atom fragment of S: the line is named by the symbol and is no library line.
        {"CuSO4·5H2O", {{1, "Cu", true}, {1, "S", false}, {4, "O", true}, {5, "water", true}}},
        {"C6H5CH3", {{7, "C", false}, {8, "H", true}}},
        {"CO", {{1, "C", false}, {1, "O", true}}},
        {"(CO)", {{1, "CO", true}}},
        {"Fe(CO)5", {{1, "Fe", true}, {5, "CO", true}}},
        {"Ca(OH)2", {{1, "Ca", true}, {2, "OH", true}}},
        {"(bpy)2Ru(bpy)", {{3, "bpy", true}, {1, "Ru", true}}},
        {"[Ru(bpy)3]Cl2·0.5CH2Cl2",
         {{1, "Ru", true}, {3, "bpy", true}, {2, "Cl", true}, {0.5L, "dichloromethane", true}}},
        {"[Ru(bpy)3]Cl2·2 C7H8",
         {{1, "Ru", true}, {3, "bpy", true}, {2, "Cl", true}, {2, "toluene", true}}},
        // A solvate part the library does not hold is named by its own text, blanks left out.
        {"Zn·3 CH3 NH2", {{1, "Zn", true}, {3, "CH3NH2", false}}},
        {"Zn·2(thf)", {{1, "Zn", true}, {2, "thf", true}}},
        {"2[Ru(bpy)3]Cl2", {{2, "Ru", true}, {6, "bpy", true}, {4, "Cl", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        std::vector<Line> lines;
        for (const chem::FormulaLine& l : chem::ParseFormula(c.formula, Shipped())) {
            lines.push_back({l.scale, l.name, l.group != 0});
            EXPECT_EQ(l.group == 0, l.fragment == 0);
        }
        EXPECT_EQ(lines, c.lines);
    }
}

struct RefusedCase {
    std::string formula;
    std::string message;
    const char* note;  // a part of the note, or ""
};

TEST(FormulaReading, RefusedWithThePlace) {
    const std::vector<RefusedCase> cases = {
        {"CuSO4·Xy", "Unknown element or fragment 'Xy' at position 7", ""},
        {"C6H6Xy", "Unknown element or fragment 'Xy' at position 5", ""},
        {"(bpyy)", "Unknown element or fragment 'bpyy' at position 2", ""},
        {"[Ru(bpy)3]Cl2·6H2O·(Cp**)", "Unknown element or fragment 'Cp**' at position 21", ""},
        {"C6H6#", "Unknown element or fragment '#' at position 5", ""},
        {"[PtCl4Xy]", "Unknown element or fragment 'Xy' at position 7", ""},
        {"Ca(OH2", "Unbalanced bracket '(' at position 3", ""},
        {"CaOH)2", "Unbalanced bracket ')' at position 5", ""},
        {"[Ru(bpy]3)", "Unbalanced bracket ']' at position 8", ""},
        {"C1,5H4", "Count '1,5' is not a number (decimals take a '.') at position 2", ""},
        {"C6H6·0,5H2O", "Multiplier '0,5' is not a number (decimals take a '.') at position 6", ""},
        {"C99999999999", "Count '99999999999' is too large at position 2", ""},
        {"C6H6 6", "Unexpected count '6' at position 6", ""},
        {"(2H2O)", "Unexpected count '2' at position 2", ""},
        {"CuSO4··5H2O", "Empty part at position 6", ""},
        {"·H2O", "Empty part at position 1", ""},
        {"H2O·", "Empty part at position 4", ""},
        {"H2O· 5 ", "Empty part at position 4", ""},
        {"()", "Empty brackets '()' at position 1", ""},
        {"K2[ ]", "Empty brackets '[]' at position 3", ""},
        {"Ru(bpy)2 p-cymene", "Unknown element or fragment 'p-cymene' at position 10",
         "Fragment names are written in brackets: (p-cymene)"},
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
        {std::string(65, '(') + "C" + std::string(65, ')'),
         "Brackets nested deeper than 64 levels at position 65", ""},
        {std::string(10001, 'C'), "Formula longer than 10000 bytes at position 10001", ""},
        {"cuso4", "Unknown element or fragment 'cuso' at position 1", "CuSO4?"},
        {"nacl", "Unknown element or fragment 'nacl' at position 1", "NaCl?"},
        {"NaCl 2", "Unexpected count '2' at position 6", "no blank"},
        {"(NaCl 2H2O)", "Unexpected count '2' at position 7", ""},
        {"½H2O", "'½' as a count is only written after a hydrate dot at position 1", ""},
        {"Cp*", "Unknown element or fragment 'Cp*' at position 1", "(Cp*)"},
        // an invisible character is named by its code, not quoted
        {"C6H6\a", "Control character U+0007 at position 5", ""},
        {"C6\x1BH6", "Control character U+001B at position 3", ""},
        {"(C\x7F)", "Control character U+007F at position 3", ""},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.formula.substr(0, 40));
        try {
            chem::ReadFormula(c.formula, Shipped());
            ADD_FAILURE() << "no error";
        } catch (const chem::FormulaError& e) {
            EXPECT_EQ(e.message, c.message);
            EXPECT_THAT(e.note, HasSubstr(c.note));
            if (c.formula.size() <= chem::kMaxFormulaBytes) {
                EXPECT_THAT(e.what(), StartsWith(c.message + "\nin \"" + c.formula + "\""));
            }
        }
    }
}

// Element symbols typed in capitals where a library name was meant: read as the elements, as
// written, with a warning that names the fragment (and deuterium or tritium where a capital D
// or T brings them in); the labelled formulas and the everyday formulas that hold the same
// letters read without a word.
TEST(FormulaReading, CapitalsThatSpellALibraryName) {
    ExpectRead(
        {
            {"Ru(BPY)3Cl2",
             {{"Ru", 1}, {"B", 3}, {"P", 3}, {"Y", 3}, {"Cl", 2}},
             "'BPY' at position 4 read as the elements B, P, Y; for the fragment bpy write (bpy)"},
            {"Rh(COD)Cl",
             {{"Rh", 1}, {"C", 1}, {"O", 1}, {"D", 1}, {"Cl", 1}},
             "'COD' at position 4 read as the elements C, O, D (D: deuterium); for the fragment "
             "cod write (cod)"},
            {"OTF",
             {{"O", 1}, {"T", 1}, {"F", 1}},
             "'OTF' at position 1 read as the elements O, T, F (T: tritium); for the fragment OTf "
             "write (OTf)"},
            {"AgOTF", {{"Ag", 1}, {"O", 1}, {"T", 1}, {"F", 1}}, "(OTf)"},
            {"PPH3",
             {{"P", 2}, {"H", 3}},
             "'PPH3' at position 1 read as the elements P, P, H3; for the fragment PPh3 write "
             "(PPh3)"},
            {"CP2Fe", {{"C", 1}, {"P", 2}, {"Fe", 1}}, "for the fragment Cp2Fe write (Cp2Fe)"},
            {"FeCP2", {{"Fe", 1}, {"C", 1}, {"P", 2}}, "for the fragment Cp write (Cp)"},
            {"PCY3", {{"P", 1}, {"C", 1}, {"Y", 3}}, "for the fragment PCy3 write (PCy3)"},
            {"NI(CO)4",
             {{"N", 1}, {"I", 1}, {"C", 4}, {"O", 4}},
             "'NI' at position 1 read as the elements N, I; for nickel write Ni"},
            {"CO(en)3Cl3",
             {{"C", 7}, {"O", 1}, {"H", 24}, {"N", 6}, {"Cl", 3}},
             "'CO' at position 1 read as the elements C, O; for cobalt write Co"},
            {"PH3", {{"P", 1}, {"H", 3}}, "for the fragment Ph write (Ph)"},
            {"DBU",
             {{"D", 1}, {"B", 1}, {"U", 1}},
             "'DBU' at position 1 read as the elements D, B, U (D: deuterium); an abbreviation "
             "is written as its library fragment in brackets"},
            // names in another case that no formula reads are the fragments, as before
            {"Ru(Bpy)3Cl2", {{"Ru", 1}, {"C", 30}, {"H", 24}, {"N", 6}, {"Cl", 2}}, nullptr},
            {"Cu(ACAC)2", {{"Cu", 1}, {"C", 10}, {"H", 14}, {"O", 4}}, nullptr},
            // no word for what merely holds the same letters
            {"CO2", {{"C", 1}, {"O", 2}}, nullptr},
            {"Na2CO3", {{"Na", 2}, {"C", 1}, {"O", 3}}, nullptr},
            {"HNO3", {{"H", 1}, {"N", 1}, {"O", 3}}, nullptr},
            {"CS2", {{"C", 1}, {"S", 2}}, nullptr},
            {"KSCN", {{"K", 1}, {"S", 1}, {"C", 1}, {"N", 1}}, nullptr},
            {"CH3CN", {{"C", 2}, {"H", 3}, {"N", 1}}, nullptr},
            {"CF3SO3H", {{"C", 1}, {"F", 3}, {"S", 1}, {"O", 3}, {"H", 1}}, nullptr},
            {"NaBH4", {{"Na", 1}, {"B", 1}, {"H", 4}}, nullptr},
            {"HF", {{"H", 1}, {"F", 1}}, nullptr},
            {"H3PO4", {{"H", 3}, {"P", 1}, {"O", 4}}, nullptr},
            {"Fe(CO)5", {{"Fe", 1}, {"C", 5}, {"O", 5}}, nullptr},
            {"HO(CH2)2OH", {{"H", 6}, {"O", 2}, {"C", 2}}, nullptr},
            {"[CO(NH3)6]Cl3",
             {{"C", 1}, {"O", 1}, {"N", 6}, {"H", 18}, {"Cl", 3}},
             "for cobalt write Co"},
            {"CDCl3", {{"C", 1}, {"D", 1}, {"Cl", 3}}, nullptr},
            {"CD3OD", {{"C", 1}, {"D", 4}, {"O", 1}}, nullptr},
            {"CD3COCD3", {{"C", 3}, {"D", 6}, {"O", 1}}, nullptr},
            {"CD2Cl2", {{"C", 1}, {"D", 2}, {"Cl", 2}}, nullptr},
            {"D2O", {{"D", 2}, {"O", 1}}, nullptr},
            {"C6D6", {{"C", 6}, {"D", 6}}, nullptr},
        },
        true);
}

// X·nH2O: the water line with Scale 1, marked as the amount to be fitted, and a note that says
// so; nBu after a dot is the group, not n times Bu.
TEST(FormulaReading, UnknownAmount) {
    const chem::FormulaReading r = chem::ReadFormula("CuSO4·nH2O", Shipped());
    ASSERT_EQ(r.lines.size(), 4u);
    EXPECT_EQ(r.lines[3].name, "water");
    EXPECT_EQ(r.lines[3].scale, 1);
    for (size_t i = 0; i < r.lines.size(); ++i) EXPECT_EQ(r.lines[i].selected, i == 3) << i;
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_THAT(r.warnings[0], HasSubstr("Selected"));
    const std::map<std::string, long double> butyl = {{"Li", 1}, {"C", 4}, {"H", 9}};
    EXPECT_EQ(Totals(chem::ParseFormula("Li·nBu", Shipped())), butyl);
}

// An element table made before D and T were shipped: there D and T are explained.
TEST(FormulaReading, DWithoutAColumnSaysHowToGetOne) {
    chem::FormulaLibrary old;
    old.elements = chem::ElementTable({{"C", 12.011L}, {"H", 1.008L}, {"O", 15.999L}});
    old.groups.push_back({"solvents.txt", {{"water", {0, 2, 1}}}, ""});
    for (const char* formula : {"D2O", "[2H]2O", "T2O"}) {
        SCOPED_TRACE(formula);
        try {
            chem::ReadFormula(formula, old);
            ADD_FAILURE() << "no error";
        } catch (const chem::FormulaError& e) {
            EXPECT_THAT(e.message, HasSubstr("Unknown element '"));
            EXPECT_THAT(e.note, HasSubstr("element table has no"));
            EXPECT_THAT(e.note, HasSubstr("earlier version"));
        }
    }
}

}  // namespace
}  // namespace tess
