#include "chem/Formula.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include "chem/Isotopes.h"
#include "core/NumberText.h"

namespace tess::chem {

FormulaError::FormulaError(const std::string& message_, int position_, const std::string& formula_,
                           const std::string& note)
    : PlatformError(message_ + "\nin \"" + formula_ + "\"" + (note.empty() ? "" : "\n" + note)),
      message(message_),
      position(position_),
      formula(formula_),
      note(note) {}

namespace {

// What a '.' is.
enum class Point : char { None, Decimal, Hydrate };

// One character of the formula: its code point and its bytes in the text, and what the reader
// finds out about it before reading the parts (kept together: one buffer per formula).
struct Char {
    char32_t cp;
    size_t byte;
    size_t len;
    int match = -1;  // the closing bracket of an opening one, and back
    int depth = 0;   // bracket depth (brackets count as outside)
    Point point = Point::None;
};

// UTF-8 where the bytes are valid UTF-8; any other byte stands for itself (Latin-1), so that a
// middle dot typed in an 8-bit encoding (B7) is still a middle dot. Subscript digits are digits.
void Decode(std::string_view s, std::vector<Char>& out) {
    out.clear();
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        size_t len = 1;
        char32_t cp = b;
        if (b >= 0xC2 && b <= 0xF4) {
            len = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            cp = b & (b < 0xE0 ? 0x1F : b < 0xF0 ? 0x0F : 0x07);
            bool ok = i + len <= s.size();
            for (size_t j = 1; ok && j < len; ++j) {
                const unsigned char c = static_cast<unsigned char>(s[i + j]);
                if ((c & 0xC0) != 0x80) ok = false;
                cp = (cp << 6) | (c & 0x3F);
            }
            // Overlong and out-of-range forms are not UTF-8.
            if (ok && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
                ok = false;
            if (!ok) {
                len = 1;
                cp = b;
            }
        }
        if (cp >= 0x2080 && cp <= 0x2089) cp = '0' + (cp - 0x2080);
        out.push_back({cp, i, len});
        i += len;
    }
}

bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0xA0; }
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsUpper(char32_t c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char32_t c) { return c >= 'a' && c <= 'z'; }
bool IsLetter(char32_t c) { return IsUpper(c) || IsLower(c); }
bool IsOpen(char32_t c) { return c == '(' || c == '['; }
bool IsClose(char32_t c) { return c == ')' || c == ']'; }
// Hydrate dots other than '*', which is one only outside brackets.
bool IsDot(char32_t c) {
    return c == '.' || c == 0xB7 || c == 0x2022 || c == 0x2219 || c == 0x22C5;
}
// ½, ¼ and ¾ as a multiplier.
long double FractionOf(char32_t c) {
    return c == 0xBD ? 0.5L : c == 0xBC ? 0.25L : c == 0xBE ? 0.75L : 0;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A stored fragment name against a typed one: '_' in the stored name matches a typed space.
bool NameMatches(const std::string& stored, std::string_view typed, bool ignoreCase) {
    if (stored.size() != typed.size()) return false;
    for (size_t i = 0; i < stored.size(); ++i) {
        char a = stored[i], b = typed[i];
        if (a == '_' && b == ' ') continue;
        if (ignoreCase) {
            a = Lower(a);
            b = Lower(b);
        }
        if (a != b) return false;
    }
    return true;
}

struct FragmentRef {
    int group = 0;
    int fragment = 0;
};

const Fragment& FragmentOf(const FormulaLibrary& lib, FragmentRef ref) {
    return lib.groups[ref.group - 1].fragments[ref.fragment - 1];
}

size_t HashOfCounts(const std::vector<int>& counts) {
    size_t h = counts.size();
    for (size_t k = 0; k < counts.size(); ++k)
        if (counts[k] != 0) h = h * 1000003u ^ (k * 7919u + static_cast<size_t>(counts[k]));
    return h;
}

// Calls fn(group index, fragment index) for every fragment that may have `counts`, in library
// order: through the index when there is one, else all of them.
template <class Fn>
void ForCandidatesByCounts(const FormulaLibrary& lib, const FormulaLibrary::Index* index,
                           const std::vector<int>& counts, Fn fn) {
    if (index) {
        const auto it = index->byCounts.find(HashOfCounts(counts));
        if (it == index->byCounts.end()) return;
        for (const auto& [g, f] : it->second) fn(static_cast<size_t>(g), static_cast<size_t>(f));
        return;
    }
    for (size_t g = 0; g < lib.groups.size(); ++g)
        for (size_t f = 0; f < lib.groups[g].fragments.size(); ++f) fn(g, f);
}

// Atoms of one element only (Cs, Ho, I3): such a fragment is never matched by a name typed in
// another case, which would turn the formula CS into caesium.
bool IsOneElement(const Fragment& f) {
    int elements = 0;
    for (int n : f.counts) elements += n != 0;
    return elements <= 1;
}

std::optional<FragmentRef> FindByName(const FormulaLibrary& lib, const FormulaLibrary::Index* index,
                                      std::string_view name, bool ignoreCase) {
    if (name.empty()) return std::nullopt;
    // A name in its exact case starts with the byte the stored one starts with (a typed name
    // never starts with a blank, which would match a stored '_').
    if (index && !ignoreCase && name[0] != ' ') {
        for (const auto& [g, f] : index->byFirstByte[static_cast<unsigned char>(name[0])])
            if (NameMatches(
                    lib.groups[static_cast<size_t>(g)].fragments[static_cast<size_t>(f)].name, name,
                    false))
                return FragmentRef{g + 1, f + 1};
        return std::nullopt;
    }
    for (size_t g = 0; g < lib.groups.size(); ++g) {
        const auto& fragments = lib.groups[g].fragments;
        for (size_t f = 0; f < fragments.size(); ++f)
            if (NameMatches(fragments[f].name, name, ignoreCase) &&
                (!ignoreCase || !IsOneElement(fragments[f])))
                return FragmentRef{static_cast<int>(g) + 1, static_cast<int>(f) + 1};
    }
    return std::nullopt;
}

std::optional<FragmentRef> FindByName(const FormulaLibrary& lib, const FormulaLibrary::Index* index,
                                      std::string_view name) {
    if (auto exact = FindByName(lib, index, name, false)) return exact;
    return FindByName(lib, index, name, true);
}

std::string CompositionOf(const FormulaLibrary& lib, const std::vector<int>& counts) {
    std::string text;
    const size_t n = std::min(counts.size(), static_cast<size_t>(lib.elements.size()));
    for (size_t k = 0; k < n; ++k) {
        // Most of the table's columns are 0: skipped eight at a time.
        if (k % 8 == 0 && k + 8 <= n) {
            std::uint64_t w[4];
            std::memcpy(w, counts.data() + k, sizeof w);
            if ((w[0] | w[1] | w[2] | w[3]) == 0) {
                k += 7;
                continue;
            }
        }
        if (counts[k] == 0) continue;
        text += lib.elements.symbol(static_cast<int>(k) + 1);
        if (counts[k] != 1) text += IntToStr(counts[k]);
    }
    return text;
}

// Counts in Hill order (C, H, then the others from A to Z), for messages: "C2H3O2".
std::string HillOf(const FormulaLibrary& lib, const std::vector<int>& counts) {
    std::vector<std::pair<std::string, int>> parts;
    bool carbon = false;
    for (size_t k = 0; k < counts.size() && k < static_cast<size_t>(lib.elements.size()); ++k)
        if (counts[k] != 0) {
            parts.emplace_back(lib.elements.symbol(static_cast<int>(k) + 1), counts[k]);
            carbon = carbon || lib.elements.symbol(static_cast<int>(k) + 1) == "C";
        }
    const auto rank = [&](const std::string& s) {
        return !carbon ? 2 : s == "C" ? 0 : s == "H" ? 1 : 2;
    };
    std::sort(parts.begin(), parts.end(), [&](const auto& a, const auto& b) {
        return std::make_pair(rank(a.first), a.first) < std::make_pair(rank(b.first), b.first);
    });
    std::string text;
    for (const auto& [symbol, n] : parts) text += symbol + (n != 1 ? IntToStr(n) : "");
    return text;
}

// The library fragment with exactly these counts: the first whose name says more than its
// composition text, failing that the first at all. Groups are searched in their listed order, or
// from the last one back (`lastGroupFirst`) for a solvent of crystallisation: the groups that
// come first hold ligands and ions (the aqua ligand "H2O", nbd of the same composition as
// toluene), and a group the user creates is listed after the shipped ones.
std::optional<FragmentRef> FindByComposition(const FormulaLibrary& lib,
                                             const FormulaLibrary::Index* index,
                                             const std::vector<int>& counts, bool lastGroupFirst) {
    // The fragments with these counts, in library order.
    std::vector<FragmentRef> same;
    ForCandidatesByCounts(lib, index, counts, [&](size_t g, size_t f) {
        if (lib.groups[g].fragments[f].counts == counts)
            same.push_back({static_cast<int>(g) + 1, static_cast<int>(f) + 1});
    });
    if (same.empty()) return std::nullopt;
    if (lastGroupFirst)
        std::stable_sort(same.begin(), same.end(),
                         [](FragmentRef a, FragmentRef b) { return a.group > b.group; });
    if (same.size() == 1) return same.front();  // whatever its name says
    const std::string composition = CompositionOf(lib, counts);
    for (const FragmentRef& ref : same) {
        const std::string& name = FragmentOf(lib, ref).name;
        if (name != composition && !name.empty()) return ref;
    }
    return same.front();
}

// The library's single-atom fragment of element `column`, for a symbol written outside any
// fragment: the first whose name says more than its symbol, failing that the first at all.
std::optional<FragmentRef> SingleAtomFragment(const FormulaLibrary& lib,
                                              const FormulaLibrary::Index* index, int column) {
    std::vector<int> counts(static_cast<size_t>(lib.elements.size()), 0);
    counts[static_cast<size_t>(column - 1)] = 1;
    return FindByComposition(lib, index, counts, false);
}

// The names of the groups the symbol may be mistaken for, "(nPr) or (iPr)" for Pr: a lower-case
// letter and the symbol. "" for none.
std::string AlikeNames(const FormulaLibrary& lib, const std::string& symbol) {
    std::string alike;
    for (const auto& g : lib.groups)
        for (const Fragment& f : g.fragments)
            if (f.name.size() == symbol.size() + 1 && f.name[0] >= 'a' && f.name[0] <= 'z' &&
                f.name.compare(1, std::string::npos, symbol) == 0 &&
                alike.find("(" + f.name + ")") == std::string::npos)
                alike += (alike.empty() ? "(" : " or (") + f.name + ")";
    return alike;
}

std::string Shortest(long double v) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v));
    return std::string(buf, res.ptr);
}

