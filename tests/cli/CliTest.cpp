// tessaline-cli, run in-process on a copy of the shipped data set: exit status and messages for
// bad usage, bad formulas and bad data folders; a formula gives the same Hill formula, weight and
// pattern as through the windows' models; the default data folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CliRun.h"
#include "JsonCheck.h"
#include "Recording.h"
#include "app/Workspace.h"
#include "cli/Cli.h"
#include "composition/HandOff.h"
#include "composition/Hill.h"
#include "composition/TypedFormula.h"
#include "core/FolderWatch.h"
#include "core/NumberText.h"
#include "core/TextFile.h"
#include "fitting/Fitting.h"
#include "fitting/Verdict.h"
#include "isotopes/Export.h"

namespace tess::testing {
namespace {

namespace fs = std::filesystem;

// A scratch copy of the shipped data set, so that no test reads or changes a real data folder.
using DataCopy = ShippedDataCopy;
using Result = CliResult;

// One row of the exit status table. The loop that runs the rows holds them to the same contract:
// status 2 goes with bad usage and prints the usage line, status 1 with a formula or data folder
// that cannot be used, and status 0 with silence on standard error.
struct ExitCase {
    const char* name;
    std::vector<std::string> args;  // "DATA" stands for --data and the data copy
    // What the run reads as standard input. It matters to a row whose formula argument is "-".
    const char* input;
    int status;
    std::string err;  // a part of what standard error says
};

// Runs the whole table against one shared data copy. The two damaged folders are made beforehand,
// because their paths appear both in the arguments and in the expected messages.
TEST(Cli, ExitStatusAndMessages) {
    DataCopy data;
    TempDir noConfig;
    // The folder exists and even holds an element file, so the run gets past the "does not exist"
    // message and has to report the missing Kestra.ini instead.
    noConfig.write("elems.txt", "Symbol\tC\r\nWeight\t12.011\r\n");
    DataCopy shortAbundances;
    {
        // Drops the last line and writes the rest back with CRLF ends. The message expected below
        // says 119 lines, so this depends on the shipped file having 120; a change in its length
        // needs a change in that row as well.
        std::vector<std::string> lines = ReadLines(shortAbundances.dir.file("abundances.txt"));
        lines.pop_back();
        std::string bytes;
        for (const std::string& l : lines) bytes += l + "\r\n";
        shortAbundances.dir.write("abundances.txt", bytes);
    }
    const std::vector<ExitCase> cases = {
        {"no command", {}, "", 2, "no command given"},
        {"unknown command", {"frobnicate", "C6H6"}, "", 2, "unknown command 'frobnicate'"},
        {"no formula", {"composition", "DATA"}, "", 2, "no formula given"},
        {"unknown option", {"composition", "C6H6", "--bogus"}, "", 2, "unknown option --bogus"},
        {"option without value", {"composition", "C6H6", "--data"}, "", 2, "--data needs a value"},
        {"charge outside pattern",
         {"composition", "C6H6", "--charge", "2"},
         "",
         2,
         "belong to the pattern command"},
        {"charge 0", {"pattern", "C6H6", "--charge", "0"}, "", 2, "--charge must not be 0"},
        {"charge no number",
         {"pattern", "C6H6", "--charge", "two"},
         "",
         2,
         "--charge needs a whole number, not 'two'"},
        {"threshold too high",
         {"pattern", "C6H6", "--threshold", "120"},
         "",
         2,
         "--threshold needs a percentage"},
        {"fit without found", {"fit", "C6H6", "--fit", "water"}, "", 2, "fit needs --found"},
        {"found without value",
         {"fit", "C6H6", "--found", "C48.1", "--fit", "x"},
         "",
         2,
         "not 'C48.1'"},
        {"a repeated found element is no last-wins",
         {"fit", "C6H6", "--found", "C=48.10,H=4.88,C=30", "--fit", "x"},
         "",
         2,
         "--found gives C twice"},
        {"a found value of 0",
         {"fit", "C6H6", "--found", "C=0", "--fit", "x"},
         "",
         2,
         "--found C=0: a found value of 0 % cannot be fitted; leave the element out when it was "
         "not determined"},
        {"a step that is no half or quarter",
         {"fit", "C6H6", "--found", "C=90", "--fit", "x", "--step", "0.3"},
         "",
         2,
         "--step needs 1, 0.5 or 0.25, not '0.3'"},
        {"step outside fit",
         {"composition", "C6H6", "--step", "1"},
         "",
         2,
         "--step and --form belong to the fit command"},
        {"two lines of the same name",
         {"fit", "C6H6·(water)·(water)", "--found", "C=90", "--fit", "water", "DATA"},
         "",
         1,
         "--fit names 'water', which 2 lines of the formula carry"},
        {"unknown element",
         {"composition", "Xy2", "DATA"},
         "",
         1,
         "formula \"Xy2\": Unknown element or fragment 'Xy'"},
        {"unbalanced bracket", {"pattern", "[Ru(bpy)3Cl2", "DATA"}, "", 1, "[Ru(bpy)3Cl2"},
        {"bad line on standard input",
         {"composition", "-", "DATA"},
         "C6H6\n\nQq\n",
         1,
         "standard input line 3: "},
        {"fit of a line the formula lacks",
         {"fit", "C6H6", "--found", "C=92", "--fit", "water", "DATA"},
         "",
         1,
         "--fit names 'water', which is no line of the formula"},
        {"found for an element the formula lacks",
         {"fit", "C6H6", "--found", "N=2", "--fit", "C", "DATA"},
         "",
         1,
         "--found names N, which the formula does not contain"},
        {"missing data folder",
         {"composition", "C6H6", "--data", "/nonexistent/tessaline"},
         "",
         1,
         "the data folder /nonexistent/tessaline does not exist"},
        {"data folder without Kestra.ini: plain words, not the window's text",
         {"composition", "C6H6", "--data", noConfig.path()},
         "",
         1,
         "No data folder at " + noConfig.path() + ": Kestra.ini is missing"},
        {"short abundances.txt is named as it is",
         {"pattern", "C6H6", "--data", shortAbundances.path()},
         "",
         1,
         "abundances.txt in " + shortAbundances.path() + " has 119 lines"},
        {"charge beyond any ion",
         {"pattern", "C6H6", "--charge", "2147483647"},
         "",
         2,
         "--charge must lie between -1000 and 1000, not 2147483647"},
        {"negative charge beyond any ion",
         {"pattern", "C6H6", "--charge", "-1001"},
         "",
         2,
         "--charge must lie between -1000 and 1000"},
        {"the largest charge", {"pattern", "C6H6", "--charge", "-1000", "DATA"}, "", 0, ""},
        {"help", {"--help"}, "", 0, ""},
        {"version", {"--version"}, "", 0, ""},
        {"good formula", {"composition", "C6H6", "DATA"}, "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args;
        // The single word DATA becomes two arguments, --data and the path. Rows that test a bad
        // folder write --data out themselves and so pass through unchanged.
        for (const std::string& a : c.args) {
            if (a == "DATA") {
                args.push_back("--data");
                args.push_back(data.path());
            } else {
                args.push_back(a);
            }
        }
        const Result r = RunCli(args, c.input);
        // The expectations do not stop the loop, so one run reports every row that fails, with the
        // row's name from the trace and the full error text.
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        // The substring search above would let extra text through. A successful run must also
        // print nothing at all on standard error.
        if (c.status == 0) {
            EXPECT_EQ(r.err, "");
        }
        // The usage line is required for status 2 alone, where the command line itself was at
        // fault.
        if (c.status == 2) {
            EXPECT_NE(r.err.find("usage: tessaline-cli"), std::string::npos);
        }
    }
}

// The windows' road for the same formula: typed into the formula box, then Mass_Spec at the
// charge.
struct WindowResult {
    // What the windows produce for one formula, in the form in which the command line's output can
    // be compared with it: the weight as text with 17 significant digits, and the pattern as
    // comma-separated rows that end in a bare newline.
    std::string hill, weight, csv;
};
// Drives the window code without a display, with RecordingPlatform collecting the messages that
// would have been shown. The order counts: the formula is built first, the charge is entered next,
// and Mass_SpecClick then works from both.
WindowResult ThroughTheWindows(const std::string& folder, const std::string& formula, int z) {
    RecordingPlatform platform;
    Workspace ws(platform, folder);
    // The current folder belongs to the whole test process, so it is put back before the function
    // returns. Otherwise later tests that use relative paths would start from the scratch folder.
    const fs::path saved = fs::current_path();
    ChangeWorkingDirectory(folder);  // the abundance file is read from the current folder
    form1::BuildFormulaClick(ws, formula);
    ws.Form11.SpinEdit1.SetText(IntToStr(z));
    form1::Mass_SpecClick(ws);
    ChangeWorkingDirectory(saved);
    // A recorded message would mean that the windows objected to the formula or the data, and the
    // comparison in the caller would then rest on numbers from a refused calculation.
    EXPECT_TRUE(platform.messages.empty());
    char buf[64];
    // Seventeen significant digits are enough for a double to survive the way to text and back, so
    // the caller can compare for equality without a tolerance.
    std::snprintf(buf, sizeof buf, "%.17g", ws.fw);
    return {HillFormula(ws), buf,
            form11::PatternTable(ws, form11::TableRows::Plotted, {',', "\n"})};
}

// Compares the two ways into the same calculation with no allowance for rounding. The formulas
// cover a bracketed complex, a plain molecule and two hydrates, one of which also contains a
// bracket with a repeated ligand.
TEST(Cli, SameNumbersAsTheWindows) {
    DataCopy data;
    for (const std::string formula :
         {"[Ru(bpy)3]Cl2", "C6H6", "[Ru(bpy)3]Cl2·6H2O", "CuSO4·5H2O"}) {
        SCOPED_TRACE(formula);
        // The charge 2 here must match the --charge 2 of the pattern run below, as the tables hold
        // m/z and would differ otherwise. The composition does not take a charge.
        const WindowResult w = ThroughTheWindows(data.path(), formula, 2);
        const Result comp = RunCli({"composition", formula, "--json", "--data", data.path()});
        ASSERT_EQ(comp.status, 0) << comp.err;
        EXPECT_NE(comp.out.find("\"hill\":\"" + w.hill + "\""), std::string::npos) << comp.out;
        // The weight as the shortest text that reads back to the same double.
        const size_t at = comp.out.find("\"weight\":");
        // Without this check a missing key would give npos, and the pointer arithmetic below would
        // read from a meaningless place.
        ASSERT_NE(at, std::string::npos);
        // The 9 is the length of "weight": with its quotes and colon, so strtod starts at the
        // first digit and stops at the comma or brace that follows.
        EXPECT_EQ(std::strtod(comp.out.c_str() + at + 9, nullptr),
                  std::strtod(w.weight.c_str(), nullptr));

        const Result pat = RunCli({"pattern", formula, "--charge", "2", "--data", data.path()});
        ASSERT_EQ(pat.status, 0) << pat.err;
        // The complete output is compared byte for byte, which covers the header, the number
        // formatting and the line ends as well as the values.
        EXPECT_EQ(pat.out, w.csv);
    }
}

// Checks the pattern in two steps: first that the charge really divides the mass, then that the
// sign of the charge shows up in the last column and nowhere else.
TEST(Cli, RutheniumPatternAtCharge2) {
    DataCopy data;
    const Result r = RunCli({"pattern", "[Ru(bpy)3]Cl2", "--charge", "2", "--data", data.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "m/z,intensity_percent,bin,nominal_mass,mz");
    // C30H24Cl2N6Ru, fw 640.5: the strongest peaks lie near m/z 320 at charge 2.
    EXPECT_NE(r.out.find(",100,"), std::string::npos) << r.out;
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        // strtod stops at the first comma, so this is the m/z column. With a weight of 640.5 the
        // peaks belong near 640.5 / 2 = 320.25; a run that ignored the charge would give values
        // near 640 and fail both bounds.
        const double mz = std::strtod(line.c_str(), nullptr);
        EXPECT_GT(mz, 310.0) << line;
        EXPECT_LT(mz, 330.0) << line;
    }
    // An anion of the same size lies at the same described m/z; its exact centroids are
    // heavier by the four electrons it carries more, two per unit of charge.
    const Result anion = RunCli({"pattern", "[Ru(bpy)3]Cl2", "--charge=-2", "--data", data.path()});
    // The anion's charge is given as --charge=-2, with the value joined on by an equals sign. Both
    // tables are then read in step, so row n of one is compared with row n of the other.
    std::istringstream a(anion.out), c(r.out);
    std::string la, lc;
    std::getline(a, la);
    std::getline(c, lc);
    EXPECT_EQ(la, lc);
    while (std::getline(a, la) && std::getline(c, lc)) {
        // Cuts off the last column, the exact centroid, and requires the rest of the row to be the
        // same text for both signs of the charge.
        EXPECT_EQ(la.substr(0, la.rfind(',')), lc.substr(0, lc.rfind(',')));
        // A row that ends in a comma has an empty last column. If one table has the gap the other
        // must have it too, and there is no difference to calculate.
        if (la.back() == ',' || lc.back() == ',') {  // a bin without intensity has no centroid
            EXPECT_EQ(la.back(), lc.back());
            continue;
        }
        const double diff = std::strtod(la.c_str() + la.rfind(',') + 1, nullptr) -
                            std::strtod(lc.c_str() + lc.rfind(',') + 1, nullptr);
        // Four electrons shared over two charges leave two electron masses per unit of m/z: 2 ×
        // 0.000548579909 = 0.001097. The tolerance is several hundred times smaller than that, so
        // a missing or reversed electron correction fails.
        EXPECT_NEAR(diff, 2 * 0.000548579909, 2e-6) << la << " / " << lc;
    }
}

// One formula comes from the arguments and two through "-". The input holds a blank line and a
// CRLF end on purpose: the list of names at the end shows that the blank line gives no entry and
// that no carriage return sticks to NaCl.
TEST(Cli, SeveralFormulasShareOneTable) {
    DataCopy data;
    const Result r =
        RunCli({"pattern", "C6H6", "-", "--all", "--threshold", "1", "--data", data.path()},
               "H2O\n\nNaCl\r\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);
    // With several formulas the table has one header and an extra first column that names the
    // formula. The single-formula table tested above starts with m/z instead.
    EXPECT_EQ(line, "formula,m/z,intensity_percent,bin,nominal_mass,mz");
    std::vector<std::string> names;
    while (std::getline(lines, line)) {
        const std::string name = line.substr(0, line.find(','));
        // A name is added when it differs from the one before. If the rows of two formulas were
        // mixed, a name would come up twice and the comparison with the three expected names would
        // fail.
        if (names.empty() || names.back() != name) names.push_back(name);
        // Above the threshold only: the third field.
        const size_t second = line.find(',', line.find(',') + 1);
        // The second comma ends the m/z column, so the number after it is the intensity. In a row
        // that starts "H2O,18.0,100," the search would land on the 100.
        EXPECT_GT(std::strtod(line.c_str() + second + 1, nullptr), 1.0) << line;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"C6H6", "H2O", "NaCl"}));

    const Result json = RunCli({"composition", "C6H6", "H2O", "--json", "--data", data.path()});
    ASSERT_EQ(json.status, 0) << json.err;
    // Counting newlines is enough here: two formulas must give two lines, so that a reader can
    // take the output one line at a time.
    EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 2) << "one object per line";
    // rfind with position 0 tests whether the text begins with this piece. It fixes the order of
    // the first keys and shows that the warnings array is present even when it has no entries.
    EXPECT_EQ(json.out.rfind("{\"formula\":\"C6H6\",\"warnings\":[],\"hill\":\"C6H6\",", 0), 0u)
        << json.out;
}

// How a formula was read, where it could be read otherwise: a "warnings" array in --json, lines
// on standard error otherwise. A formula that is not whole atoms has no pattern: refused, exit 1,
// naming the counts that would be rounded; its composition is fine.
TEST(Cli, WarningsAndFormulasThatAreNotWholeAtoms) {
    DataCopy data;
    // Pr can be read as praseodymium or as a propyl group. The element wins and the run succeeds,
    // but the user is told which reading was taken and how to write the other.
    const Result plain = RunCli({"composition", "Pr3N", "--data", data.path()});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(plain.err.find("tessaline-cli: formula \"Pr3N\": warning: 'Pr' at position 1 read "
                             "as the element Pr (praseodymium); for the group write (nPr) or "
                             "(iPr)\n"),
              std::string::npos)
        << plain.err;
    // The warning must stay out of standard output, where it would end up among the results when
    // the output is sent to a file or another program.
    EXPECT_EQ(plain.out.find("warning"), std::string::npos);
    const Result json = RunCli({"composition", "NaCl 2H2O", "--json", "--data", data.path()});
    ASSERT_EQ(json.status, 0) << json.err;
    // In JSON mode the warning travels inside the object, so standard error has to stay empty.
    // Position 6 counts from 1 and includes the blank: N, a, C, l, the blank, then the 2.
    EXPECT_EQ(json.err, "");
    EXPECT_NE(json.out.find("\"warnings\":[\"The number at position 6 after a blank begins a new "
                            "part, read as NaCl\u00B72H2O;"),
              std::string::npos)
        << json.out;

    // Half a water adds 2 × 0.5 = 1 H, which is whole, and 0.5 O, which makes 4 + 0.5 = 4.5.
    // Oxygen is therefore the count that the message has to name, together with the whole number
    // it would have been rounded to.
    const Result half = RunCli({"pattern", "CaSO4·0.5H2O", "--data", data.path()});
    EXPECT_EQ(half.status, 1);
    EXPECT_EQ(half.out, "");
    EXPECT_NE(half.err.find("O 4.5 \u2192 4"), std::string::npos) << half.err;
    // The same formula is accepted here, since a weight or a percentage can be worked out from
    // fractional counts.
    EXPECT_EQ(RunCli({"composition", "CaSO4·0.5H2O", "--data", data.path()}).status, 0);

    // D and T are elements of the shipped set: D2O weighs 2 × 2.014101777844 + 15.999.
    const Result heavy = RunCli({"composition", "D2O", "--json", "--data", data.path()});
    ASSERT_EQ(heavy.status, 0) << heavy.err;
    const size_t at = heavy.out.find("\"weight\":");
    ASSERT_NE(at, std::string::npos) << heavy.out;
    // A tolerance of 1e-12 passes when the weight is printed with its full digits. A weight
    // rounded to three or four decimals would miss it, so this also guards the precision of the
    // JSON number.
    EXPECT_NEAR(std::strtod(heavy.out.c_str() + at + 9, nullptr), 20.027203555688, 1e-12);
}

// A first check of the fit command: it finds the water count in the JSON and then looks for the
// mark of a fitted line in the plain output.
TEST(Cli, FitOfTheWaterOfCrystallisation) {
    // The hydrate of the described road: [Ru(bpy)3]Cl2 with 6 waters fits near 6.
    DataCopy data;
    const Result r = RunCli({"fit", "[Ru(bpy)3]Cl2·6H2O", "--found", "C=48.10,H=4.88,N=11.20",
                             "--fit", "water", "--json", "--data", data.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    const size_t at = r.out.find("{\"name\":\"water\",\"scale\":");
    ASSERT_NE(at, std::string::npos) << r.out;
    // The 24 is the length of the key text searched for above, from the opening brace to the colon
    // after "scale". A change to that text has to change this number too.
    const double water = std::strtod(r.out.c_str() + at + 24, nullptr);
    // The found percentages are measured values, so the best fit is close to 6 and not equal to
    // it. It comes out at about 6.13, inside the 0.2 allowed.
    EXPECT_NEAR(water, 6.0, 0.2) << r.out;
    EXPECT_NE(r.out.find("\"fitted\":true"), std::string::npos);
    const Result text = RunCli({"fit", "[Ru(bpy)3]Cl2·6H2O", "--found", "C=48.10,H=4.88,N=11.20",
                                "--fit", "water", "--data", data.path()});
    EXPECT_NE(text.out.find("(fitted)"), std::string::npos) << text.out;
}

// Checks the wording and the numbers of the fit report in both output forms, including fits that
// leave no degree of freedom, do not converge or fail the criterion.
TEST(Cli, FitShowsTheVerdict) {
    // The road of the verdict: [Ru(bpy)3]Cl2 with its water fitted to C 48.10, H 4.88, N 11.20.
    struct Case {
        const char* name;
        const char* found;
        const char* fit;
        bool json;
        std::vector<const char*> parts;  // each in the output
    };
    // The fit gives 6.1323 waters, and the nearest whole step is 6. There C is 48.13 - 48.10 =
    // +0.03 and H is 4.85 - 4.88 = -0.03, so the largest difference is 0.03 and passes against
    // 0.4. With one found value and one fitted line, 1 - 1 = 0 degrees of freedom remain and the
    // report says so where a standard error would stand.
    const std::vector<Case> cases = {
        {"plain",
         "C=48.10,H=4.88,N=11.20",
         "water",
         false,
         {"water     6.1323  (fitted)\n",
          "water: Scale 6.132 (6.13229965551), standard error 0.057\n",
          "Nearest formulas (step 1, around the least-squares best fit):\n"
          "  Formula          Lines      C %    H %   N %    Largest |Δ|  ±0.4\n"
          "  C30H36Cl2N6O6Ru  6 × water  48.13  4.85  11.23  0.03         passes\n",
          "Verdict for C30H36Cl2N6O6Ru (6 × water):\n"
          "Element  Calcd    Found    Calcd − Found  Within ±0.40\n"
          "H        4.85     4.88     -0.03          yes\n"
          "C        48.13    48.10    +0.03          yes\n"
          "N        11.23    11.20    +0.03          yes\n"
          "Passes the ±0.4 criterion",
          "Anal. Calcd for C30H36Cl2N6O6Ru: C, 48.13; H, 4.85; N, 11.23. Found: C, 48.10; H, "
          "4.88; N, 11.20.\n"}},
        {"json",
         "C=48.10,H=4.88,N=11.20",
         "water",
         true,
         {"\"verdict\":{\"formula\":\"C30H36Cl2N6O6Ru (6 × water)\",\"passes\":true,"
          "\"summary\":\"Passes the ±0.4 criterion",
          "{\"symbol\":\"C\",\"calcd\":48.13,\"found\":48.1,\"calcd_minus_found\":0.03,"
          "\"within\":true}",
          "{\"name\":\"water\",\"scale3\":\"6.132\",\"scale\":\"6.13229965551\","
          "\"standard_error\":0.05",
          "\"warnings\":[]",
          "\"nearest\":{\"step\":1,\"problem\":\"\",\"formulas\":[{\"formula\":"
          "\"C30H36Cl2N6O6Ru\",\"lines\":\"6 × water\",\"scales\":[6],\"calcd\":{\"C\":48.13,"
          "\"H\":4.85,\"N\":11.23},\"largest_difference\":0.03,\"passes\":true}",
          "\"analysis\":\"Anal. Calcd for C30H36Cl2N6O6Ru: C, 48.13;"}},
        {"no degree of freedom: one found value, one fitted line",
         "C=48.10",
         "water",
         false,
         {"water: Scale 6.028 (6.02791113665), no degree of freedom left\n",
          "Anal. Calcd for C30H36Cl2N6O6Ru: C, 48.13. Found: C, 48.10.\n"}},
        {"lines the found values cannot tell apart: a flat direction",
         "C=48.10,H=4.88,N=11.20",
         "water,bpy,Cl",
         true,
         {"\"fit\":{\"converged\":false,",
          "\"warnings\":[\"The found values cannot tell the Scales of"}},
        {"fails: a carbon value no water count reaches",
         "C=40.00,H=4.88,N=11.20",
         "water",
         false,
         {"no\n", "Fails the ±0.4 criterion"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataCopy data;
        std::vector<std::string> args = {
            "fit", "[Ru(bpy)3]Cl2·6H2O", "--found", c.found, "--fit", c.fit, "--data", data.path()};
        if (c.json) args.push_back("--json");
        const Result r = RunCli(args);
        // Status 0 holds for the fit that does not converge and for the one that fails the
        // criterion as well. Both are results to report, not errors of the run.
        ASSERT_EQ(r.status, 0) << r.err;
        // The pieces are looked for one by one and their order is not checked, so text may be
        // added between them without breaking the test.
        for (const char* part : c.parts)
            EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
    }
}

// The HRMS numbers of the issue, from the reference script's values (tests/chem/
// exact_mass_reference.py): caffeine [M+H]+ 195.0877 and [M+Na]+ 217.0696, benzoic acid [M-H]-
// 121.0295, [Ru(bpy)3]2+ 285.0547.
TEST(Cli, MassOfIons) {
    // Takes ions through both routes, an --ion that changes a neutral formula and a charge typed
    // into the formula itself, and then adds a found m/z to get the error and the sentence for a
    // paper.
    DataCopy data;
    struct Case {
        std::vector<std::string> args;
        const char* json;  // the start of the object, up to the average m/z
    };
    // The expected ion text is tidied: [M+H]+ comes back with blanks, and a hyphen comes back as a
    // true minus sign. The ion formula has the change worked in, so C8H10N4O2 with one H added is
    // C8H11N4O2. The m/z rises from 194.080375 to 195.087652, by 1.007277, which is a hydrogen
    // atom less one electron. The ruthenium ion must give the same m/z by either route.
    for (const Case& c : std::vector<Case>{
             {{"C8H10N4O2", "--ion", "[M+H]+"},
              "{\"formula\":\"C8H10N4O2\",\"ion\":\"[M + H]+\",\"ion_formula\":\"C8H11N4O2\","
              "\"charge\":1,\"monoisotopic_mz\":195.087652"},
             {{"C8H10N4O2", "--ion=[M+Na]+"},
              "{\"formula\":\"C8H10N4O2\",\"ion\":\"[M + Na]+\",\"ion_formula\":\"C8H10N4NaO2\","
              "\"charge\":1,\"monoisotopic_mz\":217.069596"},
             {{"C7H6O2", "--ion", "[M-H]-"},
              "{\"formula\":\"C7H6O2\",\"ion\":\"[M \u2212 H]\u2212\",\"ion_formula\":\"C7H5O2\","
              "\"charge\":-1,\"monoisotopic_mz\":121.029502"},
             {{"[Ru(bpy)3]2+"},
              "{\"formula\":\"[Ru(bpy)3]2+\",\"ion\":\"[Ru(bpy)3]2+\",\"ion_formula\":"
              "\"C30H24N6Ru\",\"charge\":2,\"monoisotopic_mz\":285.054743"},
             {{"[Ru(bpy)3]Cl2", "--ion", "[M-2Cl]2+"},
              "{\"formula\":\"[Ru(bpy)3]Cl2\",\"ion\":\"[M \u2212 2Cl]2+\",\"ion_formula\":"
              "\"C30H24N6Ru\",\"charge\":2,\"monoisotopic_mz\":285.054743"},
             {{"C8H10N4O2"},
              "{\"formula\":\"C8H10N4O2\",\"ion\":\"M\",\"ion_formula\":\"C8H10N4O2\","
              "\"charge\":0,\"monoisotopic_mz\":194.080375"},
         }) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> args = {"mass"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--json", "--data", data.path()});
        const Result r = RunCli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // The expected text stops inside the m/z value, so the digits after the sixth decimal are
        // left open. What follows is checked by key name alone.
        EXPECT_EQ(r.out.rfind(c.json, 0), 0u) << r.out;
        EXPECT_NE(r.out.find(",\"most_abundant_mz\":"), std::string::npos);
        EXPECT_NE(r.out.find(",\"average_mz\":"), std::string::npos);
        // The keys for a found value appear when --found is given, and must be absent here.
        EXPECT_EQ(r.out.find("found_mz"), std::string::npos);
    }

    // The error is found minus calculated: 285.0551 - 285.054744 = 0.000356, which is 0.356 mDa,
    // and divided by 285.054744 it is 1.2489 ppm. The unrounded mass is used; starting from the
    // printed 285.0547 would give about 1.40 ppm. No --ppm is passed, so the pass comes from the
    // default tolerance.
    const Result found = RunCli({"mass", "[Ru(bpy)3]Cl2", "--ion", "[M-2Cl]2+", "--found",
                                 "285.0551", "--json", "--data", data.path()});
    ASSERT_EQ(found.status, 0) << found.err;
    for (const char* part :
         {",\"found_mz\":285.0551,\"ppm\":1.2489", ",\"mda\":0.356", ",\"passes\":true",
          ",\"line\":\"HRMS (ESI) m/z: [M \u2212 2Cl]2+ Calcd for C30H24N6Ru 285.0547; Found "
          "285.0551.\"}"})
        EXPECT_NE(found.out.find(part), std::string::npos) << part << "\n" << found.out;

    // Here 121.0297 - 121.029502 is about 0.000198, or 1.6 ppm, which is beyond the tolerance of 1
    // ppm asked for. The run reports a failure of the measurement and still ends with status 0.
    const Result text = RunCli({"mass", "C7H6O2", "--ion", "[M-H]-", "--found", "121.0297", "--ppm",
                                "1", "--method", "APCI", "--data", data.path()});
    ASSERT_EQ(text.status, 0) << text.err;
    // The whole text is compared, so a changed label, line order or number of decimals shows up
    // here. APCI in the last line comes from --method; the run above, without that option, says
    // ESI.
    EXPECT_EQ(text.out,
              "C7H6O2\n"
              "Ion: [M \u2212 H]\u2212\n"
              "Ion formula: C7H5O2\n"
              "Charge: 1\u2212\n"
              "Monoisotopic m/z: 121.0295\n"
              "Most abundant m/z: 121.0295\n"
              "Average m/z: 121.1155\n"
              "Found m/z: 121.0297\n"
              "Error: +1.6 ppm (+0.2 mDa)\n"
              "Fails: the error must lie within \u00b11 ppm of the monoisotopic m/z.\n"
              "HRMS (APCI) m/z: [M \u2212 H]\u2212 Calcd for C7H5O2 121.0295; Found 121.0297.\n");
}

// Refusals of the mass and pattern commands, followed by a data folder that has lost its exact
// masses. The table has to run first, because the file is removed from the same data copy.
TEST(Cli, MassAndPatternRefusals) {
    DataCopy data;
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;
    };
    // Status 1 is for ions that contradict the formula: a loss it cannot supply, an ion given
    // twice, or two charges that disagree. Status 2 is for options that are malformed or belong to
    // another command. SO42- is accepted, but it is read as 42 oxygens with a single negative
    // charge, which is why a note must point it out.
    for (const Case& c : std::vector<Case>{
             {{"mass", "[Ru(bpy)3]Cl2", "--ion", "[M-PF6]+"},
              1,
              "[M \u2212 PF6]+: the formula contains no PF6 to lose"},
             {{"mass", "[Ru(bpy)3]2+", "--ion", "[M+H]+"}, 1, "--ion names an ion as well"},
             {{"mass", "SO42-"}, 0, "note: \"SO42-\" is read as SO42 with the charge \u2212"},
             {{"mass", "C6H6", "--ion", "[M+H]"}, 1, "The charge is missing after ']'"},
             {{"pattern", "[Ru(bpy)3]2+", "--charge", "1"},
              1,
              "--charge 1 disagrees with the ion's charge 2+"},
             {{"mass", "C6H6", "--found", "abc"}, 2, "--found needs the found m/z"},
             {{"mass", "C6H6", "--ppm", "0"}, 2, "--ppm needs a tolerance"},
             {{"pattern", "C6H6", "--ppm", "3"},
              2,
              "--ppm and --method belong to the mass command"},
             {{"composition", "C6H6", "--ion", "[M+H]+"},
              2,
              "--ion belongs to the mass and pattern"},
         }) {
        // The trace uses the first two arguments, so a new row needs at least a command and one
        // more argument.
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--data", data.path()});
        const Result r = RunCli(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // Without masses.txt: exit 1 and the reason; the pattern still comes, without exact columns.
    std::filesystem::remove(data.path() + "/masses.txt");
    // The mass command has nothing to report without exact masses, so it must stop and name the
    // file.
    const Result mass = RunCli({"mass", "C6H6", "--data", data.path()});
    EXPECT_EQ(mass.status, 1);
    EXPECT_NE(mass.err.find("No exact masses: "), std::string::npos) << mass.err;
    EXPECT_NE(mass.err.find("masses.txt"), std::string::npos) << mass.err;
    const Result pattern = RunCli({"pattern", "C6H6", "--json", "--data", data.path()});
    EXPECT_EQ(pattern.status, 0) << pattern.err;
    // The pattern command can do without the file. The exact fields stay in the object as null, so
    // a program that reads them finds the same keys either way.
    EXPECT_NE(pattern.out.find("{\"nominal_mass\":null,\"mz\":null,\"intensity_percent\":100}"),
              std::string::npos)
        << pattern.out;
}

// Compares a complete JSON pattern with one string. A threshold of 99 leaves just the strongest
// peak, which keeps that string short.
TEST(Cli, PatternOfAnIonAsJson) {
    DataCopy data;
    const Result r = RunCli({"pattern", "[Ru(bpy)3]Cl2", "--ion", "[M-2Cl]2+", "--threshold", "99",
                             "--json", "--data", data.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    // The hill field still describes the formula as typed, with its Cl2, while ion_formula has
    // lost it. No --charge is given; the 2 is taken from the ion. Bin and nominal mass are 570,
    // and 570 / 2 = 285 is where both m/z values lie. The plotted row and the exact centroid come
    // from separate lists, hence 285.0581 in one and 285.055156 in the other.
    EXPECT_EQ(r.out,
              "{\"formula\":\"[Ru(bpy)3]Cl2\",\"hill\":\"C30H24Cl2N6Ru\",\"charge\":2,"
              "\"ion\":\"[M \u2212 2Cl]2+\",\"ion_formula\":\"C30H24N6Ru\","
              "\"rows\":[{\"mz\":285.0581,\"intensity_percent\":100,\"bin\":570}],"
              "\"peaks\":[{\"nominal_mass\":570,\"mz\":285.055156,\"intensity_percent\":100}]}\n");
    // The same through a charged formula.
    const Result typed =
        RunCli({"pattern", "[Ru(bpy)3]2+", "--threshold", "99", "--json", "--data", data.path()});
    ASSERT_EQ(typed.status, 0) << typed.err;
    EXPECT_NE(typed.out.find("\"peaks\":[{\"nominal_mass\":570,\"mz\":285.055156,"),
              std::string::npos)
        << typed.out;
}

// The road: the optimum from any start, and one sentence for the paper.
TEST(Cli, FitReachesTheBestFitFromAnyStart) {
    // The water count in the formula is just the starting point of the fit. Starting from 6, 10, 1
    // or 2 waters has to lead to the same scale and so to the same sentence.
    DataCopy data;
    for (const char* formula :
         {"[Ru(bpy)3]Cl2·6H2O", "[Ru(bpy)3]Cl2·10H2O", "[Ru(bpy)3]Cl2·H2O", "[Ru(bpy)3]Cl2·2H2O"}) {
        SCOPED_TRACE(formula);
        const std::string f = formula;
        const Result r = RunCli({"fit", f, "--found", "C=48.10,H=4.88,N=11.20", "--fit", "water",
                                 "--data", data.path()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("water     6.1323  (fitted)\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Passes the ±0.4 criterion"), std::string::npos) << r.out;
        // The formula in the sentence is the one judged, with 6 waters, even when the user typed
        // 10 or 1. H is 24 + 2 × 6 = 36 and O is 6.
        EXPECT_NE(r.out.find("Anal. Calcd for C30H36Cl2N6O6Ru: C, 48.13; H, 4.85; N, 11.23. "
                             "Found: C, 48.10; H, 4.88; N, 11.20.\n"),
                  std::string::npos)
            << r.out;
        // With --form solvate the water is written as a part of its own after the dot. The default
        // form adds its atoms to the main formula, as checked just above.
        const Result solvate = RunCli({"fit", f, "--found", "C=48.10,H=4.88,N=11.20", "--fit",
                                       "water", "--form", "solvate", "--data", data.path()});
        EXPECT_NE(solvate.out.find("Anal. Calcd for C30H24Cl2N6Ru·6H2O: C, 48.13;"),
                  std::string::npos)
            << solvate.out;
    }
    // Halves on request.
    const Result halves = RunCli({"fit", "[Ru(bpy)3]Cl2·6H2O", "--found", "C=47.60,H=4.95", "--fit",
                                  "water", "--step", "0.5", "--data", data.path()});
    EXPECT_NE(halves.out.find("Anal. Calcd for C30H37Cl2N6O6.5Ru: C, 47.56; H, 4.92."),
              std::string::npos)
        << halves.out;
}

// One sign for a deviation everywhere: calculated minus found, as the fitting window's deviation
// tables have it. The same formula and found values through the windows (Apply best fit, then the
// whole formula the command line judges) and through `fit`, as text and as JSON: every value
// agrees, sign included. H is found above its calculated value (negative), C and N below
// (positive) at 6 H2O.
TEST(Cli, OneSignForDeviations) {
    // Fills in the fitting window as a user would, runs the command line on the same numbers, and
    // compares the deviations twice: at the fitted scale and again at 6 waters. The window is
    // moved from one state to the other between the two comparisons.
    DataCopy data;
    const std::string formula = "[Ru(bpy)3]Cl2·6H2O";
    RecordingPlatform platform;
    Workspace ws(platform, data.path());
    form1::BuildFormulaClick(ws, formula);
    form1::FoundMatching1Click(ws);
    // Row 4 is the water line, so this selection is the window's counterpart of --fit water. The
    // label "6 × water" asserted further down depends on it.
    ws.Form8.StringGrid1.SetCell(form8::UnitCol::Opt, 4, "Selected");
    const std::map<std::string, std::string> found = {
        {"C", "48.10"}, {"H", "4.88"}, {"N", "11.20"}};
    // Finds an element's row by its symbol, starting below the header. A missing symbol records a
    // failure and returns row 1, so that the test can go on to a valid cell.
    auto row = [&](const std::string& symbol) {
        for (int r = 1; r < ws.Form8.StringGrid2.RowCount(); ++r)
            if (ws.Form8.StringGrid2.Cell(form8::ElementCol::Elem, r) == symbol) return r;
        ADD_FAILURE() << symbol;
        return 1;
    };
    for (const auto& [symbol, value] : found)
        ws.Form8.StringGrid2.SetCell(form8::ElementCol::FirstFound, row(symbol), value);
    // Reads the deviation grid as it stands at the time of the call, so the same lambda serves
    // both states. It relies on StringGrid4 keeping its elements in the same rows as StringGrid2.
    auto windowDeviation = [&](const std::string& symbol) {
        return std::strtod(ws.Form8.StringGrid4.Cell(0, row(symbol)).c_str(), nullptr);
    };

    const Result json = RunCli({"fit", formula, "--found", "C=48.10,H=4.88,N=11.20", "--fit",
                                "water", "--json", "--data", data.path()});
    ASSERT_EQ(json.status, 0) << json.err;
    const Result text = RunCli({"fit", formula, "--found", "C=48.10,H=4.88,N=11.20", "--fit",
                                "water", "--data", data.path()});
    ASSERT_EQ(text.status, 0) << text.err;
    // The value after `"symbol":"X"` and `key` in the part of the JSON that starts at `from`.
    auto jsonValue = [&](const std::string& from, const std::string& symbol,
                         const std::string& key) {
        // The same symbols occur in the best-fit table and again in the verdict, so the search
        // narrows step by step: the part, then the element, then the key. A miss gives npos, and
        // searches that start from npos miss as well, so the checks can follow at the end.
        const size_t part = json.out.find(from);
        const size_t at = json.out.find("{\"symbol\":\"" + symbol + "\"", part);
        const size_t v = json.out.find("\"" + key + "\":", at);
        EXPECT_NE(part, std::string::npos);
        EXPECT_NE(v, std::string::npos) << key;
        // The 3 stands for the two quotes and the colon around the key.
        return v == std::string::npos ? 0.0
                                      : std::strtod(json.out.c_str() + v + key.size() + 3, nullptr);
    };
    // The text table's last column for an element, after the header that names the sign.
    auto textValue = [&](const std::string& header, const std::string& symbol) {
        const size_t head = text.out.find(header);
        EXPECT_NE(head, std::string::npos) << header << "\n" << text.out;
        // The newline in front and the blank behind pin the symbol to the start of a row, so C is
        // not mistaken for Cl.
        const size_t at = text.out.find("\n" + symbol + " ", head);
        std::istringstream line(text.out.substr(at + 1, text.out.find('\n', at + 1) - at - 1));
        std::string sym, a, b, deviation;
        // The two tables put Found and Calcd in opposite order, but the deviation is the fourth
        // word in both. The verdict table has a yes or no after it, which is left unread.
        line >> sym >> a >> b >> deviation;
        return std::strtod(deviation.c_str(), nullptr);
    };

    // At the least-squares best fit.
    const verdict::BestFit best = verdict::MakeBestFit(verdict::ReadInput(ws));
    ASSERT_TRUE(best.found) << best.problem;
    verdict::ApplyBestFit(ws, best);
    for (const auto& [symbol, value] : found) {
        SCOPED_TRACE("best fit, " + symbol);
        EXPECT_NEAR(windowDeviation(symbol),
                    jsonValue("\"elements\":[", symbol, "calcd_minus_found"), 1e-12);
        EXPECT_NEAR(windowDeviation(symbol),
                    textValue("Element  Found    Calcd    Calcd \u2212 Found\n", symbol), 1e-12);
    }
    // Agreement among the outputs would also hold if they shared the wrong sign. This line fixes
    // the direction: 4.87 - 4.88 is below zero.
    EXPECT_LT(windowDeviation("H"), 0);  // 4.87 calculated, 4.88 found

    // At the whole formula the command line judges (6 H2O), as the verdict panel shows it.
    const verdict::Report rep = verdict::MakeReport(ws, {});
    // Both checks stop the test, since the code below uses entry 0 and takes it to be the formula
    // with 6 waters.
    ASSERT_FALSE(rep.alternatives.list.empty());
    ASSERT_EQ(rep.alternatives.list[0].label, "6 \u00d7 water");
    verdict::ApplyAlternative(ws, rep.alternatives, 0);
    // The report has to be made again. The first one was taken while the window still held the
    // fitted scale of about 6.13.
    const verdict::Report at6 = verdict::MakeReport(ws, {});
    for (const verdict::Row& r : at6.table.rows) {
        SCOPED_TRACE("6 H2O, " + r.symbol);
        const double panel = static_cast<double>(r.cells[0].deviation);
        // A tolerance of 1e-12 means that the same rounded numbers are used in all three places:
        // 48.13 - 48.10 gives 0.03 in each. If one of them took the difference before rounding, it
        // would be off by up to some thousandths and fail.
        EXPECT_NEAR(panel, windowDeviation(r.symbol), 1e-12);
        EXPECT_NEAR(panel, jsonValue("\"verdict\":", r.symbol, "calcd_minus_found"), 1e-12);
        EXPECT_NEAR(
            panel,
            textValue("Element  Calcd    Found    Calcd \u2212 Found  Within ±0.40\n", r.symbol),
            1e-12);
    }
    EXPECT_GT(windowDeviation("C"), 0);  // 48.13 calculated, 48.10 found
    EXPECT_LT(windowDeviation("H"), 0);  // 4.85 calculated, 4.88 found
    EXPECT_TRUE(platform.messages.empty());
}

// The --fit option must find the line whether the name is typed with a blank, in brackets, with an
// underscore or in capitals. The report shows one spelling, with the underscore, whatever was
// typed.
TEST(Cli, FitNamesLinesAsTheFormulaWritesThem) {
    DataCopy data;
    for (const char* name :
         {"diethyl ether", "(diethyl ether)", "diethyl_ether", "Diethyl Ether"}) {
        SCOPED_TRACE(name);
        const Result r = RunCli({"fit", "[Ru(bpy)3]Cl2·(diethyl ether)", "--found",
                                 "C=55.00,H=4.90,N=11.00", "--fit", name, "--data", data.path()});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("diethyl_ether"), std::string::npos) << r.out;
    }
}

TEST(Cli, FitWarningsPlainAndInJson) {
    DataCopy data;
    struct Case {
        const char* name;
        const char* formula;
        const char* found;
        const char* fit;
        const char* warning;
    };
    // In the last row the two propanols have the same formula, C3H8O, so moving material from one
    // to the other leaves the percentages as they are and no split can be preferred. Acetone and
    // diethyl ether differ in composition, but little enough that the fit can hardly separate
    // them. The texts use the line names, so diethyl ether appears with an underscore.
    const std::vector<Case> cases = {
        {"bound active", "[Ru(bpy)3]Cl2·6H2O·(methanol)", "C=47.20,H=4.88,N=11.20",
         "water,methanol", "methanol is held at Scale 0 by the bound"},
        {"strong correlation", "[Ru(bpy)3]Cl2·(acetone)·(diethyl ether)", "C=52.0,H=4.5",
         "acetone,diethyl ether", "acetone and diethyl_ether are nearly interchangeable"},
        {"flat direction", "[Ru(bpy)3]Cl2·(1-propanol)·(2-propanol)", "C=52.0,H=4.9,N=11.5",
         "1-propanol,2-propanol",
         "The found values cannot tell the Scales of 1-propanol and 2-propanol apart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result plain =
            RunCli({"fit", c.formula, "--found", c.found, "--fit", c.fit, "--data", data.path()});
        ASSERT_EQ(plain.status, 0) << plain.err;
        // A warning about the fit is part of the report on standard output. Warnings about how a
        // formula was read, tested further up, go to standard error instead.
        EXPECT_NE(plain.out.find(std::string("Warning: ") + c.warning), std::string::npos)
            << plain.out;
        const Result json = RunCli({"fit", c.formula, "--found", c.found, "--fit", c.fit, "--json",
                                    "--data", data.path()});
        ASSERT_EQ(json.status, 0) << json.err;
        std::string why;
        EXPECT_TRUE(JsonCheck::Lines(json.out, &why)) << why;
        const size_t at = json.out.find("\"warnings\":[");
        ASSERT_NE(at, std::string::npos);
        // The search starts at the warnings key, so the sentence does not count if it appears
        // earlier in the object.
        EXPECT_NE(json.out.find(c.warning, at), std::string::npos) << json.out;
    }
}

// Every --json output is UTF-8 JSON: found values spelled as people type them, a Latin-1 middle
// dot in the formula, a single-byte name in a group file.
TEST(Cli, JsonIsValidWhateverTheSpelling) {
    DataCopy data;
    // The water of the solvents group renamed "wässer" in Windows-1252, as an old editor saves it.
    const std::string solvents = data.path() + "/solvents.txt";
    // The file is read and written in binary mode, so its line ends and its single-byte letters
    // come through unchanged apart from the one name.
    std::string text;
    {
        std::ifstream in(solvents, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t at = text.find("\twater");
    ASSERT_NE(at, std::string::npos);
    // The tab and the five letters of water make the 6 bytes replaced. The byte E4 is ä in
    // Windows-1252 and is not valid UTF-8 on its own, so copying it straight into the output would
    // break the JSON.
    text.replace(at, 6, "\tw\xE4sser");
    {
        std::ofstream out(solvents, std::ios::binary | std::ios::trunc);
        out << text;
    }
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        std::vector<std::string> parts;
    };
    // JSON allows neither the leading zero of 048.10 nor a number that begins or ends with a
    // point, so the typed values must be written anew as 48.1, 4.88 and 11. The string literals
    // are split after \xB7 and \xC2\xB7 because a hex escape would otherwise take in the 6 that
    // follows.
    const std::vector<Case> cases = {
        {"found values as typed",
         {"fit", "[Ru(bpy)3]Cl2·6H2O", "--found", "C=048.10,H=.488e1,N=11.", "--fit", "w\xE4sser"},
         "",
         {"\"found\":48.1", "\"found\":4.88", "\"found\":11", "\"name\":\"w\xC3\xA4sser\""}},
        {"a Latin-1 dot in a formula from standard input",
         {"fit", "-", "--found", "C=48.10,H=4.88,N=11.20", "--fit", "w\xE4sser"},
         "[Ru(bpy)3]Cl2\xB7"
         "6H2O\n",
         {"\"formula\":\"[Ru(bpy)3]Cl2\xC2\xB7"
          "6H2O\""}},
        {"composition",
         {"composition",
          "[Ru(bpy)3]Cl2\xB7"
          "6H2O"},
         "",
         {"\"formula\":\"[Ru(bpy)3]Cl2\xC2\xB7"
          "6H2O\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--json", "--data", data.path()});
        const Result r = RunCli(args, c.input);
        ASSERT_EQ(r.status, 0) << r.err;
        std::string why;
        // Validity is checked for the whole output first; the pieces below then show that the
        // letters were converted and not dropped.
        EXPECT_TRUE(JsonCheck::Lines(r.out, &why)) << why;
        for (const std::string& part : c.parts)
            EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
    }
}

// Converts a copy of the data set with the project's own script and expects the decimal separator
// of the folder to have no effect on the results.
TEST(Cli, CommaDataFolderGivesTheSameOutput) {
    // A per-user folder made under a locale that writes 12,011.
    DataCopy data;
    TempDir comma;
    // The script takes the source folder, the target folder and the separator. The target is a new
    // name, d, below the scratch folder.
    const std::string cmd = std::string("sh '") + TESSALINE_DATAFILES_DIR +
                            "/../tools/localize_datafiles.sh' '" + data.path() + "' '" +
                            comma.path() + "/d' ,";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // Checks that the separator is recognised in both folders, so that equal output below cannot
    // come from a conversion that changed nothing.
    EXPECT_EQ(cli::DataDecimalSeparator(comma.path() + "/d"), ',');
    EXPECT_EQ(cli::DataDecimalSeparator(data.path()), '.');
    for (const char* command : {"composition", "pattern", "mass"}) {
        SCOPED_TRACE(command);
        const Result dot = RunCli({command, "[Ru(bpy)3]Cl2", "--data", data.path()});
        const Result com = RunCli({command, "[Ru(bpy)3]Cl2", "--data", comma.path() + "/d"});
        EXPECT_EQ(com.status, 0) << com.err;
        // Byte for byte the same, so the output keeps its decimal point even when the data were
        // written with commas.
        EXPECT_EQ(com.out, dot.out);
    }
}

TEST(Cli, RelativeDataFolder) {
    DataCopy data;
    const fs::path saved = fs::current_path();
    // The run shares the test's current folder, so moving to the parent makes the bare folder name
    // a valid relative path.
    ChangeWorkingDirectory(fs::path(data.path()).parent_path());
    const Result r =
        RunCli({"composition", "C6H6", "--data", fs::path(data.path()).filename().string()});
    // Restored before the expectations, so that a failure does not leave later tests in another
    // folder.
    ChangeWorkingDirectory(saved);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::current_path(), saved) << "the run leaves the current folder as it found it";
}

// The candidates are created one at a time, from the lowest rank to the highest, and each new one
// must take over from the last. The order of the steps matters: the first expectations hold
// because no per-user folder exists yet.
TEST(Cli, DefaultDataFolder) {
    TempDir home, xdg, prefix;
    fs::create_directories(fs::path(prefix.path()) / "bin");
    fs::create_directories(fs::path(prefix.path()) / "share/tessaline");
    prefix.write("share/tessaline/Kestra.ini", "elems.txt\r\n");
    // Just a path, with no program behind it. The shared folder is worked out from it as
    // ../share/tessaline relative to bin.
    const std::string installed = prefix.path() + "/bin/tessaline-cli";

    // No per-user folder: the installed set beside bin/, else the source tree's.
    EXPECT_EQ(cli::DefaultDataFolder({"", home.path(), installed}),
              prefix.path() + "/share/tessaline");
    EXPECT_EQ(cli::DefaultDataFolder({"", home.path(), "/nonexistent/bin/tessaline-cli"}),
              std::string(TESSALINE_DATAFILES_DIR));
    // The per-user folder where it exists: $XDG_DATA_HOME/tessaline, else ~/.local/share/tessaline.
    fs::create_directories(fs::path(home.path()) / ".local/share/tessaline");
    // The per-user folder is still empty at this point. That it exists is enough for it to win
    // over the installed set.
    EXPECT_EQ(cli::DefaultDataFolder({"", home.path(), installed}),
              home.path() + "/.local/share/tessaline");
    fs::create_directories(fs::path(xdg.path()) / "tessaline");
    EXPECT_EQ(cli::DefaultDataFolder({xdg.path(), home.path(), installed}),
              xdg.path() + "/tessaline");
    // A relative XDG_DATA_HOME does not count.
    EXPECT_EQ(cli::DefaultDataFolder({"relative", home.path(), installed}),
              home.path() + "/.local/share/tessaline");
}

// The real program with its standard output on a full disk, closed, or a file that reaches the
// file-size limit: a message and status 1, never status 0 over a cut or empty result.
TEST(Cli, FailedWritesOfTheResultsEndWithAMessageAndStatus1) {
    // Starts the built program in a child process, because a closed descriptor, a file-size limit
    // and a signal cannot be tried inside the test process without harming the test itself.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // Where the child's standard output goes. FileSizeLimit and File both write to out.csv;
        // the first also caps the size of the file.
        enum Out { DevFull, Closed, FileSizeLimit, File } out;
        int status;
        const char* err;
    };
    const std::vector<std::string> pattern = {"pattern", "C100H200", "--all", "--data",
                                              TESSALINE_DATAFILES_DIR};
    // The last row is the counterpart of the one before it: the same pattern into the same kind of
    // file without the limit must succeed, which shows that the limit caused the failure.
    const std::vector<Case> cases = {
        {"composition onto /dev/full",
         {"composition", "C6H6", "--data", TESSALINE_DATAFILES_DIR},
         Case::DevFull,
         1,
         "the disk (or file system) is full"},
        {"help onto /dev/full", {"--help"}, Case::DevFull, 1, "the disk (or file system) is full"},
        {"json onto /dev/full",
         {"composition", "C6H6", "--json", "--data", TESSALINE_DATAFILES_DIR},
         Case::DevFull,
         1,
         "is full"},
        {"standard output closed",
         {"composition", "C6H6", "--data", TESSALINE_DATAFILES_DIR},
         Case::Closed,
         1,
         "standard output is closed"},
        {"a pattern beyond the file-size limit", pattern, Case::FileSizeLimit, 1, "ulimit -f"},
        {"a pattern into a plain file", pattern, Case::File, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string outPath = dir.file("out.csv");
        // Standard error into a pipe: the file-size limit does not reach it there.
        int errPipe[2];
        ASSERT_EQ(::pipe(errPipe), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child goes straight from here to execv. It must not return into the test framework,
        // so a failed execv ends in _exit with 127, a status that no row expects.
        if (pid == 0) {
            ::close(errPipe[0]);
            ::dup2(errPipe[1], 2);
            if (c.out == Case::Closed) {
                ::close(1);
            } else {
                // Writes to /dev/full fail as they do on a full disk, which gives that error
                // without filling a real one.
                const int out = c.out == Case::DevFull
                                    ? ::open("/dev/full", O_WRONLY)
                                    : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                ::dup2(out, 1);
            }
            if (c.out == Case::FileSizeLimit) {
                // The limit is 100 bytes. The header line takes 42 of them, so the output is cut
                // among the first rows and a file with a correct beginning is left behind.
                const rlimit limit{100, 100};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                // An ignored signal stays ignored across execv. Setting the default here keeps an
                // inherited setting from hiding a program that does not deal with the signal,
                // which would then be killed by it.
                std::signal(SIGXFSZ, SIG_DFL);  // the program itself must ignore it
            }
            // By convention the first entry is the program's own path. The strings belong to the
            // case and to the macro's literal, and both stay alive until execv has copied them.
            std::vector<char*> argv = {const_cast<char*>(TESSALINE_CLI_PROGRAM)};
            for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(TESSALINE_CLI_PROGRAM, argv.data());
            ::_exit(127);
        }
        ::close(errPipe[1]);
        std::string err;
        char buf[4096];
        // Reading goes on until the pipe reports its end, which needs the parent's own write end
        // closed first. It also comes before waitpid: a child that filled the pipe would otherwise
        // wait for a reader while the parent waited for the child.
        for (ssize_t n; (n = ::read(errPipe[0], buf, sizeof buf)) > 0;)
            err.append(buf, static_cast<size_t>(n));
        ::close(errPipe[0]);
        int st = 0;
        ASSERT_EQ(::waitpid(pid, &st, 0), pid);
        // A process killed by a signal has no exit status, so this has to be settled before
        // WEXITSTATUS is used.
        ASSERT_TRUE(WIFEXITED(st)) << "killed by signal " << WTERMSIG(st);
        EXPECT_EQ(WEXITSTATUS(st), c.status) << err;
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
        if (c.status != 0) {
            // Besides the cause, a failed run must say that what was written so far cannot be used
            // as a full result.
            EXPECT_NE(err.find("the output is incomplete"), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
            EXPECT_EQ(dir.read("out.csv").rfind("m/z,intensity_percent,bin,nominal_mass,mz\n", 0),
                      0u);
        }
    }
}

}  // namespace
}  // namespace tess::testing
