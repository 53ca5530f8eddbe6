#include "chem/Ion.h"

#include <cctype>
#include <climits>

namespace tess::chem {

namespace {

constexpr long long kMaxCharge = 1000;

// Characters are counted from 1, a multi-byte UTF-8 character as one.
int Position(std::string_view s, size_t byte) {
    int pos = 1;
    for (size_t i = 0; i < byte && i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++pos;
    return pos;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimView(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// A single Latin-1 byte at the end after an ASCII character, so never the last byte of a UTF-8
// character (U+2077 ends in the byte of the Latin-1 dot).
bool EndsWithLatin1(std::string_view s, char byte) {
    return !s.empty() && s.back() == byte &&
           (s.size() < 2 || static_cast<unsigned char>(s[s.size() - 2]) < 0x80);
}

// A sign at the end of s: +1, -1 or 0, and its length in bytes.
int SignAtEnd(std::string_view s, size_t& len) {
    for (auto [text, sign] : {std::pair<std::string_view, int>{"+", 1},
                              {"-", -1},
                              {"\u2212", -1},
                              {"\u207a", 1},
                              {"\u207b", -1}})
        if (EndsWith(s, text)) {
            len = text.size();
            return sign;
        }
    len = 0;
    return 0;
}

bool RadicalAtEnd(std::string_view s, size_t& len) {
    for (std::string_view dot : {"\u2022", "\u00b7"})
        if (EndsWith(s, dot)) {
            len = dot.size();
            return true;
        }
    if (EndsWithLatin1(s, '\xb7')) return len = 1, true;
    len = 0;
    return false;
}

// A digit at the end of s: its value, its length, and whether it is a superscript.
int DigitAtEnd(std::string_view s, size_t& len, bool& superscript) {
    if (!s.empty() && s.back() >= '0' && s.back() <= '9') {
        len = 1;
        superscript = false;
        return s.back() - '0';
    }
    static const std::string_view sup[10] = {"\u2070", "\u00b9", "\u00b2", "\u00b3", "\u2074",
                                             "\u2075", "\u2076", "\u2077", "\u2078", "\u2079"};
    for (int d = 0; d < 10; ++d)
        if (EndsWith(s, sup[d])) {
            len = sup[d].size();
            superscript = true;
            return d;
        }
    // The Latin-1 bytes of ¹ ² ³, as a single-byte text holds them.
    for (auto [byte, d] : {std::pair<char, int>{'\xb9', 1}, {'\xb2', 2}, {'\xb3', 3}})
        if (EndsWithLatin1(s, byte)) {
            len = 1;
            superscript = true;
            return d;
        }
    len = 0;
    return -1;
}

// The charge at the end of `s`, if any: sets charge, radical, and shortens `s` to what stands
// before it (the '^' or blank in front removed). `whole` and `offset` place errors in the text.
struct ChargeEnd {
    int charge = 0;
    bool radical = false;
    bool digitsAfterAtom = false;  // digits straight after a symbol or ')', read as atoms
};

ChargeEnd ReadChargeAtEnd(std::string_view& s, std::string_view whole, bool afterBracket) {
    ChargeEnd c;
    // The character position in `whole` of the byte that follows `rest`.
    auto at = [&](std::string_view rest) {
        return Position(whole, static_cast<size_t>(rest.data() - whole.data()) + rest.size());
    };
    std::string_view rest = s;
    size_t len = 0;
    const bool dotAfter = RadicalAtEnd(rest, len);
    if (dotAfter) rest.remove_suffix(len);
    int sign = 0, signs = 0;
    for (;;) {
        const int sg = SignAtEnd(rest, len);
        if (sg == 0 || (sign != 0 && sg != sign)) break;
        sign = sg;
        ++signs;
        rest.remove_suffix(len);
    }
    if (signs == 0) return c;  // no charge; a lone dot belongs to the formula
    c.radical = dotAfter;
    if (!c.radical && RadicalAtEnd(rest, len)) {
        c.radical = true;
        rest.remove_suffix(len);
    }
    // The count in front of the signs.
    long long count = 0, scale = 1;
    int digits = 0;
    bool superscript = false, ascii = false;
    std::string_view beforeDigits = rest;
    for (;;) {
        bool sup = false;
        const int d = DigitAtEnd(rest, len, sup);
        if (d < 0) break;
        if (digits > 0 && sup != superscript) break;
        superscript = sup;
        ascii = !sup;
        if (scale > kMaxCharge) throw IonError("The charge is too large", at(rest));
        count += d * scale;
        scale *= 10;
        ++digits;
        rest.remove_suffix(len);
    }
    if (digits > 0 && signs > 1)
        throw IonError(
            "Write the charge either as a count and one sign (3+) or as repeated signs "
            "(+++), not both",
            at(rest));
    bool separated = false;
    if (!rest.empty() && (rest.back() == '^' || IsBlank(rest.back()))) separated = true;
    const bool afterAtom =
        !rest.empty() &&
        (std::isalpha(static_cast<unsigned char>(rest.back())) || rest.back() == ')');
    if (digits > 0 && ascii && !separated && afterAtom && !afterBracket) {
        // NH4+, Fe3+: the digits are taken as the atom count of what stands before them.
        c.digitsAfterAtom = true;
        rest = beforeDigits;
        count = 0;
        digits = 0;
    }
    if (digits == 0) count = signs;
    if (count == 0) throw IonError("A charge of 0 is no charge", at(rest));
    if (count > kMaxCharge) throw IonError("The charge is too large", at(rest));
    while (!rest.empty() && (rest.back() == '^' || IsBlank(rest.back()))) rest.remove_suffix(1);
    c.charge = static_cast<int>(count) * sign;
    s = rest;
    return c;
}

size_t SkipBlanks(std::string_view s, size_t i) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    return i;
}

// A sign at position i: +1, -1 or 0, and its length.
int SignAt(std::string_view s, size_t i, size_t& len) {
    if (i < s.size() && s[i] == '+') return len = 1, +1;
    if (i < s.size() && s[i] == '-') return len = 1, -1;
    if (s.substr(i, 3) == "\u2212") return len = 3, -1;
    len = 0;
    return 0;
}

long long ReadCount(std::string_view s, size_t& i, std::string_view whole, const char* what) {
    long long n = 0;
    const size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        n = n * 10 + (s[i] - '0');
        if (n > 1'000'000)
            throw IonError(std::string("The ") + what + " is too large", Position(whole, start));
        ++i;
    }
    if (i == start) return 1;
    if (n == 0)
        throw IonError(std::string("The ") + what + " must not be 0", Position(whole, start));
    return n;
}

std::string MinusSign(int sign) { return sign < 0 ? "\u2212" : "+"; }

}  // namespace

IonError::IonError(const std::string& m, int pos)
    : std::runtime_error(m + " at position " + std::to_string(pos)), message(m), position(pos) {}

bool IsAdductNotation(std::string_view text) {
    const std::string_view s = TrimView(text);
    if (s.empty() || s[0] != '[') return false;
    size_t i = SkipBlanks(s, 1);
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i >= s.size() || s[i] != 'M') return false;
    i = SkipBlanks(s, i + 1);
    size_t len = 0;
    return i < s.size() && (s[i] == ']' || SignAt(s, i, len) != 0);
}

Ion SplitCharge(std::string_view text) {
    std::string_view s = TrimView(text);
    Ion ion;
    std::string_view formula = s;
    const ChargeEnd c = ReadChargeAtEnd(formula, text, false);
    formula = TrimView(formula);
    if (c.charge != 0 && formula.empty())
        throw IonError("A charge needs a formula in front of it", 1);
    ion.formula = std::string(formula);
    ion.charge = c.charge;
    ion.radical = c.radical;
    if (c.digitsAfterAtom) {
        // The last run of digits of the formula, which could have been the charge.
        size_t d = formula.size();
        while (d > 0 && formula[d - 1] >= '0' && formula[d - 1] <= '9') --d;
        const std::string head(formula.substr(0, d)), digits(formula.substr(d));
        ion.note = "\"" + std::string(s) + "\" is read as " + ion.formula + " with the charge " +
                   ChargeText(ion.charge, false) + "; for " + head + " with the charge " + digits +
                   (ion.charge > 0 ? "+" : "-") + " write " + head + "^" + digits +
                   (ion.charge > 0 ? "+" : "-") + ".";
    }
    return ion;
}

Ion ParseAdduct(std::string_view text) {
    const std::string_view s = TrimView(text);
    const size_t lead = static_cast<size_t>(s.data() - text.data());
    auto pos = [&](size_t i) { return Position(text, lead + i); };
    Ion ion;
    ion.adduct = true;
    if (s.empty() || s[0] != '[') throw IonError("An ion in ESI notation starts with '['", pos(0));
    size_t i = SkipBlanks(s, 1);
    ion.multiplier = ReadCount(s, i, text, "count of M");
    i = SkipBlanks(s, i);
    if (i >= s.size() || s[i] != 'M') throw IonError("Expected M", pos(i));
    i = SkipBlanks(s, i + 1);
    for (;;) {
        if (i >= s.size()) throw IonError("The ']' is missing", pos(i));
        if (s[i] == ']') break;
        size_t len = 0;
        const int sign = SignAt(s, i, len);
        if (sign == 0) throw IonError("Expected '+', '-' or ']'", pos(i));
        i = SkipBlanks(s, i + len);
        IonPart part;
        part.sign = sign;
        part.count = ReadCount(s, i, text, "count of a part");
        i = SkipBlanks(s, i);
        const size_t start = i;
        int depth = 0;
        while (i < s.size()) {
            size_t l = 0;
            if (s[i] == '(') ++depth;
            if (s[i] == ')') --depth;
            if (depth <= 0 && (s[i] == ']' || SignAt(s, i, l) != 0)) break;
            ++i;
        }
        part.formula = std::string(TrimView(s.substr(start, i - start)));
        if (part.formula.empty())
            throw IonError("A part needs a formula after its sign", pos(start));
        ion.parts.push_back(part);
    }
    // s[i] == ']': the charge follows, and nothing else.
    std::string_view tail = s.substr(i + 1);
    if (TrimView(tail).empty())
        throw IonError("The charge is missing after ']' (for example [M+H]+ or [M-H]-)",
                       pos(s.size()));
    std::string_view before = tail;
    const ChargeEnd c = ReadChargeAtEnd(before, text, true);
    if (c.charge == 0 || !TrimView(before).empty())
        throw IonError("Expected the charge after ']' (2+, +, -, 2-)", pos(i + 1));
    ion.charge = c.charge;
    ion.radical = c.radical;
    return ion;
}

Ion ParseIon(std::string_view text) {
    return IsAdductNotation(text) ? ParseAdduct(text) : SplitCharge(text);
}

std::string ChargeText(int charge, bool radical) {
    if (charge == 0) return radical ? "\u2022" : "";
    const long long n = charge < 0 ? -static_cast<long long>(charge) : charge;
    return (n > 1 ? std::to_string(n) : "") + MinusSign(charge) + (radical ? "\u2022" : "");
}

std::string IonLabel(const Ion& ion) {
    if (!ion.adduct) {
        std::string f = ion.formula;
        const long long n = ion.charge < 0 ? -static_cast<long long>(ion.charge) : ion.charge;
        // A count after a symbol or ')' would read as atoms.
        if (n > 1 && !f.empty() && f.back() != ']') f += '^';
        return f + ChargeText(ion.charge, ion.radical);
    }
    std::string s = "[";
    if (ion.multiplier > 1) s += std::to_string(ion.multiplier);
    s += "M";
    for (const IonPart& p : ion.parts) {
        s += " " + MinusSign(p.sign) + " ";
        if (p.count > 1) s += std::to_string(p.count);
        s += p.formula;
    }
    return s + "]" + ChargeText(ion.charge, ion.radical);
}

}  // namespace tess::chem