// An element or a library fragment met in the formula, with the product of the counts that
// apply to it.
struct Item {
    bool fragment = false;
    int column = 0;  // element k
    FragmentRef ref;
    long double factor = 1;
    int position = 0;  // of its first appearance, in characters from 0
};

// A line of a part before the part's lines are put in the order of their first appearance.
struct Pending {
    int position;
    FormulaLine line;
    int column;  // of an element line, else 0
};

// Buffers a reader of formula after formula keeps between them, so that each formula reuses
// the memory of the one before: its characters, its lines (each with a count per element of the
// table) and a part's pending lines and hydrate counts.
struct Scratch {
    std::vector<Char> chars;
    std::vector<FormulaLine> spare;  // lines of earlier formulas, their vectors to be refilled
    std::vector<Pending> pending;
    std::vector<long double> hydrateCounts;
    std::vector<Item> items;  // of the part being read
};

class Parser {
  public:
    Parser(std::string_view text, const FormulaLibrary& lib, bool suggest = true,
           Scratch* scratch = nullptr)
        : text_(text),
          chars_(scratch ? scratch->chars : ownChars_),
          lib_(lib),
          index_(lib.CurrentIndex()),
          suggest_(suggest),
          scratch_(scratch) {}

    FormulaReading Parse() {
        FormulaReading reading;
        Parse(reading);
        return reading;
    }
    // Appends the lines to `reading.lines` and the warnings to `reading.warnings`.
    void Parse(FormulaReading& reading);

  private:
    [[noreturn]] void Fail(const std::string& what, int at, const std::string& note = "") const {
        throw FormulaError(what + " at position " + std::to_string(at + 1), at + 1,
                           std::string(text_), note);
    }
    [[noreturn]] void Unknown(const std::string& token, int at, bool suggest = true) const;
    void Warn(const std::string& what) { warnings_.push_back(what); }

    std::string Bytes(int from, int to) const {  // characters [from, to)
        if (from >= to) return {};
        const size_t b = chars_[from].byte;
        const size_t e = to < static_cast<int>(chars_.size()) ? chars_[to].byte : text_.size();
        return std::string(text_.substr(b, e - b));
    }
    // Digits and '.' of characters [from, to) as ASCII (subscript digits become digits).
    std::string Ascii(int from, int to) const {
        std::string s;
        for (int k = from; k < to; ++k) s += static_cast<char>(At(k));
        return s;
    }
    char32_t At(int i) const {
        return i >= 0 && i < static_cast<int>(chars_.size()) ? chars_[i].cp : 0;
    }
    int Size() const { return static_cast<int>(chars_.size()); }
    int SkipSpaces(int i, int end) const {
        while (i < end && IsSpace(At(i))) ++i;
        return i;
    }
    int SkipDigits(int i, int end) const {
        while (i < end && IsDigit(At(i))) ++i;
        return i;
    }
    // A hydrate dot, '*' or a '.' that is no decimal point, outside brackets.
    bool IsBreak(int i) const {
        const char32_t c = At(i);
        if (chars_[i].depth != 0) return false;
        if (c == '.') return chars_[i].point != Point::Decimal;
        return IsDot(c) || c == '*';
    }

    void MatchBrackets();
    void ClassifyPoints();
    bool SolventFollows(int from, int to);
    // The end of the part that starts at `from`, and whether it ends at a blank before a number.
    int PartEnd(int from, bool& byBlank) const;

