// The ±0.4 comparison and the analysis line for the paper.
#include "chem/VerdictText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "chem/Hill.h"
#include "chem/Verdict.h"
#include "core/NumberText.h"

namespace tess::verdict {

namespace {

// The dot is spelled as its two UTF-8 bytes, so the text does not depend on how the compiler reads
// the source file.
const char* const kMiddleDot = "\xC2\xB7";  // U+00B7, the hydrate dot

// std::to_chars ignores the locale and writes '.', which leaves Localise a single character to
// swap. The value is narrowed to double first, so rounding acts on the double. The largest double
// has 309 digits before the point, and SignificantText asks for at most 30 decimals.
std::string ToChars(long double x, int decimals) {
    char buf[512];
    const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(x),
                                   std::chars_format::fixed, decimals);
    std::string text(buf, res.ptr);
    // "-0.00" is zero.
    if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-') text.erase(0, 1);
    return text;
}

std::string Localise(std::string text) {
    std::replace(text.begin(), text.end(), '.', formatSettings().DecimalSeparator);
    return text;
}

// The two-decimal text of the program, with '.' for the paper.
std::string PaperTwoDecimals(long double x) {
    std::string text = TwoDecimalText(x);
    std::replace(text.begin(), text.end(), formatSettings().DecimalSeparator, '.');
    return text;
}

}  // namespace

std::string FixedDecimals(long double x, int decimals) { return Localise(ToChars(x, decimals)); }

std::string PointDecimals(long double x, int decimals) { return ToChars(x, decimals); }

std::string CountText(long double x) {
    // Zeros go first, then a bare point: 6 turns from "6.0000" into "6." and then "6". The point
    // stops the loop, so 10 keeps the zero of its own.
    std::string text = ToChars(x, 4);
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

std::string SignificantText(long double x, int digits) {
    // The logarithm of zero is minus infinity, which cannot be cast to int, so zero and non-finite
    // values leave here as a plain zero ("0.00" for 3 digits).
    if (x == 0 || !std::isfinite(x)) return FixedDecimals(0, digits - 1);
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(x))));
    // For 0.0123456 and 3 digits the logarithm is about -1.91 and the magnitude -2, so 3 - 1 + 2 =
    // 4 decimals. For 1234 the result would be -1 and is raised to 0: whole digits are not rounded
    // away.
    const int decimals = std::clamp(digits - 1 - magnitude, 0, 30);
    return FixedDecimals(x, decimals);
}

std::string FittedScaleText(long double x) {
    if (x == 0 || !std::isfinite(x)) return GeneralText(x);
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(x))));
    // The unit is the place of the twelfth significant digit: 6.13 has magnitude 0 and unit 1e-11,
    // 123.4 has magnitude 2 and unit 1e-9.
    const long double unit = std::pow(10.0L, magnitude - 11);
    return GeneralText(static_cast<double>(std::round(x / unit) * unit));
}

// The small margin admits a difference that is exactly the limit in decimals but lands a hair
// above it in binary. The sign does not matter.
bool Within(long double difference) { return std::fabs(difference) <= kCriterion + 1e-9L; }

std::string DifferenceText(long double difference) {
    // Rounded to 1e-9 first: the binary difference of two short decimals carries noise beyond.
    const long double rounded = std::round(difference * 1e9L) / 1e9L;
    // Finds the fewest decimals, from two up to nine, that lose nothing: 0.4 stops at two
    // ("+0.40"), while 0.405 is 0.005 off at two and stops at three ("+0.405").
    int decimals = 2;
    while (decimals < 9) {
        const long double p = std::pow(10.0L, decimals);
        if (std::fabs(std::round(rounded * p) / p - rounded) < 1e-12L) break;
        ++decimals;
    }
    std::string text = FixedDecimals(rounded, decimals);
    if (text.find_first_not_of("0.,") != std::string::npos && rounded > 0) text = "+" + text;
    return text;
}

// A strict order, as std::stable_sort needs: equal symbols compare false both ways. C, H and N
// lead and the others follow alphabetically.
bool AnalysisOrder(const std::string& a, const std::string& b) {
    auto rank = [](const std::string& s) { return s == "C" ? 0 : s == "H" ? 1 : s == "N" ? 2 : 3; };
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb;
    return a < b;
}

