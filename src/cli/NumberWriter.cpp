#include "cli/NumberWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/NumberText.h"

namespace tess::cli {

namespace {

constexpr std::uint64_t kPow10[20] = {1ull,
                                      10ull,
                                      100ull,
                                      1000ull,
                                      10000ull,
                                      100000ull,
                                      1000000ull,
                                      10000000ull,
                                      100000000ull,
                                      1000000000ull,
                                      10000000000ull,
                                      100000000000ull,
                                      1000000000000ull,
                                      10000000000000ull,
                                      100000000000000ull,
                                      1000000000000000ull,
                                      10000000000000000ull,
                                      100000000000000000ull,
                                      1000000000000000000ull,
                                      10000000000000000000ull};

// A window text with its decimal separator made a full stop (the command line never sets one).
void AppendPoint(std::string& out, const std::string& text) {
    const size_t at = out.size();
    out += text;
    std::replace(out.begin() + static_cast<std::ptrdiff_t>(at), out.end(), ',', '.');
}

// Fixed notation of the digits d[0..n) whose first digit stands at 10^exp, with exactly
// `decimals` decimals, zeros where the digits run out (the window's fixedText).
void AppendFixed(std::string& out, const char* d, int n, int exp, int decimals) {
    char buf[64];  // exp < 15 and decimals < 20 here
    char* p = buf;
    if (exp < 0) {
        *p++ = '0';
    } else {
        for (int i = 0; i <= exp; ++i) *p++ = i < n ? d[i] : '0';
    }
    if (decimals > 0) {
        *p++ = '.';
        for (int pos = exp + 1, written = 0; written < decimals; ++pos, ++written)
            *p++ = pos >= 0 && pos < n ? d[pos] : '0';
    }
    out.append(buf, static_cast<size_t>(p - buf));
}

void ToChars15(std::uint64_t digits, char* d) {
    for (int i = 14; i >= 0; --i) {
        d[i] = static_cast<char>('0' + digits % 10);
        digits /= 10;
    }
}

}  // namespace

bool SignificantDigits15(long double x, std::uint64_t& digits, int& exponent) {
    if (!(x >= 1e-5L && x < 1e15L)) return false;
    // x = m * 2^-shift exactly: the 64 bits of the long double's significand.
    int binaryExp = 0;
    std::uint64_t m = 0;
    if constexpr (std::numeric_limits<long double>::digits == 64 && sizeof(long double) >= 10) {
        // The x87 extended format: the significand with its leading 1, then the biased exponent.
        std::uint16_t biased = 0;
        std::memcpy(&m, &x, sizeof m);
        std::memcpy(&biased, reinterpret_cast<const char*>(&x) + 8, sizeof biased);
        binaryExp = (biased & 0x7FFF) - 16382;  // x = (m / 2^64) * 2^binaryExp
    } else {
        const long double fraction = std::frexp(x, &binaryExp);  // x = fraction * 2^binaryExp
        m = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
    }
    const int shift = 64 - binaryExp;  // 14 .. 80 in this range
    // floor(log10 x) is this or one more: x lies in [2^(binaryExp-1), 2^binaryExp).
    int e = ((binaryExp - 1) * 78913) >> 18;
    for (int attempt = 0; attempt < 2; ++attempt, ++e) {
        const int s = 14 - e;
        if (s < 0) return false;
        if (s > 19) continue;  // 10^s would not fit in 64 bits: try the next power
        const unsigned __int128 p = static_cast<unsigned __int128>(m) * kPow10[s];
        auto n = static_cast<std::uint64_t>(p >> shift);
        if (n >= kPow10[15]) continue;
        if (n < kPow10[14]) return false;  // cannot happen: the estimate is never too high
        const unsigned __int128 rest = p & ((static_cast<unsigned __int128>(1) << shift) - 1);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
        if (rest > half || (rest == half && (n & 1) != 0)) ++n;
        if (n == kPow10[15]) {
            n = kPow10[14];
            ++e;
        }
        digits = n;
        exponent = e;
        return true;
    }
    return false;
}

void AppendGeneral(std::string& out, long double x) {
    if (std::isfinite(x) && std::fabs(x) < 1e15L && x == std::trunc(x)) {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(x));
        out.append(buf, static_cast<size_t>(r.ptr - buf));
        return;
    }
    std::uint64_t digits = 0;
    int exp = 0;
    // Negative numbers and those that the window writes with an exponent go its way.
    if (!SignificantDigits15(x, digits, exp) || exp < -5 || exp >= 15) {
        AppendPoint(out, GeneralText(x));
        return;
    }
    char d[15];
    ToChars15(digits, d);
    int n = 15;
    while (n > 1 && d[n - 1] == '0') --n;
    AppendFixed(out, d, n, exp, std::max(0, n - 1 - exp));
}

void AppendTwoDecimals(std::string& out, long double x) {
    std::uint64_t digits = 0;
    int exp = 0;
    // Numbers of 13 digits before the point or more may round to the window's exponent form.
    if (!SignificantDigits15(x, digits, exp) || exp >= 12) {
        AppendPoint(out, TwoDecimalText(x));
        return;
    }
    char d[15];
    ToChars15(digits, d);
    // Half up on the 15 digits at the second decimal (the window's roundHalfUp).
    const int keep = std::min(15, exp + 1 + 2);
    int n = 15;
    if (keep < 0) {
        AppendFixed(out, "0", 1, 0, 2);
        return;
    }
    if (keep < 15) {
        const bool up = d[keep] >= '5';
        n = keep;
        if (up) {
            int i = keep - 1;
            while (i >= 0 && d[i] == '9') d[i--] = '0';
            if (i >= 0) {
                ++d[i];
            } else {
                n = std::max(keep, 1);
                std::fill(d, d + n, '0');
                d[0] = '1';
                ++exp;
            }
        }
    }
    if (std::all_of(d, d + n, [](char c) { return c == '0'; })) {
        AppendFixed(out, "0", 1, 0, 2);
        return;
    }
    AppendFixed(out, d, n, exp, 2);
}

void AppendDecimals(std::string& out, double v, int decimals) {
    // A weight below a billion with a few decimals: the digits of round(v * 10^decimals), ties
    // to even as the library's conversion rounds them, from the double's exact binary value.
    if (v > 0 && v < 1e9 && decimals >= 0 && decimals <= 9) {
        int binaryExp = 0;
        const double fraction = std::frexp(v, &binaryExp);
        const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
        const int shift = 53 - binaryExp;  // 24 and more in this range
        if (shift > 0 && shift < 120) {
            const unsigned __int128 p = static_cast<unsigned __int128>(m) * kPow10[decimals];
            auto n = static_cast<std::uint64_t>(p >> shift);
            const unsigned __int128 rest = p & ((static_cast<unsigned __int128>(1) << shift) - 1);
            const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
            if (rest > half || (rest == half && (n & 1) != 0)) ++n;
            char buf[32];
            auto r = std::to_chars(buf, buf + sizeof buf, n / kPow10[decimals]);
            out.append(buf, static_cast<size_t>(r.ptr - buf));
            if (decimals > 0) {
                out += '.';
                std::uint64_t f = n % kPow10[decimals];
                char* end = buf + decimals;
                for (char* p = end; p > buf; f /= 10) *--p = static_cast<char>('0' + f % 10);
                out.append(buf, static_cast<size_t>(end - buf));
            }
            return;
        }
    }
    char buf[400];
    const auto r =
        std::to_chars(buf, buf + sizeof buf, v + 0.0, std::chars_format::fixed, decimals);
    out.append(buf, static_cast<size_t>(r.ptr - buf));
}

}  // namespace tess::cli
