#pragma once
// The isotope-masses file "masses.txt": one TAB-separated line per element of the element table,
// in the same order as it and as "abundances.txt": the mass number of the isotope at offset 0 of
// the element's abundance line, the exact atomic masses (AME2020, in u) of the ten slots of that
// line (offset 0, then p1..p9; 0 where a slot holds no isotope), and the symbol. Chlorine:
//
//     35  34.968852694  36.965902573  0  0  0  0  0  0  0  0  Cl
//
// Unlike the other data files its decimals always use the full stop, whatever the locale: they
// are physical constants, the same on every machine, and they are never edited in the program.
#include <string>
#include <vector>

#include "chem/ExactMass.h"

namespace tess {

inline constexpr const char* kMassesFileName = "masses.txt";
inline constexpr int kMassesFields = 12;

// Every line of the file at `path`. Throws InOutError when it cannot be read, and for a damaged
// line (not 12 fields, a mass number or mass that is not a plain number, a mass outside the
// physical range of its mass number: chem::PhysicalMassRange), naming the file, the line and the
// element.
std::vector<chem::SlotMasses> ReadIsotopeMasses(const std::string& path);

}  // namespace tess
