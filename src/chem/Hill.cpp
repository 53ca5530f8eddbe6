#include "chem/Hill.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace tess::chem {

namespace {

// The count's text into buf (at least 400 bytes), as HillCountText writes it; returns its length.
size_t CountText(long double n, char* buf) {
    // Rounded as the double it has always been written from: a count typed as 0.33335 keeps the
    // digits it had. Most counts are whole: their digits without the four zeros.
    const double d = static_cast<double>(n);
    if (d >= 0 && d < 1e15 && d == static_cast<double>(static_cast<long long>(d))) {
        if (d == 1) return 0;
        return static_cast<size_t>(std::to_chars(buf, buf + 400, static_cast<long long>(d)).ptr -
                                   buf);
    }
    const auto res =
        std::to_chars(buf, buf + 400, static_cast<double>(n), std::chars_format::fixed, 4);
    size_t len = static_cast<size_t>(res.ptr - buf);
    while (len > 0 && buf[len - 1] == '0') --len;
    if (len > 0 && buf[len - 1] == '.') --len;
    if (len == 1 && buf[0] == '1') return 0;
    return len;
}

bool IsZeroText(const char* text, size_t len) { return len == 1 && text[0] == '0'; }

std::string_view TrimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

template <class Indices>
std::string Hill(std::span<const std::string> symbols, std::span<const long double> counts,
                 const Indices& indices) {
    // Only the elements present take part (a formula holds a few of the table's hundred and
    // more): a symbol's counts are added up, then sorted. Sorted by insertion, stable, as the
    // lists are short.
    struct Entry {
        std::string_view symbol;
        long double count;
    };
    std::vector<Entry> merged;
    merged.reserve(16);
    const size_t n = std::min(symbols.size(), counts.size());
    for (const size_t i : indices) {
        if (i >= n) break;
        if (counts[i] == 0 || !std::isfinite(counts[i])) continue;
        const std::string_view symbol = TrimView(symbols[i]);
        if (symbol.empty()) continue;
        size_t at = merged.size();
        while (at > 0 && symbol < merged[at - 1].symbol) --at;
        if (at > 0 && merged[at - 1].symbol == symbol)
            merged[at - 1].count += counts[i];  // added in the order the symbols are given
        else
            merged.insert(merged.begin() + static_cast<std::ptrdiff_t>(at), {symbol, counts[i]});
    }

    std::string formula;
    char text[400];
    auto append = [&formula, &text](std::string_view symbol, long double count) {
        if (!(count > 0)) return;
        const size_t len = CountText(count, text);
        if (IsZeroText(text, len)) return;
        formula += symbol;
        formula.append(text, len);
    };
    const auto find = [&merged](std::string_view s) {
        return std::find_if(merged.begin(), merged.end(),
                            [s](const Entry& e) { return e.symbol == s; });
    };
    const auto carbon = find("C");
    bool hasCarbon = false;
    if (carbon != merged.end() && carbon->count > 0) {
        const size_t len = CountText(carbon->count, text);
        hasCarbon = !IsZeroText(text, len);
    }
    if (hasCarbon) {
        append("C", carbon->count);
        if (const auto h = find("H"); h != merged.end()) append("H", h->count);
    }
    for (const Entry& e : merged) {
        if (hasCarbon && (e.symbol == "C" || e.symbol == "H")) continue;
        append(e.symbol, e.count);
    }
    return formula;
}

// 0, 1, .., n - 1 for a range-for.
struct AllIndices {
    size_t n;
    struct It {
        size_t i;
        size_t operator*() const { return i; }
        It& operator++() {
            ++i;
            return *this;
        }
        bool operator!=(const It& o) const { return i != o.i; }
    };
    It begin() const { return {0}; }
    It end() const { return {n}; }
};

// The indices as size_t, ascending.
struct PresentIndices {
    std::span<const int> present;
    struct It {
        const int* p;
        size_t operator*() const { return static_cast<size_t>(*p); }
        It& operator++() {
            ++p;
            return *this;
        }
        bool operator!=(const It& o) const { return p != o.p; }
    };
    It begin() const { return {present.data()}; }
    It end() const { return {present.data() + present.size()}; }
};

}  // namespace

std::string HillFormula(std::span<const std::string> symbols, std::span<const long double> counts) {
    return Hill(symbols, counts, AllIndices{std::min(symbols.size(), counts.size())});
}

std::string HillFormula(std::span<const std::string> symbols, std::span<const long double> counts,
                        std::span<const int> present) {
    return Hill(symbols, counts, PresentIndices{present});
}

std::string HillCountText(long double n) {
    char buf[400];
    return std::string(buf, CountText(n, buf));
}

std::string HillFormula(const std::vector<std::string>& symbols,
                        const std::vector<double>& counts) {
    const std::vector<long double> wide(counts.begin(), counts.end());
    return HillFormula(std::span<const std::string>(symbols), std::span<const long double>(wide));
}

}  // namespace tess::chem
