#include "isotopes/Abundance.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/Workspace.h"
#include "core/Errors.h"
#include "core/FolderWatch.h"
#include "core/NumberText.h"
#include "core/TextFile.h"
#include "data/SettledFile.h"

namespace tess {

namespace {

const char* const kHeaders[21] = {"Width", "p1", "p2", "p3", "p4", "p5", "p6",
                                  "p7",    "p8", "p9", "x0", "x1", "x2", "x3",
                                  "x4",    "x5", "x6", "x7", "x8", "x9", "Elem"};

// The tab-separated fields of a line, at most kMaxAbundanceFields of them, each trimmed.
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (static_cast<int>(fields.size()) < kMaxAbundanceFields) {
        const size_t tab = line.find('\t', start);
        if (tab == std::string::npos) {
            fields.push_back(Trim(std::string_view(line).substr(start)));
            break;
        }
        fields.push_back(Trim(std::string_view(line).substr(start, tab - start)));
        start = tab + 1;
    }
    return fields;
}

}  // namespace

AbundanceFileStamp FileStampOf(const Workspace& ws, const char* name, long long nelem,
                               const AbundanceFileStamp& kept) {
    // Taken before the file is looked at: a change from here on gives another mark next time.
    const std::optional<unsigned long long> mark = ws.DataFolderWatch().Mark();
    if (mark && kept.valid && kept.watched && kept.mark == *mark && kept.nelem == nelem)
        return kept;
    AbundanceFileStamp s;
    bool watchable = false;
    const std::optional<FileIdentity> id = data::SettledIdentity(name, &watchable);
    if (!id) return s;
    s.device = id->device;
    s.inode = id->inode;
    s.size = id->size;
    s.mtimeNs = id->modifiedNs;
    s.nelem = nelem;
    s.valid = true;
    s.watched = watchable && mark.has_value();
    s.mark = mark.value_or(0);
    return s;
}

bool LoadAbundanceTable(Workspace& ws) {
    // The table already holds this very file: the same file, unchanged since it was read whole.
    // Taken before reading, so that a change during the read shows at the next calculation.
    const AbundanceFileStamp stamp =
        FileStampOf(ws, kAbundanceFileName, ws.nelem, ws.Form12.loaded);
    if (stamp.valid && stamp.SameFile(ws.Form12.loaded)) {
        ws.Form12.loaded = stamp;
        return true;
    }
    ws.Form12.loaded = AbundanceFileStamp{};

    // The file is named bare, so it is found in the current directory of the process, which need
    // not be the directory the element table came from.
    const std::vector<std::string> lines = ReadLines(kAbundanceFileName);
    if (static_cast<long long>(lines.size()) != ws.nelem) {
        ws.platform.ShowMessage(kAbundanceCountMessage);
        return false;
    }
    CellGrid& table = ws.Form12.StringGrid1;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        std::vector<std::string> fields = SplitFields(lines[i]);
        const int k = static_cast<int>(fields.size());
        if (r == 1) {
            table.SetRowCount(ws.nelem + 1);
            table.SetColCount(k);
        } else if (k > table.ColCount()) {
            // A later line longer than the first keeps all its fields: the calculation reads
            // columns 0..19 of every row, whatever the first line holds.
            table.SetColCount(k);
        }
        for (int j = 0; j < k; ++j) table.SetCell(j, r, std::move(fields[j]));
    }
    if (!lines.empty())
        for (int j = form12::AbundanceCol::Width; j <= form12::AbundanceCol::Symbol; ++j)
            table.SetCell(j, form12::kHeaderRow, kHeaders[j]);
    ws.Form12.loaded = stamp;
    return true;
}

namespace form11 {

void ShowIsotopes1Click(Workspace& ws) {
    WindowState& w = ws.Form12.Window;
    if (w.Visible)
        w.Hide();
    else
        w.Show();
}

}  // namespace form11

namespace form12 {

void Close1Click(Workspace& ws) {
    if (ws.Form12.Window.Visible) ws.Form12.Window.Hide();
}

}  // namespace form12

}  // namespace tess
