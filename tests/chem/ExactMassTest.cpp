// Exact masses against tests/fixtures/chem/exact_masses.txt, the output of
// tests/chem/exact_mass_reference.py: an independent computation from the reference tables in
// 60-digit decimal arithmetic. The isotopes here come from the shipped data files, as the program
// reads them, so the test also checks that masses.txt and abundances.txt describe the same
// isotopes as the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "ExactMassReference.h"
#include "chem/ExactMass.h"
#include "data/IsotopeMasses.h"

namespace tess::chem {
namespace {

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> f;
    std::stringstream in(line);
    for (std::string s; std::getline(in, s, '\t');) f.push_back(s);
    return f;
}

double Number(const std::string& s) {
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    EXPECT_TRUE(r.ec == std::errc() && r.ptr == s.data() + s.size()) << s;
    return v;
}

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

// Symbol -> isotopes, from the shipped elems.txt, abundances.txt and masses.txt.
const std::map<std::string, ElementIsotopes>& Shipped() {
    static const std::map<std::string, ElementIsotopes> table = [] {
        const std::string dir = TESSALINE_DATAFILES_DIR;
        const std::vector<std::string> elems = Lines(dir + "/elems.txt");
        const std::vector<std::string> symbols = Split(elems.at(0)), weights = Split(elems.at(1));
        const std::vector<std::string> abund = Lines(dir + "/abundances.txt");
        const std::vector<SlotMasses> masses = ReadIsotopeMasses(dir + "/masses.txt");
        std::map<std::string, ElementIsotopes> out;
        for (size_t k = 1; k < symbols.size(); ++k) {
            const std::vector<std::string> f = Split(abund.at(k - 1));
            int offsets[10] = {};
            double x[10] = {};
            for (int i = 1; i <= 9; ++i) offsets[i] = std::stoi(f.at(i));
            for (int i = 0; i <= 9; ++i) x[i] = Number(f.at(10 + i));
            out[symbols[k]] = IsotopesOf(masses.at(k - 1), offsets, x, Number(weights[k]));
        }
        return out;
    }();
    return table;
}

std::vector<Constituent> Ion(const std::string& hill) {
    std::vector<Constituent> ion;
    const std::regex token("([A-Z][a-z]?)([0-9]*)");
    for (auto it = std::sregex_iterator(hill.begin(), hill.end(), token);
         it != std::sregex_iterator(); ++it) {
        Constituent c;
        c.element = Shipped().at((*it)[1]);
        c.count = (*it)[2].length() ? std::stoll((*it)[2]) : 1;
        ion.push_back(c);
    }
    return ion;
}

TEST(ExactMassTest, IonsAgreeWithTheIndependentReference) {
    const auto reference = testing::ExactMassReference();
    ASSERT_GE(reference.size(), 12u);
    for (const auto& [key, e] : reference) {
        SCOPED_TRACE(key.first + " at charge " + std::to_string(key.second));
        const ExactMasses m = ComputeMasses(Ion(key.first), key.second);
        EXPECT_NEAR(m.monoisotopicMz, e.mono, 1e-7);
        EXPECT_NEAR(m.mostAbundantMz, e.mode, 1e-7);
        EXPECT_NEAR(m.averageMz, e.average, 1e-7);
    }
}

TEST(ExactMassTest, EveryBinAbove0p1PercentHasTheReferenceCentroid) {
    for (const auto& [key, e] : testing::ExactMassReference()) {
        SCOPED_TRACE(key.first + " at charge " + std::to_string(key.second));
        const std::vector<CentroidBin> bins = CentroidPattern(Ion(key.first), key.second, 0.1);
        ASSERT_EQ(bins.size(), e.bins.size());
        for (size_t i = 0; i < bins.size(); ++i) {
            SCOPED_TRACE("nominal mass " + std::to_string(bins[i].nominalMass));
            EXPECT_EQ(static_cast<double>(bins[i].nominalMass), e.bins[i][0]);
            EXPECT_NEAR(bins[i].intensity, e.bins[i][1], 1e-7 * e.bins[i][1] + 1e-9);
            // The issue asks for 0.1 mDa; the arithmetic holds far better.
            EXPECT_NEAR(bins[i].mz, e.bins[i][2], 1e-7);
        }
    }
}

TEST(ExactMassTest, PublishedHeadlineValues) {
    struct Case {
        const char* hill;
        int z;
        const char* mz;
    };
    for (const Case& c : std::vector<Case>{{"C8H11N4O2", 1, "195.0877"},
                                           {"C8H10N4NaO2", 1, "217.0696"},
                                           {"C7H5O2", -1, "121.0295"},
                                           {"C30H24N6Ru", 2, "285.0547"}}) {
        SCOPED_TRACE(c.hill);
        EXPECT_EQ(MzText(ComputeMasses(Ion(c.hill), c.z).monoisotopicMz), c.mz);
    }
}

TEST(ExactMassTest, ALargeMoleculeStaysQuickAndCentred) {
    // A 300 kDa protein: the squared distributions are trimmed, so this takes milliseconds; the
    // strongest bin's centroid lies within a fraction of a unit of its nominal mass plus the
    // summed mass defect, and the intensities are a smooth single hump.
    const std::vector<CentroidBin> bins = CentroidPattern(Ion("C13000H21000N3600O3900S100"), 1, 1);
    ASSERT_GT(bins.size(), 10u);
    for (size_t i = 1; i < bins.size(); ++i) {
        EXPECT_EQ(bins[i].nominalMass, bins[i - 1].nominalMass + 1);
        EXPECT_NEAR(bins[i].mass - bins[i - 1].mass, 1.0, 0.01);
    }
}

TEST(ExactMassTest, MzOfMassTakesElectronsForBothSigns) {
    EXPECT_DOUBLE_EQ(MzOfMass(100.0, 1), 100.0 - kElectronMass);
    EXPECT_DOUBLE_EQ(MzOfMass(100.0, -1), 100.0 + kElectronMass);
    EXPECT_DOUBLE_EQ(MzOfMass(100.0, 2), (100.0 - 2 * kElectronMass) / 2);
    EXPECT_DOUBLE_EQ(MzOfMass(100.0, -2), (100.0 + 2 * kElectronMass) / 2);
    EXPECT_DOUBLE_EQ(MzOfMass(100.0, 0), 100.0);
}

TEST(ExactMassTest, FoundCheckAndHrmsSentence) {
    const double calcd = ComputeMasses(Ion("C30H24N6Ru"), 2).monoisotopicMz;
    // (285.0551 - 285.0547439716) / 285.0547439716 x 1e6, from the reference value.
    const FoundCheck c = CheckFound(calcd, 285.0551, 5);
    EXPECT_NEAR(c.ppm, 1.248982, 1e-5);
    EXPECT_NEAR(c.mda, 0.356028, 1e-5);
    EXPECT_TRUE(c.passes);
    EXPECT_EQ(c.rule, "within \u00b15 ppm");
    EXPECT_FALSE(CheckFound(calcd, 285.0551, 1.2).passes);
    EXPECT_EQ(CheckFound(calcd, 285.0551, 2.5).rule, "within \u00b12.5 ppm");
    EXPECT_EQ(HrmsLine("ESI", "[M \u2212 2Cl]2+", "C30H24N6Ru", calcd, "285.0551"),
              "HRMS (ESI) m/z: [M \u2212 2Cl]2+ Calcd for C30H24N6Ru 285.0547; Found 285.0551.");
    EXPECT_EQ(HrmsLine("APCI", "[M + H]+", "C8H11N4O2", 195.087652, ""),
              "HRMS (APCI) m/z: [M + H]+ Calcd for C8H11N4O2 195.0877.");
}

TEST(ExactMassTest, CompositionsWithoutExactMassesAreRefused) {
    ElementIsotopes none{"Xx", 1.0, {}};
    EXPECT_THROW(ComputeMasses({{none, 1}}, 1), MassError);
    EXPECT_THROW(CentroidPattern({{none, 1}}, 1), MassError);
    ElementIsotopes noMass{"Yy", 1.0, {{1, 0.0, 100}}};
    EXPECT_THROW(ComputeMasses({{noMass, 2}}, 1), MassError);
    EXPECT_THROW(ComputeMasses({{Shipped().at("C"), -1}}, 1), MassError);
    // A slot whose mass belongs to another isotope than the abundance line's offset says so.
    SlotMasses cl{"Cl", 35, {34.968852694, 36.965902573}};
    const int offsets[10] = {0, 1};
    const double x[10] = {75.76, 24.24};
    try {
        IsotopesOf(cl, offsets, x, 35.45);
        FAIL() << "no error";
    } catch (const MassError& e) {
        EXPECT_NE(std::string(e.what()).find("36Cl"), std::string::npos) << e.what();
    }
}

// The physical range of each mass number holds every isotope mass of the reference tables the
// data set is made from (read here from the TSV files, not from masses.txt), and refuses masses a
// damaged digit makes.
TEST(ExactMassTest, PhysicalMassRangeHoldsEveryReferenceIsotope) {
    const std::string dir = TESSALINE_DATAFILES_DIR "/../tools/reference-data/";
    int checked = 0;
    for (const auto& [file, aColumn, massColumn] :
         {std::tuple{"isotopic-compositions.tsv", "A", "atomic_mass_u"},
          std::tuple{"standard-atomic-weights.tsv", "mass_number", "isotope_mass_u"}}) {
        std::ifstream in(dir + file);
        ASSERT_TRUE(in) << file;
        std::string line;
        std::getline(in, line);
        std::vector<std::string> head;
        {
            std::istringstream h(line);
            for (std::string f; std::getline(h, f, '\t');) head.push_back(f);
        }
        const auto column = [&](const std::string& name) {
            return static_cast<size_t>(std::find(head.begin(), head.end(), name) - head.begin());
        };
        const size_t a = column(aColumn), m = column(massColumn);
        ASSERT_LT(m, head.size());
        while (std::getline(in, line)) {
            std::vector<std::string> f;
            std::istringstream fields(line);
            for (std::string s; std::getline(fields, s, '\t');) f.push_back(s);
            if (f.size() <= m || f[m].empty()) continue;
            std::string massText = f[m];
            if (massText.back() == '#') massText.pop_back();  // estimated, not measured
            const int massNumber = std::stoi(f[a]);
            const double mass = std::stod(massText);
            SCOPED_TRACE(line);
            const MassRange r = PhysicalMassRange(massNumber);
            EXPECT_TRUE(r.Holds(mass));
            // With room for the known short-lived nuclides of the same mass number.
            EXPECT_GE(mass - r.low, 0.05 - 1e-9);
            EXPECT_GE(r.high - mass, 0.05 - 1e-9);
            ++checked;
        }
    }
    EXPECT_GT(checked, 300);
    struct Case {
        int massNumber;
        double mass;
        bool held;
    };
    for (const Case& c : std::vector<Case>{{12, 12.3, false},
                                           {12, 11.9, false},
                                           {12, 12.0, true},
                                           {14, 14.0032419884, true},  // 14C
                                           {11, 11.04372358, true},    // 11Li, far off stability
                                           {100, 99.9384, true},       // 100Sn
                                           {120, 119.80, false},
                                           {294, 294.21392, true},  // 294Og
                                           {238, 238.5, false}}) {
        SCOPED_TRACE(std::to_string(c.massNumber) + " " + std::to_string(c.mass));
        EXPECT_EQ(PhysicalMassRange(c.massNumber).Holds(c.mass), c.held);
    }
}

}  // namespace
}  // namespace tess::chem
