// The isotope facts the formula reader keeps in code (chem/Isotopes.h) against the reference
// tables they come from, read here line by line; and the notes on counts that a pattern rounds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Recording.h"
#include "app/Workspace.h"
#include "chem/Isotopes.h"
#include "chem/RoundedCounts.h"
#include "composition/HandOff.h"
#include "composition/TypedFormula.h"
#include "core/FolderWatch.h"
#include "isotopes/RoundedCounts.h"

namespace tess {
namespace {

const std::string kReference = TESSALINE_DATAFILES_DIR "/../tools/reference-data/";

std::vector<std::vector<std::string>> Rows(const std::string& file) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(kReference + file);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, '\t')) f.push_back(field);
        rows.push_back(f);
    }
    return rows;
}

TEST(IsotopeTable, AgreesWithTheReferenceTables) {
    std::map<std::string, std::vector<int>> natural;
    for (const auto& f : Rows("isotopic-compositions.tsv"))
        natural[f[1]].push_back(std::stoi(f[2]));
    const auto weights = Rows("standard-atomic-weights.tsv");
    ASSERT_EQ(weights.size(), 118u);
    std::vector<std::string> symbols;
    for (const auto& f : weights) {
        const std::string& symbol = f[1];
        SCOPED_TRACE(symbol);
        symbols.push_back(symbol);
        EXPECT_EQ(chem::ElementName(symbol), f[2]);
        const bool none = f[3] == "none";
        EXPECT_EQ(chem::HasStandardAtomicWeight(symbol), !none);
        std::vector<int> expected = none ? std::vector<int>{std::stoi(f[8])} : natural[symbol];
        if (symbol == "H") expected.push_back(3);
        EXPECT_EQ(chem::KnownMassNumbers(symbol), expected);
    }
    EXPECT_EQ(chem::ReferenceSymbols(), symbols);
    EXPECT_TRUE(chem::HasStandardAtomicWeight("D"));
    EXPECT_FALSE(chem::HasStandardAtomicWeight("T"));
    EXPECT_FALSE(chem::HasStandardAtomicWeight("Xx"));
    EXPECT_TRUE(chem::KnownMassNumbers("Xx").empty());
}

TEST(RoundedCounts, NamesEachCountThatIsNotWhole) {
    // Halves go to the even neighbour, as the pattern rounds.
    EXPECT_EQ(chem::RoundedCountNotes({"C", "H", "O", "N", "S"}, {6, 1.5, 4.5, 2.5, 0.25}),
              (std::vector<std::string>{"H 1.5 \u2192 2", "O 4.5 \u2192 4", "N 2.5 \u2192 2",
                                        "S 0.25 \u2192 0"}));
    EXPECT_EQ(chem::RoundedCountWarning({"C", "H"}, {6, 6}), "");
}

// The isotope window's line for CaSO4·0.5H2O: the pattern rounded O 4.5 to 4; H 1 is whole.
TEST(RoundedCounts, ThePatternOfAHemihydrateSaysWhatItRounded) {
    const std::string data = TESSALINE_DATAFILES_DIR;
    if (!std::filesystem::exists(data + "/Kestra.ini")) GTEST_SKIP() << "no shipped data set";
    testing::RecordingPlatform p;
    Workspace ws(p, data);
    const std::filesystem::path saved = std::filesystem::current_path();
    ChangeWorkingDirectory(data);  // the abundance file is read from the current folder
    form1::BuildFormulaClick(ws, "CaSO4·0.5H2O");
    form1::Mass_SpecClick(ws);
    EXPECT_EQ(form11::RoundedCountWarning(ws.Form11),
              "Counts rounded to whole atoms for the pattern: O 4.5 \u2192 4.");
    form1::BuildFormulaClick(ws, "CaSO4·2H2O");
    form1::Mass_SpecClick(ws);
    ChangeWorkingDirectory(saved);
    EXPECT_EQ(form11::RoundedCountWarning(ws.Form11), "");
}

}  // namespace
}  // namespace tess
