#pragma once
// The isotopic composition of one element on the nominal grid, as a line of the abundance file
// holds it: the offsets of its isotopes from the reference mass number, and their abundances in
// percent. Chlorine (reference mass number 35): width 2, offsets {0, 2}, percent {75.7647,
// 24.2353}: 75.76 % at offset 0, 24.24 % two mass units higher.
#include <string>
#include <vector>

namespace tess::chem {

struct AbundanceLine {
    int width = 0;         // the described "Width": the highest offset, for the window's grid
    int offsets[10] = {};  // offsets[0] is 0; offsets[1..9] are p1..p9
    double percent[10] = {};
    std::string symbol;
    // Why the line cannot be used ("" when it reads whole). A damaged line stops only the
    // calculations of formulas that contain its element.
    std::string fault;
};

// Line k - 1 is element k of the element table.
using AbundanceTable = std::vector<AbundanceLine>;

}  // namespace tess::chem
