/*
 * Reads worked reference cases from a text fixture and replays one in a workspace, so that a test
 * can compare the program's figures with the fixture's. ReadReference turns keyword lines into
 * RefCase records, whose numbers stay text until a test converts them. Build then enters a case in
 * order: elements, formula lines, Found_Matching, selection marks, found values. Formula lines are
 * numbered from 1 in file order, and that number links the standard errors, correlations, optimum
 * and unit found values to their line.
 */
#pragma once
// The verdict's test cases: a case of tests/fixtures/fitting/verdict_reference.txt (written by
// tools/verdict_reference.py in exact arithmetic) turned into the tables the fitting window holds.
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "FittingSetup.h"
#include "fitting/Fitting.h"

namespace tess::fittingtest {

struct RefLine {
    std::string scale, name;
    bool selected = false;
    // An element missing from this map counts as zero: Build writes "0" for it.
    std::map<std::string, int> counts;
};
struct RefFound {
    std::string where;  // element symbol, or the formula line number for a unit
    // Counts from 1, and picks the found column: 1 is FirstFound, 2 the column after it.
    int determination = 1;
    std::string value;
};
// The order in the fixture matters: the statistics test groups these by step and compares each
// group with the program's list position by position.
struct RefAlternative {
    std::string step;
    std::vector<std::string> scales;
    std::string largest;
    bool passes = false;
};
struct RefCase {
    std::string name;
    std::vector<Element> elements;
    std::vector<RefLine> lines;
    std::vector<RefFound> elementFound, unitFound;
    std::map<std::string, std::string> calcd;
    // A variance of "none" means that none can be given. A case without n carries no statistics,
    // and the statistics test skips the rest of it.
    std::map<std::string, std::string> figures;  // n, p, dof, rss, variance, kappa
    std::map<int, std::string> se;               // by formula line
    std::map<std::pair<int, int>, std::string> corr;
    std::vector<RefAlternative> alternatives;
    // The least-squares optimum: the starts to reach it from, the Scale of each fitted line (by
    // formula line), the lines held at 0, or no optimum because a direction is flat.
    std::vector<std::vector<std::string>> starts;
    std::map<int, std::string> optimum;
    // A line listed here has its value in optimum as well.
    std::vector<int> atBound;
    bool flat = false;
};

inline std::vector<RefCase> ReadReference() {
    std::ifstream in(std::string(TESSALINE_FIXTURES_DIR) + "/fitting/verdict_reference.txt");
    std::vector<RefCase> cases;
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream ls(text);
        std::string key;
        ls >> key;
        if (key.empty() || key[0] == '#') continue;
        if (key == "case") {
            cases.emplace_back();
            ls >> cases.back().name;
            continue;
        }
        // Every keyword below belongs to the latest case, so a "case" line has to come before any
        // of them.
        RefCase& c = cases.back();
        if (key == "element") {
            Element e;
            ls >> e.symbol >> e.weight;
            c.elements.push_back(e);
        } else if (key == "line") {
            RefLine l;
            std::string sel, sym;
            // The third word is always consumed as the selection mark, so an unselected line needs
            // some other word there, or its first element symbol would be lost.
            ls >> l.scale >> l.name >> sel;
            l.selected = sel == "selected";
            int n;
            while (ls >> sym >> n) l.counts[sym] = n;
            c.lines.push_back(l);
        } else if (key == "efound" || key == "ufound") {
            RefFound f;
            ls >> f.where >> f.determination >> f.value;
            (key == "efound" ? c.elementFound : c.unitFound).push_back(f);
        } else if (key == "calcd") {
            std::string sym, v;
            ls >> sym >> v;
            c.calcd[sym] = v;
        } else if (key == "se") {
            int line;
            ls >> line;
            // The line number has to be read first, since it is the key under which the value is
            // stored.
            ls >> c.se[line];
        } else if (key == "corr") {
            int a, b;
            ls >> a >> b;
            ls >> c.corr[{a, b}];
        } else if (key == "alt") {
            RefAlternative a;
            ls >> a.step;
            std::vector<std::string> rest;
            std::string w;
            while (ls >> w) rest.push_back(w);
            // The number of Scales varies, so the fields are taken from the end. With "alt 1 2 7
            // 0.4 passes", the step is 1, the Scales are 2 and 7, the largest difference is 0.4.
            // At least two words must follow the step.
            a.passes = rest.back() == "passes";
            a.largest = rest[rest.size() - 2];
            a.scales.assign(rest.begin(), rest.end() - 2);
            c.alternatives.push_back(a);
        } else if (key == "start") {
            std::vector<std::string> start;
            for (std::string v; ls >> v;) start.push_back(v);
            c.starts.push_back(start);
        } else if (key == "optimum") {
            std::string what, value, bound;
            ls >> what;
            if (what == "flat") {
                c.flat = true;
                continue;
            }
            ls >> value >> bound;
            c.optimum[std::stoi(what)] = value;
            // The third word is optional; without it bound stays empty and the line counts as
            // free.
            if (bound == "bound") c.atBound.push_back(std::stoi(what));
        } else if (key != "end") {
            // Any other keyword lands here as a figure, so a misspelt one raises no error.
            ls >> c.figures[key];
        }
    }
    return cases;
}

