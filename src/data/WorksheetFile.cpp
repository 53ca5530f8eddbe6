/*
 * Turns a Worksheet into tab-separated text records and back again, refusing malformed text with
 * an error that names the line. ReadWorksheet runs one Reader over the bytes: its loop takes a
 * line, splits it at the tabs, chooses a branch by the first field and fills the sheet through
 * typed field getters that share the current line's state. WriteWorksheet puts the records down in
 * an order the reader accepts, fitting before found values and measured before peaks. Escape and
 * Unescape must stay inverse to each other, or a tab or line end inside a text would break its
 * record apart.
 */
#include "data/WorksheetFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>

#include "core/NumberText.h"
#include "core/TextFile.h"

namespace tess {

namespace {

constexpr const char* kSelected = kWorksheetSelected;
constexpr int kMinLineFound = kWorksheetMinLineFound;
constexpr int kMinElementFound = kWorksheetMinElementFound;
constexpr int kMaxFoundElements = kWorksheetMaxFoundElements;

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// ---------------------------------------------------------------------------------------------
// Texts

std::string Escape(std::string_view s) {
    // Backslash itself is doubled, so that a typed \t (two characters) comes back as those two and
    // not as a TAB.
    std::string out;
    out.reserve(s.size());
    for (const char ch : s) {
        // Bytes of UTF-8 above 0x7F are negative where char is signed and would pass the test for
        // c < 0x20; as unsigned they go out unchanged.
        const auto c = static_cast<unsigned char>(ch);
        switch (ch) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                // The remaining control characters get two hexadecimal digits, byte 1 becoming
                // \x01, because the reader refuses them raw. Unescape takes exactly two digits, so
                // the width must stay at 2.
                if (c < 0x20 || c == 0x7f) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02X", c);
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    return out;
}

// The value of one hexadecimal digit in either case, or -1 for another character, which Unescape
// reports as a bad escape.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Capturing the program's state

// Digits as a chemist types them: an optional minus, digits, and a decimal part; no exponent,
// no sign of plus, nothing around them.
bool PlainDecimal(std::string_view t) {
    // Both the whole part and, after a point, the decimal part need at least one digit: "-0.50"
    // and "12" pass, ".5", "5." and "1e3" do not.
    size_t i = !t.empty() && t[0] == '-' ? 1 : 0;
    const size_t intStart = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i == intStart) return false;
    if (i == t.size()) return true;
    if (t[i] != '.') return false;
    const size_t fracStart = ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i == t.size() && i > fracStart;
}

// The typed digits of a number, with '.' for the decimal separator, when they read back to the
// same double; else empty (the shortest text will do).
std::string TypedDigits(std::string typed, double value) {
    // The form is checked before the conversion because from_chars would also accept "1e3".
    // "12.50" for 12.5 is returned as typed and so keeps its last zero; "12.5" for a value of
    // 12.49 gives an empty text, since the digits no longer stand for the number.
    if (!PlainDecimal(typed)) return {};
    double back = 0;
    const auto [p, ec] = std::from_chars(typed.data(), typed.data() + typed.size(), back);
    if (ec != std::errc() || p != typed.data() + typed.size() || back != value) return {};
    return typed;
}

// ---------------------------------------------------------------------------------------------
// Reading

class Reader {
  public:
    // Both strings are kept by reference, so they must outlive the Reader.
    Reader(const std::string& bytes, const std::string& fileName)
        : bytes_(bytes), file_(fileName) {}

