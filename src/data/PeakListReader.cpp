/*
 * Turns the text of a peak list of unknown layout into peaks sorted by m/z. ReadPeakList settles
 * the layout in steps that build on each other: the first line of numbers, the column separator,
 * the decimal mark, the two columns, and then the values of each data line. Closely spaced points
 * are taken as a profile and reduced to peaks by CentroidProfile; other lists keep their points of
 * positive intensity. The helpers pass string_views into the caller's text, which must stay alive
 * during the call, while the result holds its own strings. A fault found in the text throws
 * PeakListError, so no partial list is returned.
 */
#include "data/PeakListReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>

#include "core/TextFile.h"

namespace tess {

namespace {

// As a separator this stands for a run of blanks and TABs of any length; see Fields.
constexpr char kBlanks = ' ';

std::string Shorten(std::string_view s) { return QuoteStart(s); }

std::string Number(double v, int decimals) {
    // snprintf cuts a longer text to 63 characters, so a huge value cannot overrun the buffer.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

std::string NumberShort(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// `line` counts from 1. Because this does not return, callers may use an optional straight after
// the test that calls it.
[[noreturn]] void Fail(int line, const std::string& what, std::string_view text = {}) {
    std::string m = "Peak list line " + std::to_string(line) + ": " + what;
    if (!text.empty()) m += " (\"" + Shorten(text) + "\")";
    throw PeakListError(line, m + ". Nothing was read.");
}

std::string_view TrimView(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Strips one matching pair of quotes and the blanks on both sides of it: `" 285.05 "` becomes
// 285.05. The length test keeps a lone quote from serving as both the opening and the closing one.
std::string_view Unquote(std::string_view s) {
    s = TrimView(s);
    if (s.size() >= 2 &&
        ((s.front() == '"' && s.back() == '"') || (s.front() == '\'' && s.back() == '\'')))
        s = TrimView(s.substr(1, s.size() - 2));
    return s;
}

// Ends a line at LF, CR or CR LF. Empty lines are kept, so index + 1 is the line number that the
// messages give.
std::vector<std::string_view> SplitText(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.push_back(text.substr(start, i - start));
        // CR LF is one line end; without this step each such line would be followed by an empty
        // one and the line numbers would run ahead.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Expects a trimmed line, since the marks are looked for at its very start.
bool IsComment(std::string_view t) {
    return t.starts_with('#') || t.starts_with('!') || t.starts_with("//");
}

// With kBlanks a run of blanks counts as one separator and no field is empty. With other
// separators an empty field in the middle stays, so "285;;1200" has three columns and 1200 keeps
// its place.
std::vector<std::string_view> Fields(std::string_view line, char sep) {
    std::vector<std::string_view> out;
    if (sep == kBlanks) {
        size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            const size_t b = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
            if (i > b) out.push_back(Unquote(line.substr(b, i - b)));
        }
        return out;
    }
    // A quoted field may hold the separator ("1,204,332" in a comma list).
    size_t start = 0;
    bool quoted = false;
    // Runs one step past the last character so that the last field is closed by the same code as
    // the others. A double quote left open joins the rest of the line into one field.
    for (size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && line[i] == '"') quoted = !quoted;
        if (i < line.size() && (quoted || line[i] != sep)) continue;
        out.push_back(Unquote(line.substr(start, i - start)));
        start = i + 1;
    }
    // A separator at the end of the line (common after the last column) opens no column.
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

// The shape of a plain decimal number: sign, digits with at most one decimal mark (which),
// exponent. Thousands separators, hex, inf and nan are no numbers.
bool LooksNumeric(std::string_view s, char mark) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // `digits` turns away a lone sign or mark, while "5." and ".5" pass.
    bool digits = false, seenMark = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9') {
            digits = true;
        } else if (s[i] == mark && !seenMark) {
            // A second mark ends the loop and then fails the test for the end of the text:
            // "1,204,332" is no number with a decimal comma.
            seenMark = true;
        } else {
            break;
        }
    }
    if (!digits) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        const size_t b = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        // An exponent needs at least one digit, so "1e" and "1e+" are refused.
        if (i == b) return false;
    }
    return i == s.size();
}

// Used while the decimal mark is still unknown: "285,05" and "285.05" both pass, "1,204.5" passes
// with neither mark.
bool IsNumberToken(std::string_view s) { return LooksNumeric(s, '.') || LooksNumeric(s, ','); }

// The shape is tested first because from_chars would also take "inf" and "nan". Returns nullopt as
// well for a value outside the range of a double, such as 1e999.
std::optional<double> ToNumber(std::string_view s, bool decimalComma) {
    if (!LooksNumeric(s, decimalComma ? ',' : '.')) return std::nullopt;
    // from_chars accepts no leading plus and knows only the point as decimal mark, so both are
    // adapted in a copy.
    std::string t(s.starts_with('+') ? s.substr(1) : s);
    if (decimalComma) std::replace(t.begin(), t.end(), ',', '.');
    double v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Changes ASCII letters only; the bytes of other UTF-8 characters stay as they are, whatever the
// locale.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The short names "mz" and "x" must be the whole heading; the longer ones may be followed by a
// unit, as in "m/z (Da)".
bool NamesMz(std::string_view name) {
    const std::string n = Lower(name);
    return n.starts_with("m/z") || n == "mz" || n.starts_with("mass") || n.starts_with("m/q") ||
           n == "x";
}

// A single "i" counts alone or before a blank or bracket, so that "I (counts)" matches and "ion"
// or "id" does not.
bool NamesIntensity(std::string_view name) {
    const std::string n = Lower(name);
    return n.starts_with("int") || n.starts_with("abund") || n == "i" || n.starts_with("i ") ||
           n.starts_with("i(") || n.starts_with("count") || n.starts_with("height") ||
           n.starts_with("signal") || n.starts_with("rel") || n == "%" || n == "y";
}

// Line starts with something that can begin a number (after an opening quote).
bool StartsNumeric(std::string_view t) {
    // Looks at one character only, to find where the data begin; whether the fields are numbers is
    // settled later by ToNumber.
    t = TrimView(t);
    if (!t.empty() && (t.front() == '"' || t.front() == '\'')) t.remove_prefix(1);
    if (t.empty()) return false;
    const char c = t.front();
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

// Chooses one separator for the whole list, the least ambiguous first. In "285,05;1200" the
// semicolon wins, which leaves the comma free to be the decimal mark.
char ChooseSeparator(const std::vector<std::string_view>& candidates) {
    bool tab = false, semicolon = false, comma = false, point = false;
    for (std::string_view l : candidates) {
        tab = tab || l.find('\t') != std::string_view::npos;
        semicolon = semicolon || l.find(';') != std::string_view::npos;
        comma = comma || l.find(',') != std::string_view::npos;
        point = point || l.find('.') != std::string_view::npos;
    }
    if (tab) return '\t';
    if (semicolon) return ';';
    if (!comma) return kBlanks;
    // A point anywhere in the data lines is taken as the decimal mark, so the comma must separate
    // columns: "285.05,1200".
    if (point) return ',';
    // Only commas and blanks: "285,05 1200" has a decimal comma between blank-separated
    // columns, "285, 1200" and "285,1200" have a comma between columns.
    for (std::string_view l : candidates) {
        const std::vector<std::string_view> f = Fields(l, kBlanks);
        // One line that cannot be read as blank-separated columns decides for the comma in the
        // whole list.
        if (f.size() < 2) return ',';
        for (std::string_view t : f)
            if (t.starts_with(',') || t.ends_with(',')) return ',';
    }
    return kBlanks;
}

std::string SeparatorName(char sep) {
    switch (sep) {
        case '\t':
            return "TAB";
        case ';':
            return "semicolon";
        case ',':
            return "comma";
        default:
            return "blanks";
    }
}

// Takes its argument by value because it sorts it. An empty list gives 0, which ReadPeakList does
// not take for a profile's spacing.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

namespace {

// The largest size_t. Test for it before comparing or adding: it would pass a ">= lo" test, and
// kNone + 1 wraps round to 0.
constexpr size_t kNone = static_cast<size_t>(-1);

// The minima of the intensities over ranges of points, to find where a peak's flank first falls
// below half its height in logarithmic time instead of walking there. A NaN counts as lowest: a
// span of points at or above half height stops at it, as the comparison p >= half does.
class MinimumTree {
  public:
    // The tree lies in one array: node 1 is the root, node k has the children 2k and 2k + 1, and
    // point i is the leaf leaves_ + i. Five points give 8 leaves at 8 to 15; the three unused ones
    // stay at infinity, so no search returns an index past the last point.
    explicit MinimumTree(const PeakList& p) {
        while (leaves_ < p.size()) leaves_ *= 2;
        min_.assign(2 * leaves_, std::numeric_limits<double>::infinity());
        for (size_t i = 0; i < p.size(); ++i) {
            const double y = p[i].intensity;
            min_[leaves_ + i] = std::isnan(y) ? -std::numeric_limits<double>::infinity() : y;
        }
        // Goes from the last inner node up to the root, so both children are final before their
        // parent is computed.
        for (size_t k = leaves_ - 1; k >= 1; --k) min_[k] = std::min(min_[2 * k], min_[2 * k + 1]);
    }
    // The last point before `end` below x, or kNone.
    size_t LastBelow(size_t end, double x) const { return lastBelow(1, 0, leaves_, end, x); }
    // The first point from `begin` on below x, or kNone.
    size_t FirstBelow(size_t begin, double x) const { return firstBelow(1, 0, leaves_, begin, x); }

  private:
    // `node` covers the points from `from` up to but not including `to`. A node that starts at or
    // after `end`, or whose minimum is not below x, is dropped whole; the right half is tried
    // first because the last match is wanted.
    size_t lastBelow(size_t node, size_t from, size_t to, size_t end, double x) const {
        if (from >= end || !(min_[node] < x)) return kNone;
        if (to - from == 1) return from;
        const size_t mid = (from + to) / 2;
        const size_t right = lastBelow(2 * node + 1, mid, to, end, x);
        return right != kNone ? right : lastBelow(2 * node, from, mid, end, x);
    }
    // The mirror image of lastBelow: the left half goes first, and nodes that end at or before
    // `begin` are dropped.
    size_t firstBelow(size_t node, size_t from, size_t to, size_t begin, double x) const {
        if (to <= begin || !(min_[node] < x)) return kNone;
        if (to - from == 1) return from;
        const size_t mid = (from + to) / 2;
        const size_t left = firstBelow(2 * node, from, mid, begin, x);
        return left != kNone ? left : firstBelow(2 * node + 1, mid, to, begin, x);
    }
    size_t leaves_ = 1;
    std::vector<double> min_;
};

// For each point the nearest point before it (and after it) that is higher, or kNone: a span
// around a maximum holds a higher point exactly when one of these lies in it. A NaN counts as
// highest (no span ever holds one).
void nearestHigher(const PeakList& p, std::vector<size_t>& before, std::vector<size_t>& after) {
    const size_t n = p.size();
    auto height = [&p](size_t i) {
        const double y = p[i].intensity;
        return std::isnan(y) ? std::numeric_limits<double>::infinity() : y;
    };
    before.assign(n, kNone);
    after.assign(n, kNone);
    std::vector<size_t> stack;
    // The stack holds indices whose heights fall from bottom to top. Points no higher than the
    // current one are popped, as they can no longer be the nearest higher one for later points, so
    // what remains on top is the answer. Heights 3, 1, 2 give none, 0, 0. Each index is pushed and
    // popped at most once, which keeps the pass linear.
    for (size_t i = 0; i < n; ++i) {
        while (!stack.empty() && height(stack.back()) <= height(i)) stack.pop_back();
        if (!stack.empty()) before[i] = stack.back();
        stack.push_back(i);
    }
    stack.clear();
    // The same from the right. The test comes before the decrement, so the unsigned index runs
    // from n - 1 down to 0 without wrapping in the body.
    for (size_t i = n; i-- > 0;) {
        while (!stack.empty() && height(stack.back()) <= height(i)) stack.pop_back();
        if (!stack.empty()) after[i] = stack.back();
        stack.push_back(i);
    }
}

}  // namespace

// Needs points in rising m/z. Local maxima are handled from the strongest down; each one accepted
// claims its span at half height, and the centre of that span becomes the m/z of the peak.
PeakList CentroidProfile(const PeakList& p, const ProfileProgress& progress) {
    const size_t n = p.size();
    std::vector<size_t> maxima;
    for (size_t i = 0; i < n; ++i) {
        const double y = p[i].intensity;
        // Written as a negation so that a NaN is skipped too.
        if (!(y > 0)) continue;
        // A run of equal values counts once, at its first point, when both sides fall below it.
        if (i > 0 && p[i - 1].intensity >= y) continue;
        // 1, 5, 5, 2 gives one maximum at the first 5; 1, 5, 5, 7 gives none there, as the run
        // goes on rising. The ends of the data count as falling sides.
        size_t j = i;
        while (j + 1 < n && p[j + 1].intensity == y) ++j;
        if (j + 1 < n && p[j + 1].intensity > y) continue;
        maxima.push_back(i);
    }
    // The floor, the break and the claiming of spans below rely on this order. Among equal heights
    // the one at lower m/z stays first and claims its span first.
    std::stable_sort(maxima.begin(), maxima.end(),
                     [&](size_t a, size_t b) { return p[a].intensity > p[b].intensity; });
    PeakList out;
    if (maxima.empty()) return out;
    const MinimumTree tree(p);
    std::vector<size_t> higherBefore, higherAfter;
    nearestHigher(p, higherBefore, higherAfter);
    // The spans taken by the peaks found so far, first point to last; they never overlap.
    std::map<size_t, size_t> taken;
    PeakList poly;
    const double floor = p[maxima.front()].intensity * kProfileFloor / 100;
    for (size_t done = 0; done < maxima.size(); ++done) {
        if (progress && done > 0 && done % 16384 == 0)
            progress(static_cast<double>(done) / static_cast<double>(maxima.size()));
        const size_t m = maxima[done];
        const double h = p[m].intensity, half = h / 2;
        // Leaves the loop instead of skipping, since every later maximum is at most as high.
        if (h < floor) break;
        // The points on both sides at or above half height.
        const size_t below = tree.LastBelow(m, half);
        const size_t lo = below == kNone ? 0 : below + 1;
        const size_t after = tree.FirstBelow(m + 1, half);
        const size_t hi = after == kNone ? n - 1 : after - 1;
        // A maximum that shares its half-height span with a higher one is a shoulder or noise on
        // that peak's flank, not a peak of its own.
        if ((higherBefore[m] != kNone && higherBefore[m] >= lo) ||
            (higherAfter[m] != kNone && higherAfter[m] <= hi))
            continue;
        // Finds the last claimed span that starts at or before hi; as claimed spans do not
        // overlap, it alone needs testing. This catches maxima of equal height, which the test
        // above lets through: in 10, 8, 10 the second 10 shares the span of the first.
        if (auto next = taken.upper_bound(hi);
            next != taken.begin() && std::prev(next)->second >= lo)
            continue;
        taken.emplace(lo, hi);
        // The centre of the profile drawn as straight lines between the points, from where it
        // crosses half height on the left to where it does on the right: unlike the points' own
        // weighted mean it does not move with the phase of the sampling grid against the peak.
        poly.clear();
        // `below` lies under half height and `above` at or over it, so the divisor is positive.
        // With half = 5, a point at 100.00 of intensity 4 and one at 100.10 of intensity 6 give t
        // = 0.5 and a crossing at 100.05.
        auto crossing = [half](const Peak& below, const Peak& above) {
            const double t = (half - below.intensity) / (above.intensity - below.intensity);
            return Peak{below.mz + t * (above.mz - below.mz), half};
        };
        // A span that reaches the end of the data has no neighbour to interpolate with, so the
        // outline starts or ends at its own outermost point.
        if (lo > 0) poly.push_back(crossing(p[lo - 1], p[lo]));
        for (size_t k = lo; k <= hi; ++k) poly.push_back(p[k]);
        // On the right the point below half height is the later one, hence the swapped indices;
        // the outline still runs in rising m/z.
        if (hi + 1 < n) poly.push_back(crossing(p[hi + 1], p[hi]));
        double area = 0, moment = 0;
        for (size_t k = 1; k < poly.size(); ++k) {
            const double x0 = poly[k - 1].mz, x1 = poly[k].mz;
            const double y0 = poly[k - 1].intensity, y1 = poly[k].intensity;
            // The area under one straight segment and, next, the exact integral of m/z times
            // intensity over it. From (0, 0) to (1, 6) the area is 3 and the moment 2, which puts
            // the centre at 2/3, towards the higher end.
            area += (x1 - x0) * (y0 + y1) / 2;
            moment += (x1 - x0) * (x0 * (2 * y0 + y1) + x1 * (y0 + 2 * y1)) / 6;
        }
        // The area is 0 when the outline has no width, as with a single point; the maximum's own
        // m/z then stands in. The intensity reported is the height of the maximum, not the area.
        out.push_back({area > 0 ? moment / area : p[m].mz, h});
    }
    // The peaks were found by falling height; callers such as ReadingSummary take the first and
    // last as the lowest and highest m/z.
    std::sort(out.begin(), out.end(), [](const Peak& a, const Peak& b) { return a.mz < b.mz; });
    return out;
}

// Recognises a byte order mark or, without one, the pattern of NULs in the first 64 bytes. Fewer
// than 8 bytes are too few to judge.
bool LooksLikeUtf16(std::string_view text) {
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) return true;
    const size_t n = std::min<size_t>(text.size(), 64);
    if (n < 8) return false;
    size_t nul[2] = {0, 0};
    for (size_t i = 0; i < n; ++i)
        if (text[i] == '\0') ++nul[i % 2];
    // ASCII in UTF-16 has a NUL in every other byte; text with NULs elsewhere is merely binary.
    const size_t even = (n + 1) / 2, odd = n / 2;
    // One half of the byte positions must hold no NUL and the other at least three quarters: in 64
    // bytes, 24 of 32. The quarter left over allows for some characters outside ASCII.
    return (nul[0] == 0 && nul[1] * 4 >= odd * 3) || (nul[1] == 0 && nul[0] * 4 >= even * 3);
}

// Counts UTF-8 characters, not bytes, so the cut does not fall inside one. The ellipsis is added
// only when something was left out.
std::string QuoteStart(std::string_view text, size_t characters) {
    size_t i = 0, count = 0;
    while (i < text.size() && count < characters) {
        // The first byte is taken whatever it is, so the loop advances even on malformed text; the
        // continuation bytes after it belong to the same character.
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
        ++count;
    }
    if (i >= text.size()) return std::string(text);
    return std::string(text.substr(0, i)) + "\u2026";
}

PeakListReading ReadPeakList(std::string_view text, const PeakListOptions& options) {
    if (static_cast<long long>(text.size()) > kMaxDataFileBytes)
        throw PeakListError(0, "The peak list is larger than " +
                                   std::to_string(kMaxDataFileBytes / (1024 * 1024)) +
                                   " MB. Nothing was read.");
    if (LooksLikeUtf16(text))
        throw PeakListError(
            0,
            "The peak list is UTF-16 text: UTF-16 is not read; save as UTF-8. Nothing was read.");
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (text.find('\0') != std::string_view::npos)
        throw PeakListError(0, "The peak list is not text (it holds NUL bytes). Nothing was read.");

    const std::vector<std::string_view> lines = SplitText(text);
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].size() > kMaxPeakListLineBytes)
            Fail(static_cast<int>(i) + 1,
                 "the line is longer than " +
                     std::to_string(kMaxPeakListLineBytes / (1024 * 1024)) +
                     " MB, far longer than any line of peaks",
                 lines[i]);
    PeakListReading r;