// The element data table's row of a symbol (the results table lists the elements present in
// element order), or 0.
inline int ElementRow(const Workspace& ws, const std::string& symbol) {
    const CellGrid& elem = ws.Form8.StringGrid2;
    for (int r = 1; r < elem.RowCount(); ++r)
        if (elem.Cell(form8::ElementCol::Elem, r) == symbol) return r;
    // Row 0 lies outside the search, so this result can't be mistaken for an element's row.
    return 0;
}

// Formula, Found_Matching, "Selected" marks and found values, as a user leaves them.
inline void Build(Workspace& ws, const RefCase& c) {
    SetElements(ws, c.elements);
    std::vector<Line> lines;
    for (const RefLine& l : c.lines) {
        Line line{l.scale, l.name, {}};
        // Counts follow the order of c.elements, the same order given to SetElements, so each one
        // lands under its own element.
        for (const Element& e : c.elements) {
            const auto it = l.counts.find(e.symbol);
            line.counts.push_back(it == l.counts.end() ? "0" : std::to_string(it->second));
        }
        lines.push_back(line);
    }
    SetFormula(ws, lines);
    // Names as the library gives them.
    for (size_t r = 0; r < c.lines.size(); ++r)
        ws.Form1.StringGrid1.SetCell(form1::FormulaCol::Name, static_cast<int>(r) + 1,
                                     c.lines[r].name);
    form1::FoundMatching1Click(ws);
    for (size_t r = 0; r < c.lines.size(); ++r)
        if (c.lines[r].selected)
            ws.Form8.StringGrid1.SetCell(form8::UnitCol::Opt, static_cast<int>(r) + 1, "Selected");
    for (const RefFound& f : c.elementFound) {
        // A second determination needs at least 5 columns here and 6 in the unit table; the loop
        // asks for more until the column exists.
        while (ws.Form8.StringGrid2.ColCount() < 3 + f.determination)
            form8::MoreFoundBelowClick(ws);
        ws.Form8.StringGrid2.SetCell(form8::ElementCol::FirstFound - 1 + f.determination,
                                     ElementRow(ws, f.where), loc(f.value));
    }
    for (const RefFound& f : c.unitFound) {
        while (ws.Form8.StringGrid1.ColCount() < 4 + f.determination)
            form8::MoreFoundAboveClick(ws);
        ws.Form8.StringGrid1.SetCell(form8::UnitCol::FirstFound - 1 + f.determination,
                                     std::stoi(f.where), loc(f.value));
    }
}

// The result refers into the caller's vector, which must outlive it. An unknown name throws.
inline const RefCase& Find(const std::vector<RefCase>& cases, const std::string& name) {
    for (const RefCase& c : cases)
        if (c.name == name) return c;
    throw std::runtime_error("no reference case " + name);
}

}  // namespace tess::fittingtest