    // The longest library name made of letters that is written at `i` and ends there as a word,
    // among the fragments of more than one element.
    std::optional<std::pair<FragmentRef, int>> NameAt(int i, int to) const;
    std::vector<int> ElementsOf(int from, int to) const;  // columns, or empty if not all elements

    // A count after a symbol (`afterSymbol`: right after it) or a bracket; 1 without one.
    long double Count(int& i, int end, bool afterSymbol) const;
    long double Number(int from, int to, const char* what) const;
    // Appends the items of [from, to) to `items`.
    void Sequence(int from, int to, std::vector<Item>& items);
    void Lines(const std::vector<Item>& items, long double multiplier, bool hydrate, bool unknown,
               int from, int to, std::vector<FormulaLine>& out) const;
    std::optional<std::string> CaseSuggestion() const;
    // At the element symbol that starts at `start`: a warning where the capitals from there
    // spell a library name in another case, or bring in D or T (see the header).
    void CapitalsWarning(int start, int to);

    // A fresh line, made of a spare one where there is one: its counts keep their memory.
    FormulaLine NewLine() const {
        if (!scratch_ || scratch_->spare.empty()) return {};
        FormulaLine line = std::move(scratch_->spare.back());
        scratch_->spare.pop_back();
        line.scale = 1;
        line.counts.clear();
        line.name.clear();
        line.group = 0;
        line.fragment = 0;
        line.selected = false;
        return line;
    }

    std::string_view text_;
    std::vector<Char> ownChars_;
    std::vector<Char>& chars_;  // ownChars_, or the scratch's
    const FormulaLibrary& lib_;
    const FormulaLibrary::Index* index_;  // or nullptr: then the reader scans the library
    bool suggest_;
    Scratch* scratch_;  // or nullptr
    std::vector<std::string> warnings_;
    int warnedTo_ = -1;  // a warning already covers the characters before this one
};

void Parser::Unknown(const std::string& token, int at, bool suggest) const {
    std::string note;
    if (token == "D" || token == "T") {
        note = "This data folder's element table has no " + token + " (" +
               chem::ElementName(token) +
               "): the folder was made by an earlier version of Tessaline and is kept as it is. A "
               "new data folder has D and T: rename the folder and start Tessaline again to have "
               "it made from the shipped data set (tessaline-cli reads the shipped set with "
               "--data).";
        Fail("Unknown element '" + token + "'", at, note);
    }
    if (const auto ref = FindByName(lib_, index_, token))
        note = "Fragment names are written in brackets: (" + token + ")";
    if (suggest_ && suggest)
        if (const auto s = CaseSuggestion()) note += (note.empty() ? "" : "\n") + *s + "?";
    for (const auto& g : lib_.groups)
        if (!g.fault.empty())
            note += (note.empty() ? "" : "\n") + ("Not searched whole: " + g.fault);
    Fail("Unknown element or fragment '" + token + "'", at, note);
}

void Parser::MatchBrackets() {
    // The brackets still open, at most one more than the deepest nesting read.
    int open[kMaxBracketDepth + 1];
    int depth = 0;
    for (int i = 0; i < Size(); ++i) {
        const char32_t c = chars_[i].cp;
        if (IsOpen(c)) {
            chars_[i].depth = depth;
            open[depth++] = i;
            if (depth > kMaxBracketDepth)
                Fail("Brackets nested deeper than " + std::to_string(kMaxBracketDepth) + " levels",
                     i);
        } else if (IsClose(c)) {
            if (depth == 0 || (c == ')') != (At(open[depth - 1]) == '('))
                Fail(std::string("Unbalanced bracket '") + static_cast<char>(c) + "'", i);
            chars_[open[depth - 1]].match = i;
            chars_[i].match = open[depth - 1];
            --depth;
            chars_[i].depth = depth;
        } else {
            chars_[i].depth = depth;
        }
    }
    if (depth != 0)
        Fail(std::string("Unbalanced bracket '") + static_cast<char>(At(open[depth - 1])) + "'",
             open[depth - 1]);
}

// Whether [from, to) is a solvent of crystallisation: a bracketed library name, or whole atoms
// of a composition that a library fragment of two atoms or more has.
bool Parser::SolventFollows(int from, int to) {
    const int body = SkipSpaces(from, to);
    if (body == to) return false;
    const size_t warned = warnings_.size();
    const int warnedTo = warnedTo_;
    std::vector<Item> items;
    try {
        Sequence(body, to, items);
    } catch (const FormulaError&) {
        warnings_.resize(warned);
        warnedTo_ = warnedTo;
        return false;
    }
    warnings_.resize(warned);
    warnedTo_ = warnedTo;
    std::vector<int> counts(static_cast<size_t>(lib_.elements.size()), 0);
    bool named = false;
    int atoms = 0;
    for (const Item& item : items) {
        if (item.factor != std::trunc(item.factor)) return false;
        if (item.fragment) {
            named = true;
            continue;
        }
        counts[item.column - 1] += static_cast<int>(item.factor);
        atoms += static_cast<int>(item.factor);
    }
    if (named) return true;
    return atoms >= 2 && FindByComposition(lib_, index_, counts, true).has_value();
}

void Parser::ClassifyPoints() {
    const int n = Size();
    std::vector<int> open;  // undecided points
    bool surelyDecimal = false;
    for (int i = 0; i < n; ++i) {
        if (At(i) != '.') continue;
        const bool between = IsDigit(At(i - 1)) && IsDigit(At(i + 1));
        if (!between) {
            chars_[i].point = Point::Hydrate;
            continue;
        }
        int k = i - 1;
        while (k > 0 && IsDigit(At(k - 1))) --k;
        const char32_t before = At(k - 1);
        // A decimal multiplier at the start of a part (X·2.5H2O, C6H6.0.5H2O), or any decimal
        // inside brackets.
        if (chars_[i].depth > 0 || !(k > 0 && (IsLetter(before) || IsClose(before)))) {
            chars_[i].point = Point::Decimal;
            continue;
        }
        const int j = SkipDigits(i + 1, n);
        const int q = SkipSpaces(j, n);
        if (Ascii(k, i).find_first_not_of('0') == std::string::npos || q == n ||
            (IsDot(At(q)) && !(At(q) == '.' && IsDigit(At(q + 1)))) || At(q) == '*' ||
            (q > j && (IsDigit(At(q)) || FractionOf(At(q))))) {
            chars_[i].point = Point::Decimal;
            surelyDecimal = true;
            continue;
        }
        if (At(j) == '.' && IsDigit(At(j + 1))) {
            chars_[i].point = Point::Hydrate;  // C6H6.0.5H2O: the multiplier 0.5
            continue;
        }
        int end = j;
        while (end < n && !(chars_[end].depth == 0 && (IsDot(At(end)) || At(end) == '*'))) ++end;
        if (SolventFollows(j, end)) {
            chars_[i].point = Point::Hydrate;
            continue;
        }
        open.push_back(i);
    }
    for (int i : open) {
        if (surelyDecimal) {
            chars_[i].point = Point::Decimal;
            continue;
        }
        int k = i - 1;
        while (k > 0 && IsDigit(At(k - 1))) --k;
        int start = k - 1;
        if (IsClose(At(start)))
            start = chars_[start].match;
        else
            while (start > 0 && IsLower(At(start))) --start;
        const int j = SkipDigits(i + 1, n);
        const std::string hydrate = Bytes(0, i) + "\u00B7" + Bytes(i + 1, n);
        const std::string decimal = Bytes(0, start) + "(" + Bytes(start, j) + ")" + Bytes(j, n);
        Fail("'.' may be a decimal point or a hydrate dot", i,
             "Write " + hydrate + " (or with '*') for a hydrate, " + decimal + " for " +
                 Ascii(k, j) + " atoms");
    }
}

