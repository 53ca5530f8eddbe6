#include "data/Loader.h"

#include <string_view>
#include <vector>

#include "app/Workspace.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/TextFile.h"

namespace tess {

namespace {

constexpr const char* kConfigName = "Kestra.ini";

int countTabs(std::string_view line) {
    int n = 0;
    for (char c : line)
        if (c == '\t') ++n;
    return n;
}

// Calls fn(k, field) for the fields 0 .. last of a TAB-separated line (field k lies between the
// k-th and the (k+1)-th TAB; fields keep their blanks). Fields beyond `last` are not visited.
template <class Fn>
void forEachField(std::string_view line, int last, Fn fn) {
    size_t start = 0;
    for (int k = 0; k <= last; ++k) {
        const size_t tab = line.find('\t', start);
        const size_t end = tab == std::string_view::npos ? line.size() : tab;
        fn(k, line.substr(start, end - start));
        if (tab == std::string_view::npos) return;
        start = tab + 1;
    }
}

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

[[noreturn]] void groupLineError(const std::string& path, size_t line, const std::string& what) {
    throw InOutError("Group file " + quoted(path) + ", line " + std::to_string(line) + ": " + what);
}

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// An integer field at the start of `s`: optional sign and decimal digits, ending at a blank, a
// TAB or the end of the text. Returns its length, or 0 when `s` does not start with one.
size_t integerFieldLength(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const size_t digits = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == digits) return 0;
    return i;
}

}  // namespace

namespace form1 {

void Initialize1Click(Workspace& ws) {
    TForm1& f1 = ws.Form1;
    TForm3& f3 = ws.Form3;
    const std::string configPath = JoinPath(ws.dirinfo0, kConfigName);

    if (!FileExists(configPath)) {
        ws.platform.ShowMessage("Kestra.ini doest not exit!");
    } else {
        // 2. The configuration list, lines exactly as written.
        f1.Memo1 = ReadLines(configPath);
        ws.elemsfile = f1.Memo1.empty() ? std::string() : f1.Memo1[0];
        if (ws.elemsfile.empty())
            throw InOutError("Configuration list " + quoted(configPath) +
                             " names no element table in its first line");

        // 3. The element table: line 1 symbols, line 2 atomic weights; later lines are not read.
        const std::string elemsPath = JoinPath(ws.dirinfo0, ws.elemsfile);
        const std::vector<std::string> table = ReadLines(elemsPath);
        const std::string line1 = table.size() > 0 ? table[0] : std::string();
        const std::string line2 = table.size() > 1 ? table[1] : std::string();

        // 4. One element per TAB of line 1.
        const int n = countTabs(line1);
        if (n == 0)
            throw InOutError("Element table " + quoted(elemsPath) +
                             ": line 1 holds no TAB-separated element symbols");
        if (n > kMaxElements)
            throw InOutError("Element table " + quoted(elemsPath) + ": line 1 defines " +
                             std::to_string(n) + " elements; at most " +
                             std::to_string(kMaxElements) + " are allowed");
        ws.nelem = n;

        // 5. Every element-indexed table takes the new column count.
        f1.StringGrid2.SetRowCount(3);
        f1.StringGrid2.SetColCount(n + 1);
        f1.StringGrid3.SetColCount(n + 1);
        f1.StringGrid4.SetColCount(n + 1);
        f3.StringGrid1.SetRowCount(3);
        f3.StringGrid1.SetColCount(n + 1);

        // 6. Numbers and symbols.
        forEachField(line1, n, [&](int k, std::string_view field) {
            if (k > 0) {
                f1.StringGrid2.SetCell(k, 0, IntToStr(k));
                f3.StringGrid1.SetCell(k, 0, IntToStr(k));
            }
            f1.StringGrid2.SetCell(k, 1, std::string(field));
            f3.StringGrid1.SetCell(k, 1, std::string(field));
        });

        // 7. Atomic weights. A weight that line 2 does not give is left empty rather than kept
        // from an earlier load of another table, so that using it stops with a conversion error
        // instead of computing with a stale number.
        for (int k = 0; k <= n; ++k) f1.StringGrid2.SetCell(k, 2, "");
        forEachField(line2, n, [&](int k, std::string_view field) {
            f1.StringGrid2.SetCell(k, 2, std::string(field));
        });

        // 8. The group files: one per line after the first.
        const int lines = static_cast<int>(f1.Memo1.size());
        if (lines - 1 > kMaxGroups)
            throw InOutError("Configuration list " + quoted(configPath) + " names " +
                             std::to_string(lines - 1) + " group files; at most " +
                             std::to_string(kMaxGroups) + " are allowed");
        if (lines < 2) {
            ws.ngroup = 0;
        } else {
            ws.ngroup = lines - 1;
            for (int i = 1; i <= ws.ngroup; ++i) ws.groupf[i] = f1.Memo1[i];
        }
    }

    // 9. The fragment library starts on group 1, whether or not the list was there.
    f3.SpinEdit1.MinValue = 1;
    f3.SpinEdit1.MaxValue = ws.ngroup;
    f3.SpinEdit1.SetValue(1);
    f3.Group.Text = ws.groupf[1];

    // 10.
    LoadGroupFile(ws, ws.groupf[1]);
}

}  // namespace form1

