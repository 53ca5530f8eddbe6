#pragma once
// Reading a cell as a number and, when it is not one, saying where it is. The platform's own text
// ("'' is not a valid floating point value") does not tell a chemist which of a few hundred cells
// to mend; these readers put the place in front of it:
//
//   Formula line 4, Scale: '' is not a valid floating point value
//
// The place is built only when the conversion fails, so the readers cost nothing more than
// StrToFloat / StrToInt on the optimiser's hot path. The error stays a ConversionError.
#include <string>
#include <string_view>

#include "core/Errors.h"
#include "core/NumberText.h"

namespace tess {

// "Formula line 4, Scale": a table, a line of it (counted as the window shows it; 0 for a table
// or box without lines) and a column.
std::string CellPlace(std::string_view table, int line, std::string_view column);

// Throws a ConversionError whose text is `place` + ": " + the platform's text.
[[noreturn]] void ThrowAt(const ConversionError& e, const std::string& place);

// `place` is any callable returning the place's text, called only on failure, e.g.
//   FloatAt(formula.Cell(0, r), [&] { return CellPlace("Formula", r, "Scale"); })
template <class Place>
long double FloatAt(std::string_view text, const Place& place) {
    try {
        return StrToFloat(text);
    } catch (const ConversionError& e) {
        ThrowAt(e, place());
    }
}

template <class Place>
int IntAt(std::string_view text, const Place& place) {
    try {
        return StrToInt(text);
    } catch (const ConversionError& e) {
        ThrowAt(e, place());
    }
}

}  // namespace tess