int Parser::PartEnd(int from, bool& byBlank) const {
    byBlank = false;
    const int n = Size();
    int to = from;
    bool body = false;  // a symbol or a bracket seen in this part
    for (; to < n; ++to) {
        const char32_t c = At(to);
        if (IsBreak(to)) return to;
        if (chars_[to].depth == 0 && (IsLetter(c) || IsClose(c))) body = true;
        // "NaCl 2H2O": a blank, a number and a formula outside brackets begin a new part.
        if (body && chars_[to].depth == 0 && IsSpace(c)) {
            const int d = SkipSpaces(to, n);
            if (!IsDigit(At(d)) && !FractionOf(At(d))) continue;
            int e = SkipDigits(d, n);
            if (At(e) == '.' && chars_[e].point == Point::Decimal) e = SkipDigits(e + 1, n);
            if (FractionOf(At(e))) ++e;
            const int f = SkipSpaces(e, n);
            if (IsUpper(At(f)) || IsOpen(At(f))) {
                byBlank = true;
                return to;
            }
        }
    }
    return to;
}

std::optional<std::pair<FragmentRef, int>> Parser::NameAt(int i, int to) const {
    int word = i;
    while (word < to && IsLetter(At(word))) ++word;
    std::optional<std::pair<FragmentRef, int>> best;
    const auto consider = [&](size_t g, size_t f) {
        const auto& fragments = lib_.groups[g].fragments;
        {
            const std::string& name = fragments[f].name;
            const int len = static_cast<int>(name.size());
            if (len == 0 || i + len > word || (best && best->second >= len)) return;
            if (IsLower(At(i + len))) return;  // not the end of a word
            bool same = true;
            for (int k = 0; k < len && same; ++k)
                same = IsLetter(static_cast<unsigned char>(name[k])) &&
                       At(i + k) == static_cast<unsigned char>(name[k]);
            // The metal Ac is no abbreviation (checked last: it scans the fragment's counts).
            if (same && !IsOneElement(fragments[f]))
                best = {{static_cast<int>(g) + 1, static_cast<int>(f) + 1}, len};
        }
    };
    if (i < to && At(i) < 256) {
        if (index_) {
            for (const FormulaLibrary::Index::Word& w : index_->words[At(i)]) {
                const int len = static_cast<int>(w.name.size());
                if (i + len > word || (best && best->second >= len)) continue;
                if (IsLower(At(i + len))) continue;  // not the end of a word
                bool same = true;
                for (int k = 1; k < len && same; ++k)
                    same = At(i + k) == static_cast<unsigned char>(w.name[k]);
                if (same) best = {{w.group + 1, w.fragment + 1}, len};
            }
            return best;
        }
    }
    for (size_t g = 0; g < lib_.groups.size(); ++g)
        for (size_t f = 0; f < lib_.groups[g].fragments.size(); ++f) consider(g, f);
    return best;
}

std::vector<int> Parser::ElementsOf(int from, int to) const {
    std::vector<int> columns;
    int i = from;
    while (i < to) {
        if (!IsUpper(At(i))) return {};
        int e = i + 1;
        while (e < to && IsLower(At(e))) ++e;
        const int column = lib_.elements.Column(Bytes(i, e));
        if (column == 0) return {};
        columns.push_back(column);
        i = e;
    }
    return columns;
}

long double Parser::Number(int from, int to, const char* whatText) const {
    // Most counts are a few digits: their value without a text or a conversion. The same value
    // as the conversion below gives for a whole number of up to 15 digits.
    if (to - from <= 6) {
        long value = 0;
        bool digitsOnly = true;
        for (int k = from; k < to && digitsOnly; ++k) {
            const char32_t c = At(k);
            digitsOnly = c >= '0' && c <= '9';
            value = value * 10 + static_cast<long>(c - '0');
        }
        if (digitsOnly && value != 0 && value <= static_cast<long>(kMaxAtoms))
            return static_cast<long double>(value);
    }
    const std::string what = whatText;
    const std::string digits = Ascii(from, to);
    if (digits.size() > 15) Fail(what + " '" + Bytes(from, to) + "' is too large", from);
    double value = 0;
    const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (res.ec != std::errc() || res.ptr != digits.data() + digits.size() || !std::isfinite(value))
        Fail(what + " '" + Bytes(from, to) + "' is not a number", from);
    if (value == 0)
        Fail(what + " '" + Bytes(from, to) + "' is zero", from,
             "Leave out what is not there: a zero count or multiplier is refused.");
    if (value > kMaxAtoms)
        Fail(what + " '" + Bytes(from, to) + "' is too large", from,
             "At most 1000000 atoms of one element.");
    return value;
}

long double Parser::Count(int& i, int end, bool afterSymbol) const {
    int j = afterSymbol ? i : SkipSpaces(i, end);
    if (j >= end || !IsDigit(At(j))) return 1;
    const int start = j;
    j = SkipDigits(j, end);
    if (j + 1 < end && At(j) == '.' && chars_[j].point == Point::Decimal && IsDigit(At(j + 1)))
        j = SkipDigits(j + 1, end);
    else if (j + 1 < end && At(j) == ',' && IsDigit(At(j + 1)))
        Fail("Count '" + Bytes(start, SkipDigits(j + 1, end)) +
                 "' is not a number (decimals take a '.')",
             start);
    const long double value = Number(start, j, "Count");
    i = j;
    return value;
}

