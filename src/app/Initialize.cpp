#include "app/Initialize.h"

#include <string_view>
#include <vector>

#include "app/Workspace.h"
#include "core/Errors.h"
#include "core/FolderLock.h"
#include "core/NumberText.h"
#include "core/TextFile.h"
#include "data/DataFolder.h"
#include "data/GroupReader.h"

namespace tess {

namespace {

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

// The element list of the main window's element table, for the typed code: symbols trimmed, and
// the weights that are numbers (when `withWeights`).
chem::ElementTable ElementTableOf(const CellGrid& list, int nelem, bool withWeights) {
    std::vector<chem::Element> elements;
    for (int k = 1; k <= nelem && k < list.ColCount(); ++k) {
        chem::Element e{Trim(list.Cell(k, form1::ElementRow::Symbol)), std::nullopt};
        if (withWeights) try {
                e.weight = StrToFloat(list.Cell(k, form1::ElementRow::Weight));
            } catch (const ConversionError&) {
            }
        elements.push_back(std::move(e));
    }
    return chem::ElementTable(std::move(elements));
}

}  // namespace

namespace form1 {

void Initialize1Click(Workspace& ws) {
    TForm1& f1 = ws.Form1;
    TForm3& f3 = ws.Form3;
    const std::string configPath = JoinPath(ws.dirinfo0, kConfigFileName);

    // What an instance killed while writing left behind goes first: temporaries, and a group
    // whose creation did not reach Kestra.ini (so that its name is free again).
    {
        FolderLock lock(ws.dirinfo0);
        RecoverDataFolder(ws.dirinfo0);
    }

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
                f1.StringGrid2.SetCell(k, form1::ElementRow::Number, IntToStr(k));
                f3.StringGrid1.SetCell(k, form3::ElementGridRow::Number, IntToStr(k));
            }
            f1.StringGrid2.SetCell(k, form1::ElementRow::Symbol, std::string(field));
            f3.StringGrid1.SetCell(k, form3::ElementGridRow::Symbol, std::string(field));
        });
        ws.elements = ElementTableOf(f1.StringGrid2, n, false);

        // 7. Atomic weights. A weight that line 2 does not give is left empty rather than kept
        // from an earlier load of another table, so that using it stops with a conversion error
        // instead of computing with a stale number.
        for (int k = 0; k <= n; ++k) f1.StringGrid2.SetCell(k, form1::ElementRow::Weight, "");
        forEachField(line2, n, [&](int k, std::string_view field) {
            f1.StringGrid2.SetCell(k, form1::ElementRow::Weight, std::string(field));
        });
        // A weight of 0 or below gives percentages beyond 100 and negative formula weights
        // without a word: the table is damaged. A weight that is no number at all keeps its
        // conversion error, when a calculation uses it.
        for (int k = 1; k <= n; ++k) {
            const std::string& text = f1.StringGrid2.Cell(k, form1::ElementRow::Weight);
            long double w = 0;
            try {
                w = StrToFloat(text);
            } catch (const ConversionError&) {
                continue;
            }
            if (!(w > 0))
                throw InOutError("Element table " + quoted(elemsPath) + ", line 2, field " +
                                 std::to_string(k) + " (" +
                                 Trim(f1.StringGrid2.Cell(k, form1::ElementRow::Symbol)) +
                                 "): the atomic weight " + quoted(text) +
                                 " is not a positive number. Correct the element table.");
        }
        ws.elements = ElementTableOf(f1.StringGrid2, n, true);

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

    // 10. Group 1 into the fragment table.
    LoadGroupFile(ws, ws.groupf[1]);
}

}  // namespace form1

void LoadGroupFile(Workspace& ws, const std::string& name) {
    TForm3& f3 = ws.Form3;
    // Until the file has been read to its end the table holds no whole group to save.
    f3.loadedGroup.clear();
    const auto before = IdentityOf(JoinPath(ws.dirinfo0, name));
    const GroupFileRead read = ReadGroupFile(ws.dirinfo0, name, ws.nelem);
    // A file that could not be read at all leaves the table as it was.
    if (read.lineCount == 0) read.ThrowIfFailed();

    const int n = read.lineCount;
    f3.StringGrid2.SetRowCount(n);
    f3.StringGrid2.SetColCount(ws.nelem + 1);
    f3.SpinEdit2.MaxValue = n;

    // Rows read whole, then the counts that a malformed line gave before its fault: what the
    // line-by-line fill of the table had written when it stopped.
    const auto fillCounts = [&f3](int row, const std::vector<int>& counts) {
        for (size_t k = 1; k <= counts.size(); ++k)
            f3.StringGrid2.SetCell(static_cast<int>(k), row, IntToStr(counts[k - 1]));
    };
    const int whole = static_cast<int>(read.fragments.size());
    for (int r = 0; r < whole; ++r) {
        fillCounts(r, read.fragments[r].counts);
        f3.StringGrid2.SetCell(form3::FragmentCol::Name, r, read.fragments[r].name);
    }
    if (!read.whole()) {
        fillCounts(whole, read.partialCounts);
        read.ThrowIfFailed();
    }
    // The identity the file had while it was read; a file replaced during the read gets one
    // that matches no file, so that a save asks before writing over the newer content.
    const auto after = IdentityOf(JoinPath(ws.dirinfo0, name));
    f3.loadedGroup = name;
    f3.loadedIdentity = before && before == after ? *before : FileIdentity{};
}

}  // namespace tess
