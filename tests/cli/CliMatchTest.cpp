// tessaline-cli match: a measured list against formulas, ranked, plain and JSON; the list's
// faults and the usage faults with their exit status.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Recording.h"
#include "cli/Cli.h"
#include "core/FolderWatch.h"

namespace tess::testing {
namespace {

namespace fs = std::filesystem;

// What one run leaves behind, with the two streams kept apart so that a test can demand results on
// one and silence or a message on the other.
struct MatchRun {
    int status;
    std::string out, err;
};

// Runs the command inside the test process through cli::Run, with string streams in place of the
// descriptors. `args` holds only what follows the command name: "match" goes in front and the
// shipped data folder at the end. `input` is what "-" reads, and is empty unless a test gives it.
MatchRun Match(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), "match");
    args.push_back("--data");
    args.push_back(TESSALINE_DATAFILES_DIR);
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = cli::Run(args, in, out, err, {"", "/nonexistent-home", ""});
    return {status, out.str(), err.str()};
}

// An empty name gives the folder itself, which the relative path test below changes into.
std::string Peaks(const std::string& name) {
    return std::string(TESSALINE_FIXTURES_DIR) + "/peaks/" + name;
}

// A text search, not a JSON parse: the first place where the quoted key stands is taken. The 3
// added to the key's length covers two quotes and the colon, so for "score" the number is read 8
// characters on.
double Field(const std::string& json, const std::string& key) {
    const size_t at = json.find("\"" + key + "\":");
    EXPECT_NE(at, std::string::npos) << key;
    return std::strtod(json.c_str() + at + key.size() + 3, nullptr);
}