void Parser::Sequence(int from, int to, std::vector<Item>& items) {
    items.reserve(items.size() + static_cast<size_t>(std::min(to - from, 16)));
    int i = from;
    bool afterSymbol = false;
    const auto fragmentItem = [&](FragmentRef ref, int start, int end) {
        if (At(end) == '*' && FindByName(lib_, index_, Bytes(start, end) + "*", false))
            Fail(
                "Unknown element or fragment '" + Bytes(start, end + 1) + "'", start,
                "Fragment names with '*' are written in brackets: (" + Bytes(start, end + 1) + ")");
        Item item;
        item.fragment = true;
        item.ref = ref;
        item.position = start;
        i = end;
        item.factor = Count(i, to, true);
        items.push_back(item);
    };
    while (i < to) {
        const int spaced = SkipSpaces(i, to);
        const bool blank = spaced > i;
        i = spaced;
        if (i >= to) break;
        const char32_t c = At(i);
        const int start = i;
        if (IsUpper(c)) {
            int e = i + 1;
            while (e < to && IsLower(At(e))) ++e;
            const std::string symbol = Bytes(start, e);
            const int column = lib_.elements.Column(symbol);
            const auto name = NameAt(start, to);
            if (name && name->second != e - start) {
                // A name longer than the symbol: OAc, PPN, BArF, THF, Et (no symbol at all).
                const int nameEnd = start + name->second;
                const std::vector<int> columns = ElementsOf(start, nameEnd);
                const Fragment& f = FragmentOf(lib_, name->first);
                std::vector<int> asElements(static_cast<size_t>(lib_.elements.size()), 0);
                bool anyUnweighed = false;
                std::string unweighed;
                for (int k : columns) {
                    ++asElements[k - 1];
                    const std::string& sym = lib_.elements.symbol(k);
                    if (!chem::HasStandardAtomicWeight(sym)) {
                        anyUnweighed = true;
                        unweighed = sym + " (" + chem::ElementName(sym) + ")";
                    }
                }
                std::vector<int> fc = f.counts;
                fc.resize(static_cast<size_t>(lib_.elements.size()), 0);
                if (columns.empty() || anyUnweighed) {
                    if (!columns.empty())
                        Warn("'" + f.name + "' at position " + std::to_string(start + 1) +
                             " read as the fragment " + f.name + " (" + HillOf(lib_, fc) +
                             "), not as elements: " + unweighed + " has no stable isotope");
                    warnedTo_ = nameEnd;
                    fragmentItem(name->first, start, nameEnd);
                    afterSymbol = true;
                    continue;
                }
                if (fc != asElements && start >= warnedTo_) {
                    std::string list;
                    for (size_t k = 0; k < columns.size(); ++k)
                        list += (k ? ", " : "") + lib_.elements.symbol(columns[k]);
                    Warn("'" + Bytes(start, nameEnd) + "' at position " +
                         std::to_string(start + 1) + " read as the elements " + list +
                         "; for the fragment " + f.name + " write (" + f.name + ")");
                    warnedTo_ = nameEnd;
                }
            } else if (name && column != 0 &&
                       !chem::HasStandardAtomicWeight(symbol)) {  // Ts, Ac as fragment names
                std::vector<int> fc = FragmentOf(lib_, name->first).counts;
                fc.resize(static_cast<size_t>(lib_.elements.size()), 0);
                std::vector<int> one(static_cast<size_t>(lib_.elements.size()), 0);
                one[column - 1] = 1;
                if (fc != one) {
                    Warn("'" + symbol + "' at position " + std::to_string(start + 1) +
                         " read as the fragment " + symbol + " (" + HillOf(lib_, fc) +
                         "), not the element " + chem::ElementName(symbol) +
                         ", which has no stable isotope");
                    fragmentItem(name->first, start, e);
                    afterSymbol = true;
                    continue;
                }
            } else if (name && column == 0) {
                fragmentItem(name->first, start, e);
                afterSymbol = true;
                continue;
            }
            if (column == 0) Unknown(symbol, start);
            if (start >= warnedTo_ && IsUpper(At(start + 1))) CapitalsWarning(start, to);
            if (start >= warnedTo_) {
                // Pr, read as praseodymium where propyl may be meant: (nPr), (iPr).
                const std::string& alike = index_ ? index_->alike[static_cast<size_t>(column - 1)]
                                                  : AlikeNames(lib_, symbol);
                if (!alike.empty())
                    Warn("'" + symbol + "' at position " + std::to_string(start + 1) +
                         " read as the element " + symbol + " (" + chem::ElementName(symbol) +
                         "); for the group write " + alike);
            }
            Item item;
            item.column = column;
            item.position = start;
            i = e;
            item.factor = Count(i, to, true);
            items.push_back(item);
            afterSymbol = true;
        } else if (IsLower(c)) {
            if (const auto name = NameAt(start, to)) {  // nBu, py, en
                fragmentItem(name->first, start, start + name->second);
                afterSymbol = true;
                continue;
            }
            int e = i;
            while (e < to && !IsSpace(At(e)) && !IsOpen(At(e)) && !IsClose(At(e)) && !IsDot(At(e)))
                ++e;
            while (e > i + 1 && !IsLetter(At(e - 1)) && At(e - 1) != '*') --e;
            int word = i;
            while (word < to && IsLetter(At(word))) ++word;
            const std::string whole = Bytes(start, e);
            Unknown(FindByName(lib_, index_, whole) ? whole : Bytes(start, word), start);
        } else if (IsOpen(c)) {
            const int close = chars_[i].match;
            const int innerFrom = SkipSpaces(i + 1, close);
            int innerTo = close;
            while (innerTo > innerFrom && IsSpace(At(innerTo - 1))) --innerTo;
            if (innerFrom == innerTo)
                Fail("Empty brackets '" + Bytes(i, i + 1) + Bytes(close, close + 1) + "'", i);
            const std::string inner = Bytes(innerFrom, innerTo);
            std::vector<Item> sub;
            const int digitsEnd = SkipDigits(innerFrom, innerTo);
            int labelEnd = digitsEnd + 1;
            while (labelEnd < innerTo && IsLower(At(labelEnd))) ++labelEnd;
            if (c == '[' && digitsEnd > innerFrom && IsUpper(At(digitsEnd)) &&
                labelEnd == innerTo) {
                // An isotope label: [2H] and [3H] are D and T.
                const std::string label = Ascii(innerFrom, digitsEnd) + Bytes(digitsEnd, innerTo);
                std::string symbol = label == "2H" ? "D" : label == "3H" ? "T" : "";
                if (symbol.empty())
                    Fail("Isotope label '[" + inner + "]' is not supported", i,
                         "Of the labelled atoms only [2H] (D) and [3H] (T) can be written.");
                const int column = lib_.elements.Column(symbol);
                if (column == 0) Unknown(symbol, i);
                Item item;
                item.column = column;
                item.position = start;
                sub.push_back(item);
            } else if (const auto exact = FindByName(lib_, index_, inner, false)) {
                Item item;
                item.fragment = true;
                item.ref = *exact;
                item.position = start;
                sub.push_back(item);
            } else {
                const size_t warned = warnings_.size();
                const int warnedTo = warnedTo_;
                try {
                    Sequence(innerFrom, innerTo, sub);
                } catch (const FormulaError&) {
                    warnings_.resize(warned);
                    warnedTo_ = warnedTo;
                    if (const auto ref = FindByName(lib_, index_, inner, true)) {
                        Item item;
                        item.fragment = true;
                        item.ref = *ref;
                        item.position = start;
                        sub = {item};
                    } else {
                        // A content that cannot be a formula (a name in lower case, or with
                        // characters no formula has) is reported whole: "(bpyy)" is 'bpyy'.
                        bool nameLike = IsLower(At(innerFrom));
                        for (int k = innerFrom; k < innerTo; ++k) {
                            const char32_t d = At(k);
                            if (d < 0x20 || d == 0x7F) throw;  // named by its code
                            if (!IsLetter(d) && !IsDigit(d) && !IsSpace(d) && !IsOpen(d) &&
                                !IsClose(d) && d != '.' && d != ',')
                                nameLike = true;
                        }
                        if (nameLike) Unknown(inner, innerFrom, false);
                        throw;
                    }
                }
            }
            i = close + 1;
            const long double n = Count(i, to, false);
            for (Item& item : sub) {
                item.factor *= n;
                if (item.factor > kMaxAtoms)
                    Fail("Count " + Shortest(item.factor) + " of '" +
                             (item.fragment ? FragmentOf(lib_, item.ref).name
                                            : lib_.elements.symbol(item.column)) +
                             "' is too large",
                         close, "At most 1000000 atoms of one element.");
                items.push_back(item);
            }
            afterSymbol = false;
        } else if (IsDigit(c)) {
            const int e = SkipDigits(i, to);
            Fail("Unexpected count '" + Bytes(start, e) + "'", start,
                 blank && afterSymbol ? "A count is written right after its symbol, with no blank."
                                      : "");
        } else if (c == '.' && chars_[i].point != Point::Decimal && chars_[i].depth > 0) {
            Fail("Unexpected '.' inside brackets", start,
                 "A '.' inside brackets is only a decimal point; hydrate dots go outside.");
        } else if (c < 0x20 || c == 0x7F) {
            // Invisible in a message: named by its code.
            char code[8];
            std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(c));
            Fail(std::string("Control character U+") + code, start);
        } else {
            Unknown(Bytes(start, start + 1), start);
        }
    }
}