void LoadGroupFile(Workspace& ws, const std::string& name) {
    TForm3& f3 = ws.Form3;
    const std::string path = JoinPath(ws.dirinfo0, name);
    if (name.empty())
        throw InOutError("Cannot open group file " + quoted(path) + ": no file name given");

    const std::vector<std::string> lines = ReadLines(path);
    if (lines.empty()) throw InOutError("Group file " + quoted(path) + " holds no fragments");
    if (lines.size() > static_cast<size_t>(kMaxFragments))
        throw TooLarge("Group file " + quoted(path) + " holds " + std::to_string(lines.size()) +
                       " lines; at most " + std::to_string(kMaxFragments) + " fragments are read");
    const int n = static_cast<int>(lines.size());
    const int nelem = ws.nelem;

    f3.StringGrid2.SetRowCount(n);
    f3.StringGrid2.SetColCount(nelem + 1);
    f3.SpinEdit2.MaxValue = n;

    for (int r = 0; r < n; ++r) {
        const std::string_view line = lines[r];
        const size_t lineNo = static_cast<size_t>(r) + 1;
        size_t pos = 0;
        // Each count is an integer after blanks and TABs; it ends at a blank, a TAB or the end
        // of the line. A count is never taken from the next line.
        for (int k = 1; k <= nelem; ++k) {
            while (pos < line.size() && isBlankOrTab(line[pos])) ++pos;
            if (pos == line.size())
                groupLineError(path, lineNo,
                               std::to_string(k - 1) + " counts where " + std::to_string(nelem) +
                                   " are expected");
            size_t end = pos;
            while (end < line.size() && !isBlankOrTab(line[end])) ++end;
            const std::string_view field = line.substr(pos, end - pos);
            int value = 0;
            if (!TryStrToInt(field, value))
                groupLineError(path, lineNo,
                               "invalid numeric input \"" + std::string(field) + "\"");
            f3.StringGrid2.SetCell(k, r, IntToStr(value));
            pos = end;
        }
        // The rest is the name, which may begin with a digit ("18-crown-6"); an integer followed
        // by a TAB is one count too many (the file was written for a longer element table).
        std::string_view rest = line.substr(pos);
        size_t p = 0;
        while (p < rest.size() && isBlankOrTab(rest[p])) ++p;
        const size_t len = integerFieldLength(rest.substr(p));
        if (len > 0 && p + len < rest.size() && rest[p + len] == '\t')
            groupLineError(path, lineNo, "more than " + std::to_string(nelem) + " counts");
        f3.StringGrid2.SetCell(0, r, Trim(rest));
    }
}

}  // namespace tess
