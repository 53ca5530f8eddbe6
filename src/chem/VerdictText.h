#pragma once
// Number texts of the verdict that the program's other texts do not cover.
#include <string>
#include <vector>

namespace tess::verdict {

// Fixed notation with the given number of decimals and the locale's decimal separator
// (6.0314 with 3 gives "6.031").
std::string FixedDecimals(long double x, int decimals);
// The same with '.' whatever the locale: the analysis line is printed as journals print it.
std::string PointDecimals(long double x, int decimals);
// A multiplier or count as formulas write it: up to four decimals, trailing zeros dropped, '.'
// (6 gives "6", 0.5 gives "0.5", 1/3 gives "0.3333").
std::string CountText(long double x);
// A few significant digits for a standard error or a correlation (0.0123456 with 3 gives
// "0.0123"), locale separator, never an exponent for the magnitudes a fit gives.
std::string SignificantText(long double x, int digits);
// A least-squares Scale as the formula table gets it: the general text of the value rounded to
// 12 significant digits (6.13229965551). The search resolves the optimum to about 1e-13; the
// digits beyond would differ with the start.
std::string FittedScaleText(long double x);
// Names in a sentence: "C", "C and H", "C, H and N".
std::string NameList(const std::vector<std::string>& names);

}  // namespace tess::verdict