    // Reads the whole text in one pass and throws at the first fault, so a caller gets a complete
    // sheet or none. Good for one call per Reader: the line number and the found-line positions
    // are not reset, and a second call would not treat its first line as the header.
    Worksheet Read() {
        // Thrown directly and not through Fail, because no line has been read yet that the message
        // could name.
        if (static_cast<long long>(bytes_.size()) > kMaxWorksheetBytes)
            throw WorksheetError("Cannot open the worksheet " + quoted(file_) +
                                 ": it is larger than " +
                                 std::to_string(kMaxWorksheetBytes / (1024 * 1024)) +
                                 " MB, far more than any worksheet holds.");
        Worksheet sheet;
        bool ended = false;
        // These records have no flag in the sheet that tells "given" from "left at the defaults",
        // so their repetition is tracked here. The fitting and measured records use the sheet's
        // own hasFitting and measured instead.
        bool sawIsotope = false, sawCorrelate = false, sawHrms = false, sawFormulaBox = false;
        // Formula lines and element symbols that already have a found record. Symbols go in
        // unescaped, so two spellings of one symbol still count as a repetition.
        std::set<int> foundLines;
        std::set<std::string> foundSymbols;
        size_t pos = 0;
        while (NextLine(pos)) {
            // The header is settled before the tests for blank and comment lines, so a file cannot
            // begin with either.
            if (lineNo_ == 1) {
                ReadHeader();
                continue;
            }
            // Standing before the test for the end record, this lets blank and comment lines
            // follow it, while a further record is an error.
            if (line_.empty() || line_[0] == '#') continue;
            if (ended) Fail("there is more after the end record");
            // A TAB is allowed as the field separator. Other control characters reach a
            // well-formed file only as escapes, so a raw one is refused before the line is split.
            for (const char ch : line_) {
                const auto c = static_cast<unsigned char>(ch);
                if ((c < 0x20 && ch != '\t') || c == 0x7f) Fail("it holds a control character");
            }
            Split();
            // A reference into fields_, so nothing in the branches below may call Split before
            // they are done with it.
            const std::string& kind = fields_[0];
            if (kind == "line") {
                if (static_cast<int>(sheet.lines.size()) >= kMaxWorksheetLines)
                    Fail("more than " + std::to_string(kMaxWorksheetLines) + " formula lines");
                sheet.lines.push_back(ReadLine());
            } else if (kind == "fitting") {
                Fields(3, 3);
                if (sheet.hasFitting) Fail("a second fitting record");
                sheet.hasFitting = true;
                sheet.lineFoundColumns = Int(1, "the number of found columns for lines");
                sheet.elementFoundColumns = Int(2, "the number of found columns for elements");
                // The limits are enforced here because the counts fix the field number of the
                // records that follow. A count of -5 would make 3 + count negative, which becomes
                // a huge number as the size_t that Fields takes.
                if (sheet.lineFoundColumns < kMinLineFound ||
                    sheet.lineFoundColumns > kMaxFoundColumns)
                    Fail("the number of found columns for lines must lie between " +
                         std::to_string(kMinLineFound) + " and " +
                         std::to_string(kMaxFoundColumns));
                if (sheet.elementFoundColumns < kMinElementFound ||
                    sheet.elementFoundColumns > kMaxFoundColumns)
                    Fail("the number of found columns for elements must lie between " +
                         std::to_string(kMinElementFound) + " and " +
                         std::to_string(kMaxFoundColumns));
            } else if (kind == "found-line") {
                if (!sheet.hasFitting) Fail("found values before the fitting record");
                // Kind, line number and mark come first, then one field for each found column:
                // with 4 columns the record must have exactly 7 fields, and the values start at
                // field 3.
                Fields(3 + sheet.lineFoundColumns, 3 + sheet.lineFoundColumns);
                WorksheetFoundLine f;
                f.line = Int(1, "the formula line number");
                // Only the fixed range can be tested here, since formula lines may still follow;
                // whether the line exists is checked after the loop.
                if (f.line < 1 || f.line > kMaxWorksheetLines)
                    Fail("no formula line " + std::to_string(f.line));
                if (!foundLines.insert(f.line).second)
                    Fail("a second found record for formula line " + std::to_string(f.line));
                if (fields_[2] == kSelected)
                    f.selected = true;
                else if (fields_[2] != "-")
                    Fail("the mark " + quoted(fields_[2]) + " is neither Selected nor -");
                for (int i = 0; i < sheet.lineFoundColumns; ++i) f.values.push_back(Value(3 + i));
                // Kept in step with sheet.foundLines, entry for entry, so that the check after the
                // loop can name the line of this record.
                foundLineAt_.push_back(lineNo_);
                sheet.foundLines.push_back(std::move(f));
            } else if (kind == "found-element") {
                if (!sheet.hasFitting) Fail("found values before the fitting record");
                // No mark here, unlike found-line, so the values start at field 2.
                Fields(2 + sheet.elementFoundColumns, 2 + sheet.elementFoundColumns);
                if (static_cast<int>(sheet.foundElements.size()) >= kMaxFoundElements)
                    Fail("more than " + std::to_string(kMaxFoundElements) +
                         " elements with found values");
                WorksheetFoundElement f;
                f.symbol = Text(1);
                if (f.symbol.empty()) Fail("an element without a symbol");
                if (!foundSymbols.insert(f.symbol).second)
                    Fail("a second found record for " + f.symbol);
                for (int i = 0; i < sheet.elementFoundColumns; ++i)
                    f.values.push_back(Value(2 + i));
                sheet.foundElements.push_back(std::move(f));
            } else if (kind == "isotope") {
                Fields(7, 7);
                if (sawIsotope) Fail("a second isotope record");
                sawIsotope = true;
                // Charge and threshold need only be whole numbers that fit an int; no range is
                // tested here.
                sheet.charge = Int(1, "the charge");
                sheet.threshold = Int(2, "the threshold");
                sheet.positionLabels = Switch(3, "on", "off");
                sheet.xFrom = Value(4);
                sheet.xTo = Value(5);
                sheet.pattern = Switch(6, "yes", "no");
            } else if (kind == "hrms") {
                // The seventh field is optional: it is written only when keepSolvent is set, and a
                // record of six fields leaves the flag at its default.
                Fields(6, 7);
                if (sawHrms) Fail("a second hrms record");
                sawHrms = true;
                sheet.ion = Text(1);
                sheet.foundMz = Text(2);
                sheet.tolerance = Text(3);
                sheet.method = Text(4);
                sheet.exactLabels = Switch(5, "exact", "positions");
                if (fields_.size() > 6) {
                    // The only word the last field may hold; another one is an error and is not
                    // ignored, so a damaged flag does not pass for an unset one.
                    if (fields_[6] != "keep-solvent")
                        Fail("the hrms record's last field is \"" + Escape(fields_[6]) +
                             "\" where \"keep-solvent\" or nothing is expected");
                    sheet.keepSolvent = true;
                }
            } else if (kind == "correlate") {
                Fields(2, 2);
                if (sawCorrelate) Fail("a second correlate record");
                sawCorrelate = true;
                sheet.correlate = Switch(1, "yes", "no");
            } else if (kind == "formula-box") {
                Fields(2, 2);
                if (sawFormulaBox) Fail("a second formula-box record");
                sawFormulaBox = true;
                sheet.formulaBox = Text(1);
            } else if (kind == "measured") {
                Fields(3, 3);
                if (sheet.measured) Fail("a second measured record");
                sheet.measured = true;
                sheet.matchTolerance = Text(1);
                sheet.measuredSource = Text(2);
            } else if (kind == "peak") {
                Fields(3, 3);
                // The measured record carries the tolerance and the source of the peaks, and sets
                // the flag without which WriteWorksheet would leave the peaks out.
                if (!sheet.measured) Fail("a peak record before the measured record");
                const double mz = Number(fields_[1]), intensity = Number(fields_[2]);
                if (!(mz > 0) || intensity < 0)
                    Fail("a peak needs an m/z above 0 and an intensity of 0 or more");
                // Peaks keep the order of the file; they are neither sorted nor merged here.
                sheet.peaks.emplace_back(mz, intensity);
            } else if (kind == "end") {
                Fields(1, 1);
                // Reading goes on after the end record, so that text behind it is noticed.
                ended = true;
            } else {
                Fail("unknown record " + quoted(Escape(kind)));
            }
        }
        // NextLine never succeeded, so the number is still 0; it is set to 1 for the message.
        if (lineNo_ == 0) {
            lineNo_ = 1;
            Fail("the file is empty");
        }
        if (!ended) {
            lineNo_ += 1;
            Fail("the file ends before its end record: it is cut short");
        }
        for (size_t i = 0; i < sheet.foundLines.size(); ++i)
            if (sheet.foundLines[i].line > static_cast<int>(sheet.lines.size())) {
                // Fail names lineNo_, which by now stands at the end of the file, so it is set
                // back to the line of the found record at fault.
                lineNo_ = foundLineAt_[i];
                Fail("found values for formula line " + std::to_string(sheet.foundLines[i].line) +
                     ", but the worksheet has " + std::to_string(sheet.lines.size()) + " lines");
            }
        return sheet;
    }

