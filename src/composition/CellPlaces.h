#pragma once
// The main window's cells named as the user sees them, for the conversion errors of every handler
// that reads them (composition, hand-off, fitting, isotope pattern): "Formula line 4, Scale",
// "Atom counts line 2, C", "Element list, atomic weight of C", "Totals, C".
#include <string>

#include "core/CellNumber.h"

namespace tess {

struct TForm1;

namespace mainplace {
// The trimmed symbol of element column k, or "element k" while the element list has none.
std::string Symbol(const TForm1& f1, int k);
std::string Scale(int line);
std::string GroupNumber(int line);
std::string FragmentNumber(int line);
std::string Count(const TForm1& f1, int line, int k);
std::string AtomicWeight(const TForm1& f1, int k);
std::string Total(const TForm1& f1, int k);
std::string Percentage(const TForm1& f1, int k);
std::string FormulaWeight();
}  // namespace mainplace

}  // namespace tess
