#include "fragments/PickLists.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "app/Workspace.h"
#include "core/NumberText.h"
#include "core/TextFile.h"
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
    if (sel.Row != 2 || sel.Col < 1 || sel.Col >= f3.StringGrid1.ColCount()) {
        ws.platform.ShowMessage(
            "Select the atom count to change (row Scl) first, then press OK again.");
        return;
    }
    f3.StringGrid1.SetCell(sel.Col, sel.Row, ws.Form5.Edit1.Text);
    f3.Composition.Text = CompositionText(f3.StringGrid1, 2, f3.StringGrid1, ws.nelem);
    Button1Click(ws);
    ws.Form5.Window.Hide();
}

void Button1Click(Workspace& ws) {
    std::string& name = ws.Form3.Fragment.Text;
    std::replace(name.begin(), name.end(), ' ', '_');
}

}  // namespace form5

namespace form6 {

void OK1Click(Workspace& ws) {
    TForm6& f6 = ws.Form6;
    const std::string trimmed = Trim(f6.Edit1.Text);

    bool duplicated = false;
    for (int i = 1; i <= std::min(ws.ngroup, kMaxGroups); ++i) {
        if (ws.groupf[i] == trimmed + ".txt") {
            ws.platform.ShowMessage("Error:  Duplicated Definitions!");
            duplicated = true;
        }
        if (ws.groupf[i] == trimmed) {
            ws.platform.ShowMessage("Error:  Duplicated Definitions!");
            duplicated = true;
        }
    }
    if (duplicated) return;

    std::string name = trimmed;
    if (Upper(name.size() > 3 ? name.substr(name.size() - 3) : name) != "TXT") name += ".txt";
    f6.Edit1.Text = name;

    if (const std::string reason = UnsafeGroupNameReason(name); !reason.empty()) {
        ws.platform.ShowMessage(reason);
        return;
    }
    const std::string path = JoinPath(ws.dirinfo0, name);
    if (SomethingExists(path)) {
        ws.platform.ShowMessage(
            FileExists(path) ? "The file \"" + name +
                                   "\" already exists in the data folder and is kept as "
                                   "it is. Choose another group name."
                             : "\"" + name +
                                   "\" is a folder or a device in the data folder. Choose another "
                                   "group name.");
        return;
    }
    if (ws.ngroup >= kMaxGroups) {
        ws.platform.ShowMessage("Kestra.ini already lists " + IntToStr(kMaxGroups) +
                                " groups, the most the program can hold. No group was created.");
        return;
    }

    // One fragment "NewFragment" with a zero count for every column of the loaded group.
    std::string content;
    for (int k = 1; k < ws.Form3.StringGrid2.ColCount(); ++k) content += "0\t";
    content += "NewFragment";
    content += kLineEnd;

    // The file first (exclusive, so nothing is overwritten), then its line in the list; a group
    // is counted only once both are on disk.
    CreateNewFile(path, content);
    try {
        AppendLine(JoinPath(ws.dirinfo0, "Kestra.ini"), name);
    } catch (...) {
        RemoveFileQuietly(path);
        throw;
    }
    ws.ngroup += 1;
    ws.groupf[ws.ngroup] = name;

    ws.Form3.SpinEdit1.MaxValue += 1;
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