void Parser::CapitalsWarning(int start, int to) {
    const size_t nelem = static_cast<size_t>(lib_.elements.size());
    // The symbols of [start, end) with their counts, when the reader takes them all as elements.
    std::vector<int> counts;
    std::string list;
    bool heavy[2] = {false, false};  // D, T among them
    const auto asElements = [&](int end) {
        counts.assign(nelem, 0);
        list.clear();
        heavy[0] = heavy[1] = false;
        int symbols = 0;
        for (int p = start; p < end;) {
            if (!IsUpper(At(p))) return 0;
            int e = p + 1;
            while (e < end && IsLower(At(e))) ++e;
            const int column = lib_.elements.Column(Bytes(p, e));
            if (column == 0 || (p > start && NameAt(p, to))) return 0;
            int d = SkipDigits(e, end);
            long n = 1;
            if (d > e) {
                if (d - e > 6) return 0;
                n = std::stol(Ascii(e, d));
            }
            counts[static_cast<size_t>(column - 1)] += static_cast<int>(n);
            const std::string symbol = Bytes(p, e);
            heavy[0] = heavy[0] || symbol == "D";
            heavy[1] = heavy[1] || symbol == "T";
            list += (list.empty() ? "" : ", ") + Bytes(p, d);
            ++symbols;
            p = d;
        }
        return symbols;
    };
    const auto heavyNote = [&]() -> std::string {
        std::string note;
        for (int h = 0; h < 2; ++h)
            if (heavy[h]) {
                const std::string symbol = h == 0 ? "D" : "T";
                note += (note.empty() ? " (" : ", ") + symbol + ": " + chem::ElementName(symbol);
            }
        return note.empty() ? note : note + ")";
    };

    // The longest library name the capitals spell in another case.
    std::optional<FragmentRef> best;
    int bestLen = 0;
    const auto consider = [&](size_t g, size_t f) {
        const Fragment& fragment = lib_.groups[g].fragments[f];
        const std::string& name = fragment.name;
        const int len = static_cast<int>(name.size());
        if (len < 2 || len <= bestLen || start + len > to) return;
        bool sameCase = true;
        for (int k = 0; k < len; ++k) {
            const char32_t typed = At(start + k);
            const char n = name[static_cast<size_t>(k)];
            if (typed >= 128 || !(IsLetter(static_cast<unsigned char>(n)) ||
                                  IsDigit(static_cast<unsigned char>(n))))
                return;
            if (Lower(static_cast<char>(typed)) != Lower(n)) return;
            sameCase = sameCase && static_cast<char>(typed) == n;
        }
        if (sameCase) return;
        const char32_t next = At(start + len);
        if (IsDigit(static_cast<unsigned char>(name.back())) ? IsDigit(next) : IsLower(next))
            return;
        if (IsOneElement(fragment)) {
            // A metal in capitals: only before a bracketed ligand (NI(CO)4), not in CO2 or HF.
            if (len != 2 || !IsUpper(At(start + 1)) || !IsOpen(next)) return;
            const int close = chars_[start + len].match;
            if (close < 0) return;
            const std::string inner = Bytes(SkipSpaces(start + len + 1, close), close);
            if (!FindByName(lib_, index_, inner)) return;
        }
        best = FragmentRef{static_cast<int>(g) + 1, static_cast<int>(f) + 1};
        bestLen = len;
    };
    const char32_t first = At(start);
    if (index_) {
        for (const auto& [g, f] : index_->caseless[Lower(static_cast<char>(first)) - 'a'])
            consider(static_cast<size_t>(g), static_cast<size_t>(f));
    } else {
        for (size_t g = 0; g < lib_.groups.size(); ++g)
            for (size_t f = 0; f < lib_.groups[g].fragments.size(); ++f) consider(g, f);
    }
    if (best && asElements(start + bestLen) >= 2) {
        const Fragment& f = FragmentOf(lib_, *best);
        std::vector<int> fc = f.counts;
        fc.resize(nelem, 0);
        if (fc != counts) {
            const std::string at = "'" + Bytes(start, start + bestLen) + "' at position " +
                                   std::to_string(start + 1) + " read as the elements " + list +
                                   heavyNote();
            if (IsOneElement(f))
                Warn(at + "; for " + chem::ElementName(f.name) + " write " + f.name);
            else
                Warn(at + "; for the fragment " + f.name + " write (" + f.name + ")");
            warnedTo_ = start + bestLen;
            return;
        }
    }
    // D or T from a run of three or more one-letter capitals that no count follows: an
    // abbreviation (DBU, COD, DPPF) rather than a labelled formula (CD3COCD3, CDCl3).
    int runEnd = start;
    while (IsUpper(At(runEnd)) && !IsLower(At(runEnd + 1)) && runEnd < to) ++runEnd;
    if (runEnd - start < 3 || IsDigit(At(runEnd))) return;
    if (asElements(runEnd) != runEnd - start || !(heavy[0] || heavy[1])) return;
    Warn("'" + Bytes(start, runEnd) + "' at position " + std::to_string(start + 1) +
         " read as the elements " + list + heavyNote() +
         "; an abbreviation is written as its library fragment in brackets");
    warnedTo_ = runEnd;
}

