#pragma once
// A data folder with the worked examples' elements (C 12.011, H 1.008, O 15.999) and one group
// file, a workspace loaded from it, and the formula lines placed as the library's OK places them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Formulas.h"
#include "Locale.h"
#include "Recording.h"
#include "app/Workspace.h"
#include "composition/Calculate.h"
#include "core/NumberText.h"
#include "fitting/Fitting.h"
#include "worksheet/Document.h"

namespace tess::worksheettest {

using testing::loc;

// Kestra.ini, elems.txt (weights in the notation in force, as ./run converts them) and
// solvents.txt with benzene (fragment 1) and water (fragment 2).
inline void WriteDataSet(
    const testing::TempDir& dir,
    const std::string& elems = "Symbol\tC\tH\tO\r\nWeight\t12.011\t1.008\t15.999\r\n",
    const std::string& solvents = "6\t6\t0\tbenzene\r\n0\t2\t1\twater\r\n") {
    dir.write("Kestra.ini", "elems.txt\r\nsolvents.txt\r\n");
    dir.write("elems.txt", loc(elems));
    dir.write("solvents.txt", solvents);
}

struct Session {
    testing::RecordingPlatform platform;
    Workspace ws;
    explicit Session(const std::string& dataDir) : ws(platform, dataDir) { LazyLoadGuard(ws); }
};

struct Placed {
    std::string scale;  // with '.'
    std::string composition, name;
    int fragment;                     // in solvents.txt, group 1
    std::vector<std::string> counts;  // C, H, O
};

// C6H6 x 1 and H2O x 0.5 from the group file: fw 87.1215.
inline std::vector<Placed> WorkedExample() {
    return {{"1", "C6H6", "benzene", 1, {"6", "6", "0"}},
            {"0.5", "H2O", "water", 2, {"0", "2", "1"}}};
}

// The cells the library's OK writes, then the calculation.
inline void Place(Workspace& ws, const std::vector<Placed>& lines) {
    std::vector<testing::FormulaLine> placed;
    for (const Placed& p : lines)
        placed.push_back({p.scale, p.composition, p.name, p.counts, p.fragment});
    testing::SetFormulaLines(ws, placed);
    form1::Calculate1Click(ws);
}

// The entries in which two screens differ, for readable failures.
inline std::string Differences(const std::vector<std::string>& a,
                               const std::vector<std::string>& b) {
    std::string out;
    for (const std::string& x : a)
        if (std::find(b.begin(), b.end(), x) == b.end()) out += "  only in the first: " + x + "\n";
    for (const std::string& x : b)
        if (std::find(a.begin(), a.end(), x) == a.end()) out += "  only in the second: " + x + "\n";
    return out;
}

// Every text the user sees in the main and the fitting window's data tables, for comparisons.
inline std::vector<std::string> Screen(const Workspace& ws) {
    std::vector<std::string> out;
    auto grid = [&](const char* name, const CellGrid& g) {
        out.push_back(std::string(name) + " " + IntToStr(g.ColCount()) + "x" +
                      IntToStr(g.RowCount()));
        for (int r = 0; r < g.RowCount(); ++r)
            for (int c = 0; c < g.ColCount(); ++c)
                if (!g.Cell(c, r).empty())
                    out.push_back(std::string(name) + "[" + IntToStr(c) + ";" + IntToStr(r) +
                                  "]=" + g.Cell(c, r));
    };
    grid("formula", ws.Form1.StringGrid1);
    grid("counts", ws.Form1.StringGrid3);
    grid("totals", ws.Form1.StringGrid4);
    grid("results", ws.Form1.StringGrid5);
    out.push_back("Weight=" + ws.Form1.Weight.Text);
    out.push_back(std::string("correlate=") + (ws.Form1.Correlate_with_MS.Checked ? "yes" : "no"));
    grid("units", ws.Form8.StringGrid1);
    grid("elements", ws.Form8.StringGrid2);
    out.push_back("charge=" + ws.Form11.SpinEdit1.Text() +
                  " threshold=" + ws.Form11.SpinEdit2.Text() +
                  " labels=" + (ws.Form11.CheckBox1.Checked ? "on" : "off") +
                  " x=" + ws.Form11.Edit1.Text + ".." + ws.Form11.Edit2.Text);
    return out;
}

// Dialog answers from a script; every question asked is noted.
struct ScriptedDialogs : WorksheetDialogs {
    std::vector<std::optional<std::string>> openNames, saveNames;
    std::vector<Keep> keep;
    std::vector<std::string> asked;
    std::optional<std::string> AskOpenName() override {
        asked.push_back("open");
        if (openNames.empty()) return std::nullopt;
        auto n = openNames.front();
        openNames.erase(openNames.begin());
        return n;
    }
    std::optional<std::string> AskSaveName(const std::string& current) override {
        asked.push_back("save as (" + current + ")");
        if (saveNames.empty()) return std::nullopt;
        auto n = saveNames.front();
        saveNames.erase(saveNames.begin());
        return n;
    }
    Keep AskKeepChanges(const std::string& name) override {
        asked.push_back("keep changes of " + name);
        if (keep.empty()) return Keep::Cancel;
        const Keep k = keep.front();
        keep.erase(keep.begin());
        return k;
    }
};

// Saves the state as a new worksheet at `path`; the text written.
inline std::string SaveNew(Workspace& ws, const std::string& path) {
    WorksheetDocument doc;
    ScriptedDialogs dialogs;
    dialogs.saveNames = {path};
    EXPECT_TRUE(SaveClick(ws, doc, dialogs));
    return doc.savedText;
}

inline void Open(Workspace& ws, const std::string& path) {
    WorksheetDocument doc;
    StartDocument(ws, doc);
    ScriptedDialogs dialogs;
    ASSERT_TRUE(OpenWorksheetPath(ws, doc, dialogs, path));
    EXPECT_FALSE(HasUnsavedChanges(ws, doc)) << "a worksheet just opened has no unsaved changes";
}

}  // namespace tess::worksheettest
