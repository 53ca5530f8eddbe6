// The typed formula reader on its own, against the shipped data set read by data::LoadDataSet: no
// window, no table. The reading rules themselves are pinned case by case through the main
// window's formula box (tests/composition); this checks the worked example at the level of values.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "chem/Formula.h"
#include "data/DataSet.h"

namespace tess {
namespace {

// Checks formula readings as plain values in three ways: the lines and atom totals of one formula
// against numbers written by hand, the place carried by a thrown error, and readings made with the
// library's index against readings made without it. The tests share one const library, loaded by
// the first call of Shipped and kept for the rest of the run, so a test that needs a changed
// library works on its own copy. Totals takes its symbols from that same library and therefore
// fits only lines read against the same element table.
const chem::FormulaLibrary& Shipped() {
    static const chem::FormulaLibrary lib = data::LoadDataSet(TESSALINE_DATAFILES_DIR).library;
    return lib;
}

// Slot k of counts belongs to element number k + 1, hence the shift in the symbol lookup. Zero
// counts are skipped because the subscript would otherwise create an entry for each element in the
// table, and the result could not equal a map that lists only the elements present.
std::map<std::string, long double> Totals(const std::vector<chem::FormulaLine>& lines) {
    std::map<std::string, long double> t;
    for (const chem::FormulaLine& l : lines)
        for (size_t k = 0; k < l.counts.size(); ++k)
            if (l.counts[k] != 0)
                t[Shipped().elements.symbol(static_cast<int>(k) + 1)] += l.scale * l.counts[k];
    return t;
}

TEST(ReadFormula, WorkedExampleAsValues) {
    const std::vector<chem::FormulaLine> lines =
        chem::ParseFormula("[Ru(bpy)3]Cl2·6H2O", Shipped());
    struct Expected {
        long double scale;
        std::string name;
    };
    // The order is part of the check: lines are compared index by index, in the order the formula
    // first names them. The 6 stays as the scale of a single water line and is not multiplied into
    // its counts.
    const std::vector<Expected> expected = {{1, "Ru"}, {3, "bpy"}, {2, "Cl"}, {6, "water"}};
    // Must stop the test on a mismatch, since the loop below indexes expected with positions taken
    // from lines.
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].scale, expected[i].scale);
        EXPECT_EQ(lines[i].name, expected[i].name);
        // A group of 0 marks a line without a library fragment, so Ru and Cl have to be found in
        // the library just as bpy and water are.
        EXPECT_NE(lines[i].group, 0);
    }
    // H is 3 x 8 from bpy plus 6 x 2 from water, 36 in all; N is 3 x 2 = 6, and O comes from the
    // water alone.
    const std::map<std::string, long double> want = {{"C", 30}, {"H", 36}, {"Cl", 2},
                                                     {"N", 6},  {"O", 6},  {"Ru", 1}};
    EXPECT_EQ(Totals(lines), want);
}

TEST(ReadFormula, ErrorsCarryTheirPlace) {
    struct Case {
        const char* text;
        // Counted from 1: in C6H6Xx the unknown symbol starts at 5, and in Fe(CO the unclosed
        // bracket stands at 3.
        int position;
    };
    for (const Case& c : std::vector<Case>{{"C6H6Xx", 5}, {"H0", 2}, {"Fe(CO", 3}}) {
        SCOPED_TRACE(c.text);
        try {
            chem::ReadFormula(c.text, Shipped());
            // Reached only when nothing was thrown; without it a formula that is wrongly accepted
            // would pass unnoticed.
            ADD_FAILURE() << "read";
        } catch (const chem::FormulaError& e) {
            EXPECT_EQ(e.formula, c.text);
            EXPECT_GE(e.position, 1);
            // The place is checked as a range: for C6H6Xx positions 1 to 7 pass. Exact positions
            // are pinned in FormulaReadingTest.
            EXPECT_LE(e.position, c.position + 2);
        }
    }
}