void Parser::Lines(const std::vector<Item>& items, long double multiplier, bool hydrate,
                   bool unknown, int from, int to, std::vector<FormulaLine>& out) const {
    const size_t nelem = static_cast<size_t>(lib_.elements.size());
    // Lines in the order of their first appearance: fragments by (group, fragment), and the
    // elements outside fragments by column, or all together as one line in a hydrate part.
    std::vector<Pending> ownLines;
    std::vector<Pending>& lines = scratch_ ? scratch_->pending : ownLines;
    lines.clear();
    lines.reserve(items.size() + 1);
    bool anyFragment = false;
    // A part names a few fragments and elements: the line of one is found by a look along them.
    const auto fragmentLine = [&lines](FragmentRef ref) -> Pending* {
        for (Pending& p : lines)
            if (p.column == 0 && p.line.group == ref.group && p.line.fragment == ref.fragment)
                return &p;
        return nullptr;
    };
    const auto elementLine = [&lines](int column) -> Pending* {
        for (Pending& p : lines)
            if (p.column == column) return &p;
        return nullptr;
    };
    std::vector<long double> ownHydrateCounts;
    std::vector<long double>& hydrateCounts = scratch_ ? scratch_->hydrateCounts : ownHydrateCounts;
    int hydratePosition = -1;
    bool whole = true;
    for (const Item& item : items)
        if (hydrate && !item.fragment && item.factor != std::trunc(item.factor)) whole = false;

    const auto add = [&](long double& scale, long double more, int at) {
        scale += more;
        if (scale > kMaxAtoms)
            Fail("Count " + Shortest(scale) + " is too large", at,
                 "At most 1000000 atoms of one element.");
    };
    for (const Item& item : items) {
        if (item.fragment) {
            if (Pending* p = fragmentLine(item.ref)) {
                add(p->line.scale, item.factor * multiplier, item.position);
                continue;
            }
            const Fragment& f = FragmentOf(lib_, item.ref);
            FormulaLine line = NewLine();
            line.scale = 0;
            add(line.scale, item.factor * multiplier, item.position);
            line.counts.reserve(std::max(nelem, f.counts.size()));
            line.counts = f.counts;
            line.counts.resize(nelem, 0);
            line.name = f.name;
            line.group = item.ref.group;
            line.fragment = item.ref.fragment;
            anyFragment = true;
            lines.push_back({item.position, std::move(line), 0});
        } else if (hydrate && whole) {
            if (hydratePosition < 0) {
                hydratePosition = item.position;
                hydrateCounts.assign(nelem, 0);
            }
            add(hydrateCounts[item.column - 1], item.factor, item.position);
        } else {
            if (Pending* p = elementLine(item.column)) {
                add(p->line.scale, item.factor * multiplier, item.position);
                continue;
            }
            FormulaLine line = NewLine();
            line.scale = 0;
            add(line.scale, item.factor * multiplier, item.position);
            line.counts.assign(nelem, 0);
            line.counts[item.column - 1] = 1;
            std::optional<FragmentRef> ref;
            if (index_) {
                const auto [g, f] = index_->singleAtom[static_cast<size_t>(item.column - 1)];
                if (g != 0) ref = FragmentRef{g, f};
            } else {
                ref = SingleAtomFragment(lib_, nullptr, item.column);
            }
            if (ref) {
                line.name = FragmentOf(lib_, *ref).name;
                line.group = ref->group;
                line.fragment = ref->fragment;
            } else {
                line.name = lib_.elements.symbol(item.column);
            }
            lines.push_back({item.position, std::move(line), item.column});
        }
    }

    if (hydratePosition >= 0) {
        FormulaLine line = NewLine();
        line.scale = multiplier;
        line.counts.assign(nelem, 0);
        for (size_t k = 0; k < nelem; ++k) line.counts[k] = static_cast<int>(hydrateCounts[k]);
        if (const auto ref = FindByComposition(lib_, index_, line.counts, true)) {
            line.name = FragmentOf(lib_, *ref).name;
            line.group = ref->group;
            line.fragment = ref->fragment;
        } else if (!anyFragment) {
            // The part's own text, without its multiplier and blanks.
            for (int k = from; k < to; ++k)
                if (!IsSpace(At(k))) line.name += Bytes(k, k + 1);
        } else {
            line.name = CompositionOf(lib_, line.counts);
        }
        lines.push_back({hydratePosition, std::move(line), -1});
    }

    // In the order of their first appearance, stable: by insertion, as a part makes few lines,
    // nearly in order already.
    for (size_t i = 1; i < lines.size(); ++i)
        for (size_t j = i; j > 0 && lines[j].position < lines[j - 1].position; --j)
            std::swap(lines[j], lines[j - 1]);
    out.reserve(out.size() + lines.size());
    for (auto& p : lines) {
        p.line.selected = unknown;
        p.line.hydrate = hydrate;
        out.push_back(std::move(p.line));
    }
    lines.clear();
}

// The formula with every word in lower case written as element symbols in their standard case
// ("cuso4" is CuSO4), where that reads; two-letter symbols are tried first.
std::optional<std::string> Parser::CaseSuggestion() const {
    if (chars_.size() > 200) return std::nullopt;
    std::string out;
    bool changed = false;
    int i = 0;
    const int n = Size();
    while (i < n) {
        if (!IsLetter(At(i))) {
            out += Bytes(i, i + 1);
            ++i;
            continue;
        }
        int e = i;
        bool upper = false;
        for (; e < n && IsLetter(At(e)); ++e)
            if (IsUpper(At(e))) upper = true;
        const std::string word = Bytes(i, e);
        if (upper || FindByName(lib_, index_, word, false)) {
            out += word;
            i = e;
            continue;
        }
        // reach[k]: the letters from k on split into symbols; next[k]: the length taken at k.
        const int len = e - i;
        std::vector<char> reach(static_cast<size_t>(len) + 1, 0), next(static_cast<size_t>(len), 0);
        reach[len] = 1;
        const auto symbolOf = [&](int at, int l) {
            std::string s = word.substr(static_cast<size_t>(at), static_cast<size_t>(l));
            s[0] = static_cast<char>(s[0] - 'a' + 'A');
            return s;
        };
        for (int k = len - 1; k >= 0; --k)
            for (int l : {2, 1})
                if (k + l <= len && reach[k + l] && lib_.elements.Column(symbolOf(k, l)) != 0) {
                    reach[k] = 1;
                    next[k] = static_cast<char>(l);
                    break;
                }
        if (!reach[0]) return std::nullopt;
        for (int k = 0; k < len; k += next[k]) out += symbolOf(k, next[k]);
        changed = true;
        i = e;
    }
    if (!changed) return std::nullopt;
    try {
        Parser(out, lib_, false).Parse();
    } catch (const FormulaError&) {
        return std::nullopt;
    }
    return out;
}

