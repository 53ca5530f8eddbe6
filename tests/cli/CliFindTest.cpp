// tessaline-cli find: formulas for a measured m/z or peak list, from elements or library
// fragments, plain and JSON; nothing found, one peak, and the usage faults with their status.
// The Ir cluster is written by `tessaline-cli pattern` (the isotope window's exact bin centroids,
// another computation than the search's own) and moved by +2 ppm; the Ru list is the fixture
// made by tools/peaklist_reference.py (+1.5 ppm).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "JsonCheck.h"
#include "cli/Cli.h"

namespace tess::testing {
namespace {

// Runs the command line in-process and checks exit status, output text and JSON against known
// compounds. A test passes its arguments to Find, which puts the subcommand in front and hands
// over to Cli; the streams there are strings, so a peak list can be fed as standard input. What
// comes back is a FindRun, whose JSON is read with Value and whose plain text is searched for
// phrases. The tests share no state and can run in any order.
struct FindRun {
    int status;
    std::string out, err;
};

// The arguments are taken by value, so appending the data directory leaves the caller's list
// alone. It goes last, after the subcommand and its options.
FindRun Cli(std::vector<std::string> args, const std::string& input = "") {
    args.push_back("--data");
    args.push_back(TESSALINE_DATAFILES_DIR);
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = cli::Run(args, in, out, err, {"", "/nonexistent-home", ""});
    return {status, out.str(), err.str()};
}

FindRun Find(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), "find");
    return Cli(args, input);
}

std::string Peaks(const std::string& name) {
    return std::string(TESSALINE_FIXTURES_DIR) + "/peaks/" + name;
}

// The value of the first "key": in the text, as a string (without quotes) or a number's text.
std::string Value(const std::string& json, const std::string& key, size_t from = 0) {
    // A text search, not a parser: the first occurrence wins, so candidate fields are those of the
    // first candidate listed. The opening quote is part of the needle, which keeps "formula" from
    // matching inside "ion_formula".
    const size_t at = json.find("\"" + key + "\":", from);
    // The marker makes a string comparison fail with the key's name in the message; strtod and
    // atoi turn it into 0.
    if (at == std::string::npos) return "<missing " + key + ">";
    // Skips the key, its two quotes and the colon: "rank" found at 10 has its value at 10 + 4 + 3
    // = 17. No space may follow the colon.
    size_t v = at + key.size() + 3;
    if (json[v] == '"') {
        const size_t end = json.find('"', v + 1);
        return json.substr(v + 1, end - v - 1);
    }
    // Numbers and null end at the next comma or closing bracket.
    const size_t end = json.find_first_of(",}]", v);
    return json.substr(v, end - v);
}

