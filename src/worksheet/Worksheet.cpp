#include "worksheet/Worksheet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>

#include "app/Workspace.h"
#include "composition/Calculate.h"
#include "composition/HandOff.h"
#include "core/NumberText.h"
#include "core/TextFile.h"
#include "fitting/Fitting.h"
#include "isotopes/Plot.h"

namespace tess {

namespace {

using form1::FormulaCol;
using form8::ElementCol;
using form8::UnitCol;

constexpr const char* kSelected = "Selected";
constexpr int kMinLineFound = 1;     // "Found1 (%)" of the unit data table
constexpr int kMinElementFound = 3;  // "Found1 (%)" .. "Found3 (%)" of the element data table
constexpr int kMaxFoundElements = 1000;

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// ---------------------------------------------------------------------------------------------
// Texts

std::string Escape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (const char ch : s) {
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
    for (char& c : typed)
        if (c == formatSettings().DecimalSeparator) c = '.';
    if (!PlainDecimal(typed)) return {};
    double back = 0;
    const auto [p, ec] = std::from_chars(typed.data(), typed.data() + typed.size(), back);
    if (ec != std::errc() || p != typed.data() + typed.size() || back != value) return {};
    return typed;
}

WorksheetValue ValueOfCell(const std::string& text) {
    WorksheetValue v;
    if (text.empty()) return v;
    try {
        v.number = static_cast<double>(StrToFloat(text));
        v.kind = WorksheetValue::Number;
        // 48.10 stays 48.10: the trailing zero says how precisely the value was measured.
        v.text = TypedDigits(text, v.number);
    } catch (const ConversionError&) {
        v.kind = WorksheetValue::Text;
        v.text = text;
    }
    return v;
}

std::string CellOfValue(const WorksheetValue& v) {
    switch (v.kind) {
        case WorksheetValue::Empty:
            return {};
        case WorksheetValue::Number: {
            if (v.text.empty() || TypedDigits(v.text, v.number).empty())
                return WorksheetCellText(v.number);
            std::string cell = v.text;
            for (char& c : cell)
                if (c == '.') c = formatSettings().DecimalSeparator;
            return cell;
        }
        case WorksheetValue::Text:
            return v.text;
    }
    return {};
}

bool LineIsEmpty(const Workspace& ws, int r) {
    const CellGrid& formula = ws.Form1.StringGrid1;
    const CellGrid& counts = ws.Form1.StringGrid3;
    if (!formula.Cell(FormulaCol::Scale, r).empty() ||
        !formula.Cell(FormulaCol::Composition, r).empty() ||
        !formula.Cell(FormulaCol::Name, r).empty())
        return false;
    for (int k = 1; k < counts.ColCount(); ++k)
        if (!counts.Cell(k, r).empty()) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading

class Reader {
  public:
    Reader(const std::string& bytes, const std::string& fileName)
        : bytes_(bytes), file_(fileName) {}

    Worksheet Read() {
        if (static_cast<long long>(bytes_.size()) > kMaxWorksheetBytes)
            throw WorksheetError("Cannot open the worksheet " + quoted(file_) +
                                 ": it is larger than " +
                                 std::to_string(kMaxWorksheetBytes / (1024 * 1024)) +
                                 " MB, far more than any worksheet holds.");
        Worksheet sheet;
        bool ended = false;
        bool sawIsotope = false, sawCorrelate = false, sawHrms = false, sawFormulaBox = false;
        std::set<int> foundLines;
        std::set<std::string> foundSymbols;
        size_t pos = 0;
        while (NextLine(pos)) {
            if (lineNo_ == 1) {
                ReadHeader();
                continue;
            }
            if (line_.empty() || line_[0] == '#') continue;
            if (ended) Fail("there is more after the end record");
            for (const char ch : line_) {
                const auto c = static_cast<unsigned char>(ch);
                if ((c < 0x20 && ch != '\t') || c == 0x7f) Fail("it holds a control character");
            }
            Split();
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
                Fields(3 + sheet.lineFoundColumns, 3 + sheet.lineFoundColumns);
                WorksheetFoundLine f;
                f.line = Int(1, "the formula line number");
                if (f.line < 1 || f.line > kMaxWorksheetLines)
                    Fail("no formula line " + std::to_string(f.line));
                if (!foundLines.insert(f.line).second)
                    Fail("a second found record for formula line " + std::to_string(f.line));
                if (fields_[2] == kSelected)
                    f.selected = true;
                else if (fields_[2] != "-")
                    Fail("the mark " + quoted(fields_[2]) + " is neither Selected nor -");
                for (int i = 0; i < sheet.lineFoundColumns; ++i) f.values.push_back(Value(3 + i));
                foundLineAt_.push_back(lineNo_);
                sheet.foundLines.push_back(std::move(f));
            } else if (kind == "found-element") {
                if (!sheet.hasFitting) Fail("found values before the fitting record");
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
                sheet.charge = Int(1, "the charge");
                sheet.threshold = Int(2, "the threshold");
                sheet.positionLabels = Switch(3, "on", "off");
                sheet.xFrom = Value(4);
                sheet.xTo = Value(5);
                sheet.pattern = Switch(6, "yes", "no");
            } else if (kind == "hrms") {
                Fields(6, 6);
                if (sawHrms) Fail("a second hrms record");
                sawHrms = true;
                sheet.ion = Text(1);
                sheet.foundMz = Text(2);
                sheet.tolerance = Text(3);
                sheet.method = Text(4);
                sheet.exactLabels = Switch(5, "exact", "positions");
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
                if (!sheet.measured) Fail("a peak record before the measured record");
                const double mz = Number(fields_[1]), intensity = Number(fields_[2]);
                if (!(mz > 0) || intensity < 0)
                    Fail("a peak needs an m/z above 0 and an intensity of 0 or more");
                sheet.peaks.emplace_back(mz, intensity);
            } else if (kind == "end") {
                Fields(1, 1);
                ended = true;
            } else {
                Fail("unknown record " + quoted(Escape(kind)));
            }
        }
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
                lineNo_ = foundLineAt_[i];
                Fail("found values for formula line " + std::to_string(sheet.foundLines[i].line) +
                     ", but the worksheet has " + std::to_string(sheet.lines.size()) + " lines");
            }
        return sheet;
    }