  private:
    // Being noreturn, it lets Switch end in a call of it without a return value. It reports
    // lineNo_, so that number must be right before the call.
    [[noreturn]] void Fail(const std::string& what) const {
        throw WorksheetError("Cannot open the worksheet " + quoted(file_) + ": line " +
                             std::to_string(lineNo_) + ": " + what + ".");
    }

    // CR LF, LF or a lone CR ends a line, as in every other file Tessaline reads; blanks at its
    // end (an editor's trailing spaces) are no part of it.
    bool NextLine(size_t& pos) {
        // A line end at the very end of the text starts no further line: "a\n" is one line, and
        // "a\n\nb" is three, the empty one counted too.
        if (pos >= bytes_.size()) return false;
        size_t end = bytes_.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = bytes_.size();
        size_t len = end - pos;
        while (len > 0 && bytes_[pos + len - 1] == ' ') --len;
        line_.assign(bytes_, pos, len);
        // Steps onto the LF of a CR LF pair, so that the pair counts as one line end and the
        // numbers in messages agree with an editor's.
        if (end + 1 < bytes_.size() && bytes_[end] == '\r' && bytes_[end + 1] == '\n') ++end;
        pos = end + 1;
        ++lineNo_;
        return true;
    }

    void ReadHeader() {
        std::string head = line_;
        // Only the first line can carry the mark, and with it in place the comparison with the
        // header would fail.
        if (head.rfind("\xEF\xBB\xBF", 0) == 0)
            head.erase(0, 3);  // a byte-order mark from an editor
        while (!head.empty() && (head.back() == ' ' || head.back() == '\t')) head.pop_back();
        if (head == kWorksheetHeader) return;
        const std::string family = "Tessaline worksheet ";
        if (head.rfind(family, 0) == 0) {
            // Only a larger version number is a newer Tessaline's; anything else is damage.
            const std::string version = head.substr(family.size());
            // At most nine digits, so that std::stol cannot overflow and throw an exception of its
            // own: 999999999 still fits a 32-bit long.
            const bool digits = !version.empty() && version.size() <= 9 &&
                                version.find_first_not_of("0123456789") == std::string::npos;
            if (digits && std::stol(version) > 1)
                Fail("it is a worksheet of version " + version +
                     ", and this Tessaline reads version 1; a newer Tessaline wrote it");
            Fail("the first line reads " + quoted(Escape(head)) + " where \"" +
                 std::string(kWorksheetHeader) + "\" is expected: the file is damaged");
        }
        Fail("it is not a Tessaline worksheet (the first line must read \"" +
             std::string(kWorksheetHeader) + "\")");
    }