    // The data begin at the first line that starts with a number; what comes before is title,
    // header and comments.
    size_t first = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view t = TrimView(lines[i]);
        if (t.empty() || IsComment(t)) continue;
        if (StartsNumeric(t)) {
            first = i;
            break;
        }
    }
    if (first == lines.size())
        throw PeakListError(0,
                            "The peak list holds no line of numbers (m/z and intensity). Nothing "
                            "was read.");

    // Indices into `lines` are kept, not just the texts, so that each later message can give the
    // line number.
    std::vector<size_t> data;
    for (size_t i = first; i < lines.size(); ++i) {
        const std::string_view t = TrimView(lines[i]);
        if (t.empty() || IsComment(t)) continue;
        data.push_back(i);
    }
    std::vector<std::string_view> dataLines;
    for (size_t i : data) dataLines.push_back(lines[i]);
    // Judged from the data lines alone, so a comma or semicolon in a title or header has no say.
    r.separator = ChooseSeparator(dataLines);

    // The decimal mark: a comma only where the comma separates no columns, and never mixed with
    // points, where 1.234 could be a thousand and more.
    if (r.separator != ',') {
        // The first line with each mark, counted from 1, so 0 means not seen. Fields that are not
        // numbers are passed over, and a comma in a text column does not count.
        int commaLine = 0, pointLine = 0;
        for (size_t i : data) {
            for (std::string_view f : Fields(lines[i], r.separator)) {
                if (!IsNumberToken(f)) continue;
                if (!commaLine && f.find(',') != std::string_view::npos)
                    commaLine = static_cast<int>(i) + 1;
                if (!pointLine && f.find('.') != std::string_view::npos)
                    pointLine = static_cast<int>(i) + 1;
            }
        }
        if (commaLine && pointLine)
            Fail(std::max(commaLine, pointLine),
                 "decimal commas and decimal points are mixed (line " +
                     std::to_string(std::min(commaLine, pointLine)) +
                     " uses the other); write every number with the same decimal mark",
                 lines[static_cast<size_t>(std::max(commaLine, pointLine) - 1)]);
        r.decimalComma = commaLine != 0;
    }

    // Columns: those the header names m/z and intensity, else the first two numeric ones of the
    // first data line.
    const std::vector<std::string_view> firstFields = Fields(lines[first], r.separator);
    r.columns = static_cast<int>(firstFields.size());
    std::vector<int> numeric;
    for (size_t k = 0; k < firstFields.size(); ++k)
        if (ToNumber(firstFields[k], r.decimalComma)) numeric.push_back(static_cast<int>(k));
    // Names the first field that is not a number, if there is one, as the likely cause.
    if (numeric.size() < 2) {
        std::string why;
        for (std::string_view f : firstFields)
            if (!ToNumber(f, r.decimalComma)) {
                why = ": \"" + Shorten(f) + "\" is not a number";
                break;
            }
        Fail(static_cast<int>(first) + 1,
             "no two numeric columns (m/z and intensity) separated by " +
                 SeparatorName(r.separator) + why,
             lines[first]);
    }

    std::vector<std::string_view> header;
    for (size_t i = 0; i < first; ++i) {
        const std::string_view t = TrimView(lines[i]);
        if (t.empty() || IsComment(t)) continue;
        ++r.skippedLines;
        // Each title or header line replaces the one before, so the last one above the data
        // remains as the header.
        header = Fields(lines[i], r.separator);
    }
    for (size_t i = first; i < lines.size(); ++i) {
        const std::string_view t = TrimView(lines[i]);
        if (t.empty() || IsComment(t)) ++r.skippedLines;
    }

    int mzCol = numeric[0], intCol = numeric[1];
    bool named = false;
    // A line with another number of fields than the first data line is taken for a title, and its
    // words are not matched to columns.
    if (header.size() == firstFields.size()) {
        int hm = -1, hi = -1;
        for (size_t k = 0; k < header.size(); ++k) {
            const bool isNumeric =
                std::find(numeric.begin(), numeric.end(), static_cast<int>(k)) != numeric.end();
            // A heading counts only over a column that holds a number in the first data line.
            if (!isNumeric) continue;
            if (hm < 0 && NamesMz(header[k]))
                hm = static_cast<int>(k);
            else if (hi < 0 && NamesIntensity(header[k]))
                hi = static_cast<int>(k);
        }
        // Both names must be found; one alone leaves the first two numeric columns in force, since
        // pairing it with a guess could use a column twice.
        if (hm >= 0 && hi >= 0) {
            mzCol = hm;
            intCol = hi;
            named = true;
        }
    }
    if (header.size() == firstFields.size()) {
        r.mzName = std::string(header[static_cast<size_t>(mzCol)]);
        r.intensityName = std::string(header[static_cast<size_t>(intCol)]);
    }
    r.mzColumn = mzCol + 1;
    r.intensityColumn = intCol + 1;
    // A plain list of two columns in the usual order needs no explanation, so it gets no note.
    if (r.columns > 2 || mzCol != 0 || intCol != 1) {
        auto name = [](const std::string& n) { return n.empty() ? "" : " \"" + Shorten(n) + "\""; };
        r.notes.push_back("Columns " + std::to_string(r.mzColumn) + name(r.mzName) + " (m/z) and " +
                          std::to_string(r.intensityColumn) + name(r.intensityName) +
                          " (intensity) of " + std::to_string(r.columns) + " taken" +
                          (named ? ", as the header names them" : ", the first two numeric ones") +
                          ".");
    }
    if (r.decimalComma) r.notes.push_back("Decimal commas read (285,05 as 285.05).");

    PeakList points;
    size_t linesRead = 0;
    for (size_t i : data) {
        // Reading the lines takes the first 0.6 of the progress; centroiding, if it follows,
        // reports the rest.
        if (options.progress && ++linesRead % 32768 == 0)
            options.progress(0.6 * static_cast<double>(linesRead) /
                             static_cast<double>(data.size()));
        const int lineNo = static_cast<int>(i) + 1;
        const std::vector<std::string_view> f = Fields(lines[i], r.separator);
        // Lines may differ in length as long as both columns are there. Fields drops empty fields
        // at the end, so an empty intensity in the last column is reported as a missing column.
        const size_t need = static_cast<size_t>(std::max(mzCol, intCol));
        if (f.size() <= need)
            Fail(lineNo,
                 "has " + std::to_string(f.size()) + " column" + (f.size() == 1 ? "" : "s") +
                     ", but m/z and intensity are in columns " + std::to_string(r.mzColumn) +
                     " and " + std::to_string(r.intensityColumn),
                 lines[i]);
        const std::string_view mzText = f[static_cast<size_t>(mzCol)];
        const std::string_view intText = f[static_cast<size_t>(intCol)];
        const auto mz = ToNumber(mzText, r.decimalComma);
        if (!mz) Fail(lineNo, "the m/z \"" + Shorten(mzText) + "\" is not a number", lines[i]);
        const auto in = ToNumber(intText, r.decimalComma);
        if (!in)
            Fail(lineNo, "the intensity \"" + Shorten(intText) + "\" is not a number", lines[i]);
        if (!(*mz > 0)) Fail(lineNo, "the m/z " + NumberShort(*mz) + " is not positive", lines[i]);
        // An intensity of 0 is accepted here, because the points between the peaks of a profile
        // may well be 0.
        if (*in < 0) Fail(lineNo, "negative intensity " + NumberShort(*in), lines[i]);
        points.push_back({*mz, *in});
    }
    r.points = static_cast<int>(points.size());
    // The gaps below and CentroidProfile need rising m/z; points of equal m/z keep their order in
    // the text.
    std::stable_sort(points.begin(), points.end(),
                     [](const Peak& a, const Peak& b) { return a.mz < b.mz; });

    // Repeated m/z values give no gap, so duplicates cannot pull the median down to 0.
    std::vector<double> gaps;
    for (size_t k = 1; k < points.size(); ++k)
        if (points[k].mz > points[k - 1].mz) gaps.push_back(points[k].mz - points[k - 1].mz);
    r.spacing = Median(gaps);
    // The sign of the charge does not matter, and a charge of 0 counts as 1.
    const int zAbs = std::max(1, std::abs(options.charge));
    // Isotope peaks lie about 1/z apart, so a median gap under a fifth of that means sampled
    // points: under 0.2 for charge 1, under 0.1 for charge 2. Lists of fewer than 8 points are
    // kept as peaks.
    r.profile = points.size() >= 8 && r.spacing > 0 && r.spacing < 0.2 / zAbs;
    if (r.profile) {
        ProfileProgress centroiding;
        // Maps the centroiding's own 0 to 1 onto the range from 0.6 to 1, so that a fraction of
        // 0.5 is reported as 0.8.
        if (options.progress)
            centroiding = [&options](double f) { options.progress(0.6 + 0.4 * f); };
        r.peaks = CentroidProfile(points, centroiding);
        r.notes.push_back(
            "Profile data: " + std::to_string(r.points) + " points " + NumberShort(r.spacing) +
            " apart (an isotope step is " + Number(1.0 / zAbs, zAbs == 1 ? 0 : 3) +
            "), centroided to " + std::to_string(r.peaks.size()) +
            (r.peaks.size() == 1 ? " peak" : " peaks") + " above " + NumberShort(kProfileFloor) +
            " % of the strongest (local maxima at their intensity-weighted centre "
            "over the half-height width).");
    } else {
        // Points of intensity 0 are dropped; the rest stay sorted by m/z.
        for (const Peak& p : points)
            if (p.intensity > 0) r.peaks.push_back(p);
    }
    if (r.peaks.empty())
        throw PeakListError(0, "Every intensity of the peak list is 0. Nothing was read.");
    return r;
}

// The lines are joined again with "\n", so the line numbers in the messages are those of the file
// as ReadLines splits it.
PeakListReading ReadPeakListFile(const std::string& path, const PeakListOptions& options) {
    const std::vector<std::string> lines = ReadLines(path);
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    try {
        return ReadPeakList(text, options);
    } catch (const PeakListError& e) {
        // Puts the file's name before the message and passes the line number on unchanged. Other
        // exceptions, such as those of ReadLines, are not caught here.
        throw PeakListError(e.line, BaseNameOf(path) + ": " + e.what());
    }
}

// Gives the first and last peak as the m/z range, so the peaks must be sorted as ReadPeakList
// leaves them; the notes follow in the order they were added.
std::string ReadingSummary(const PeakListReading& r) {
    if (r.peaks.empty()) return "No peaks read.";
    std::string s = std::to_string(r.peaks.size()) + (r.peaks.size() == 1 ? " peak" : " peaks") +
                    " read, m/z " + Number(r.peaks.front().mz, 4) + " to " +
                    Number(r.peaks.back().mz, 4) + ".";
    for (const std::string& n : r.notes) s += " " + n;
    return s;
}

}  // namespace tess
