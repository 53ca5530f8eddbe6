#pragma once
// Ions as chemists type them. Two notations:
//
// A charge at the end of a formula:
//     NH4+  [Ru(bpy)3]2+  [Fe(CN)6]4-  SO4^2-  SO4 2-  SO4²⁻  C6H6+•  C6H6•+  Fe+++
//   The charge is a count and a sign ('+', '-', the minus sign U+2212, superscripts ⁺ ⁻ and ¹²³…)
//   or a repeated sign; a radical dot ('•' or '·') may stand before or after the sign. Digits
//   after ']', '^' or a blank are the charge, as chemists write complex ions. Digits straight
//   after a symbol or ')' can be read both ways (NH4+ is NH4 with 1+, or NH with 4+; Fe3+ the
//   other way round): they are read as the atom count, the charge is 1 per sign, and the ion
//   carries a note that says so and how to write the other reading (Fe^3+, Fe 3+).
//
// ESI notation for a neutral formula M:
//     [M+H]+  [M+Na]+  [M+2H]2+  [M-H]-  [M+HCOO]-  [2M+Na]+  [M]+  [M]+•  [M-Cl]+  [M-2Cl]2+
//   '[', an optional count of M, 'M', then any number of parts, each '+' or '-' (or '−'), an
//   optional count and a formula or fragment name, then ']' and the charge as above (always
//   required). Blanks may stand around the signs: "[M − 2Cl]2+".
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tess::chem {

// A text that is no ion. `position` counts characters from 1.
struct IonError : std::runtime_error {
    IonError(const std::string& message, int position);
    std::string message;
    int position;
};

struct IonPart {
    int sign = +1;  // +1 adds the part to M, -1 takes it away
    long long count = 1;
    std::string formula;  // as typed, trimmed: "H", "Na", "HCOO", "Cl", "PF6"
};

struct Ion {
    bool adduct = false;         // ESI notation around M
    long long multiplier = 1;    // the 2 of [2M+Na]+
    std::vector<IonPart> parts;  // ESI notation only
    std::string formula;         // charge notation only: the formula before the charge
    int charge = 0;              // 0: no charge was written
    bool radical = false;
    std::string note;  // the reading taken where the text could be read two ways, else ""
};

// True for text in ESI notation: '[', an optional count, 'M', then a sign or ']' ("[Mn(CO)5]" is
// a formula).
bool IsAdductNotation(std::string_view text);

// A formula with or without a charge at its end; no charge gives charge 0 and the text, trimmed,
// as the formula. Throws IonError for a charge that can be read two ways, a zero charge, a
// charge without formula.
Ion SplitCharge(std::string_view text);

// ESI notation; throws IonError naming the place.
Ion ParseAdduct(std::string_view text);

// Either notation, as the text shows.
Ion ParseIon(std::string_view text);

// "2+", "+", "3−", "+•": the charge as chemists write it after an ion, with the minus sign U+2212.
std::string ChargeText(int charge, bool radical);

// The ion as it goes into a sentence: "[M − 2Cl]2+", "[M + H]+", "[2M + Na]+", "[M]+•" (blanks
// around the signs, the minus sign U+2212); a charged formula as "[Ru(bpy)3]2+", "NH4+", "SO42−"
// with the charge written after it.
std::string IonLabel(const Ion& ion);

}  // namespace tess::chem
