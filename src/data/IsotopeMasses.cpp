/*
 * Reads the isotope-masses table into memory, one record per line and in the order of the lines,
 * so that entry i of the result comes from line i + 1. ReadIsotopeMasses cuts each line at its
 * TABs with SplitTabs, reads its numbers with PlainNumber and compares each mass that is not 0
 * with the physical range of its mass number. The first line that fails a check ends the reading
 * with an InOutError, so a caller gets the whole table or none of it.
 */
#include "data/IsotopeMasses.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/TextFile.h"

namespace tess {

namespace {

// A line with n TABs gives n + 1 fields, empty ones included, so a missing value shows as an empty
// field and does not shift the columns after it. An empty line gives one empty field.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(Trim(std::string_view(line).substr(
            start, tab == std::string::npos ? std::string::npos : tab - start)));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// Digits with at most one full stop: no sign, no exponent, no locale.
bool PlainNumber(const std::string& s, double& v) {
    // Refuses ".5" and "5." as well as the empty text; front() and back() need at least one
    // character.
    if (s.empty() || s.front() == '.' || s.back() == '.') return false;
    int dots = 0;
    for (char c : s) {
        if (c == '.')
            ++dots;
        else if (c < '0' || c > '9')
            return false;
    }
    if (dots > 1) return false;
    // from_chars ignores the locale. The end pointer must reach the end of the text, so that no
    // unread remainder passes.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

}  // namespace

std::vector<chem::SlotMasses> ReadIsotopeMasses(const std::string& path) {
    const std::vector<std::string> lines = ReadLines(path);
    std::vector<chem::SlotMasses> out;
    out.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string where = path + " line " + std::to_string(i + 1);
        const std::vector<std::string> f = SplitTabs(lines[i]);
        if (static_cast<int>(f.size()) != kMassesFields)
            throw InOutError(where + " has " + std::to_string(f.size()) + " fields instead of " +
                             std::to_string(kMassesFields) + " (mass number, ten masses, symbol).");
        chem::SlotMasses m;
        m.symbol = f[kMassesFields - 1];
        // The symbol is checked before the numbers because the messages below name the element by
        // it.
        if (m.symbol.empty()) throw InOutError(where + " has no element symbol.");
        double a = 0;
        // The number is read as a double, so "35.0" passes and "35.5" fails. The bounds are tested
        // before the cast to int below, which is then exact.
        if (!PlainNumber(f[0], a) || a != std::floor(a) || a < 1 || a > 1000)
            throw InOutError(where + " (" + m.symbol + "): the mass number \"" + f[0] +
                             "\" is not a whole number from 1 to 1000.");
        m.referenceMassNumber = static_cast<int>(a);
        for (int k = 0; k < 10; ++k) {
            if (!PlainNumber(f[1 + k], m.masses[k]))
                throw InOutError(where + " (" + m.symbol + "): the mass \"" + f[1 + k] +
                                 "\" of slot " + std::to_string(k) +
                                 " is not a number written with digits and a full stop.");
            // A mass of 0 marks a slot without an isotope and has no range to be held to.
            if (m.masses[k] == 0) continue;
            // Slot 0 is the isotope of the mass number the line gives; the others are numbered
            // by the abundance file's offsets, so here they are held to the mass number nearest
            // to them, which a damaged digit moves out of its range as well.
            const double nearest = std::round(m.masses[k]);
            // For chlorine's slot 1, 36.965902573 rounds to 37 and is held to the range of mass
            // number 37. The clamp comes before the cast: 0.3 would round to 0 and is taken as 1,
            // and a huge value cannot overflow the int.
            const int massNumber =
                k == 0 ? m.referenceMassNumber : static_cast<int>(std::clamp(nearest, 1.0, 1000.0));
            const chem::MassRange range = chem::PhysicalMassRange(massNumber);
            if (!range.Holds(m.masses[k]))
                throw InOutError(where + " (" + m.symbol + "): the mass " + f[1 + k] +
                                 " u of slot " + std::to_string(k) +
                                 " lies outside the range of any nuclide of "
                                 "mass number " +
                                 std::to_string(massNumber) + " (" + DecimalsText(range.low, 3) +
                                 " to " + DecimalsText(range.high, 3) +
                                 " u, from the AME2020 masses with a margin): the line is "
                                 "damaged; correct it from the shipped " +
                                 kMassesFileName + ".");
        }
        out.push_back(m);
    }
    return out;
}

}  // namespace tess
