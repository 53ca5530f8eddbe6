// tessaline-cli's pattern rows of large molecules against the exact patterns (40-digit arithmetic,
// tools/isotope_exact_patterns.py), and the ion of a hydrate: M without its solvent of
// crystallisation unless --keep-solvent.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CliRun.h"
#include "ExactPatterns.h"
#include "Recording.h"
#include "cli/Cli.h"

namespace tess::testing {
namespace {

namespace fs = std::filesystem;

using DataCopy = ShippedDataCopy;
using Result = CliResult;

// bin -> intensity in percent, from the CSV rows of `pattern`.
std::map<long long, double> Rows(const std::string& csv) {
    std::map<long long, double> rows;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "m/z,intensity_percent,bin,nominal_mass,mz");
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, ',')) f.push_back(field);
        if (f.size() < 3) {
            ADD_FAILURE() << "row \"" << line << "\"";
            continue;
        }
        rows[std::stoll(f[2])] = std::strtod(f[1].c_str(), nullptr);
    }
    return rows;
}

// The rows hold the base peak and every bin of 1 % or more, each at its exact intensity (six
// significant digits), placed relative to the base peak as the exact pattern places them. Before,
// 300 kDa gave 277 rows whose largest was 0.211 %, and 1 MDa rows of 2e-54 %.
TEST(CliIonPattern, LargeMoleculesListTheBasePeakAndEveryBinOfOnePercent) {
    DataCopy data;
    const std::map<std::string, std::string> formulas{
        {"300 kDa protein", "C13000H21000N3600O3900S100"},
        {"1 MDa protein", "C43000H70000N12000O13000S330"},
        {"70 kDa protein", "C3000H4800N830O900S25"},
        {"insulin", "C254H377N65O75S6"}};
    int seen = 0;
    std::vector<ExactCase> cases = ReadExactCases();
    for (ExactCase& c : ReadExactCases("exact_patterns_large.txt")) cases.push_back(std::move(c));
    for (const ExactCase& c : cases) {
        const auto formula = formulas.find(c.name);
        if (formula == formulas.end()) continue;
        ++seen;
        SCOPED_TRACE(c.name);
        const Result r = RunCli({"pattern", formula->second, "--data", data.path()});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::map<long long, double> rows = Rows(r.out);
        const double base = Largest(c.bins);
        long long exactTop = 0;
        for (const auto& [off, v] : c.bins)
            if (v == base) exactTop = off;
        long long top = 0;
        int hundreds = 0;
        for (const auto& [bin, v] : rows)
            if (v == 100) {
                top = bin;
                ++hundreds;
            }
        ASSERT_EQ(hundreds, 1) << "the base peak is listed once";
        int onePercent = 0;
        for (const auto& [off, v] : c.bins) {
            const double percent = v * 100 / base;
            if (percent < 1) continue;
            ++onePercent;
            const auto row = rows.find(top + (off - exactTop));
            if (row == rows.end()) {
                ADD_FAILURE() << "no row for the bin " << off - exactTop << " from the base peak ("
                              << percent << " %)";
                continue;
            }
            EXPECT_NEAR(row->second, percent, 5e-6 * percent) << off - exactTop;
        }
        EXPECT_GT(onePercent, 5);
    }
    EXPECT_EQ(seen, 4);
}

