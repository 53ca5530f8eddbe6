#pragma once
// The command line's number texts appended to an output buffer, with the digits of the main
// window's texts (core/NumberText: GeneralText, TwoDecimalText, DecimalsText) and a full stop as
// the decimal point. A batch of formulas writes some ten numbers per formula; the window's texts
// go through printf for a long double and build several strings per number, which cost more
// than reading the formula. These take the exact decimal digits of the binary value with integer
// arithmetic and fall back to the window's texts where that does not reach (very large or very
// small numbers), so every text is the one the window writes.
//
// Example: 27.613053468511758... (a weight % as a long double) gives "27.61" through
// AppendTwoDecimals, 0.7 gives "0.7" through AppendGeneral and 748.624 with 4 decimals
// "748.6240" through AppendDecimals.
#include <cstdint>
#include <string>

namespace tess::cli {

// The 15 significant digits of x > 0 as printf's "%.14Le" rounds them (to nearest, ties to
// even), as the integer `digits` (10^14 <= digits < 10^15) and the power of ten of the first
// digit. False when x is not finite or outside [1e-5, 1e15), and for a few numbers at the very
// ends of that range: then nothing is set.
bool SignificantDigits15(long double x, std::uint64_t& digits, int& exponent);

// GeneralText(x) with '.': "6", "0.5", "30.5", "1E-7".
void AppendGeneral(std::string& out, long double x);
// TwoDecimalText(x) with '.': 15 significant digits, then half up to two decimals ("48.13").
void AppendTwoDecimals(std::string& out, long double x);
// DecimalsText(v, decimals): the double rounded to `decimals` decimals ("748.6240").
void AppendDecimals(std::string& out, double v, int decimals);

}  // namespace tess::cli