    void Split() {
        // Gives one field more than there are tabs, empty ones included: "measured", two tabs and
        // nothing else makes three fields. Even a line without a tab gives one, so fields_[0]
        // exists after each call.
        fields_.clear();
        size_t start = 0;
        while (true) {
            const size_t tab = line_.find('\t', start);
            if (tab == std::string::npos) {
                fields_.push_back(line_.substr(start));
                return;
            }
            fields_.push_back(line_.substr(start, tab - start));
            start = tab + 1;
        }
    }

    // Has to run before a branch reads fields_[k] beyond the first, since the getters index
    // without a bounds check.
    void Fields(size_t least, size_t most) const {
        const std::string what = "the " + fields_[0] + " record";
        if (fields_.size() < least)
            Fail(what + " has " + std::to_string(fields_.size()) + " fields where " +
                 std::to_string(least) + " are needed");
        if (fields_.size() > most)
            Fail(what + " has " + std::to_string(fields_.size()) + " fields where " +
                 std::to_string(most) + " are expected");
    }

    // Undoes Escape for a field that is already split, which is why a \t in a text cannot be
    // mistaken for a separator. It also takes \- and \", the first of which EscapeGroup writes.
    // Unknown escapes are errors, so no character is dropped silently.
    std::string Unescape(const std::string& s) const {
        std::string out;
        out.reserve(s.size());
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] != '\\') {
                out += s[i];
                continue;
            }
            if (++i >= s.size()) Fail("a text ends in a lone backslash");
            switch (s[i]) {
                case 't':
                    out += '\t';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'x': {
                    // i stands on the x, so the digits are at i + 1 and i + 2; a text that ends
                    // too early gives -1 and the error. For \x1F, hi is 1 and lo 15, which makes
                    // byte 31.
                    const int hi = i + 1 < s.size() ? HexDigit(s[i + 1]) : -1;
                    const int lo = i + 2 < s.size() ? HexDigit(s[i + 2]) : -1;
                    if (hi < 0 || lo < 0) Fail("a text holds \\x without two hexadecimal digits");
                    out += static_cast<char>(hi * 16 + lo);
                    // Skips the two digits; the loop's own ++i then moves past the second one.
                    i += 2;
                    break;
                }
                case '\\':
                case '-':
                case '"':
                    out += s[i];
                    break;
                default:
                    Fail("a text holds the unknown escape \\" + Escape(std::string(1, s[i])));
            }
        }
        return out;
    }

    std::string Text(size_t k) const { return Unescape(fields_[k]); }

    int Int(size_t k, const std::string& what) const {
        const std::string& f = fields_[k];
        int v = 0;
        const char* b = f.data();
        const char* e = b + f.size();
        // from_chars skips no blanks and takes no plus sign, and p != e catches trailing
        // characters: "+5", "5 " and "5.0" all fail, as does a number too large for an int.
        const auto [p, ec] = std::from_chars(b, e, v);
        if (f.empty() || ec != std::errc() || p != e)
            Fail(what + " " + quoted(Escape(f)) + " is not a whole number");
        return v;
    }

    // Exact words only, case included, so "Yes" is an error and not a silent no.
    bool Switch(size_t k, const char* yes, const char* no) const {
        if (fields_[k] == yes) return true;
        if (fields_[k] == no) return false;
        Fail(quoted(Escape(fields_[k])) + " where " + yes + " or " + no + " is expected");
    }

    double Number(const std::string& f) const {
        // Only plain decimal numbers: from_chars would also take inf, nan and overlong exponents.
        size_t i = f.empty() || f[0] != '-' ? 0 : 1;
        // After an optional minus there must be a digit, or a point with a digit behind it. That
        // keeps out "inf" and "nan", yet ".5" and "1e-7" are read; an exponent too large, as in
        // 1e999, fails in from_chars.
        const bool digitFirst =
            i < f.size() && ((f[i] >= '0' && f[i] <= '9') || (f[i] == '.' && i + 1 < f.size() &&
                                                              f[i + 1] >= '0' && f[i + 1] <= '9'));
        double v = 0;
        const char* b = f.data();
        const char* e = b + f.size();
        const auto [p, ec] = std::from_chars(b, e, v);
        if (!digitFirst || ec != std::errc() || p != e || !std::isfinite(v))
            Fail("the number " + quoted(Escape(f)) + " does not convert");
        return v;
    }

    // The form of the field decides its kind: a bare - is nothing entered, quotes enclose a text,
    // and what remains must be a number. So a typed text 12 or - stays a text, because it is
    // written in quotes.
    WorksheetValue Value(size_t k) const {
        const std::string& f = fields_[k];
        WorksheetValue v;
        if (f == "-") return v;
        // The length test keeps a single quote character from serving as both the opening and the
        // closing one. Quotes inside the text need no escape, since just the outermost pair is
        // removed.
        if (f.size() >= 2 && f.front() == '"' && f.back() == '"') {
            v.kind = WorksheetValue::Text;
            v.text = Unescape(f.substr(1, f.size() - 2));
            if (v.text.empty()) Fail("an empty quoted value (write - for nothing entered)");
            return v;
        }
        v.kind = WorksheetValue::Number;
        v.number = Number(f);
        // The digits are kept as they stand, so that "12.50" is written again as "12.50". For a
        // number such as 1e-7 the text stays empty and the value alone is kept.
        if (PlainDecimal(f)) v.text = f;
        return v;
    }

    // A text field no longer than `most` characters, for names.
    std::string Name(size_t k, size_t most, const char* what) const {
        std::string text = Text(k);
        if (text.size() > most)
            Fail("the " + std::string(what) + " is " + std::to_string(text.size()) +
                 " characters long; at most " + std::to_string(most) +
                 " are possible, so the file is damaged");
        return text;
    }

    // Builds one formula line from six fixed fields and then one Symbol=count field per element.
    // The fields line, 2, two empty ones, -, -, C=6 and H=5 give a Scale of 2, no composition or
    // name, no group file and two counts.
    WorksheetLine ReadLine() {
        Fields(6, 6 + static_cast<size_t>(kMaxElementsInLine));
        WorksheetLine l;
        // The place in the file, counting header, comments and blank lines, and not the number of
        // the formula line.
        l.fileLine = static_cast<int>(lineNo_);
        l.scale = Value(1);
        // Only a number can be refused as negative; an empty Scale or a text passes as it is.
        if (l.scale.kind == WorksheetValue::Number && l.scale.number < 0)
            Fail("the Scale " + WorksheetNumberText(l.scale.number) +
                 " is negative; a formula line holds 0 or more of its fragment");
        l.composition = Name(2, kMaxWorksheetComposition, "composition");
        l.name = Name(3, kMaxWorksheetName, "fragment name");
        // Compared before unescaping: a bare - means no group file, while a file really named -
        // arrives as \- and is taken as a name.
        if (fields_[4] != "-") {
            l.groupFile = Name(4, kMaxWorksheetName, "group file name");
            if (l.groupFile.empty()) Fail("an empty group file name (write - for none)");
            l.fragment = Int(5, "the fragment number");
            if (l.fragment < 1)
                Fail("the fragment number " + std::to_string(l.fragment) + " is not 1 or more");
        } else if (fields_[5] != "-") {
            Fail("a fragment number without a group file");
        }
        std::set<std::string> seen;
        for (size_t k = 6; k < fields_.size(); ++k) {
            const std::string& f = fields_[k];
            // The last = divides the field, so a symbol may contain one: "A=B=2" is symbol A=B
            // with count 2.
            const size_t eq = f.rfind('=');
            if (eq == std::string::npos)
                Fail("the atom count " + quoted(Escape(f)) + " is not Symbol=count");
            WorksheetCount c;
            c.symbol = Unescape(f.substr(0, eq));
            if (c.symbol.empty()) Fail("an atom count without an element symbol");
            const std::string n = f.substr(eq + 1);
            int v = 0;
            const auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), v);
            if (n.empty() || ec != std::errc() || p != n.data() + n.size())
                Fail("the count " + quoted(Escape(n)) + " of " + Escape(c.symbol) +
                     " is not a whole number");
            c.count = v;
            // The conversion accepts a minus sign, so a negative count reaches this point and gets
            // a message of its own.
            if (v < 0)
                Fail("the count " + std::to_string(v) + " of " + Escape(c.symbol) +
                     " is negative; atom counts are 0 or more");
            // Compared after unescaping. A repeated element is refused, not added up, so each
            // symbol has one count in a line.
            if (!seen.insert(c.symbol).second)
                Fail("the element " + Escape(c.symbol) + " is counted twice");
            l.counts.push_back(std::move(c));
        }
        return l;
    }

    static constexpr int kMaxElementsInLine = 1000;

    const std::string& bytes_;
    const std::string& file_;
    std::string line_;
    std::vector<std::string> fields_;
    // File line of each entry in sheet.foundLines, by the same index.
    std::vector<size_t> foundLineAt_;
    // 1-based number of the line in line_, and 0 until the first one is read.
    size_t lineNo_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Writing