void Parser::Parse(FormulaReading& reading) {
    std::vector<FormulaLine>& out = reading.lines;
    if (text_.size() > kMaxFormulaBytes)
        throw FormulaError("Formula longer than " + std::to_string(kMaxFormulaBytes) +
                               " bytes at position " + std::to_string(kMaxFormulaBytes + 1),
                           static_cast<int>(kMaxFormulaBytes) + 1,
                           std::string(text_.substr(0, 60)) + "...");
    Decode(text_, chars_);
    const int n = Size();
    if (SkipSpaces(0, n) == n) return;
    MatchBrackets();
    ClassifyPoints();

    // Part by part: an optional multiplier, then the formula up to the next dot outside brackets.
    int from = 0;
    int dotBefore = -1;  // the dot that started this part
    bool blankBefore = false;
    bool anyUnknown = false;
    while (true) {
        int i = SkipSpaces(from, n);
        long double multiplier = 1;
        int multiplierFrom = -1;
        bool unknown = false;
        if (i < n && (IsDigit(At(i)) || FractionOf(At(i)))) {
            multiplierFrom = i;
            i = SkipDigits(i, n);
            if (i + 1 < n && At(i) == '.' && IsDigit(At(i + 1))) i = SkipDigits(i + 1, n);
            if (i + 1 < n && At(i) == ',' && IsDigit(At(i + 1)))
                Fail("Multiplier '" + Bytes(multiplierFrom, SkipDigits(i + 1, n)) +
                         "' is not a number (decimals take a '.')",
                     multiplierFrom);
            long double fraction = 0;
            int digitsTo = i;
            if (FractionOf(At(i))) {
                if (dotBefore < 0 && !blankBefore)
                    Fail("'" + Bytes(i, i + 1) + "' as a count is only written after a hydrate dot",
                         i);
                fraction = FractionOf(At(i));
                ++i;
            }
            if (digitsTo > multiplierFrom) {
                multiplier = Number(multiplierFrom, digitsTo, "Multiplier") + fraction;
                if (fraction != 0 && Ascii(multiplierFrom, digitsTo).find('.') != std::string::npos)
                    Fail("Multiplier '" + Bytes(multiplierFrom, i) + "' is not a number",
                         multiplierFrom);
            } else {
                multiplier = fraction;
            }
            // At the start of the formula, 13CH4 may be a carbon-13 methane or 13 methanes.
            if (from == 0 && dotBefore < 0 && fraction == 0 && IsUpper(At(i))) {
                int e = i + 1;
                while (e < n && IsLower(At(e))) ++e;
                const std::string symbol = Bytes(i, e);
                const std::string digits = Bytes(multiplierFrom, i);
                const std::vector<int> masses = chem::KnownMassNumbers(symbol);
                const bool massNumber = Ascii(multiplierFrom, i).find('.') == std::string::npos &&
                                        std::find(masses.begin(), masses.end(),
                                                  static_cast<int>(multiplier)) != masses.end();
                if (massNumber && lib_.elements.Column(symbol) != 0) {
                    bool unused = false;
                    const int partEnd = PartEnd(i, unused);
                    const std::string rest = Bytes(e, partEnd);
                    const std::string after = Bytes(partEnd, n);
                    Fail("'" + digits + symbol + "' may be a mass number or a multiplier",
                         multiplierFrom,
                         "Write [" + digits + symbol + "]" + rest + after +
                             " for a labelled atom, " + digits + "(" + symbol + rest + ")" + after +
                             " for a multiple.");
                }
            }
        } else if (i < n && At(i) == 'n' && (dotBefore >= 0 || blankBefore) && !NameAt(i, n)) {
            // X·nH2O: an amount to be found by the fit.
            const int f = SkipSpaces(i + 1, n);
            if (IsUpper(At(f)) || IsOpen(At(f))) {
                multiplierFrom = i;
                unknown = true;
                anyUnknown = true;
                i = i + 1;
            }
        }

        bool byBlank = false;
        const int to = PartEnd(i, byBlank);
        const int body = SkipSpaces(i, to);
        if (body == to) Fail("Empty part", dotBefore >= 0 ? dotBefore : to);

        std::vector<Item> ownItems;
        std::vector<Item>& items = scratch_ ? scratch_->items : ownItems;
        items.clear();
        Sequence(body, to, items);
        int nameTo = to;
        while (nameTo > body && IsSpace(At(nameTo - 1))) --nameTo;
        Lines(items, multiplier, dotBefore >= 0 || blankBefore, unknown, body, nameTo, out);

        if (to >= n) break;
        if (byBlank) {
            const int next = SkipSpaces(to, n);
            Warn("The number at position " + std::to_string(next + 1) +
                 " after a blank begins a new part, read as " + Bytes(SkipSpaces(0, to), to) +
                 "\u00B7" + Bytes(next, n) +
                 "; a blank never joins a count to the symbol "
                 "before it");
            blankBefore = true;
            dotBefore = -1;
            from = to;
        } else {
            dotBefore = to;
            blankBefore = false;
            from = to + 1;
        }
    }
    if (anyUnknown)
        Warn(
            "n: the lines of the unknown amount have Scale 1 and are marked Selected in the "
            "fitting window; enter the found values there (Found_Matching) and press Optimize");
    for (std::string& w : warnings_) reading.warnings.push_back(std::move(w));
}

}  // namespace

std::vector<FormulaLine> ParseFormula(std::string_view text, const FormulaLibrary& library) {
    return Parser(text, library).Parse().lines;
}

FormulaReading ReadFormula(std::string_view text, const FormulaLibrary& library) {
    return Parser(text, library).Parse();
}

void ReadFormula(std::string_view text, const FormulaLibrary& library, FormulaReading& into) {
    // One per thread: a reader on another thread keeps its own.
    thread_local Scratch scratch;
    for (FormulaLine& line : into.lines) scratch.spare.push_back(std::move(line));
    into.lines.clear();
    into.warnings.clear();
    try {
        Parser(text, library, true, &scratch).Parse(into);
    } catch (...) {
        for (FormulaLine& line : into.lines) scratch.spare.push_back(std::move(line));
        into.lines.clear();
        into.warnings.clear();
        throw;
    }
}

void FormulaLibrary::BuildIndex() {
    auto built = std::make_shared<Index>();
    for (size_t g = 0; g < groups.size(); ++g)
        for (size_t f = 0; f < groups[g].fragments.size(); ++f) {
            const Fragment& fragment = groups[g].fragments[f];
            const std::pair<int, int> ref{static_cast<int>(g), static_cast<int>(f)};
            if (!fragment.name.empty())
                built->byFirstByte[static_cast<unsigned char>(fragment.name[0])].push_back(ref);
            const bool letters =
                !fragment.name.empty() &&
                std::all_of(fragment.name.begin(), fragment.name.end(),
                            [](char c) { return IsLetter(static_cast<unsigned char>(c)); });
            if (letters && !IsOneElement(fragment))
                built->words[static_cast<unsigned char>(fragment.name[0])].push_back(
                    {ref.first, ref.second, fragment.name});
            built->byCounts[HashOfCounts(fragment.counts)].push_back(ref);
            if (!fragment.name.empty() && IsLetter(static_cast<unsigned char>(fragment.name[0])))
                built->caseless[Lower(fragment.name[0]) - 'a'].push_back(ref);
            ++built->fragments;
        }
    const int columns = elements.size();
    built->singleAtom.assign(static_cast<size_t>(columns), {0, 0});
    built->alike.assign(static_cast<size_t>(columns), "");
    for (int k = 1; k <= columns; ++k) {
        if (const auto ref = SingleAtomFragment(*this, built.get(), k))
            built->singleAtom[static_cast<size_t>(k - 1)] = {ref->group, ref->fragment};
        built->alike[static_cast<size_t>(k - 1)] = AlikeNames(*this, elements.symbol(k));
    }
    index = std::move(built);
}

const FormulaLibrary::Index* FormulaLibrary::CurrentIndex() const {
    if (!index) return nullptr;
    size_t n = 0;
    for (const Group& g : groups) n += g.fragments.size();
    return n == index->fragments && index->singleAtom.size() == static_cast<size_t>(elements.size())
               ? index.get()
               : nullptr;
}

}  // namespace tess::chem
