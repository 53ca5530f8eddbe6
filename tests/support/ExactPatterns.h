#pragma once
// The reference patterns of tests/fixtures/isotopes/exact_patterns.txt, made by
// tools/isotope_exact_patterns.py atom by atom in 40-digit decimal arithmetic: per case its
// elements and every bin above 1e-310 of the largest, offsets counted from the start peak of 300.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "chem/UnitMassPattern.h"

namespace tess::testing {

struct ExactCase {
    std::string name;
    std::vector<chem::ElementAtoms> elements;
    std::map<long long, double> bins;  // every bin above 1e-310 of the largest
};

// `file`: exact_patterns.txt, or exact_patterns_large.txt (the 300 kDa and 1 MDa proteins, by
// repeated squaring in the same arithmetic; their shape is exact, their totals not to 1e-12).
inline std::vector<ExactCase> ReadExactCases(const std::string& file = "exact_patterns.txt") {
    std::ifstream in(std::string(TESSALINE_FIXTURES_DIR) + "/isotopes/" + file);
    EXPECT_TRUE(in) << file;
    std::vector<ExactCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("case ", 0) == 0) {
            cases.push_back({line.substr(5), {}, {}});
        } else if (line.rfind("element ", 0) == 0) {
            std::istringstream fields(line.substr(8));
            chem::ElementAtoms e;
            fields >> e.atoms;
            std::string slot;
            while (fields >> slot) {
                const size_t colon = slot.find(':');
                e.isotopes.push_back({std::stoll(slot.substr(0, colon)),
                                      std::strtod(slot.c_str() + colon + 1, nullptr)});
            }
            cases.back().elements.push_back(e);
        } else if (!line.empty() && line != "end" && line.rfind("bins ", 0) != 0) {
            const size_t tab = line.find('\t');
            cases.back().bins[std::stoll(line.substr(0, tab))] =
                std::strtod(line.c_str() + tab + 1, nullptr);
        }
    }
    return cases;
}

inline double Largest(const std::map<long long, double>& bins) {
    double base = 0;
    for (const auto& [bin, v] : bins) base = std::max(base, v);
    return base;
}

}  // namespace tess::testing