std::string AnalysisLine(const std::string& formula,
                         const std::vector<std::pair<std::string, std::string>>& calcd,
                         const std::vector<std::pair<std::string, std::string>>& found) {
    auto list = [](const std::vector<std::pair<std::string, std::string>>& values) {
        std::string text;
        for (size_t i = 0; i < values.size(); ++i)
            text += (i ? "; " : "") + values[i].first + ", " + values[i].second;
        return text;
    };
    return "Anal. Calcd for " + formula + ": " + list(calcd) + ". Found: " + list(found) + ".";
}

// Picks one determination, builds the Hill form and, where possible, the solvate form of the
// formula, then lists calculated and found values in the same element order. Without a readable
// value it returns early with only the problem set.
Analysis MakeAnalysis(const Input& in, const Composition& now, int determination, bool solvate) {
    Analysis a;
    std::set<int> dets;
    for (const ElementFound& f : in.elementFound)
        if (f.readable) dets.insert(f.determination);
    a.determinations.assign(dets.begin(), dets.end());
    if (a.determinations.empty()) {
        a.problem = "Enter found values for the elements to make the analysis text.";
        return a;
    }
    // A determination without readable values falls back to the lowest that has some, since the
    // set is sorted. A caller can therefore pass 0 for the first one.
    a.determination = dets.count(determination) ? determination : a.determinations.front();

    std::vector<double> totals(now.atoms.begin(), now.atoms.end());
    a.hillFormula = chem::HillFormula(in.symbols, totals);

    // Main part and solvent: every selected line with a positive Scale is solvent, the rest the
    // main part, which must keep some atoms.
    std::vector<double> main(in.symbols.size(), 0);
    std::string solvent;
    bool separable = true;
    bool anySolvent = false;
    for (const Line& line : in.lines) {
        if (!line.selected) {
            for (size_t k = 0; k < in.symbols.size(); ++k)
                main[k] += static_cast<double>(line.scale * line.counts[k]);
            continue;
        }
        if (line.scale == 0) continue;
        const std::vector<double> unit(line.counts.begin(), line.counts.end());
        const std::string unitFormula = chem::HillFormula(in.symbols, unit);
        // A negative Scale or a line without atoms cannot be written after a dot. The solvate form
        // is then left empty, and the Hill form made above still serves.
        if (line.scale < 0 || unitFormula.empty()) {
            separable = false;
            continue;
        }
        const std::string multiplier = CountText(line.scale);
        solvent += kMiddleDot + (multiplier == "1" ? "" : multiplier) + unitFormula;
        anySolvent = true;
    }
    const std::string mainFormula = chem::HillFormula(in.symbols, main);
    if (separable && anySolvent && !mainFormula.empty() &&
        std::none_of(main.begin(), main.end(), [](double n) { return n < 0; }))
        a.solvateFormula = mainFormula + solvent;

    std::vector<const ElementFound*> chosen;
    for (const ElementFound& f : in.elementFound) {
        if (!f.readable || f.determination != a.determination) continue;
        // The first readable value of an element wins; a later one in the same determination is
        // skipped.
        if (std::any_of(chosen.begin(), chosen.end(),
                        [&](const ElementFound* c) { return c->symbol == f.symbol; }))
            continue;
        chosen.push_back(&f);
    }
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const ElementFound* x, const ElementFound* y) {
                         return AnalysisOrder(Trim(x->symbol), Trim(y->symbol));
                     });
    std::vector<std::pair<std::string, std::string>> calcd, found;
    for (const ElementFound* f : chosen) {
        const std::string symbol = Trim(f->symbol);
        calcd.emplace_back(symbol, PaperTwoDecimals(f->element >= 0 ? now.percent[f->element] : 0));
        found.emplace_back(symbol, PaperTwoDecimals(f->value));
    }
    const bool useSolvate = solvate && !a.solvateFormula.empty();
    a.text = AnalysisLine(useSolvate ? a.solvateFormula : a.hillFormula, calcd, found);
    return a;
}

}  // namespace tess::verdict

namespace tess::verdict {

Analysis MakeAnalysisAt(const Input& in, const std::vector<long double>& scales, int determination,
                        bool solvate) {
    // Works on a copy, so the caller's Scales stay. Number and text of each Scale change together,
    // and lines beyond the end of scales keep theirs.
    Input at = in;
    for (size_t r = 0; r < at.lines.size() && r < scales.size(); ++r) {
        at.lines[r].scale = scales[r];
        at.lines[r].scaleText = GeneralText(scales[r]);
    }
    return MakeAnalysis(at, Compose(at, scales), determination, solvate);
}

std::string NameList(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

}  // namespace tess::verdict
