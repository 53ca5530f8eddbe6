#pragma once
// Expected number texts are written with '.' once and checked under both notations: loc() puts
// the decimal separator in force (set it with ScopedDecimalSeparator from core/NumberText.h).
#include <algorithm>
#include <string>

#include "core/NumberText.h"

namespace tess::testing {

// The binding tests start every case in the '.' notation, whatever an earlier case set.
inline void UsePointDecimals() { formatSettings().DecimalSeparator = '.'; }

inline std::string loc(std::string s) {
    std::replace(s.begin(), s.end(), '.', formatSettings().DecimalSeparator);
    return s;
}

}  // namespace tess::testing