// The library's index only saves the scans: every reading, warning and error is the one the
// scanning reader gives.
TEST(ReadFormula, TheIndexChangesNoReading) {
    // Work on a copy, because the library behind Shipped is shared by the other tests and has to
    // keep its index.
    chem::FormulaLibrary scanned = Shipped();
    scanned.index.reset();
    // If the shipped library had no current index, both sides would scan and the comparison below
    // would prove nothing.
    ASSERT_NE(Shipped().CurrentIndex(), nullptr);
    // Accepted, warned and refused formulas are mixed so that both branches of describe are
    // compared. No expected result is needed for a new entry, as the two readers are only held
    // against each other.
    const std::vector<std::string> formulas = {"[Ru(bpy)3]Cl2·6H2O",
                                               "C6H6",
                                               "CuSO4·5H2O",
                                               "CuSO4.5H2O",
                                               "Pd(PPh3)4",
                                               "[Co(NH3)6]Cl3",
                                               "K2[PtCl4]",
                                               "La0.7Sr0.3MnO3",
                                               "YBa2Cu3O6.5",
                                               "C8H10N4O2",
                                               "NaOAc·3H2O",
                                               "RuCl2(PPh3)3",
                                               "[Fe(Cp*)2]PF6",
                                               "Cu(MeCN)4BF4",
                                               "Mg(THF)2Br2",
                                               "Ca(OH)2",
                                               "CDCl3",
                                               "D2O",
                                               "[Ni(H2O)6](NO3)2·6H2O",
                                               "C60",
                                               "Ph3P",
                                               "Et3N",
                                               "nBu4NCl",
                                               "PPNCl",
                                               "Pr3N",
                                               "TsCl",
                                               "AcOH",
                                               "THF",
                                               "NaCl 2H2O",
                                               "B(HO)3",
                                               "RhCl(CS)(PPh3)2",
                                               "Fe2(CO)6(PH)2",
                                               "(THF)",
                                               "C6H6.0.5H2O",
                                               "Sr2FeO3.5Cl",
                                               "13CH4",
                                               "H0",
                                               "C6H6Xx",
                                               "NaCl 2",
                                               "cuso4",
                                               "(CO)",
                                               "[Ru(bpy)3]2",
                                               "Fe(CO",
                                               "CH1.5",
                                               "Na2SO4.10H2O",
                                               "py",
                                               "en",
                                               "Cl",
                                               "H2O",
                                               "O2",
                                               "(ethyl acetate)",
                                               "(ETHYL_ACETATE)",
                                               "(Thf)",
                                               "IPrAuCl",
                                               "NaBArF",
                                               "Ti(OiPr)4",
                                               "TMSCl",
                                               "Zn·2(thf)",
                                               "Zn·3 CH3 NH2",
                                               "Ru(bpy)2 p-cymene",
                                               "(bpyy)",
                                               "Cp*",
                                               "CuSO4·nH2O",
                                               "Li·nBu",
                                               "C6H5CH3",
                                               "[Pd(PPh3)4]·(toluene)"};
    for (const std::string& f : formulas) {
        SCOPED_TRACE(f);
        std::string a, b;
        // Flattens a reading or an error into one string, so a single comparison covers them both.
        // A field that is not written here is not compared.
        const auto describe = [&](const chem::FormulaLibrary& lib) {
            std::string out;
            try {
                const chem::FormulaReading r = chem::ReadFormula(f, lib);
                for (const chem::FormulaLine& l : r.lines) {
                    // std::to_string keeps six decimals, so a scale of 0.5 is compared as
                    // 0.500000.
                    out += l.name + "/" + std::to_string(l.group) + "." +
                           std::to_string(l.fragment) + "x" +
                           std::to_string(static_cast<double>(l.scale)) + ":";
                    // The comma keeps neighbouring counts apart: 1 then 12 and 11 then 2 would
                    // otherwise both read 112.
                    for (int n : l.counts) out += std::to_string(n) + ",";
                    out += l.selected ? "S;" : ";";
                }
                for (const std::string& w : r.warnings) out += "W" + w + ";";
            } catch (const chem::FormulaError& e) {
                // The E prefix and the position make a refusal part of the comparison, so both
                // readers must refuse with the same text at the same place.
                out = "E" + std::string(e.what()) + "@" + std::to_string(e.position);
            }
            return out;
        };
        EXPECT_EQ(describe(Shipped()), describe(scanned));
    }
}

}  // namespace
}  // namespace tess