void WriteValue(std::string& out, const WorksheetValue& v) {
    // Counterpart of Reader::Value, and the three forms must stay distinct there. A Text value
    // must not be empty, since the reader refuses a pair of quotes with nothing between.
    switch (v.kind) {
        case WorksheetValue::Empty:
            out += "-";
            break;
        case WorksheetValue::Number:
            // A number read back from its typed digits keeps them; anything else is written in
            // the shortest text of the value.
            out +=
                !v.text.empty() && PlainDecimal(v.text) && TypedDigits(v.text, v.number) == v.text
                    ? v.text
                    : WorksheetNumberText(v.number);
            break;
        case WorksheetValue::Text:
            out += "\"" + Escape(v.text) + "\"";
            break;
    }
}

// A group file named - would read back as no group file, so its name goes out as \-, which
// Unescape turns into - again.
std::string EscapeGroup(const std::string& name) { return name == "-" ? "\\-" : Escape(name); }

}  // namespace

std::string WorksheetEscape(std::string_view text) { return Escape(text); }

std::string WorksheetTypedDigits(std::string typed, double value, char decimalSeparator) {
    // With a decimal comma, "12,50" becomes "12.50" and is kept for 12.5. A text with grouping,
    // "1.234,5", ends up with two points and gives an empty result.
    for (char& c : typed)
        if (c == decimalSeparator) c = '.';
    return TypedDigits(std::move(typed), value);
}

