#include "chem/IonComposition.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/NumberText.h"

namespace tess::chem {

namespace {

bool IsChargeOnly(const std::string& t) {
    return !t.empty() && (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '+' ||
                          t[0] == '-' || t.rfind("\u2212", 0) == 0);
}

// A count in a sentence: up to 15 significant digits, '.' as the decimal point.
std::string CountText(double x) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 15);
    return std::string(buf, r.ptr);
}

}  // namespace

IonComposition ResolveIon(const std::string& typed, std::span<const double> atoms, double weight,
                          std::span<const double> weights, const FormulaLibrary& library) {
    const std::string text = Trim(typed);
    IonComposition out;
    try {
        if (IsAdductNotation(text))
            out.ion = ParseAdduct(text);
        else if (IsChargeOnly(text))
            out.ion = ParseAdduct("[M]" + text);
        else
            throw IonTextError("The ion \"" + text +
                               "\" is not in ESI notation around the formula M, such as [M+H]+, "
                               "[M-2Cl]2+ or [2M+Na]+. A charged formula such as [Ru(bpy)3]2+ "
                               "goes into the main window's formula box.");
    } catch (const IonError& e) {
        throw IonTextError("The ion \"" + text + "\": " + e.message + " (character " +
                           std::to_string(e.position) + ").");
    }
    out.label = IonLabel(out.ion);
    const size_t elements = atoms.size();
    const double m = static_cast<double>(out.ion.multiplier);
    out.atoms.assign(elements, 0.0);
    for (size_t k = 0; k < elements; ++k) out.atoms[k] = m * atoms[k];
    out.weight = m * weight;
    if (out.ion.parts.empty()) return out;

    std::vector<std::vector<double>> partAtoms;
    for (const IonPart& part : out.ion.parts) {
        std::vector<FormulaLine> lines;
        try {
            lines = ParseFormula(part.formula, library);
        } catch (const FormulaError& e) {
            throw IonTextError("The ion \"" + text + "\": the part \"" + part.formula +
                               "\" cannot be read: " + e.message + ".");
        }
        std::vector<double> own(elements, 0.0);
        for (const FormulaLine& l : lines)
            for (size_t k = 0; k < l.counts.size() && k < elements; ++k)
                own[k] += static_cast<double>(l.scale) * l.counts[k];
        const double n = static_cast<double>(part.count) * part.sign;
        for (size_t k = 0; k < elements; ++k)
            if (own[k] != 0) {
                out.atoms[k] += n * own[k];
                out.weight += n * own[k] * (k < weights.size() ? weights[k] : 0.0);
            }
        partAtoms.push_back(std::move(own));
    }
    for (size_t k = 0; k < elements; ++k) {
        if (out.atoms[k] >= -1e-9) {
            if (out.atoms[k] < 0) out.atoms[k] = 0;
            continue;
        }
        // The first loss that takes this element away names the fault.
        for (size_t i = 0; i < out.ion.parts.size(); ++i) {
            const IonPart& p = out.ion.parts[i];
            if (p.sign > 0 || partAtoms[i][k] == 0) continue;
            const std::string symbol = library.elements.symbol(static_cast<int>(k) + 1);
            throw IonTextError(out.label + ": the formula contains no " +
                               (p.count > 1 ? std::to_string(p.count) : std::string()) + p.formula +
                               " to lose (it has " + CountText(m * atoms[k]) + " " + symbol + ").");
        }
    }
    return out;
}

}  // namespace tess::chem
