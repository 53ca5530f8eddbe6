#pragma once
// tessaline-cli find: which formula is it? Every formula within the tolerance of a measured m/z or
// peak list, from elements or library fragments with count ranges, for several ion types at
// once, ranked by the mass, the isotope pattern and (with --found) the elemental analysis.
//
//   tessaline-cli find --peaks sildenafil.txt --ion "[M+H]+,[M+Na]+"
//   tessaline-cli find --mz 285.0552 --ion "[M-2Cl]2+" --fragments "Ru,bpy=0-3,Cl=0-2,PF6=0-2"
#include <iosfwd>
#include <string>
#include <vector>

#include "chem/FormulaFinder.h"
#include "data/DataSet.h"

namespace tess::cli {

// The element table of a data set as the search sees it: symbols, atomic numbers, weights and,
// where masses.txt and abundances.txt allow, the isotopes.
std::vector<chem::FinderElement> FinderTable(const data::DataSet& data);

// The elements searched by default.
inline constexpr const char* kDefaultFindElements =
    "C0-60,H0-120,N0-10,O0-15,S0-4,P0-2,F0-6,Cl0-4,Br0-2";

// `tessaline-cli find ...` (args without the program name, "find" first). Exit status as Run's.
int RunFind(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
            std::ostream& err, const std::string& defaultDataFolder);

std::string FindUsageText();

}  // namespace tess::cli
