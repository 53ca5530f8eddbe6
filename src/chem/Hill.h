#pragma once
// The formula as chemists read it: the Hill system order.
#include <span>
#include <string>
#include <vector>

namespace tess::chem {

// The Hill formula of a composition given as element symbols and their counts (parallel; blanks
// around a symbol are ignored, a symbol given twice adds its counts). With carbon: C first, then
// H, then the other symbols alphabetically; without carbon every symbol alphabetically, H
// included. A count of 1 is left out, an element whose count is 0 or below (or rounds to 0) is
// not written, and fractional counts are written with up to four decimals, '.' as the decimal
// point, trailing zeros dropped.
//
// Example: [Ru(bpy)3]Cl2·6H2O, with the symbols in element-table order H, C, N, O, Cl, Ru and the
// counts 36, 30, 6, 6, 2, 1, gives "C30H36Cl2N6O6Ru"; Na 1, Cl 1 gives "ClNa"; H 2, O 1 gives
// "H2O"; C 1, H 4, O 0.5 gives "CH4O0.5"; C 1, O 1/3 gives "CO0.3333".
std::string HillFormula(std::span<const std::string> symbols, std::span<const long double> counts);
std::string HillFormula(const std::vector<std::string>& symbols, const std::vector<double>& counts);
// The same, looking only at the indices `present` (ascending) of both: every other count must be
// 0. A composition's present elements (Composition::present) spare a walk over the whole table.
std::string HillFormula(std::span<const std::string> symbols, std::span<const long double> counts,
                        std::span<const int> present);

// A count as the Hill formula writes it: up to four decimals, '.', trailing zeros dropped; "" for
// a count that rounds to 1 and "0" for one that rounds to 0.
std::string HillCountText(long double count);

}  // namespace tess::chem
