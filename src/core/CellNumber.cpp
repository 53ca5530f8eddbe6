/*
 * Builds the place text of a conversion error and rethrows the error with it in front.
 */
#include "core/CellNumber.h"

namespace tess {

std::string CellPlace(std::string_view table, int line, std::string_view column) {
    std::string s(table);
    if (line > 0) s += " line " + IntToStr(line);
    if (!column.empty()) {
        s += s.empty() ? "" : ", ";
        s += column;
    }
    return s;
}

void ThrowAt(const ConversionError& e, const std::string& place) {
    throw ConversionError(place + ": " + e.what());
}

}  // namespace tess
