#include "composition/FormulaParser.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>

#include "app/Workspace.h"
#include "core/NumberText.h"
#include "core/TextFile.h"

namespace tess {

FormulaError::FormulaError(const std::string& message_, int position_, const std::string& formula_,
                           const std::string& note)
    : PlatformError(message_ + "\nin \"" + formula_ + "\"" + (note.empty() ? "" : "\n" + note)),
      message(message_),
      position(position_),
      formula(formula_) {}

namespace {

// Group files as last read, so that a batch of typed formulas does not read every group file
// again for each formula, while an edited file is read again at the next build. A file is known
// by its identity (device, inode, size, modification time); one modified within the last second
// is read again anyway, since a second write within the file system's timestamp granularity
// could leave the same identity.
struct CachedGroup {
    FileIdentity identity;
    int nelem = 0;
    std::vector<GroupFragment> fragments;
    std::string fault;
};

std::optional<FileIdentity> SettledIdentity(const std::string& path) {
    // Only a plain file keeps its content while its identity stays: a FIFO or a device does not.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::optional<FileIdentity> id = IdentityOf(path);
    if (!id) return std::nullopt;
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    constexpr long long kNsPerSecond = 1'000'000'000;
    const long long nowNs = static_cast<long long>(now.tv_sec) * kNsPerSecond + now.tv_nsec;
    if (nowNs - id->modifiedNs <= kNsPerSecond) return std::nullopt;
    return id;
}

FormulaLibrary::Group ReadGroup(const std::string& dirinfo0, const std::string& name, int nelem) {
    static std::mutex mutex;
    static std::map<std::string, CachedGroup> cache;
    const std::string path = JoinPath(dirinfo0, name);
    // Taken before the read: a change during the read shows at the next build.
    const std::optional<FileIdentity> id = name.empty() ? std::nullopt : SettledIdentity(path);
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = cache.find(path);
        if (id && it != cache.end() && it->second.identity == *id && it->second.nelem == nelem)
            return {name, it->second.fragments, it->second.fault};
    }
    GroupFileRead read = ReadGroupFile(dirinfo0, name, nelem);
    std::lock_guard<std::mutex> lock(mutex);
    if (id)
        cache[path] = {*id, nelem, read.fragments, read.errorText};
    else
        cache.erase(path);
    return {name, std::move(read.fragments), read.errorText};
}

}  // namespace

FormulaLibrary FormulaLibrary::Of(const Workspace& ws) {
    FormulaLibrary lib;
    lib.nelem = ws.nelem;
    const CellGrid& elements = ws.Form1.StringGrid2;
    for (int k = 1; k <= ws.nelem; ++k)
        lib.symbols.push_back(Trim(elements.Cell(k, form1::ElementRow::Symbol)));
    lib.elements.Build(elements, ws.nelem);
    for (int g = 1; g <= ws.ngroup && g <= kMaxGroups; ++g) {
        lib.groups.push_back(ReadGroup(ws.dirinfo0, ws.groupf[g], ws.nelem));
    }
    return lib;
}

