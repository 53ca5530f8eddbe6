#pragma once
// What the reference tables know about the isotopes of each element, for reading typed formulas:
// which mass numbers an element has (so that "13CH4" can be seen to name carbon-13), and whether an
// element has a standard atomic weight at all (Ac, Ts, Po have none: no stable isotope).
#include <string>
#include <string_view>
#include <vector>

namespace tess::chem {

// The mass numbers of `symbol`: its natural isotopes (C: 12, 13; Cl: 35, 37), or for an element
// without a natural composition the mass number of its longest-lived isotope (Tc: 97). H also
// lists 3 (tritium). Empty for a symbol that is no element.
std::vector<int> KnownMassNumbers(std::string_view symbol);

// True for the 84 elements with a natural isotopic composition and for D; false for Tc, Pm, Po,
// Ac, Ts, ..., T and for anything that is no element.
bool HasStandardAtomicWeight(std::string_view symbol);

// The English name of an element ("praseodymium"), D and T included; "" for anything else.
std::string ElementName(std::string_view symbol);

// The 118 symbols of the reference table, in atomic-number order.
std::vector<std::string> ReferenceSymbols();

}  // namespace tess::chem
