#pragma once
// A scratch data folder holding the small data set of tests/fixtures/fragments, and a workspace
// started in it. The data set has three elements (C, H, O with the weights 12.011, 1.008, 15.999
// of the composition calculation's worked example) and two groups:
//   group 1 solvents.txt: 1 benzene C6H6, 2 methane CH4, 3 ethanol C2H6O, 4 water H2O,
//                         5 acetone C3H6O
//   group 2 ligands.txt:  1 acetate C2H3O2, 2 vacancy (no atoms)
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "Recording.h"
#include "app/Workspace.h"
#include "composition/Editing.h"

namespace tess::testing {

inline std::string FixtureBytes(const std::string& name) {
    std::ifstream in(std::string(TESSALINE_FIXTURES_DIR) + "/fragments/" + name, std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct LibraryData {
    RecordingPlatform platform;
    TempDir dir;
    Workspace ws{platform, dir.path()};

    LibraryData() {
        for (const char* name : {"Kestra.ini", "elems.txt", "solvents.txt", "ligands.txt"})
            dir.write(name, FixtureBytes(name));
    }

    // Loads the data files as the first click on the formula table does.
    void Load() { LazyLoadGuard(ws); }

    // A click on an empty formula line: loads the data when needed and opens the library on the
    // first fragment of group 1 (benzene), shown in the editor.
    void Open() {
        form1::StringGrid1SelectCell(ws, form1::FormulaCol::Composition, form1::kFirstLine);
        form1::StringGrid1Click(ws);
    }

    // Fragment table row as "name|count1|count2|count3".
    std::string FragmentRow(int row) const {
        const CellGrid& t = ws.Form3.StringGrid2;
        std::string s = t.Cell(form3::FragmentCol::Name, row);
        for (int c = form3::FragmentCol::FirstCount; c < t.ColCount(); ++c)
            s += "|" + t.Cell(c, row);
        return s;
    }
    // Element grid row 2 (the edited fragment's counts) as "c1|c2|c3".
    std::string EditorCounts() const {
        std::string s;
        for (int k = 1; k <= ws.nelem; ++k)
            s += (k > 1 ? "|" : "") + ws.Form3.StringGrid1.Cell(k, form3::ElementGridRow::Count);
        return s;
    }
};

}  // namespace tess::testing