// [Ru(bpy)3]Cl2·6H2O with [M-2Cl]2+: the water read after the dot is solvent of crystallisation,
// left out of M with a note; --keep-solvent keeps it (the ion then carries the water).
TEST(CliIonPattern, TheHydratesIonLeavesTheSolventOut) {
    DataCopy data;
    const std::string note =
        "Left out of M as solvent of crystallisation: 6 water (H2O). M is C30H24Cl2N6Ru.";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;  // a part of standard output
        std::string err;  // a part of standard error ("" for none at all)
    };
    const std::vector<Case> cases{
        {{"mass", "[Ru(bpy)3]Cl2·6H2O", "--ion", "[M-2Cl]2+", "--json"},
         0,
         "\"ion_formula\":\"C30H24N6Ru\",\"charge\":2,\"monoisotopic_mz\":285.054743",
         ""},
        {{"mass", "[Ru(bpy)3]Cl2·6H2O", "--ion", "[M-2Cl]2+", "--json"},
         0,
         "\"warnings\":[\"" + note + " Give --keep-solvent to keep it.\"]",
         ""},
        {{"mass", "[Ru(bpy)3]Cl2·6H2O", "--ion", "[M-2Cl]2+"},
         0,
         "HRMS (ESI) m/z: [M \u2212 2Cl]2+ Calcd for C30H24N6Ru 285.0547.",
         note},
        {{"mass", "[Ru(bpy)3]Cl2·6H2O", "--ion", "[M-2Cl]2+", "--keep-solvent"},
         0,
         "Ion formula: C30H36N6O6Ru\nCharge: 2+\nMonoisotopic m/z: 339.0864\n",
         ""},
        {{"pattern", "[Ru(bpy)3]Cl2·6H2O", "--ion", "[M-2Cl]2+", "--json"},
         0,
         "\"ion_formula\":\"C30H24N6Ru\"",
         ""},
        // Without an ion the formula is the compound as typed, water and all.
        {{"mass", "[Ru(bpy)3]Cl2·6H2O"}, 0, "Ion formula: C30H36Cl2N6O6Ru\n", ""},
        // Water written in the formula itself is no solvent of crystallisation.
        {{"mass", "[Ru(bpy)3(H2O)]Cl2", "--ion", "[M-2Cl]2+"}, 0, "C30H26N6ORu", ""},
        {{"mass", "[Ru(bpy)3]Cl2·6H2O", "--keep-solvent"},
         2,
         "",
         "--keep-solvent belongs to --ion"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--data", data.path()});
        const Result r = RunCli(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        if (c.err.empty() && c.status == 0)
            EXPECT_EQ(r.err.find("solvent"), std::string::npos) << r.err;
        else
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // The hydrate's ion and the anhydrous compound's ion give the same pattern rows.
    const Result hydrate =
        RunCli({"pattern", "[Ru(bpy)3]Cl2·6H2O", "--ion", "[M-2Cl]2+", "--data", data.path()});
    const Result dry =
        RunCli({"pattern", "[Ru(bpy)3]Cl2", "--ion", "[M-2Cl]2+", "--data", data.path()});
    ASSERT_EQ(hydrate.status, 0) << hydrate.err;
    EXPECT_EQ(hydrate.out, dry.out);
}

// 13C at 50 % in abundances.txt: the abundances imply the atomic weight 12.50 where the table
// has 12.011. The command says so, naming C, and the m/z column gives the exact centroids (before,
// C60's m/z column lay 30 u from the mz column of the same row).
TEST(CliIonPattern, AbundancesThatDisagreeWithTheAtomicWeightAreSaidAndPlacedExactly) {
    DataCopy data;
    std::ifstream in(data.dir.file("abundances.txt"), std::ios::binary);
    std::string bytes, line;
    int n = 0;
    while (std::getline(in, line)) {
        if (++n == 6) {
            std::vector<std::string> f;
            std::istringstream fields(line);
            for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
            ASSERT_EQ(f.size(), 21u);
            ASSERT_EQ(f[20].substr(0, 1), "C");
            f[10] = "50";
            f[11] = "50";
            line.clear();
            for (size_t i = 0; i < f.size(); ++i) line += (i ? "\t" : "") + f[i];
        }
        bytes += line + "\n";
    }
    in.close();
    data.dir.write("abundances.txt", bytes);
    const Result r = RunCli({"pattern", "C60", "--data", data.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("The abundances of C imply the atomic weight 12.50"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("the element table gives 12.011"), std::string::npos) << r.err;
    std::istringstream rows(r.out);
    std::getline(rows, line);
    int exact = 0;
    while (std::getline(rows, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string x; std::getline(fields, x, ',');) f.push_back(x);
        ASSERT_GE(f.size(), 4u) << line;
        if (f.size() < 5 || f[4].empty()) continue;
        ++exact;
        EXPECT_NEAR(std::stod(f[0]), std::stod(f[4]), 0.0001) << line;
    }
    EXPECT_GT(exact, 10);
    // The shipped abundances agree with the table: nothing is said.
    DataCopy shipped;
    const Result plain = RunCli({"pattern", "C60", "--data", shipped.path()});
    EXPECT_EQ(plain.err.find("imply"), std::string::npos) << plain.err;
}

}  // namespace
}  // namespace tess::testing
