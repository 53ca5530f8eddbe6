#include "composition/Hill.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "app/Workspace.h"
#include "core/Errors.h"
#include "core/NumberText.h"

namespace tess {

namespace {

// Up to four decimals, '.' whatever the locale, trailing zeros dropped; "" for a count that
// rounds to 1 (left out) and "0" for one that rounds to 0 (not written).
std::string CountText(double n) {
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::fixed, 4);
    std::string text(buf, res.ptr);
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    if (text == "1") return "";
    return text;
}

}  // namespace

std::string HillFormula(const std::vector<std::string>& symbols,
                        const std::vector<double>& counts) {
    std::map<std::string, double> bySymbol;  // alphabetical
    const size_t n = std::min(symbols.size(), counts.size());
    for (size_t i = 0; i < n; ++i) {
        const std::string symbol = Trim(symbols[i]);
        if (symbol.empty() || !std::isfinite(counts[i])) continue;
        bySymbol[symbol] += counts[i];
    }

    std::string formula;
    auto append = [&formula](const std::string& symbol, double count) {
        if (!(count > 0)) return;
        const std::string text = CountText(count);
        if (text == "0") return;
        formula += symbol + text;
    };
    const auto carbon = bySymbol.find("C");
    const bool hasCarbon =
        carbon != bySymbol.end() && carbon->second > 0 && CountText(carbon->second) != "0";
    if (hasCarbon) {
        append("C", carbon->second);
        if (const auto h = bySymbol.find("H"); h != bySymbol.end()) append("H", h->second);
    }
    for (const auto& [symbol, count] : bySymbol) {
        if (hasCarbon && (symbol == "C" || symbol == "H")) continue;
        append(symbol, count);
    }
    return formula;
}

std::string HillFormula(const Workspace& ws) {
    const CellGrid& elements = ws.Form1.StringGrid2;
    const CellGrid& totals = ws.Form1.StringGrid4;
    std::vector<std::string> symbols;
    std::vector<double> counts;
    for (int k = 1; k < totals.ColCount(); ++k) {
        double total = 0;
        try {
            total = static_cast<double>(StrToFloat(totals.Cell(k, form1::TotalsRow::Total)));
        } catch (const ConversionError&) {
            continue;
        }
        if (total == 0) continue;
        symbols.push_back(elements.Cell(k, form1::ElementRow::Symbol));
        counts.push_back(total);
    }
    return HillFormula(symbols, counts);
}

}  // namespace tess
