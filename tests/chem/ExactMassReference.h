#pragma once
// The independent exact-mass reference (tests/fixtures/chem/exact_masses.txt, made outside the
// program by tests/chem/exact_mass_reference.py): per ion, the monoisotopic, most abundant and
// average m/z, and its centroid bins. One reader for every test that checks against it.
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/TextFile.h"

namespace tess::chem::testing {

struct ReferenceIon {
    double mono = 0, mode = 0, average = 0;
    std::vector<std::array<double, 3>> bins;  // nominal, percent, m/z
};

// By Hill formula and charge.
inline std::map<std::pair<std::string, int>, ReferenceIon> ExactMassReference() {
    auto number = [](const std::string& s) {
        double v = 0;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        EXPECT_TRUE(r.ec == std::errc() && r.ptr == s.data() + s.size()) << s;
        return v;
    };
    std::map<std::pair<std::string, int>, ReferenceIon> out;
    for (const std::string& line :
         ReadLines(std::string(TESSALINE_FIXTURES_DIR) + "/chem/exact_masses.txt")) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        std::stringstream in(line);
        for (std::string s; std::getline(in, s, '\t');) f.push_back(s);
        ReferenceIon& e = out[{f.at(1), std::stoi(f.at(2))}];
        if (f[0] == "ion") {
            e.mono = number(f.at(3));
            e.mode = number(f.at(4));
            e.average = number(f.at(5));
        } else {
            e.bins.push_back({number(f.at(3)), number(f.at(4)), number(f.at(5))});
        }
    }
    return out;
}

}  // namespace tess::chem::testing
