#include "chem/Hill.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/NumberText.h"

namespace tess::chem {

std::string HillCountText(long double n) {
    char buf[400];
    // Rounded as the double it has always been written from: a count typed as 0.33335 keeps the
    // digits it had.
    const auto res =
        std::to_chars(buf, buf + sizeof buf, static_cast<double>(n), std::chars_format::fixed, 4);
    std::string text(buf, res.ptr);
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    if (text == "1") return "";
    return text;
}

std::string HillFormula(std::span<const std::string> symbols, std::span<const long double> counts) {
    // Only the elements present take part: a symbol's counts are added up, then sorted.
    struct Entry {
        std::string symbol;
        long double count;
    };
    std::vector<Entry> entries;
    const size_t n = std::min(symbols.size(), counts.size());
    for (size_t i = 0; i < n; ++i) {
        if (counts[i] == 0 || !std::isfinite(counts[i])) continue;
        std::string symbol = Trim(symbols[i]);
        if (symbol.empty()) continue;
        entries.push_back({std::move(symbol), counts[i]});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.symbol < b.symbol; });
    std::vector<Entry> merged;
    for (Entry& e : entries) {
        if (!merged.empty() && merged.back().symbol == e.symbol)
            merged.back().count += e.count;
        else
            merged.push_back(std::move(e));
    }

    std::string formula;
    auto append = [&formula](const std::string& symbol, long double count) {
        if (!(count > 0)) return;
        const std::string text = HillCountText(count);
        if (text == "0") return;
        formula += symbol;
        formula += text;
    };
    const auto find = [&merged](const char* s) {
        return std::find_if(merged.begin(), merged.end(),
                            [s](const Entry& e) { return e.symbol == s; });
    };
    const auto carbon = find("C");
    const bool hasCarbon =
        carbon != merged.end() && carbon->count > 0 && HillCountText(carbon->count) != "0";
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

std::string HillFormula(const std::vector<std::string>& symbols,
                        const std::vector<double>& counts) {
    const std::vector<long double> wide(counts.begin(), counts.end());
    return HillFormula(std::span<const std::string>(symbols), std::span<const long double>(wide));
}

}  // namespace tess::chem
