#include "fragments/PickLists.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/Workspace.h"
#include "core/Errors.h"
#include "core/FolderLock.h"
#include "core/NumberText.h"
#include "core/TextFile.h"
#include "data/DataFolder.h"
#include "fragments/Library.h"

namespace tess {

namespace {

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Names that some systems open as devices whatever the extension (con.txt is the console there).
bool IsReservedDeviceName(const std::string& name) {
    static const std::array<const char*, 4> plain = {"CON", "PRN", "AUX", "NUL"};
    const std::string stem = Upper(name.substr(0, name.find('.')));
    for (const char* p : plain)
        if (stem == p) return true;
    return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
           stem[3] >= '1' && stem[3] <= '9';
}

// Anything at all under that name in the data folder: a file, a folder, a device, a link.
bool SomethingExists(const std::string& path) {
    std::error_code ec;
    const auto st = std::filesystem::symlink_status(path, ec);
    return !ec && std::filesystem::exists(st);
}

}  // namespace

std::string UnsafeGroupNameReason(const std::string& name) {
    const std::string quoted = "\"" + name + "\"";
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return "The group name " + quoted +
               " must not contain / or \\: group files stay in the data folder.";
    if (name.find("..") != std::string::npos)
        return "The group name " + quoted +
               " must not contain \"..\": group files stay in the data folder.";
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f)
            return "The group name must not contain control characters such as tabs or line ends.";
    if (IsReservedDeviceName(name))
        return "The group name " + quoted + " names a device, not a file.";
    return {};
}

namespace form4 {

void StringGrid1SelectCell(Workspace& ws, int col, int row) { ws.Form4.Sel = {col, row}; }

void StringGrid1DblClick(Workspace& ws) {
    ws.Form3.SpinEdit2.SetValue(ws.Form4.Sel.Row + 1);
    ws.Form4.Window.Hide();
}

}  // namespace form4

namespace form5 {

void OK1Click(Workspace& ws) {
    TForm3& f3 = ws.Form3;
    const CellPos sel = f3.Sel1;
    // The dialog is modeless, so the selection may have moved to a symbol since it opened; a
    // count written there would turn a symbol into a number in every composition text.
    if (sel.Row != form3::ElementGridRow::Count || sel.Col < 1 ||
        sel.Col >= f3.StringGrid1.ColCount()) {
        ws.platform.ShowMessage(
            "Select the atom count to change (row Scl) first, then press OK again.");
        return;
    }
    f3.StringGrid1.SetCell(sel.Col, sel.Row, ws.Form5.Edit1.Text);
    f3.Composition.Text =
        CompositionText(f3.StringGrid1, form3::ElementGridRow::Count, f3.StringGrid1, ws.nelem,
                        [&](int k) { return fragplace::EditorCount(f3.StringGrid1, k); });
    Button1Click(ws);
    ws.Form5.Window.Hide();
}

void Button1Click(Workspace& ws) {
    std::string& name = ws.Form3.Fragment.Text;
    std::replace(name.begin(), name.end(), ' ', '_');
}

}  // namespace form5

namespace form6 {

namespace {

bool Duplicated(Workspace& ws, const std::vector<std::string>& groups, const std::string& trimmed) {
    bool duplicated = false;
    for (const std::string& g : groups) {
        if (g == trimmed + ".txt") {
            ws.platform.ShowMessage("Error:  Duplicated Definitions!");
            duplicated = true;
        }
        if (g == trimmed) {
            ws.platform.ShowMessage("Error:  Duplicated Definitions!");
            duplicated = true;
        }
    }
    return duplicated;
}

}  // namespace

// A new group is created so that a kill at any moment leaves either no trace of it or the whole
// group: under the data folder's lock, the file is written under a temporary name, linked to its
// own name (never over anything), listed in Kestra.ini, and only then loses its temporary name.
// A killed creation leaves a temporary with two names; the next start (or the next New Group)
// finds it unheld, sees the group name unlisted and removes both, so the name is free again.
void OK1Click(Workspace& ws) {
    TForm6& f6 = ws.Form6;
    const std::string trimmed = Trim(f6.Edit1.Text);

    std::vector<std::string> known;
    for (int i = 1; i <= std::min(ws.ngroup, kMaxGroups); ++i) known.push_back(ws.groupf[i]);
    if (Duplicated(ws, known, trimmed)) return;

    std::string name = trimmed;
    if (Upper(name.size() > 3 ? name.substr(name.size() - 3) : name) != "TXT") name += ".txt";
    f6.Edit1.Text = name;

    if (const std::string reason = UnsafeGroupNameReason(name); !reason.empty()) {
        ws.platform.ShowMessage(reason);
        return;
    }

    const std::string configPath = JoinPath(ws.dirinfo0, kConfigFileName);
    const std::string path = JoinPath(ws.dirinfo0, name);
    std::vector<std::string> lines;
    {
        FolderLock lock(ws.dirinfo0);
        RecoverDataFolder(ws.dirinfo0);

        // The list as it is on the disk now: another window may have added groups.
        lines = ReadLines(configPath);
        if (lines.empty())
            throw InOutError("Configuration list \"" + configPath +
                             "\" names no element table in its first line");
        const std::vector<std::string> listed(lines.begin() + (lines.empty() ? 0 : 1), lines.end());
        if (listed != known && Duplicated(ws, listed, trimmed)) return;
        if (SomethingExists(path)) {
            ws.platform.ShowMessage(
                FileExists(path) ? "The file \"" + name +
                                       "\" already exists in the data folder and is kept as "
                                       "it is. Choose another group name."
                                 : "\"" + name +
                                       "\" is a folder or a device in the data folder. Choose "
                                       "another group name.");
            return;
        }
        if (static_cast<int>(listed.size()) >= kMaxGroups) {
            ws.platform.ShowMessage("Kestra.ini already lists " + IntToStr(kMaxGroups) +
                                    " groups, the most the program can hold. No group was "
                                    "created.");
            return;
        }

        // One fragment "NewFragment" with a zero count for every column of the loaded group.
        std::string content;
        for (int k = 1; k < ws.Form3.StringGrid2.ColCount(); ++k) content += "0\t";
        content += "NewFragment";
        content += kLineEnd;

        PendingFile file(path, WriteFor::DataFolder);
        file.Write(content);
        file.PublishNew();
        try {
            AppendLine(configPath, name, WriteFor::DataFolder);
        } catch (...) {
            RemoveFileQuietly(path);
            throw;
        }
        lines.push_back(name);
    }  // the temporary name goes here: the group is whole and listed

    // The list as it now stands on the disk, this group last.
    ws.Form1.Memo1 = lines;
    ws.ngroup = static_cast<int>(lines.size()) - 1;
    for (int i = 1; i <= ws.ngroup; ++i) ws.groupf[i] = lines[static_cast<size_t>(i)];

    ws.Form3.SpinEdit1.MaxValue = ws.ngroup;
    ws.Form3.SpinEdit1.SetValue(ws.ngroup);
    f6.Window.Hide();
}

void CancelClick(Workspace& ws) { ws.Form6.Window.Hide(); }

}  // namespace form6

namespace form7 {

void StringGrid1SelectCell(Workspace& ws, int, int row) { ws.Form7.SelRow = row; }

void StringGrid1DblClick(Workspace& ws) {
    ws.Form3.SpinEdit1.SetValue(ws.Form7.SelRow + 1);
    ws.Form7.Window.Hide();
}

}  // namespace form7

}  // namespace tess
