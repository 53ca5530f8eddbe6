/*
 * Works out the atoms and average weight of an ion by adding parts to a neutral formula M or
 * taking them away. ResolveIon brings the typed text to ESI notation, scales M, applies the parts
 * with their signs and only then checks that no element has fallen below zero.
 * MoleculeWithoutSolvent builds an M from formula lines, giving atoms and a weight in the form
 * ResolveIon takes. The functions share no state, and element k sits at index k - 1 throughout.
 */
#include "chem/IonComposition.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "chem/Hill.h"
#include "core/NumberText.h"

namespace tess::chem {

namespace {

// Looks at the first character only. ParseAdduct judges the rest once "[M]" is put in front, so
// "2+" is parsed as "[M]2+".
bool IsChargeOnly(const std::string& t) {
    return !t.empty() && (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '+' ||
                          t[0] == '-' || t.rfind("\u2212", 0) == 0);
}

// A count in a sentence: up to 15 significant digits, '.' as the decimal point.
std::string CountText(double x) {
    char buf[64];
    // Stopping at 15 digits hides binary rounding: 0.1 + 0.2 is written as 0.3.
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 15);
    return std::string(buf, r.ptr);
}

}  // namespace

IonComposition ResolveIon(const std::string& typed, std::span<const double> atoms, double weight,
                          std::span<const double> weights, const FormulaLibrary& library) {
    const std::string text = Trim(typed);
    IonComposition out;
    // The IonTextError thrown in here passes the handler unchanged, as it is not an IonError; only
    // parse errors are reworded.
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
    // The multiplier scales M alone: [2M+Na]+ is twice M plus a single Na.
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
        // The atoms of one unit of the part, summed over its lines without sign or count. They are
        // kept in partAtoms so that a failed loss can be traced to its part.
        std::vector<double> own(elements, 0.0);
        for (const FormulaLine& l : lines)
            for (size_t k = 0; k < l.counts.size() && k < elements; ++k)
                own[k] += static_cast<double>(l.scale) * l.counts[k];
        // For "-2Cl" n is -2 and own holds 1 Cl, so an M with 2 Cl ends at 0.
        const double n = static_cast<double>(part.count) * part.sign;
        for (size_t k = 0; k < elements; ++k)
            if (own[k] != 0) {
                out.atoms[k] += n * own[k];
                out.weight += n * own[k] * (k < weights.size() ? weights[k] : 0.0);
            }
        partAtoms.push_back(std::move(own));
    }
    // Checked after all parts are applied, so a gain can make up for a loss written before it.
    for (size_t k = 0; k < elements; ++k) {
        // Fractional counts leave rounding residue: 0.3 less 3 times 0.1 is about -5.6e-17, which
        // becomes 0 instead of being refused.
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

bool IsSolventGroup(const std::string& file) {
    std::string base = file.substr(
        file.find_last_of("/\\") == std::string::npos ? 0 : file.find_last_of("/\\") + 1);
    // Cuts at the first dot, so "Solvents.old.txt" counts as well.
    base = base.substr(0, base.find('.'));
    for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return base == "solvents";
}

Molecule MoleculeWithoutSolvent(std::span<const MoleculeLine> lines,
                                std::span<const std::string> symbols,
                                std::span<const double> weights, bool keepSolvent) {
    const size_t n = weights.size();
    auto sum = [&](bool withSolvent) {
        std::vector<long double> atoms(n, 0.0L);
        for (const MoleculeLine& l : lines) {
            if (l.solvent && !withSolvent) continue;
            for (size_t k = 0; k < n && k < l.counts.size(); ++k)
                atoms[k] += l.scale * static_cast<long double>(l.counts[k]);
        }
        return atoms;
    };
    std::vector<std::string> named;
    for (const MoleculeLine& l : lines) {
        // Only solvent with a positive Scale is named, and an empty list later means there is
        // nothing to leave out.
        if (!l.solvent || !(l.scale > 0)) continue;
        std::vector<long double> one(n, 0.0L);
        for (size_t k = 0; k < n && k < l.counts.size(); ++k) one[k] = l.counts[k];
        // The composition is that of one unit, with the Scale written in front: "6 water (H2O)".
        // Both spans are cut to the shorter length because first() must not exceed a span's size.
        const std::string composition =
            HillFormula(symbols.first(std::min(symbols.size(), n)),
                        std::span<const long double>(one).first(std::min(symbols.size(), n)));
        const std::string name = Trim(l.name);
        named.push_back(
            CountText(static_cast<double>(l.scale)) + " " +
            (name.empty() || name == composition ? composition : name + " (" + composition + ")"));
    }
    std::vector<long double> atoms = sum(keepSolvent || named.empty());
    bool any = false;
    for (long double a : atoms) any = any || a > 0;
    Molecule m;
    std::string list;
    for (size_t i = 0; i < named.size(); ++i)
        list += (i == 0 ? "" : i + 1 == named.size() ? " and " : ", ") + named[i];
    // Without solvent no atoms remain, so the sum is taken again with it, and leftOut stays false.
    if (!named.empty() && !keepSolvent && !any) {
        atoms = sum(true);
        m.note = "The formula is all solvent (" + list + "): M keeps it.";
    } else if (!named.empty() && !keepSolvent) {
        m.leftOut = true;
        m.note =
            "Left out of M as solvent of crystallisation: " + list + ". M is " +
            HillFormula(symbols.first(std::min(symbols.size(), n)),
                        std::span<const long double>(atoms).first(std::min(symbols.size(), n))) +
            ".";
    }
    long double weight = 0;
    m.atoms.assign(n, 0.0);
    for (size_t k = 0; k < n; ++k) {
        m.atoms[k] = static_cast<double>(atoms[k]);
        // Summed in long double and narrowed once at the end, so fractional Scales lose little
        // precision.
        if (atoms[k] != 0) weight += atoms[k] * static_cast<long double>(weights[k]);
    }
    m.weight = static_cast<double>(weight);
    return m;
}

}  // namespace tess::chem