std::string WorksheetNumberText(double x) {
    char buf[64];
    // Without a format or precision, to_chars gives the shortest text that reads back to the same
    // double, 0.1 as "0.1", whatever the locale. That takes at most 24 characters, so the buffer
    // cannot run out and the error code needs no test.
    const auto [p, ec] = std::to_chars(buf, buf + sizeof buf, x);
    (void)ec;
    return std::string(buf, p);
}

// Serialises the sheet without checking it against the reader's limits; the caller must keep
// within them, or the text will not open again.
std::string WriteWorksheet(const Worksheet& sheet) {
    std::string out;
    auto end = [&] { out += kLineEnd; };
    out += kWorksheetHeader;
    end();
    out += "# line: Scale, composition, fragment name, group file, fragment number, atom counts";
    end();
    for (const WorksheetLine& l : sheet.lines) {
        out += "line\t";
        WriteValue(out, l.scale);
        out += "\t" + Escape(l.composition) + "\t" + Escape(l.name) + "\t";
        // Both fields are written even without a group file, because the atom counts must begin at
        // the seventh field.
        if (l.groupFile.empty())
            out += "-\t-";
        else
            out += EscapeGroup(l.groupFile) + "\t" + std::to_string(l.fragment);
        for (const WorksheetCount& c : l.counts) {
            out += "\t";
            // '=' ends the symbol at the last one, so a symbol may hold one but no count can.
            out += Escape(c.symbol) + "=" + std::to_string(c.count);
        }
        end();
    }
    if (sheet.hasFitting) {
        out += "fitting\t" + std::to_string(sheet.lineFoundColumns) + "\t" +
               std::to_string(sheet.elementFoundColumns);
        end();
        // Each record must hold as many values as the fitting record above announced, since the
        // reader demands exactly that number of fields.
        for (const WorksheetFoundLine& f : sheet.foundLines) {
            out += "found-line\t" + std::to_string(f.line) + "\t" + (f.selected ? kSelected : "-");
            for (const WorksheetValue& v : f.values) {
                out += "\t";
                WriteValue(out, v);
            }
            end();
        }
        for (const WorksheetFoundElement& f : sheet.foundElements) {
            out += "found-element\t" + Escape(f.symbol);
            for (const WorksheetValue& v : f.values) {
                out += "\t";
                WriteValue(out, v);
            }
            end();
        }
    }
    out += "isotope\t" + std::to_string(sheet.charge) + "\t" + std::to_string(sheet.threshold) +
           "\t" + (sheet.positionLabels ? "on" : "off") + "\t";
    WriteValue(out, sheet.xFrom);
    out += "\t";
    WriteValue(out, sheet.xTo);
    out += sheet.pattern ? "\tyes" : "\tno";
    end();
    // Only when something of it was set, so that a worksheet without HRMS reads as before.
    const Worksheet fresh;
    if (sheet.ion != fresh.ion || sheet.foundMz != fresh.foundMz ||
        sheet.tolerance != fresh.tolerance || sheet.method != fresh.method ||
        sheet.exactLabels != fresh.exactLabels || sheet.keepSolvent != fresh.keepSolvent) {
        out += "hrms\t" + Escape(sheet.ion) + "\t" + Escape(sheet.foundMz) + "\t" +
               Escape(sheet.tolerance) + "\t" + Escape(sheet.method) + "\t" +
               (sheet.exactLabels ? "exact" : "positions") +
               (sheet.keepSolvent ? "\tkeep-solvent" : "");
        end();
    }
    out += sheet.correlate ? "correlate\tyes" : "correlate\tno";
    end();
    // Left out when empty, which loses nothing: a sheet read without this record keeps its empty
    // default.
    if (!sheet.formulaBox.empty()) {
        out += "formula-box\t" + Escape(sheet.formulaBox);
        end();
    }
    if (sheet.measured) {
        out += "measured\t" + Escape(sheet.matchTolerance) + "\t" + Escape(sheet.measuredSource);
        end();
        // Numbers go out in their shortest exact text, so m/z and intensity come back as the same
        // doubles.
        for (const auto& [mz, intensity] : sheet.peaks) {
            out += "peak\t" + WorksheetNumberText(mz) + "\t" + WorksheetNumberText(intensity);
            end();
        }
    }
    out += "end";
    end();
    return out;
}

Worksheet ReadWorksheet(const std::string& bytes, const std::string& fileName) {
    // The Reader lives only for this expression, within the lifetime of the two strings it refers
    // to.
    return Reader(bytes, fileName).Read();
}

}  // namespace tess
