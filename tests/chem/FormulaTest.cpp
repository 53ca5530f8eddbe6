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

const chem::FormulaLibrary& Shipped() {
    static const chem::FormulaLibrary lib = data::LoadDataSet(TESSALINE_DATAFILES_DIR).library;
    return lib;
}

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
    const std::vector<Expected> expected = {{1, "Ru"}, {3, "bpy"}, {2, "Cl"}, {6, "water"}};
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].scale, expected[i].scale);
        EXPECT_EQ(lines[i].name, expected[i].name);
        EXPECT_NE(lines[i].group, 0);
    }
    const std::map<std::string, long double> want = {{"C", 30}, {"H", 36}, {"Cl", 2},
                                                     {"N", 6},  {"O", 6},  {"Ru", 1}};
    EXPECT_EQ(Totals(lines), want);
}

TEST(ReadFormula, ErrorsCarryTheirPlace) {
    struct Case {
        const char* text;
        int position;
    };
    for (const Case& c : std::vector<Case>{{"C6H6Xx", 5}, {"H0", 2}, {"Fe(CO", 3}}) {
        SCOPED_TRACE(c.text);
        try {
            chem::ReadFormula(c.text, Shipped());
            ADD_FAILURE() << "read";
        } catch (const chem::FormulaError& e) {
            EXPECT_EQ(e.formula, c.text);
            EXPECT_GE(e.position, 1);
            EXPECT_LE(e.position, c.position + 2);
        }
    }
}

}  // namespace
}  // namespace tess