// The newline that ends the last line adds no empty entry, so "a\nb\n" gives two lines and the
// size counts the JSON objects.
std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST(CliMatch, RanksTheFormulasByScore) {
    // Os comes first on the command line and must come out second, so the order can't simply be
    // that of the arguments.
    const MatchRun r = Match({"Os(bpy)3", "Ru(bpy)3", "--charge", "2", "--peaks",
                              Peaks("ru_with_MminusCl.txt"), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    // Stops the test here if a line is missing, since both are indexed below.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("{\"formula\":\"Ru(bpy)3\",\"rank\":1,\"charge\":2,"))
        << lines[0];
    EXPECT_GE(Field(lines[0], "score"), 0.98);
    EXPECT_TRUE(lines[1].starts_with("{\"formula\":\"Os(bpy)3\",\"rank\":2,")) << lines[1];
    EXPECT_LT(Field(lines[1], "score"), 0.5);
    // Where a part ends inside an array's first object, as with "unmatched_measured", it also
    // demands that the array isn't empty.
    for (const char* key :
         {"\"offset_ppm\":", "\"matched\":[{\"mz_calculated\":", "\"mz_measured\":", "\"ppm\":",
          "\"intensity_calculated\":", "\"intensity_measured\":", "\"unmatched_calculated\":[",
          "\"unmatched_measured\":[{\"mz\":", "\"line\":\"Measured pattern "})
        EXPECT_NE(lines[0].find(key), std::string::npos) << key;
    // The [M-Cl]+ cluster at 602 .. 609 is unmatched, outside the 2+ pattern.
    EXPECT_NE(lines[0].find("\"in_window\":false"), std::string::npos);

    const MatchRun plain =
        Match({"Ru(bpy)3", "--charge", "2", "--peaks", Peaks("ru_quoted_extra_columns.csv")});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_TRUE(plain.out.starts_with(
        "Measured: ru_quoted_extra_columns.csv: 12 peaks read, m/z 282.0569 to 287.5604. Columns "
        "1 \"m/z\" (m/z) and 2 \"Abund\" (intensity) of 4 taken, as the header names them.\n"))
        << plain.out;
    EXPECT_NE(plain.out.find("\n1. Ru(bpy)3 (charge 2+): score "), std::string::npos);
    EXPECT_NE(plain.out.find("\nMeasured pattern matches Ru(bpy)3 (charge 2+): score "),
              std::string::npos)
        << plain.out;
}

// The exact centroids of the ion against the list made from the independent exact cluster
// (+1.5 ppm offset, +-0.8 ppm jitter, +-4 % noise): every peak within the tolerance, the offset
// found back; another metal or another charge scores far lower.
TEST(CliMatch, ExactCentroidsOfTheIonAgainstTheReferenceList) {
    const MatchRun r = Match({"[Ru(bpy)3]Cl2", "[Os(bpy)3]Cl2", "--ion", "[M-2Cl]2+", "--peaks",
                              Peaks("ru_tab_mz_I.txt"), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("{\"formula\":\"[Ru(bpy)3]Cl2\",\"rank\":1,")) << lines[0];
    EXPECT_GE(Field(lines[0], "score"), 0.98);
    // The list was shifted by +1.5 ppm, so the run has to recover that shift from the peaks, here
    // to within 0.5 ppm.
    EXPECT_NEAR(Field(lines[0], "offset_ppm"), 1.5, 0.5);
    EXPECT_NE(lines[0].find("\"unmatched_calculated\":[]"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("exact bin centroids"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("\"line\":\"Measured pattern matches [Ru(bpy)3]Cl2 "),
              std::string::npos)
        << lines[0];
    // Within 3 ppm before the offset is taken off.
    size_t at = 0;
    // Counts the pairs checked, because the loop would pass without testing anything if no "ppm"
    // key were found.
    int pairs = 0;
    // The opening quote in the search text keeps "offset_ppm" out. Stepping 6 characters on, the
    // length of the key with its quotes and colon, puts strtod on the number and lets the next
    // search move forward. An offset of 1.5 ppm with 0.8 ppm of jitter comes to about 2.3, inside
    // the bound of 3.
    while ((at = lines[0].find("\"ppm\":", at)) != std::string::npos) {
        at += 6;
        EXPECT_LE(std::abs(std::strtod(lines[0].c_str() + at, nullptr)), 3.0);
        ++pairs;
    }
    EXPECT_GE(pairs, 10);
    EXPECT_LT(Field(lines[1], "score"), 0.5);

    // The same atoms with one charge instead of two lie near m/z 570 rather than 285, so the score
    // must collapse. A poor match is still a result, hence exit status 0.
    const MatchRun one = Match(
        {"[Ru(bpy)3]Cl2", "--ion", "[M-2Cl]+", "--peaks", Peaks("ru_tab_mz_I.txt"), "--json"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_LT(Field(one.out, "score"), 0.5);

    // A charged formula names its own ion.
    const MatchRun typed = Match({"[Ru(bpy)3]2+", "--peaks", Peaks("pt_tab.txt"), "--json"});
    ASSERT_EQ(typed.status, 0) << typed.err;
    EXPECT_NE(typed.out.find("Measured pattern does not match [Ru(bpy)3]2+"), std::string::npos)
        << typed.out;
}

TEST(CliMatch, ThePeakListFromStandardInputOrARelativePath) {
    std::ifstream f(Peaks("ru_semicolon_decimal_comma.csv"));
    std::stringstream text;
    text << f.rdbuf();
    const MatchRun r = Match({"Ru(bpy)3", "--charge", "2", "--peaks", "-", "--json"}, text.str());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"reading\":\"standard input: 12 peaks read"), std::string::npos);
    EXPECT_GE(Field(r.out, "score"), 0.98);

    // Named from where the command was given, although the run works in the data folder.
    const fs::path before = fs::current_path();
    ChangeWorkingDirectory(Peaks(""));
    const MatchRun rel = Match({"Ru(bpy)3", "--charge", "2", "--peaks", "ru_tab_mz_I.txt"});
    // The working directory belongs to the whole process, so it is put back before anything is
    // checked and later tests start where they expect to.
    ChangeWorkingDirectory(before);
    EXPECT_EQ(rel.status, 0) << rel.err;
}

TEST(CliMatch, FaultsAndUsage) {
    TempDir dir;
    const std::string damaged = dir.path() + "/damaged.txt";
    std::ofstream(damaged) << "m/z\tI\n285.05\t100\n286.05\tNaN\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* err;
    };
    // Status 1 stands for a list that can't be used, 2 for a command line that is wrong. The bad
    // tolerance comes with the damaged list and still expects 2, so the usage fault must be the
    // one reported.
    const std::vector<Case> cases = {
        {"damaged list", {"Ru(bpy)3", "--peaks", damaged}, 1, "line 3: the intensity \"NaN\""},
        {"missing list", {"Ru(bpy)3", "--peaks", dir.path() + "/none.txt"}, 1, "none.txt"},
        {"no --peaks", {"Ru(bpy)3"}, 2, "match needs --peaks FILE"},
        {"bad tolerance", {"Ru(bpy)3", "--peaks", damaged, "--ppm", "0"}, 2, "--ppm needs"},
        {"stdin twice", {"-", "--peaks", "-"}, 2, "not both"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MatchRun r = Match(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    std::istringstream in;
    std::ostringstream out, err;
    // Calls cli::Run directly because Match would put its own command name in front, and the point
    // is a match option given to another command.
    EXPECT_EQ(cli::Run({"pattern", "C6H6", "--mda", "5"}, in, out, err, {}), 2);
    EXPECT_NE(err.str().find("belong to the match command"), std::string::npos);
}

}  // namespace
}  // namespace tess::testing
