#pragma once
// The main window as the fitting window finds it: an element list, formula lines with their atom
// counts, and one composition calculation. Built straight into the tables; no data files.
#include <algorithm>
#include <string>
#include <vector>

#include "Formulas.h"
#include "Locale.h"
#include "Recording.h"
#include "app/Workspace.h"
#include "composition/Calculate.h"
#include "core/NumberText.h"

namespace tess::fittingtest {

struct Element {
    std::string symbol;
    std::string weight;  // written with '.'
};

struct Line {
    std::string scale;  // written with '.'
    std::string composition;
    std::vector<std::string> counts;  // one per element, in element order
};

using testing::loc;

// The element weights of the described worked example (chosen for it, not the table values).
inline std::vector<Element> ExampleElements() {
    return {{"C", "12.011"}, {"H", "1.008"}, {"O", "15.999"}};
}

// C6H6 x 1 and H2O x 0.5: fw 87.1215.
inline std::vector<Line> ExampleLines() {
    return {{"1", "C6H6", {"6", "6", "0"}}, {"0.5", "H2O", {"0", "2", "1"}}};
}

// A workspace on a recording platform; the start folder is never opened.
struct Session {
    testing::RecordingPlatform platform;
    Workspace ws{platform, "/nonexistent"};
};

inline void SetElements(Workspace& ws, const std::vector<Element>& elems) {
    const int cols = static_cast<int>(elems.size()) + 1;
    ws.nelem = cols - 1;
    for (CellGrid* g : {&ws.Form1.StringGrid2, &ws.Form1.StringGrid3, &ws.Form1.StringGrid4})
        g->SetColCount(cols);
    for (int k = 1; k < cols; ++k) {
        ws.Form1.StringGrid2.SetCell(k, form1::ElementRow::Number, IntToStr(k));
        ws.Form1.StringGrid2.SetCell(k, form1::ElementRow::Symbol, elems[k - 1].symbol);
        ws.Form1.StringGrid2.SetCell(k, form1::ElementRow::Weight, loc(elems[k - 1].weight));
    }
}

// Formula and atom-count rows as placing fragments leaves them (the name is the composition),
// then the calculation.
inline void SetFormula(Workspace& ws, const std::vector<Line>& lines) {
    std::vector<testing::FormulaLine> placed;
    for (const Line& line : lines)
        placed.push_back({line.scale, line.composition, line.composition, line.counts});
    testing::SetFormulaLines(ws, placed);
    form1::Calculate1Click(ws);
}

}  // namespace tess::fittingtest
