#pragma once
// Numbers live in the tables as text and are converted on every use, so the roundings of these
// texts are part of every result. One function per text form, used everywhere.
#include <string>
#include <string_view>

namespace tess {

// The decimal separator in force: the user's locale in the program, chosen freely in tests.
struct FormatSettings {
    char DecimalSeparator = '.';
};
FormatSettings& formatSettings();

// Sets the separator for one scope (tests run every number case in a '.' and a ',' locale).
class ScopedDecimalSeparator {
  public:
    explicit ScopedDecimalSeparator(char sep) : saved_(formatSettings().DecimalSeparator) {
        formatSettings().DecimalSeparator = sep;
    }
    ~ScopedDecimalSeparator() { formatSettings().DecimalSeparator = saved_; }
    ScopedDecimalSeparator(const ScopedDecimalSeparator&) = delete;
    ScopedDecimalSeparator& operator=(const ScopedDecimalSeparator&) = delete;

  private:
    char saved_;
};

// General text: shortest form with at most 15 significant digits; 6 not 6.0; exponent form
// below 0.00001 or beyond 15 integer digits (2E-20, 1.5E20).
std::string GeneralText(long double x);

// Fixed notation with exactly two decimals, halves rounded away from zero on the decimal digits
// (92.2575 gives 92.26). The results table's percentages.
std::string TwoDecimalText(long double x);

// Fixed notation with two decimals carrying at most 8 significant digits (180.15588 gives 180.16).
// The plot's labels.
std::string FixedText(long double x);

// Fixed notation with exactly `decimals` decimals, correctly rounded from the double, a negative
// zero written as 0: 425.07330 at 4 gives 425.0733.
// The texts of the exact masses, the m/z columns and the match reports.
std::string DecimalsText(double v, int decimals);

// 18 decimals carrying at most 18 significant digits (168.75 gives 168.750000000000000000);
// below 1e-18, zero included, the general text instead. The raw-pattern table.
std::string ValueText18(long double x);

// Nearest integer, halves to the even neighbour (0.5 -> 0, 1.5 and 2.5 -> 2). Throws
// InvalidOperation for values that are not finite or do not fit 64 bits.
long long RoundEven(long double x);

// RoundEven for a value the caller has checked to be finite and within +-9.2e18, inline: a plot
// rounds every pixel position of a redraw. Rounds as nearbyintl does in the default mode, halves
// to even (the program never changes the mode), in one conversion and without saving and
// restoring the floating-point environment around it.
inline long long RoundEvenChecked(long double x) {
#if defined(__x86_64__) && defined(__GNUC__)
    long long r;
    __asm__("fistpll %0" : "=m"(r) : "t"(x) : "st");
    return r;
#else
    return __builtin_llrintl(x);
#endif
}

// Decimal text in the locale's notation to a real number (leading and trailing blanks allowed).
// Throws ConversionError for empty text, inf, nan, hex, thousands separators, trailing garbage,
// and values beyond the range of a double: too large (1e400), or so small that a double holds
// only 0 (1e-400; a written zero is fine).
long double StrToFloat(std::string_view text);
// The same with the decimal separator given: for data read outside the windows, which must not
// depend on the process's locale setting.
long double StrToFloat(std::string_view text, char decimalSeparator);

// Plain decimal integer text (optional sign, leading blanks) in the 32-bit range; anything else
// throws ConversionError.
int StrToInt(std::string_view text);

// Like StrToInt but returns false instead of throwing.
bool TryStrToInt(std::string_view text, int& value);

// Decimal text of an integer.
std::string IntToStr(long long v);

// Leading and trailing blanks and control characters removed.
std::string Trim(std::string_view s);

}  // namespace tess