namespace {

// One character of the formula: its code point and its bytes in the text.
struct Char {
    char32_t cp;
    size_t byte;
    size_t len;
};

// UTF-8 where the bytes are valid UTF-8; any other byte stands for itself (Latin-1), so that a
// middle dot typed in an 8-bit encoding (B7) is still a middle dot.
std::vector<Char> Decode(std::string_view s) {
    std::vector<Char> out;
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
        out.push_back({cp, i, len});
        i += len;
    }
    return out;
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

std::optional<FragmentRef> FindByName(const FormulaLibrary& lib, std::string_view name) {
    if (name.empty()) return std::nullopt;
    for (bool ignoreCase : {false, true})
        for (size_t g = 0; g < lib.groups.size(); ++g) {
            const auto& fragments = lib.groups[g].fragments;
            for (size_t f = 0; f < fragments.size(); ++f)
                if (NameMatches(fragments[f].name, name, ignoreCase))
                    return FragmentRef{static_cast<int>(g) + 1, static_cast<int>(f) + 1};
        }
    return std::nullopt;
}

std::string CompositionOf(const FormulaLibrary& lib, const std::vector<int>& counts) {
    std::string text;
    for (size_t k = 0; k < counts.size() && k < lib.symbols.size(); ++k) {
        if (counts[k] == 0) continue;
        text += lib.symbols[k];
        if (counts[k] != 1) text += IntToStr(counts[k]);
    }
    return text;
}

// The library fragment with exactly these counts: the first whose name says more than its
// composition text, failing that the first at all. Groups are searched in their listed order, or
// from the last one back (`lastGroupFirst`) for a solvent of crystallisation: the groups that
// come first hold ligands and ions (the aqua ligand "H2O", nbd of the same composition as
// toluene), and a group the user creates is listed after the shipped ones.
std::optional<FragmentRef> FindByComposition(const FormulaLibrary& lib,
                                             const std::vector<int>& counts, bool lastGroupFirst) {
    std::optional<FragmentRef> first;
    const std::string composition = CompositionOf(lib, counts);
    const size_t ngroups = lib.groups.size();
    for (size_t i = 0; i < ngroups; ++i) {
        const size_t g = lastGroupFirst ? ngroups - 1 - i : i;
        const auto& fragments = lib.groups[g].fragments;
        for (size_t f = 0; f < fragments.size(); ++f) {
            if (fragments[f].counts != counts) continue;
            const FragmentRef ref{static_cast<int>(g) + 1, static_cast<int>(f) + 1};
            if (fragments[f].name != composition && !fragments[f].name.empty()) return ref;
            if (!first) first = ref;
        }
    }
    return first;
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

class Parser {
  public:
    Parser(std::string_view text, const FormulaLibrary& lib)
        : text_(text), chars_(Decode(text)), lib_(lib) {}

    std::vector<FormulaLine> Parse();

  private:
    [[noreturn]] void Fail(const std::string& what, int at, const std::string& note = "") const {
        throw FormulaError(what + " at position " + std::to_string(at + 1), at + 1,
                           std::string(text_), note);
    }
    [[noreturn]] void Unknown(const std::string& token, int at) const;

    std::string Bytes(int from, int to) const {  // characters [from, to)
        if (from >= to) return {};
        const size_t b = chars_[from].byte;
        const size_t e = to < static_cast<int>(chars_.size()) ? chars_[to].byte : text_.size();
        return std::string(text_.substr(b, e - b));
    }
    char32_t At(int i) const { return i < static_cast<int>(chars_.size()) ? chars_[i].cp : 0; }
    int SkipSpaces(int i, int end) const {
        while (i < end && IsSpace(At(i))) ++i;
        return i;
    }

    void MatchBrackets();
    // A whole count after a symbol or a bracket (1 without one); `i` moves past it.
    long double Count(int& i, int end) const;
    std::vector<Item> Sequence(int from, int to) const;
    void Lines(const std::vector<Item>& items, long double multiplier, bool hydrate, int from,
               int to, std::vector<FormulaLine>& out) const;

    std::string_view text_;
    std::vector<Char> chars_;
    const FormulaLibrary& lib_;
    std::vector<int> match_;  // the closing bracket of each opening one, and back
};

void Parser::Unknown(const std::string& token, int at) const {
    std::string note;
    if (FindByName(lib_, token)) note = "Fragment names are written in brackets: (" + token + ")";
    for (const auto& g : lib_.groups)
        if (!g.fault.empty())
            note += (note.empty() ? "" : "\n") + ("Not searched whole: " + g.fault);
    Fail("Unknown element or fragment '" + token + "'", at, note);
}

void Parser::MatchBrackets() {
    match_.assign(chars_.size(), -1);
    std::vector<int> open;
    for (int i = 0; i < static_cast<int>(chars_.size()); ++i) {
        const char32_t c = chars_[i].cp;
        if (IsOpen(c)) {
            open.push_back(i);
        } else if (IsClose(c)) {
            if (open.empty() || (c == ')') != (At(open.back()) == '('))
                Fail(std::string("Unbalanced bracket '") + static_cast<char>(c) + "'", i);
            match_[open.back()] = i;
            match_[i] = open.back();
            open.pop_back();
        }
    }
    if (!open.empty())
        Fail(std::string("Unbalanced bracket '") + static_cast<char>(At(open.back())) + "'",
             open.back());
}

long double Parser::Count(int& i, int end) const {
    int j = SkipSpaces(i, end);
    if (j >= end || !IsDigit(At(j))) return 1;
    const int start = j;
    while (j < end && IsDigit(At(j))) ++j;
    // A decimal count inside brackets, or with a comma anywhere, is no whole number; a '.' after
    // a count outside brackets is the hydrate dot, ended by the part it starts.
    if (j + 1 < end && (At(j) == ',' || At(j) == '.') && IsDigit(At(j + 1))) {
        int k = j + 1;
        while (k < end && IsDigit(At(k))) ++k;
        Fail("Count '" + Bytes(start, k) + "' is not a whole number", start);
    }
    const std::string digits = Bytes(start, j);
    int value = 0;
    if (!TryStrToInt(digits, value)) Fail("Count '" + digits + "' is too large", start);
    i = j;
    return value;
}

std::vector<Item> Parser::Sequence(int from, int to) const {
    std::vector<Item> items;
    int i = from;
    while ((i = SkipSpaces(i, to)) < to) {
        const char32_t c = At(i);
        const int start = i;
        if (IsUpper(c)) {
            ++i;
            while (i < to && IsLower(At(i))) ++i;
            const std::string symbol = Bytes(start, i);
            const int column = lib_.elements.Column(symbol);
            if (column == 0) Unknown(symbol, start);
            Item item;
            item.column = column;
            item.position = start;
            item.factor = Count(i, to);
            items.push_back(item);
        } else if (IsLower(c)) {
            while (i < to && IsLetter(At(i))) ++i;
            Unknown(Bytes(start, i), start);
        } else if (IsOpen(c)) {
            const int close = match_[i];
            const int innerFrom = SkipSpaces(i + 1, close);
            int innerTo = close;
            while (innerTo > innerFrom && IsSpace(At(innerTo - 1))) --innerTo;
            if (innerFrom == innerTo)
                Fail("Empty brackets '" + Bytes(i, i + 1) + Bytes(close, close + 1) + "'", i);
            const std::string inner = Bytes(innerFrom, innerTo);
            std::vector<Item> sub;
            if (const auto ref = FindByName(lib_, inner)) {
                Item item;
                item.fragment = true;
                item.ref = *ref;
                item.position = start;
                sub.push_back(item);
            } else {
                // A content that cannot be a formula (a name in lower case, or with characters
                // no formula has) is reported whole: "(bpyy)" is an unknown 'bpyy'.
                bool nameLike = IsLower(At(innerFrom));
                for (int k = innerFrom; k < innerTo; ++k) {
                    const char32_t d = At(k);
                    if (!IsLetter(d) && !IsDigit(d) && !IsSpace(d) && !IsOpen(d) && !IsClose(d) &&
                        d != '.' && d != ',')
                        nameLike = true;
                }
                if (nameLike) {
                    try {
                        sub = Sequence(innerFrom, innerTo);
                    } catch (const FormulaError&) {
                        Unknown(inner, innerFrom);
                    }
                } else {
                    sub = Sequence(innerFrom, innerTo);
                }
            }
            i = close + 1;
            const long double n = Count(i, to);
            for (Item& item : sub) {
                item.factor *= n;
                items.push_back(item);
            }
        } else if (IsDigit(c)) {
            while (i < to && IsDigit(At(i))) ++i;
            Fail("Unexpected count '" + Bytes(start, i) + "'", start);
        } else {
            Unknown(Bytes(start, start + 1), start);
        }
    }
    return items;
}

void Parser::Lines(const std::vector<Item>& items, long double multiplier, bool hydrate, int from,
                   int to, std::vector<FormulaLine>& out) const {
    const size_t nelem = static_cast<size_t>(lib_.nelem);
    // Lines in the order of their first appearance: fragments by (group, fragment), and the
    // elements outside fragments by column, or all together as one line in a hydrate part.
    struct Pending {
        int position;
        FormulaLine line;
    };
    std::vector<Pending> lines;
    std::map<std::pair<int, int>, size_t> fragmentLine;
    std::map<int, size_t> elementLine;
    std::vector<long double> hydrateCounts;
    int hydratePosition = -1;

    for (const Item& item : items) {
        if (item.fragment) {
            const auto key = std::make_pair(item.ref.group, item.ref.fragment);
            const auto it = fragmentLine.find(key);
            if (it != fragmentLine.end()) {
                lines[it->second].line.scale += item.factor * multiplier;
                continue;
            }
            const GroupFragment& f =
                lib_.groups[item.ref.group - 1].fragments[item.ref.fragment - 1];
            FormulaLine line;
            line.scale = item.factor * multiplier;
            line.counts = f.counts;
            line.counts.resize(nelem, 0);
            line.name = f.name;
            line.group = item.ref.group;
            line.fragment = item.ref.fragment;
            fragmentLine[key] = lines.size();
            lines.push_back({item.position, std::move(line)});
        } else if (hydrate) {
            if (hydratePosition < 0) {
                hydratePosition = item.position;
                hydrateCounts.assign(nelem, 0);
            }
            hydrateCounts[item.column - 1] += item.factor;
        } else {
            const auto it = elementLine.find(item.column);
            if (it != elementLine.end()) {
                lines[it->second].line.scale += item.factor * multiplier;
                continue;
            }
            FormulaLine line;
            line.scale = item.factor * multiplier;
            line.counts.assign(nelem, 0);
            line.counts[item.column - 1] = 1;
            if (const auto ref = FindByComposition(lib_, line.counts, false)) {
                line.name = lib_.groups[ref->group - 1].fragments[ref->fragment - 1].name;
                line.group = ref->group;
                line.fragment = ref->fragment;
            } else {
                line.name = lib_.symbols[item.column - 1];
            }
            elementLine[item.column] = lines.size();
            lines.push_back({item.position, std::move(line)});
        }
    }

    if (hydratePosition >= 0) {
        FormulaLine line;
        line.scale = multiplier;
        line.counts.assign(nelem, 0);
        for (size_t k = 0; k < nelem; ++k) {
            if (hydrateCounts[k] > INT_MAX || hydrateCounts[k] < INT_MIN)
                Fail("Count of " + lib_.symbols[k] + " too large", hydratePosition);
            line.counts[k] = static_cast<int>(hydrateCounts[k]);
        }
        if (const auto ref = FindByComposition(lib_, line.counts, true)) {
            line.name = lib_.groups[ref->group - 1].fragments[ref->fragment - 1].name;
            line.group = ref->group;
            line.fragment = ref->fragment;
        } else if (fragmentLine.empty()) {
            // The part's own text, without its multiplier and blanks.
            for (int k = from; k < to; ++k)
                if (!IsSpace(At(k))) line.name += Bytes(k, k + 1);
        } else {
            line.name = CompositionOf(lib_, line.counts);
        }
        lines.push_back({hydratePosition, std::move(line)});
    }

    std::stable_sort(lines.begin(), lines.end(),
                     [](const Pending& a, const Pending& b) { return a.position < b.position; });
    for (auto& p : lines) out.push_back(std::move(p.line));
}

std::vector<FormulaLine> Parser::Parse() {
    std::vector<FormulaLine> out;
    const int n = static_cast<int>(chars_.size());
    if (SkipSpaces(0, n) == n) return out;
    MatchBrackets();

    // Part by part: an optional multiplier, then the formula up to the next dot outside brackets.
    // A '.' between digits at the start of a part belongs to its multiplier (X.0.5H2O).
    int from = 0;
    int dotBefore = -1;  // the dot that started this part
    while (true) {
        int i = SkipSpaces(from, n);
        long double multiplier = 1;
        int multiplierFrom = -1;
        if (i < n && IsDigit(At(i))) {
            multiplierFrom = i;
            while (i < n && IsDigit(At(i))) ++i;
            if (i + 1 < n && At(i) == '.' && IsDigit(At(i + 1))) {
                i += 2;
                while (i < n && IsDigit(At(i))) ++i;
            }
            if (i + 1 < n && At(i) == ',' && IsDigit(At(i + 1))) {
                int k = i + 1;
                while (k < n && IsDigit(At(k))) ++k;
                Fail("Multiplier '" + Bytes(multiplierFrom, k) +
                         "' is not a number (decimals take a '.')",
                     multiplierFrom);
            }
            const std::string digits = Bytes(multiplierFrom, i);
            double value = 0;
            const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            if (res.ec != std::errc() || !std::isfinite(value))
                Fail("Multiplier '" + digits + "' is too large", multiplierFrom);
            multiplier = value;
        }

        int to = i;
        for (int depth = 0; to < n; ++to) {
            const char32_t c = At(to);
            if (IsOpen(c)) ++depth;
            if (IsClose(c)) --depth;
            if (depth == 0 && (IsDot(c) || c == '*')) break;
        }
        const int body = SkipSpaces(i, to);
        if (body == to) {
            // "C2H1.5": a '.' right after a count made a part of a bare number. Counts are whole.
            if (multiplierFrom == from && dotBefore > 0 && At(dotBefore) == '.' &&
                IsDigit(At(dotBefore - 1))) {
                int k = dotBefore;
                while (k > 0 && IsDigit(At(k - 1))) --k;
                Fail("Count '" + Bytes(k, i) + "' is not a whole number", k);
            }
            Fail("Empty part", dotBefore >= 0 ? dotBefore : to);
        }

        const std::vector<Item> items = Sequence(body, to);
        int nameTo = to;
        while (nameTo > body && IsSpace(At(nameTo - 1))) --nameTo;
        Lines(items, multiplier, dotBefore >= 0, body, nameTo, out);

        if (to >= n) break;
        dotBefore = to;
        from = to + 1;
    }
    return out;
}

}  // namespace

std::vector<FormulaLine> ParseFormula(std::string_view text, const FormulaLibrary& library) {
    return Parser(text, library).Parse();
}

}  // namespace tess