TEST(CliFind, ARutheniumComplexFromLibraryFragments) {
    // Ru without a range is the fixed part; the others may vary. Taking 2 Cl from C30H24Cl2N6Ru
    // leaves the C30H24N6Ru expected below.
    const FindRun r =
        Find({"--peaks", Peaks("ru_tab_mz_I.txt"), "--ion", "[M-2Cl]2+,[M-PF6]+", "--fragments",
              "Ru,bpy=0-3,phen=0-2,MeCN=0-2,Cl=0-2,PF6=0-2", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string why;
    EXPECT_TRUE(JsonCheck::Lines(r.out, &why)) << why;
    EXPECT_EQ(Value(r.out, "rank"), "1");
    EXPECT_EQ(Value(r.out, "formula"), "C30H24Cl2N6Ru");
    EXPECT_EQ(Value(r.out, "fragments"), "Ru + 3 bpy + 2 Cl");
    // The ion is typed with an ASCII hyphen but printed with the true minus sign, U+2212.
    EXPECT_EQ(Value(r.out, "ion"), "[M \u2212 2Cl]2+");
    EXPECT_EQ(Value(r.out, "ion_formula"), "C30H24N6Ru");
    EXPECT_NEAR(std::strtod(Value(r.out, "ppm").c_str(), nullptr), 1.5, 1.0);
    EXPECT_GT(std::strtod(Value(r.out, "score").c_str(), nullptr), 0.3);
    EXPECT_NE(r.out.find("\"scores\":{\"mass\":{\"probability\":"), std::string::npos) << r.out;
    // No --found was given, so the analysis part is present but null.
    EXPECT_NE(r.out.find("\"analysis\":null"), std::string::npos);
    EXPECT_NE(r.out.find("\"searched\":"), std::string::npos);
    EXPECT_TRUE(r.out.ends_with("\"warnings\":[]}\n")) << r.out;
}

TEST(CliFind, AnIridiumComplexFromItsOwnPattern) {
    const FindRun pattern =
        Cli({"pattern", "[Ir(ppy)2(bpy)]", "--charge", "1", "--threshold", "0.3"});
    ASSERT_EQ(pattern.status, 0) << pattern.err;
    // m/z,intensity_percent,bin,nominal_mass,mz: the exact centroid (last column), +2 ppm.
    std::string list;
    std::istringstream rows(pattern.out);
    std::string line;
    // Drops the header row, which would otherwise be read as a peak.
    std::getline(rows, line);
    while (std::getline(rows, line)) {
        std::vector<std::string> f;
        std::istringstream cells(line);
        for (std::string c; std::getline(cells, c, ',');) f.push_back(c);
        ASSERT_EQ(f.size(), 5u) << line;
        char buf[64];
        // Five decimals round by at most 0.000005, under 0.01 ppm at this ion's m/z of about 657,
        // so the 2 ppm shift survives.
        std::snprintf(buf, sizeof buf, "%.5f\t%s\n",
                      std::strtod(f[4].c_str(), nullptr) * (1 + 2e-6), f[1].c_str());
        list += buf;
    }
    const FindRun r = Find({"--peaks", "-", "--ion", "[M-PF6]+,[M-Cl]+", "--fragments",
                            "Ir,ppy=0-3,bpy=0-2,MeCN=0-2,Cl=0-1,PF6=0-2", "--json"},
                           list);
    ASSERT_EQ(r.status, 0) << r.err;
    // Ir + 2 ppy + bpy + Cl read as [M-Cl]+ would give the same ion formula, so this also pins
    // which counterion is ranked first.
    EXPECT_EQ(Value(r.out, "fragments"), "Ir + 2 ppy + bpy + PF6");
    EXPECT_EQ(Value(r.out, "ion_formula"), "C32H24IrN4");
    EXPECT_NEAR(std::strtod(Value(r.out, "ppm").c_str(), nullptr), 2.0, 0.5);
}

TEST(CliFind, AnOrganicMassPlainAndWithTheAnalysis) {
    // Caffeine + H, calculated 195.087652.
    const FindRun r = Find({"--mz", "195.0877", "--elements", "C0-20,H0-40,N0-6,O0-6"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Neither --ion nor a tolerance was given: the heading shows the defaults, [M + H]+ and 5 ppm.
    EXPECT_TRUE(
        r.out.starts_with("m/z 195.0877; ions [M + H]+; elements C0-20 H0-40 N0-6 O0-6; "
                          "within 5 ppm\n"))
        << r.out;
    EXPECT_NE(r.out.find("\nRank  Formula"), std::string::npos) << r.out;
    // The surrounding spaces keep a longer formula from matching.
    EXPECT_NE(r.out.find(" C8H10N4O2 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nScore: the probability"), std::string::npos) << r.out;

    // The found analysis of the monohydrate (C 45.28, H 5.70, N 26.40) puts caffeine first, as
    // its hydrate.
    const FindRun a = Find({"--mz", "195.0877", "--elements", "C0-20,H0-40,N0-6,O0-6", "--found",
                            "C=45.28,H=5.70,N=26.40", "--json"});
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(Value(a.out, "formula"), "C8H10N4O2");
    // The water is reported apart from the formula. Carbon is 96.09 / 212.21 = 45.28 % with it,
    // but 96.09 / 194.19 = 49.48 % without.
    EXPECT_EQ(Value(a.out, "solvate"), "\u00b7H2O");
    EXPECT_NE(a.out.find("\"analysis\":{\"probability\":"), std::string::npos) << a.out;
}

TEST(CliFind, NothingFoundAndOnePeakStillSucceed) {
    // Five C and five H weigh at most about 65, far below m/z 100.5, so nothing can fit. That is a
    // result, not an error: status 0 and a warning.
    const FindRun none = Find({"--mz", "100.5", "--elements", "C0-5,H0-5", "--json"});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_TRUE(none.out.starts_with("{\"candidates\":[],\"searched\":0,")) << none.out;
    EXPECT_NE(none.out.find("\"warnings\":[\"no formula of the search lies within 5 ppm\"]"),
              std::string::npos)
        << none.out;
    const FindRun plain = Find({"--mz", "100.5", "--elements", "C0-5,H0-5"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_NE(
        plain.out.find("0 formulas within 5 ppm, 0 passing the filters.\nWarning: no formula"),
        std::string::npos)
        << plain.out;

    // One peak has no isotope pattern to compare, yet its mass still finds caffeine.
    const FindRun one =
        Find({"--peaks", "-", "--elements", "C0-20,H0-40,N0-6,O0-6", "--json"}, "195.0877\t1000\n");
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_NE(one.out.find("the peak list holds one peak"), std::string::npos) << one.out;
    EXPECT_NE(one.out.find("\"formula\":\"C8H10N4O2\""), std::string::npos) << one.out;
}

TEST(CliFind, BadUsageAndBadInput) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* words;
    };
    // Status 2 stands for faults in the arguments themselves, 1 for well-formed arguments whose
    // content cannot be read, such as an unknown fragment or an absent file.
    const std::vector<Case> cases = {
        {{}, 2, "find needs --mz MZ or --peaks FILE"},
        {{"--mz", "200", "--peaks", "x"}, 2, "not both"},
        {{"--mz", "abc"}, 2, "--mz needs the measured m/z"},
        {{"--mz", "-3"}, 2, "--mz needs the measured m/z"},
        {{"--mz", "200", "--elements", "C0-10,Xx0-2"}, 2, "no element 'Xx'"},
        {{"--mz", "200", "--elements", "C10-2"}, 2, "SYMBOL MIN-MAX"},
        {{"--mz", "200", "--elements", "C0-10,C0-2"}, 2, "gives C twice"},
        {{"--mz", "200", "--elements", "C0-10", "--fragments", "Ru"}, 2, "not both"},
        {{"--mz", "200", "--fragments", "Ru,bpy=x"}, 2, "NAME=MIN-MAX"},
        {{"--mz", "200", "--fragments", "Ru,nosuchligand=0-2"}, 1, "'nosuchligand' cannot be read"},
        {{"--mz", "200", "--ion", "[M+H"}, 2, "--ion [M+H"},
        {{"--mz", "200", "--top", "0"}, 2, "--top needs"},
        {{"--mz", "200", "--ppm", "0"}, 2, "--ppm needs"},
        {{"--mz", "200", "--rdbe", "5"}, 2, "--rdbe needs MIN-MAX"},
        {{"--mz", "200", "--filters", "some"}, 2, "--filters needs"},
        {{"--mz", "200", "--found", "C=abc"}, 2, "--found needs"},
        {{"--mz", "200", "C6H6"}, 2, "find takes no formula"},
        {{"--peaks", "/nonexistent/list.txt"}, 1, "/nonexistent/list.txt"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        const FindRun r = Find(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
        // Errors go to the error stream alone, so a script reading the output gets no partial
        // result.
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    // An empty peak list is bad input, not a search.
    const FindRun empty = Find({"--peaks", "-"}, "m/z\tI\n");
    // The only line is a header, leaving no peaks; the arguments are valid, hence 1 and not 2.
    EXPECT_EQ(empty.status, 1) << empty.err;
}

TEST(CliFind, RdbeRangeAndFiltersChangeWhatPasses) {
    // Reserpine + H, C33H41N2O9+ 609.280658, RDBE of M 15.
    const std::vector<std::string> base = {
        "--mz", "609.2807", "--elements", "C0-40,H0-80,N0-6,O0-12", "--json", "--top", "100"};
    // Runs the same search with extra options and returns how many formulas passed. A missing
    // count would read as 0 and fail the last check.
    auto passed = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = base;
        args.insert(args.end(), extra.begin(), extra.end());
        const FindRun r = Find(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return std::atoi(Value(r.out, "passed_filters").c_str());
    };
    const int all = passed({"--filters", "none"});
    const int byDefault = passed({});
    // Reserpine, C33H40N2O9, has 33 - 40/2 + 2/2 + 1 = 15, so a range of just 15 must still keep
    // at least one formula.
    const int narrow = passed({"--rdbe", "15-15"});
    // Strictly greater: the default filters must reject something here, or the comparison would
    // show nothing.
    EXPECT_GT(all, byDefault);
    EXPECT_GE(byDefault, narrow);
    EXPECT_GE(narrow, 1);
}

}  // namespace
}  // namespace tess::testing
