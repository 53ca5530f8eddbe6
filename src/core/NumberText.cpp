#include "core/NumberText.h"

#include <locale.h>

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/Errors.h"

namespace tess {

FormatSettings& formatSettings() {
    static FormatSettings settings;
    return settings;
}

namespace {

// A non-negative number as significant digits d1 d2 ... and the power of ten of d1.
struct Digits {
    std::string d;
    int exp = 0;
};

Digits toDigits(long double ax, int significant) {
    char buf[96];
    // Nearly every number here is a double (cells hold doubles' texts); the library's shortest
    // exact conversion for doubles is many times faster than printf's and gives the same digits.
    const double d = static_cast<double>(ax);
    if (static_cast<long double>(d) == ax) {
        const auto r = std::to_chars(buf, buf + sizeof buf - 1, d, std::chars_format::scientific,
                                     significant - 1);
        *r.ptr = '\0';
    } else {
        std::snprintf(buf, sizeof buf, "%.*Le", significant - 1, ax);
    }
    Digits out;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') out.d.push_back(*p);
    if (*p == 'e') out.exp = std::atoi(p + 1);
    return out;
}

// Keeps `keep` leading digits, rounding half away from zero on the decimal digits, as the
// platform's fixed formats do. Returns false when the result is zero.
bool roundHalfUp(Digits& v, int keep) {
    if (keep >= static_cast<int>(v.d.size())) return true;
    if (keep < 0) {
        v.d.clear();
        return false;
    }
    const bool up = v.d[keep] >= '5';
    v.d.resize(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && v.d[i] == '9') v.d[i--] = '0';
        if (i >= 0) {
            ++v.d[i];
        } else {
            // All nines: 999 becomes 100 one place higher.
            v.d.assign(static_cast<size_t>(std::max(keep, 1)), '0');
            v.d[0] = '1';
            ++v.exp;
        }
    }
    if (v.d.empty()) return false;
    for (char c : v.d)
        if (c != '0') return true;
    return false;
}

std::string exponentText(const Digits& v, bool plusSign, int minExpDigits) {
    std::string s(1, v.d[0]);
    if (v.d.size() > 1) {
        s += formatSettings().DecimalSeparator;
        s.append(v.d, 1);
    }
    s += 'E';
    if (v.exp < 0)
        s += '-';
    else if (plusSign)
        s += '+';
    std::string e = std::to_string(std::abs(v.exp));
    while (static_cast<int>(e.size()) < minExpDigits) e.insert(e.begin(), '0');
    return s + e;
}

// Writes the digits as fixed notation with exactly `decimals` decimals (padding with zeros).
std::string fixedText(const Digits& v, int decimals) {
    std::string intPart, frac;
    const int n = static_cast<int>(v.d.size());
    for (int i = 0; i <= v.exp; ++i) intPart += i < n ? v.d[i] : '0';
    if (intPart.empty()) intPart.push_back('0');
    for (int pos = v.exp + 1; static_cast<int>(frac.size()) < decimals; ++pos)
        frac += (pos >= 0 && pos < n) ? v.d[pos] : '0';
    if (decimals == 0) return intPart;
    return intPart + formatSettings().DecimalSeparator + frac;
}

// `sourceDigits` is the number of significant decimal digits taken from x before the half-up
// rounding to `decimals`: 15 for the texts that stand beside general texts, so that a double
// shown as 1.005 rounds to 1.01 although its binary value lies just below the half.
std::string fixedFormat(long double x, int precision, int decimals, int sourceDigits) {
    if (!std::isfinite(x)) throw InvalidOperation();
    const bool neg = std::signbit(x);
    Digits v = toDigits(std::fabs(x), sourceDigits);
    if (x == 0 || !roundHalfUp(v, std::min(precision, v.exp + 1 + decimals)))
        return fixedText(Digits{"0", 0}, decimals);
    std::string body;
    if (v.exp + 1 > precision) {
        Digits e = toDigits(std::fabs(x), sourceDigits);
        roundHalfUp(e, precision);
        while (e.d.size() > 1 && e.d.back() == '0') e.d.pop_back();
        body = exponentText(e, true, 2);
    } else {
        body = fixedText(v, decimals);
    }
    return neg ? "-" + body : body;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

locale_t cLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

[[noreturn]] void notFloat(std::string_view text) {
    throw ConversionError("'" + std::string(text) + "' is not a valid floating point value");
}

[[noreturn]] void notInteger(std::string_view text) {
    throw ConversionError("'" + std::string(text) + "' is not a valid integer value");
}

}  // namespace

std::string GeneralText(long double x) {
    if (!std::isfinite(x)) throw InvalidOperation();
    if (x == 0) return "0";
    // Whole numbers below 1E15 (atom counts, totals) are exact in 15 digits: no digit rounding.
    if (std::fabs(x) < 1e15L && x == std::truncl(x))
        return std::to_string(static_cast<long long>(x));
    const bool neg = x < 0;
    Digits v = toDigits(std::fabs(x), 15);
    while (v.d.size() > 1 && v.d.back() == '0') v.d.pop_back();
    std::string body;
    if (v.exp < -5 || v.exp >= 15) {
        body = exponentText(v, false, 0);
    } else {
        const int n = static_cast<int>(v.d.size());
        const int decimals = std::max(0, n - 1 - v.exp);
        body = fixedText(v, decimals);
    }
    return neg ? "-" + body : body;
}

std::string TwoDecimalText(long double x) { return fixedFormat(x, 15, 2, 15); }

std::string FixedText(long double x) { return fixedFormat(x, 8, 2, 15); }

std::string ValueText18(long double x) {
    if (!std::isfinite(x)) throw InvalidOperation();
    if (std::fabs(x) < 1e-18L) return GeneralText(x);
    return fixedFormat(x, 18, 18, 18);
}

long long RoundEven(long double x) {
    if (!std::isfinite(x) || std::fabs(x) >= 9.2e18L) throw InvalidOperation();
    return RoundEvenChecked(x);
}

std::string DecimalsText(double v, int decimals) {
    char buf[400];
    const auto r =
        std::to_chars(buf, buf + sizeof buf, v + 0.0, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

long double StrToFloat(std::string_view text) {
    return StrToFloat(text, formatSettings().DecimalSeparator);
}

long double StrToFloat(std::string_view text, char sep) {
    size_t i = 0, n = text.size();
    while (i < n && isBlank(text[i])) ++i;
    while (n > i && isBlank(text[n - 1])) --n;
    const size_t begin = i;
    const bool neg = i < n && text[i] == '-';
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    // Digits are gathered as an integer with a power of ten, for the fast path below.
    unsigned long long acc = 0;
    int significant = 0, scale = 0, mantissaDigits = 0;
    auto digit = [&](char c, bool fraction) {
        ++mantissaDigits;
        if (significant == 0 && c == '0') {
            if (fraction) --scale;
            return;
        }
        if (significant < 19) {
            acc = acc * 10 + static_cast<unsigned>(c - '0');
            ++significant;
            if (fraction) --scale;
        } else {
            ++significant;
            if (!fraction) ++scale;
        }
    };
    while (i < n && text[i] >= '0' && text[i] <= '9') digit(text[i++], false);
    if (i < n && text[i] == sep) {
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9') digit(text[i++], true);
    }
    if (mantissaDigits == 0) notFloat(text);
    long long exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool expNeg = i < n && text[i] == '-';
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        int expDigits = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
            ++i, ++expDigits;
        }
        if (expDigits == 0) notFloat(text);
        if (expNeg) exponent = -exponent;
    }
    if (i != n) notFloat(text);

    // Fast path: at most 19 significant digits are exact in a long double, and so is every power
    // of ten up to 1e27; one multiplication or division of exact operands is correctly rounded,
    // which is what the library's parser gives too. The tables are full of such short numbers.
    static_assert(LDBL_MANT_DIG >= 64,
                  "the fast path needs 19 exact decimal digits in a long double");
    const long long p = static_cast<long long>(scale) + exponent;
    if (significant <= 19 && p >= -27 && p <= 27) {
        static const long double kPow10[28] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                               1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                               1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L,
                                               1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
        long double v = static_cast<long double>(acc);
        if (acc != 0) v = p >= 0 ? v * kPow10[p] : v / kPow10[-p];
        if (std::fabs(v) > DBL_MAX) notFloat(text);
        return neg ? -v : v;
    }

    std::string norm;
    for (size_t k = begin; k < n; ++k) norm += text[k] == sep ? '.' : text[k];
    const long double v = strtold_l(norm.c_str(), nullptr, cLocale());
    if (!std::isfinite(v) || std::fabs(v) > DBL_MAX) notFloat(text);
    // Underflow, like overflow, is no number of a double: 1e-400 must not become 0 without a
    // word. A written zero stays zero; the smallest doubles (4.9E-324) are still numbers.
    if (significant > 0 && static_cast<double>(v) == 0.0) notFloat(text);
    return v;
}

bool TryStrToInt(std::string_view text, int& value) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && isBlank(text[i])) ++i;
    bool neg = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
    if (i == n) return false;
    long long acc = 0;
    for (; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        acc = acc * 10 + (text[i] - '0');
        if (acc > 2147483648LL) return false;
    }
    if (neg) acc = -acc;
    if (acc > 2147483647LL || acc < -2147483648LL) return false;
    value = static_cast<int>(acc);
    return true;
}

int StrToInt(std::string_view text) {
    int v = 0;
    if (!TryStrToInt(text, v)) notInteger(text);
    return v;
}

std::string IntToStr(long long v) { return std::to_string(v); }

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

}  // namespace tess
