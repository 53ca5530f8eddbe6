/*
 * Composes place names from a table title, a line number and a cell label; labels for an element's
 * cell come through Symbol, so a blank symbol still yields a usable name.
 */
#include "composition/CellPlaces.h"

#include "app/Form1.h"

namespace tess::mainplace {

std::string Symbol(const TForm1& f1, int k) {
    std::string s = Trim(f1.StringGrid2.Cell(k, form1::ElementRow::Symbol));
    // Blanks alone count as no symbol: column 3 holding only spaces gives "element 3".
    return s.empty() ? "element " + IntToStr(k) : s;
}

std::string Scale(int line) { return CellPlace("Formula", line, "Scale"); }
std::string GroupNumber(int line) { return CellPlace("Formula", line, "group number"); }
std::string FragmentNumber(int line) { return CellPlace("Formula", line, "fragment number"); }

std::string Count(const TForm1& f1, int line, int k) {
    return CellPlace("Atom counts", line, Symbol(f1, k));
}

std::string AtomicWeight(const TForm1& f1, int k) {
    return CellPlace("Element list", 0, "atomic weight of " + Symbol(f1, k));
}

std::string Total(const TForm1& f1, int k) { return CellPlace("Totals", 0, Symbol(f1, k)); }

std::string Percentage(const TForm1& f1, int k) {
    return CellPlace("Totals", 0, "percentage of " + Symbol(f1, k));
}

std::string FormulaWeight() { return "Formula Weight"; }

}  // namespace tess::mainplace
