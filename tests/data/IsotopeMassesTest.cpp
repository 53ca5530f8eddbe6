// The isotope-masses file: the shipped one agrees line by line with the element table and the
// abundance file (read here without the program's readers), and damaged files are refused with
// the file and line named.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "Recording.h"
#include "core/Errors.h"
#include "data/IsotopeMasses.h"

namespace tess {
namespace {

std::vector<std::vector<std::string>> TabLines(const std::string& name) {
    std::ifstream in(std::string(TESSALINE_DATAFILES_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::vector<std::vector<std::string>> out;
    for (std::string line; std::getline(in, line);) {
        EXPECT_TRUE(!line.empty() && line.back() == '\r') << name << ": CR LF line ends";
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string s; std::getline(fields, s, '\t');) f.push_back(s);
        out.push_back(f);
    }
    return out;
}

TEST(IsotopeMassesTest, ShippedFileCoversEveryIsotopeOfTheAbundanceFile) {
    const auto elems = TabLines("elems.txt");
    const auto abund = TabLines("abundances.txt");
    const std::vector<chem::SlotMasses> masses =
        ReadIsotopeMasses(std::string(TESSALINE_DATAFILES_DIR) + "/masses.txt");
    const size_t n = elems.at(0).size() - 1;
    ASSERT_EQ(masses.size(), n);
    ASSERT_EQ(abund.size(), n);
    for (size_t k = 0; k < n; ++k) {
        const chem::SlotMasses& m = masses[k];
        SCOPED_TRACE(m.symbol);
        EXPECT_EQ(m.symbol, elems[0][k + 1]);
        const double weight = std::stod(elems[1][k + 1]);
        // The reference mass number is the weight rounded, as the abundance offsets count from.
        EXPECT_LE(std::fabs(m.referenceMassNumber - weight), 0.5);
        for (int slot = 0; slot < 10; ++slot) {
            const int offset = slot == 0 ? 0 : std::stoi(abund[k].at(slot));
            const double x = std::stod(abund[k].at(10 + slot));
            if (x == 0) {
                EXPECT_EQ(m.masses[slot], 0.0);
                continue;
            }
            EXPECT_LT(std::fabs(m.masses[slot] - (m.referenceMassNumber + offset)), 0.5)
                << "slot " << slot;
        }
    }
}

TEST(IsotopeMassesTest, SpotCheckedAme2020Masses) {
    const std::vector<chem::SlotMasses> masses =
        ReadIsotopeMasses(std::string(TESSALINE_DATAFILES_DIR) + "/masses.txt");
    auto of = [&](const std::string& s) {
        for (const auto& m : masses)
            if (m.symbol == s) return m;
        ADD_FAILURE() << s;
        return chem::SlotMasses{};
    };
    EXPECT_EQ(of("C").masses[0], 12.0);
    EXPECT_EQ(of("C").masses[1], 13.00335483534);
    EXPECT_EQ(of("H").masses[0], 1.007825031898);
    EXPECT_EQ(of("Cl").referenceMassNumber, 35);
    EXPECT_EQ(of("Cl").masses[1], 36.965902573);
    EXPECT_EQ(of("Tc").masses[0], 96.906360720);  // no natural composition: 97Tc
}

TEST(IsotopeMassesTest, DamagedFilesNameFileAndLine) {
    const std::string good = "1\t1.007825031898\t2.014101777844\t0\t0\t0\t0\t0\t0\t0\t0\tH\r\n";
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    for (const Case& c : std::vector<Case>{
             {"fields", good + "4\t4.0026\tHe\r\n",
              "line 2 has 3 fields instead of 12 (mass number, ten masses, symbol)."},
             {"comma", good + "4\t4,00260325413\t0\t0\t0\t0\t0\t0\t0\t0\t0\tHe\r\n",
              "line 2 (He): the mass \"4,00260325413\" of slot 0 is not a number written with "
              "digits and a full stop."},
             {"negative", "1\t-1.0\t0\t0\t0\t0\t0\t0\t0\t0\t0\tH\r\n",
              "line 1 (H): the mass \"-1.0\" of slot 0"},
             {"mass number", "1.5\t1.0\t0\t0\t0\t0\t0\t0\t0\t0\t0\tH\r\n",
              "line 1 (H): the mass number \"1.5\" is not a whole number from 1 to 1000."},
             {"symbol", "1\t1.0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t\r\n", "line 1 has no element symbol."},
         }) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        dir.write("masses.txt", c.text);
        try {
            ReadIsotopeMasses(dir.file("masses.txt"));
            ADD_FAILURE() << "accepted";
        } catch (const InOutError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    testing::TempDir dir;
    EXPECT_THROW(ReadIsotopeMasses(dir.file("masses.txt")), InOutError);
    dir.write("masses.txt", good);
    EXPECT_EQ(ReadIsotopeMasses(dir.file("masses.txt")).at(0).masses[1], 2.014101777844);
}

// A mass outside the range any nuclide of its mass number has is a damaged line: C-12 set to 12.3
// gave an m/z 0.3 u off with no word. The shipped file passes; each damage is named with the
// file, the line and the element.
TEST(IsotopeMassesTest, MassesOutsideThePhysicalRangeAreRefused) {
    const std::string shipped = std::string(TESSALINE_DATAFILES_DIR) + "/masses.txt";
    std::vector<std::string> lines;
    {
        std::ifstream in(shipped, std::ios::binary);
        for (std::string l; std::getline(in, l);) lines.push_back(l + "\n");
    }
    ASSERT_GE(lines.size(), 8u);
    ASSERT_EQ(lines[5].rfind("12\t12\t13.00335483534\t", 0), 0u) << lines[5];
    struct Case {
        const char* name;
        size_t line;  // from 0
        std::string from, to;
        const char* message;  // "" for a file that reads
    };
    const std::vector<Case> cases = {
        {"C-12 at 12.3", 5, "12\t12\t", "12\t12.3\t",
         "masses.txt line 6 (C): the mass 12.3 u of slot 0 lies outside the range of any nuclide "
         "of mass number 12 (11.912 to 12.067 u"},
        {"C-12 at 11.9", 5, "12\t12\t", "12\t11.9\t", "line 6 (C): the mass 11.9 u of slot 0"},
        {"C-13 a digit off", 5, "\t13.00335483534\t", "\t13.30335483534\t",
         "line 6 (C): the mass 13.30335483534 u of slot 1 lies outside the range of any nuclide "
         "of mass number 13"},
        {"C-13 half way to 14", 5, "\t13.00335483534\t", "\t13.50335483534\t", "of mass number 14"},
        {"14C, a known nuclide, in C-13's slot", 5, "\t13.00335483534\t", "\t14.0032419884\t", ""},
        {"the shipped file", 5, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> damaged = lines;
        if (!c.from.empty()) {
            const size_t at = damaged[c.line].find(c.from);
            ASSERT_NE(at, std::string::npos);
            damaged[c.line].replace(at, c.from.size(), c.to);
        }
        testing::TempDir dir;
        std::string text;
        for (const std::string& l : damaged) text += l;
        dir.write("masses.txt", text);
        if (std::string(c.message).empty()) {
            EXPECT_NO_THROW(ReadIsotopeMasses(dir.file("masses.txt")));
            continue;
        }
        try {
            ReadIsotopeMasses(dir.file("masses.txt"));
            ADD_FAILURE() << "accepted";
        } catch (const InOutError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(dir.file("masses.txt")), std::string::npos)
                << e.what();
        }
    }
}

}  // namespace
}  // namespace tess
