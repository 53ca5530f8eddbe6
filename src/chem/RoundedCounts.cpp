/*
 * Pairs symbols with counts by index, turns each finite fractional count into a short note and
 * joins the notes into one warning sentence, which stays empty when there are none.
 */
#include "chem/RoundedCounts.h"

#include <charconv>
#include <cmath>

namespace tess::chem {

namespace {

std::string Shortest(double v) {
    char buf[64];
    // The shortest form that reads back as the same double fits well within 64 characters; no
    // terminator is written, so the string ends at res.ptr.
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

}  // namespace

std::vector<std::string> RoundedCountNotes(const std::vector<std::string>& symbols,
                                           const std::vector<double>& counts) {
    std::vector<std::string> notes;
    for (size_t i = 0; i < counts.size() && i < symbols.size(); ++i) {
        const double n = counts[i];
        // NaN never equals its own truncation, so without the finiteness test it would be noted as
        // rounded.
        if (!std::isfinite(n) || n == std::trunc(n)) continue;
        // The default rounding mode takes halves to the even neighbour, as the pattern does.
        notes.push_back(symbols[i] + " " + Shortest(n) + " \u2192 " + Shortest(std::nearbyint(n)));
    }
    return notes;
}

std::string RoundedCountWarning(const std::vector<std::string>& symbols,
                                const std::vector<double>& counts) {
    const std::vector<std::string> notes = RoundedCountNotes(symbols, counts);
    if (notes.empty()) return "";
    std::string text = "Counts rounded to whole atoms for the pattern: ";
    for (size_t i = 0; i < notes.size(); ++i) text += (i ? ", " : "") + notes[i];
    return text + ".";
}

}  // namespace tess::chem