  private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw WorksheetError("Cannot open the worksheet " + quoted(file_) + ": line " +
                             std::to_string(lineNo_) + ": " + what + ".");
    }

    // CR LF, LF or a lone CR ends a line, as in every other file Tessaline reads; blanks at its
    // end (an editor's trailing spaces) are no part of it.
    bool NextLine(size_t& pos) {
        if (pos >= bytes_.size()) return false;
        size_t end = bytes_.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = bytes_.size();
        size_t len = end - pos;
        while (len > 0 && bytes_[pos + len - 1] == ' ') --len;
        line_.assign(bytes_, pos, len);
        if (end + 1 < bytes_.size() && bytes_[end] == '\r' && bytes_[end + 1] == '\n') ++end;
        pos = end + 1;
        ++lineNo_;
        return true;
    }

    void ReadHeader() {
        std::string head = line_;
        if (head.rfind("\xEF\xBB\xBF", 0) == 0)
            head.erase(0, 3);  // a byte-order mark from an editor
        while (!head.empty() && (head.back() == ' ' || head.back() == '\t')) head.pop_back();
        if (head == kWorksheetHeader) return;
        const std::string family = "Tessaline worksheet ";
        if (head.rfind(family, 0) == 0) {
            // Only a larger version number is a newer Tessaline's; anything else is damage.
            const std::string version = head.substr(family.size());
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

    void Fields(size_t least, size_t most) const {
        const std::string what = "the " + fields_[0] + " record";
        if (fields_.size() < least)
            Fail(what + " has " + std::to_string(fields_.size()) + " fields where " +
                 std::to_string(least) + " are needed");
        if (fields_.size() > most)
            Fail(what + " has " + std::to_string(fields_.size()) + " fields where " +
                 std::to_string(most) + " are expected");
    }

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
                    const int hi = i + 1 < s.size() ? HexDigit(s[i + 1]) : -1;
                    const int lo = i + 2 < s.size() ? HexDigit(s[i + 2]) : -1;
                    if (hi < 0 || lo < 0) Fail("a text holds \\x without two hexadecimal digits");
                    out += static_cast<char>(hi * 16 + lo);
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
        const auto [p, ec] = std::from_chars(b, e, v);
        if (f.empty() || ec != std::errc() || p != e)
            Fail(what + " " + quoted(Escape(f)) + " is not a whole number");
        return v;
    }

    bool Switch(size_t k, const char* yes, const char* no) const {
        if (fields_[k] == yes) return true;
        if (fields_[k] == no) return false;
        Fail(quoted(Escape(fields_[k])) + " where " + yes + " or " + no + " is expected");
    }

    double Number(const std::string& f) const {
        // Only plain decimal numbers: from_chars would also take inf, nan and overlong exponents.
        size_t i = f.empty() || f[0] != '-' ? 0 : 1;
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

    WorksheetValue Value(size_t k) const {
        const std::string& f = fields_[k];
        WorksheetValue v;
        if (f == "-") return v;
        if (f.size() >= 2 && f.front() == '"' && f.back() == '"') {
            v.kind = WorksheetValue::Text;
            v.text = Unescape(f.substr(1, f.size() - 2));
            if (v.text.empty()) Fail("an empty quoted value (write - for nothing entered)");
            return v;
        }
        v.kind = WorksheetValue::Number;
        v.number = Number(f);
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

    WorksheetLine ReadLine() {
        Fields(6, 6 + static_cast<size_t>(kMaxElementsInLine));
        WorksheetLine l;
        l.fileLine = static_cast<int>(lineNo_);
        l.scale = Value(1);
        if (l.scale.kind == WorksheetValue::Number && l.scale.number < 0)
            Fail("the Scale " + WorksheetNumberText(l.scale.number) +
                 " is negative; a formula line holds 0 or more of its fragment");
        l.composition = Name(2, kMaxWorksheetComposition, "composition");
        l.name = Name(3, kMaxWorksheetName, "fragment name");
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
            if (v < 0)
                Fail("the count " + std::to_string(v) + " of " + Escape(c.symbol) +
                     " is negative; atom counts are 0 or more");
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
    std::vector<size_t> foundLineAt_;
    size_t lineNo_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Writing

void WriteValue(std::string& out, const WorksheetValue& v) {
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

std::string EscapeGroup(const std::string& name) { return name == "-" ? "\\-" : Escape(name); }

// A spin edit's text set without its change action: the controls are restored as a whole and
// the pattern is redrawn once, at the end.
void SetQuietly(SpinEdit& s, const std::string& text) {
    auto onChange = std::move(s.OnChange);
    s.OnChange = nullptr;
    s.SetText(text);
    s.OnChange = std::move(onChange);
}

std::string FoundHeaderText(int number) { return "Found" + IntToStr(number) + " (%)"; }

// Copies a table cell by cell, so that its revision only ever grows and every view notices.
void AssignGrid(CellGrid& dst, const CellGrid& src) {
    dst.SetColCount(src.ColCount());
    dst.SetRowCount(src.RowCount());
    for (int r = 0; r < src.RowCount(); ++r)
        for (int c = 0; c < src.ColCount(); ++c) dst.SetCell(c, r, src.Cell(c, r));
}

// The fitting window's tables, selections and weights from another copy of it; where the window
// is and whether it shows stay.
void AssignFittingTables(TForm8& to, const TForm8& from) {
    AssignGrid(to.StringGrid1, from.StringGrid1);
    AssignGrid(to.StringGrid2, from.StringGrid2);
    AssignGrid(to.StringGrid3, from.StringGrid3);
    AssignGrid(to.StringGrid4, from.StringGrid4);
    to.Sel1 = from.Sel1;
    to.Sel2 = from.Sel2;
    to.Squares = from.Squares;
    to.wunit = from.wunit;
}

// What ApplyWorksheet may change before the isotope pattern, to put back when it fails.
struct Snapshot {
    TForm1 form1;
    double fw;
    TForm8 form8;
    WindowState form2, form9, form10, form11;
    std::string formula, charge, threshold, edit1, edit2;
    bool labels;
    EditBox ion, foundMz, tolerance, method;
    bool exactLabels;
    std::string formulaBox;

    explicit Snapshot(const Workspace& ws)
        : form1(ws.Form1),
          fw(ws.fw),
          form8(ws.Form8),
          form2(ws.Form2.Window),
          form9(ws.Form9.Window),
          form10(ws.Form10.Window),
          form11(ws.Form11.Window),
          formula(ws.Form11.Formula.Text),
          charge(ws.Form11.SpinEdit1.Text()),
          threshold(ws.Form11.SpinEdit2.Text()),
          edit1(ws.Form11.Edit1.Text),
          edit2(ws.Form11.Edit2.Text),
          labels(ws.Form11.CheckBox1.Checked),
          ion(ws.Form11.Ion),
          foundMz(ws.Form11.FoundMz),
          tolerance(ws.Form11.Tolerance),
          method(ws.Form11.Method),
          exactLabels(ws.Form11.ExactLabels.Checked),
          formulaBox(ws.Form1.FormulaBar.Formula.Text) {}

    void Restore(Workspace& ws) const {
        TForm1& f1 = ws.Form1;
        AssignGrid(f1.StringGrid1, form1.StringGrid1);
        AssignGrid(f1.StringGrid2, form1.StringGrid2);
        AssignGrid(f1.StringGrid3, form1.StringGrid3);
        AssignGrid(f1.StringGrid4, form1.StringGrid4);
        AssignGrid(f1.StringGrid5, form1.StringGrid5);
        f1.Weight = form1.Weight;
        f1.Correlate_with_MS = form1.Correlate_with_MS;
        f1.SpinEdit1.SetText(form1.SpinEdit1.Text());
        f1.SpinEdit2.SetText(form1.SpinEdit2.Text());
        ws.fw = fw;
        AssignFittingTables(ws.Form8, form8);
        ws.Form8.Window = form8.Window;
        ws.Form2.Window = form2;
        ws.Form9.Window = form9;
        ws.Form10.Window = form10;
        ws.Form11.Window = form11;
        ws.Form11.Formula.Text = formula;
        SetQuietly(ws.Form11.SpinEdit1, charge);
        SetQuietly(ws.Form11.SpinEdit2, threshold);
        ws.Form11.Edit1.Text = edit1;
        ws.Form11.Edit2.Text = edit2;
        ws.Form11.CheckBox1.Checked = labels;
        ws.Form11.Ion = ion;
        ws.Form11.FoundMz = foundMz;
        ws.Form11.Tolerance = tolerance;
        ws.Form11.Method = method;
        ws.Form11.ExactLabels.Checked = exactLabels;
        ws.Form1.FormulaBar.Formula.Text = formulaBox;
    }
};

// The fitting window as it is before any Found_Matching; its place on the screen stays.
void ResetFittingWindow(Workspace& ws) {
    AssignFittingTables(ws.Form8, TForm8{});
    ws.Form8.Window.Hide();
}

void PutFormula(Workspace& ws, const Worksheet& sheet, const std::map<std::string, int>& column,
                const std::map<std::string, int>& group) {
    TForm1& f1 = ws.Form1;
    CellGrid& formula = f1.StringGrid1;
    CellGrid& counts = f1.StringGrid3;
    const int n = static_cast<int>(sheet.lines.size());
    const int rows = n + 1 < 2 ? 2 : n + 1;
    formula.SetRowCount(rows);
    counts.SetRowCount(rows);
    for (int r = form1::kFirstLine; r < rows; ++r) {
        for (int c = 0; c < formula.ColCount(); ++c) formula.SetCell(c, r, "");
        for (int k = 0; k < counts.ColCount(); ++k) counts.SetCell(k, r, "");
    }
    if (n > 0) {
        // The headers, as placing a fragment writes them.
        formula.SetCell(FormulaCol::Scale, form1::kHeaderRow, "Scale");
        formula.SetCell(FormulaCol::Composition, form1::kHeaderRow, "Composition");
        formula.SetCell(FormulaCol::Name, form1::kHeaderRow, "Name of Fragment");
        for (int k = form1::kFirstElement; k < f1.StringGrid2.ColCount(); ++k)
            counts.SetCell(k, form1::kHeaderRow, f1.StringGrid2.Cell(k, form1::ElementRow::Symbol));
    }
    for (int i = 0; i < n; ++i) {
        const WorksheetLine& l = sheet.lines[i];
        const int r = i + 1;
        formula.SetCell(FormulaCol::Scale, r, CellOfValue(l.scale));
        formula.SetCell(FormulaCol::Composition, r, l.composition);
        formula.SetCell(FormulaCol::Name, r, l.name);
        if (!l.groupFile.empty()) {
            formula.SetCell(FormulaCol::Group, r, IntToStr(group.at(l.groupFile)));
            formula.SetCell(FormulaCol::Fragment, r, IntToStr(l.fragment));
        }
        for (int k = 1; k < counts.ColCount(); ++k) counts.SetCell(k, r, "0");
        for (const WorksheetCount& c : l.counts)
            counts.SetCell(column.at(c.symbol), r, IntToStr(c.count));
    }
    if (n == 0) {
        // No formula: the tables as deleting the last line leaves them.
        CellGrid& totals = f1.StringGrid4;
        for (int r = form1::TotalsRow::Total; r <= form1::TotalsRow::Percent; ++r)
            for (int k = 1; k < totals.ColCount(); ++k) totals.SetCell(k, r, "0");
        f1.StringGrid5.SetRowCount(2);
        for (int c = 0; c < f1.StringGrid5.ColCount(); ++c)
            f1.StringGrid5.SetCell(c, form1::kFirstLine, "");
        f1.Weight.Text.clear();
        ws.fw = 0;
    }
    // A new worksheet has no selected line.
    f1.SpinEdit1.SetValue(0);
    f1.SpinEdit2.SetValue(0);
}

void PutFitting(Workspace& ws, const Worksheet& sheet) {
    ResetFittingWindow(ws);
    if (!sheet.hasFitting || sheet.lines.empty()) return;
    TForm8& f8 = ws.Form8;
    CellGrid& unit = f8.StringGrid1;
    CellGrid& elem = f8.StringGrid2;
    unit.SetColCount(UnitCol::FirstFound + sheet.lineFoundColumns);
    for (int c = UnitCol::FirstFound + 1; c < unit.ColCount(); ++c)
        unit.SetCell(c, form8::kHeaderRow, FoundHeaderText(c - UnitCol::FirstFound + 1));
    elem.SetColCount(ElementCol::FirstFound + sheet.elementFoundColumns);
    for (int c = ElementCol::FirstFound + 3; c < elem.ColCount(); ++c)
        elem.SetCell(c, form8::kHeaderRow, FoundHeaderText(c - ElementCol::FirstFound + 1));

    // The calculated columns come from the recalculated main window, as Found_Matching takes them.
    form1::FoundMatching1Click(ws);

    for (const WorksheetFoundLine& f : sheet.foundLines) {
        unit.SetCell(UnitCol::Opt, f.line, f.selected ? kSelected : "");
        for (size_t i = 0; i < f.values.size(); ++i)
            unit.SetCell(UnitCol::FirstFound + static_cast<int>(i), f.line,
                         CellOfValue(f.values[i]));
    }
    for (const WorksheetFoundElement& f : sheet.foundElements) {
        int row = -1;
        for (int r = form8::kFirstRow; r < elem.RowCount() && row < 0; ++r)
            if (Trim(elem.Cell(ElementCol::Elem, r)) == f.symbol) row = r;
        if (row < 0) {
            // Found values of an element the formula no longer holds keep a row of their own.
            row = elem.RowCount();
            elem.SetRowCount(row + 1);
            elem.SetCell(ElementCol::Elem, row, f.symbol);
        }
        for (size_t i = 0; i < f.values.size(); ++i)
            elem.SetCell(ElementCol::FirstFound + static_cast<int>(i), row,
                         CellOfValue(f.values[i]));
    }
}

// The x range boxes; nothing entered gives them the texts they start with.
void PutRange(TForm11& f11, const Worksheet& sheet) {
    const TForm11 fresh;
    f11.Edit1.Text =
        sheet.xFrom.kind == WorksheetValue::Empty ? fresh.Edit1.Text : CellOfValue(sheet.xFrom);
    f11.Edit2.Text =
        sheet.xTo.kind == WorksheetValue::Empty ? fresh.Edit2.Text : CellOfValue(sheet.xTo);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::string WorksheetNumberText(double x) {
    char buf[64];
    const auto [p, ec] = std::to_chars(buf, buf + sizeof buf, x);
    (void)ec;
    return std::string(buf, p);
}

std::string WorksheetCellText(double x) {
    const std::string general = GeneralText(x);
    try {
        if (static_cast<double>(StrToFloat(general)) == x) return general;
    } catch (const ConversionError&) {
    }
    // More than 15 digits: 17 significant digits always read back to the same double, also
    // through the extended precision the tables are read with.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.17g", x);
    std::string s = buf;
    for (char& c : s)
        if (c == '.') c = formatSettings().DecimalSeparator;
    return s;
}

Worksheet CaptureWorksheet(const Workspace& ws) {
    Worksheet sheet;
    const TForm1& f1 = ws.Form1;
    const CellGrid& formula = f1.StringGrid1;
    const CellGrid& counts = f1.StringGrid3;
    const CellGrid& elements = f1.StringGrid2;

    // Formula row -> worksheet line (0: left out).
    std::vector<int> lineOfRow(static_cast<size_t>(formula.RowCount()) + 1, 0);
    for (int r = form1::kFirstLine; r < formula.RowCount(); ++r) {
        if (LineIsEmpty(ws, r)) continue;
        const std::string where = "Formula line " + IntToStr(r);
        WorksheetLine l;
        l.scale = ValueOfCell(formula.Cell(FormulaCol::Scale, r));
        l.composition = formula.Cell(FormulaCol::Composition, r);
        l.name = formula.Cell(FormulaCol::Name, r);
        // What a worksheet may not hold is not written either: the file would not open again.
        if (l.scale.kind == WorksheetValue::Number && l.scale.number < 0)
            throw InOutError(where + " has the negative Scale " +
                             formula.Cell(FormulaCol::Scale, r) +
                             "; a worksheet holds Scales of 0 or more.");
        if (l.name.size() > kMaxWorksheetName || l.composition.size() > kMaxWorksheetComposition)
            throw InOutError(where + " has a name or composition of " +
                             std::to_string(std::max(l.name.size(), l.composition.size())) +
                             " characters, more than a worksheet holds.");
        const std::string& groupText = formula.Cell(FormulaCol::Group, r);
        if (!groupText.empty()) {
            int g = 0;
            if (!TryStrToInt(groupText, g) || g < 1 || g > ws.ngroup || ws.groupf[g].empty())
                throw InOutError(where + " names the group " + quoted(groupText) +
                                 ", which is not listed.");
            l.groupFile = ws.groupf[g];
            if (!TryStrToInt(formula.Cell(FormulaCol::Fragment, r), l.fragment) || l.fragment < 1)
                throw InOutError(where + " has the fragment number " +
                                 quoted(formula.Cell(FormulaCol::Fragment, r)) +
                                 ", which is not 1 or more.");
        }
        std::set<std::string> seen;
        for (int k = 1; k < counts.ColCount(); ++k) {
            const std::string& text = counts.Cell(k, r);
            if (text == "0") continue;
            const std::string symbol = Trim(elements.Cell(k, form1::ElementRow::Symbol));
            int n = 0;
            if (!TryStrToInt(text, n))
                throw InOutError(where + ": the count " + quoted(text) + " of " + symbol +
                                 " is not a whole number.");
            if (n == 0) continue;
            if (n < 0)
                throw InOutError(where + " counts " + IntToStr(n) + " atoms of " + symbol +
                                 "; a worksheet holds counts of 0 or more.");
            if (symbol.empty())
                throw InOutError(where + " counts atoms of element " + IntToStr(k) +
                                 ", which has no symbol.");
            if (!seen.insert(symbol).second)
                throw InOutError(where + " counts " + symbol +
                                 " twice: the element table names it twice.");
            l.counts.push_back({symbol, n});
        }
        sheet.lines.push_back(std::move(l));
        lineOfRow[r] = static_cast<int>(sheet.lines.size());
    }

    const TForm8& f8 = ws.Form8;
    const CellGrid& unit = f8.StringGrid1;
    const CellGrid& elem = f8.StringGrid2;
    sheet.lineFoundColumns = std::max(kMinLineFound, unit.ColCount() - UnitCol::FirstFound);
    sheet.elementFoundColumns =
        std::max(kMinElementFound, elem.ColCount() - ElementCol::FirstFound);
    for (int r = form8::kFirstRow; r < unit.RowCount() && r < formula.RowCount(); ++r) {
        if (lineOfRow[r] == 0) continue;
        WorksheetFoundLine f;
        f.line = lineOfRow[r];
        f.selected = unit.Cell(UnitCol::Opt, r) == kSelected;
        bool any = f.selected;
        for (int i = 0; i < sheet.lineFoundColumns; ++i) {
            f.values.push_back(ValueOfCell(unit.Cell(UnitCol::FirstFound + i, r)));
            any = any || f.values.back().kind != WorksheetValue::Empty;
        }
        if (any) sheet.foundLines.push_back(std::move(f));
    }
    std::set<std::string> symbols;
    for (int r = form8::kFirstRow; r < elem.RowCount(); ++r) {
        WorksheetFoundElement f;
        bool any = false;
        for (int i = 0; i < sheet.elementFoundColumns; ++i) {
            f.values.push_back(ValueOfCell(elem.Cell(ElementCol::FirstFound + i, r)));
            any = any || f.values.back().kind != WorksheetValue::Empty;
        }
        if (!any) continue;
        f.symbol = Trim(elem.Cell(ElementCol::Elem, r));
        if (f.symbol.empty())
            throw InOutError(
                "Row " + IntToStr(r) +
                " of the fitting window's element table has found values but no element.");
        if (!symbols.insert(f.symbol).second)
            throw InOutError("The fitting window's element table holds found values for " +
                             f.symbol + " twice.");
        sheet.foundElements.push_back(std::move(f));
    }
    sheet.hasFitting = !sheet.foundLines.empty() || !sheet.foundElements.empty() ||
                       sheet.lineFoundColumns > kMinLineFound ||
                       sheet.elementFoundColumns > kMinElementFound;

    const TForm11& f11 = ws.Form11;
    sheet.charge = f11.SpinEdit1.Value();
    sheet.threshold = f11.SpinEdit2.Value();
    sheet.positionLabels = f11.CheckBox1.Checked;
    sheet.pattern = !f11.Formula.Text.empty() && !sheet.lines.empty();
    // Without a pattern the range boxes hold nothing of the worksheet's: the next calculation
    // draws with the automatic range.
    if (sheet.pattern) {
        sheet.xFrom = ValueOfCell(f11.Edit1.Text);
        sheet.xTo = ValueOfCell(f11.Edit2.Text);
    }
    sheet.ion = f11.Ion.Text;
    sheet.foundMz = f11.FoundMz.Text;
    sheet.tolerance = f11.Tolerance.Text;
    sheet.method = f11.Method.Text;
    sheet.exactLabels = f11.ExactLabels.Checked;
    sheet.correlate = f1.Correlate_with_MS.Checked;
    sheet.formulaBox = f1.FormulaBar.Formula.Text;
    if (f11.measured.loaded) {
        sheet.measured = true;
        sheet.matchTolerance = f11.measured.Tolerance.Text;
        sheet.measuredSource = f11.measured.source;
        for (const chem::Peak& p : f11.measured.peaks) sheet.peaks.emplace_back(p.mz, p.intensity);
    }
    return sheet;
}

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
        sheet.exactLabels != fresh.exactLabels) {
        out += "hrms\t" + Escape(sheet.ion) + "\t" + Escape(sheet.foundMz) + "\t" +
               Escape(sheet.tolerance) + "\t" + Escape(sheet.method) + "\t" +
               (sheet.exactLabels ? "exact" : "positions");
        end();
    }
    out += sheet.correlate ? "correlate\tyes" : "correlate\tno";
    end();
    if (!sheet.formulaBox.empty()) {
        out += "formula-box\t" + Escape(sheet.formulaBox);
        end();
    }
    if (sheet.measured) {
        out += "measured\t" + Escape(sheet.matchTolerance) + "\t" + Escape(sheet.measuredSource);
        end();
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
    return Reader(bytes, fileName).Read();
}

void ApplyWorksheet(Workspace& ws, const Worksheet& sheet, const std::string& fileName) {
    // Everything the worksheet names must exist in the data set in use before anything changes.
    std::map<std::string, int> column;
    const CellGrid& elements = ws.Form1.StringGrid2;
    for (int k = elements.ColCount() - 1; k >= 1; --k) {
        const std::string s = Trim(elements.Cell(k, form1::ElementRow::Symbol));
        if (!s.empty()) column[s] = k;  // the first column of a symbol wins
    }
    std::map<std::string, int> group;
    for (int g = ws.ngroup; g >= 1; --g)
        if (!ws.groupf[g].empty()) group[ws.groupf[g]] = g;
    std::vector<std::string> missingElements, missingGroups;
    auto needElement = [&](const std::string& s) {
        if (!column.count(s) &&
            std::find(missingElements.begin(), missingElements.end(), s) == missingElements.end())
            missingElements.push_back(s);
    };
    for (const WorksheetLine& l : sheet.lines) {
        for (const WorksheetCount& c : l.counts) needElement(c.symbol);
        if (!l.groupFile.empty() && !group.count(l.groupFile) &&
            std::find(missingGroups.begin(), missingGroups.end(), l.groupFile) ==
                missingGroups.end())
            missingGroups.push_back(l.groupFile);
    }
    for (const WorksheetFoundElement& f : sheet.foundElements) needElement(f.symbol);
    if (!missingElements.empty() || !missingGroups.empty()) {
        std::string msg =
            "The worksheet " + quoted(fileName) + " cannot be opened with the data in use:";
        if (!missingElements.empty()) {
            msg += missingElements.size() == 1 ? "\nthe element " : "\nthe elements ";
            for (size_t i = 0; i < missingElements.size(); ++i)
                msg += (i ? ", " : "") + Escape(missingElements[i]);
            msg += missingElements.size() == 1 ? " is" : " are";
            msg += " not in the element table " + quoted(ws.elemsfile);
        }
        if (!missingGroups.empty()) {
            msg += missingGroups.size() == 1 ? "\nthe group file " : "\nthe group files ";
            for (size_t i = 0; i < missingGroups.size(); ++i)
                msg += (i ? ", " : "") + quoted(Escape(missingGroups[i]));
            msg += missingGroups.size() == 1 ? " is" : " are";
            msg += " not listed in Kestra.ini";
        }
        throw WorksheetError(msg + ".\nNothing was changed.");
    }
    // A fragment number beyond its group would make a click on the line select another
    // fragment.
    std::map<std::string, size_t> fragments;
    for (const WorksheetLine& l : sheet.lines) {
        if (l.groupFile.empty()) continue;
        if (!fragments.count(l.groupFile)) {
            try {
                fragments[l.groupFile] = ReadLines(JoinPath(ws.dirinfo0, l.groupFile)).size();
            } catch (const PlatformError&) {
                fragments[l.groupFile] = 0;  // unreadable: its own message comes when it is used
            }
        }
        const size_t n = fragments[l.groupFile];
        if (n > 0 && static_cast<size_t>(l.fragment) > n)
            throw WorksheetError("Cannot open the worksheet " + quoted(fileName) + ": line " +
                                 std::to_string(l.fileLine) + ": it names fragment " +
                                 std::to_string(l.fragment) + " of the group file " +
                                 quoted(Escape(l.groupFile)) + ", which holds " +
                                 std::to_string(n) + " fragments.\nNothing was changed.");
    }

    const Snapshot before(ws);
    try {
        // Dialogs that were opened on a cell of the old worksheet would write into the new one.
        ws.Form2.Window.Hide();
        ws.Form9.Window.Hide();
        ws.Form10.Window.Hide();

        PutFormula(ws, sheet, column, group);
        ws.Form1.Correlate_with_MS.Checked = false;  // the pattern comes last, once
        if (!sheet.lines.empty()) form1::Calculate1Click(ws);
        PutFitting(ws, sheet);

        TForm11& f11 = ws.Form11;
        SetQuietly(f11.SpinEdit1, IntToStr(sheet.charge));
        SetQuietly(f11.SpinEdit2, IntToStr(sheet.threshold));
        f11.CheckBox1.Checked = sheet.positionLabels;
        f11.Ion.Text = sheet.ion;
        f11.FoundMz.Text = sheet.foundMz;
        f11.Tolerance.Text = sheet.tolerance;
        f11.Method.Text = sheet.method;
        f11.ExactLabels.Checked = sheet.exactLabels;
        PutRange(f11, sheet);
        ws.Form1.Correlate_with_MS.Checked = sheet.correlate;
        ws.Form1.FormulaBar.Formula.Text = sheet.formulaBox;
        if (!(sheet.pattern || sheet.correlate) || sheet.lines.empty()) {
            // The isotope window would show another worksheet's pattern.
            f11.Formula.Text.clear();
            f11.Window.Hide();
        }
        // The measured list of this worksheet, or none; matched when the pattern is drawn.
        form11::MeasuredPeaks& m = f11.measured;
        m = form11::MeasuredPeaks{};
        m.Tolerance.Text = sheet.matchTolerance;
        if (sheet.measured) {
            m.loaded = true;
            m.source = sheet.measuredSource;
            for (const auto& [mz, intensity] : sheet.peaks) m.peaks.push_back({mz, intensity});
            m.reading = "From " + m.source +
                        ", kept in the worksheet: " + std::to_string(m.peaks.size()) + " peaks.";
        }
        form11::UpdateMatch(ws);
    } catch (...) {
        before.Restore(ws);
        throw;
    }
}

void RestoreIsotopePattern(Workspace& ws, const Worksheet& sheet) {
    if (!(sheet.pattern || sheet.correlate) || sheet.lines.empty()) return;
    form1::Mass_SpecClick(ws);
    TForm11& f11 = ws.Form11;
    // The calculation drew with the automatic range; the worksheet's range replaces it.
    PutRange(f11, sheet);
    if (!form11::PatternReady(f11) || sheet.xFrom.kind != WorksheetValue::Number ||
        sheet.xTo.kind != WorksheetValue::Number)
        return;
    // The pattern's own range, from the calculation's automatic redraw.
    const double autoFrom = f11.dxmin, autoTo = f11.dxmax;
    const double savedLow = std::min(sheet.xFrom.number, sheet.xTo.number);
    const double savedHigh = std::max(sheet.xFrom.number, sheet.xTo.number);
    if (savedHigh <= std::min(autoFrom, autoTo) || savedLow >= std::max(autoFrom, autoTo)) {
        // Drawn over the saved range the plot would be empty: the element table or the
        // abundances changed since the worksheet was saved.
        f11.Edit1.Text = GeneralText(autoFrom);
        f11.Edit2.Text = GeneralText(autoTo);
        ws.platform.ShowMessage("The saved m/z range " + CellOfValue(sheet.xFrom) + " to " +
                                CellOfValue(sheet.xTo) + " no longer contains the pattern of " +
                                f11.Formula.Text + ", which lies between " + GeneralText(autoFrom) +
                                " and " + GeneralText(autoTo) +
                                ". The plot shows the pattern's own range.");
        return;
    }
    form11::Button1Click(ws);
}

}  // namespace tess
