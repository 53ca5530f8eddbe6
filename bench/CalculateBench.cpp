// The composition calculation as the optimiser runs it, thousands of times per fit: a 20-line
// formula of a coordination compound with its counter-ions and solvents over the full periodic
// table of 118 elements.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Recording.h"
#include "app/Workspace.h"
#include "composition/Calculate.h"
#include "core/NumberText.h"
#include "core/TextFile.h"

namespace tess {
namespace {

// The shipped element table's symbols and weights, for a build without the data set.
const std::vector<std::pair<std::string, std::string>> kElements = {
    {"H", "1.008"},        {"He", "4.002602"}, {"Li", "6.94"},         {"Be", "9.0121831"},
    {"B", "10.81"},        {"C", "12.011"},    {"N", "14.007"},        {"O", "15.999"},
    {"F", "18.998403162"}, {"Ne", "20.1797"},  {"Na", "22.98976928"},  {"Mg", "24.305"},
    {"Al", "26.9815384"},  {"Si", "28.085"},   {"P", "30.973761998"},  {"S", "32.06"},
    {"Cl", "35.45"},       {"Ar", "39.95"},    {"K", "39.0983"},       {"Ca", "40.078"},
    {"Sc", "44.955907"},   {"Ti", "47.867"},   {"V", "50.9415"},       {"Cr", "51.9961"},
    {"Mn", "54.938043"},   {"Fe", "55.845"},   {"Co", "58.933194"},    {"Ni", "58.6934"},
    {"Cu", "63.546"},      {"Zn", "65.38"},    {"Ga", "69.723"},       {"Ge", "72.630"},
    {"As", "74.921595"},   {"Se", "78.971"},   {"Br", "79.904"},       {"Kr", "83.798"},
    {"Rb", "85.4678"},     {"Sr", "87.62"},    {"Y", "88.905838"},     {"Zr", "91.222"},
    {"Nb", "92.90637"},    {"Mo", "95.95"},    {"Tc", "97"},           {"Ru", "101.07"},
    {"Rh", "102.90549"},   {"Pd", "106.42"},   {"Ag", "107.8682"},     {"Cd", "112.414"},
    {"In", "114.818"},     {"Sn", "118.710"},  {"Sb", "121.760"},      {"Te", "127.60"},
    {"I", "126.90447"},    {"Xe", "131.293"},  {"Cs", "132.90545196"}, {"Ba", "137.327"},
    {"La", "138.90547"},   {"Ce", "140.116"},  {"Pr", "140.90766"},    {"Nd", "144.242"},
    {"Pm", "145"},         {"Sm", "150.36"},   {"Eu", "151.964"},      {"Gd", "157.249"},
    {"Tb", "158.925354"},  {"Dy", "162.500"},  {"Ho", "164.930329"},   {"Er", "167.259"},
    {"Tm", "168.934219"},  {"Yb", "173.045"},  {"Lu", "174.96669"},    {"Hf", "178.486"},
    {"Ta", "180.94788"},   {"W", "183.84"},    {"Re", "186.207"},      {"Os", "190.23"},
    {"Ir", "192.217"},     {"Pt", "195.084"},  {"Au", "196.966570"},   {"Hg", "200.592"},
    {"Tl", "204.38"},      {"Pb", "207.2"},    {"Bi", "208.98040"},    {"Po", "209"},
    {"At", "210"},         {"Rn", "222"},      {"Fr", "223"},          {"Ra", "226"},
    {"Ac", "227"},         {"Th", "232.0377"}, {"Pa", "231.03588"},    {"U", "238.02891"},
    {"Np", "237"},         {"Pu", "244"},      {"Am", "243"},          {"Cm", "247"},
    {"Bk", "247"},         {"Cf", "251"},      {"Es", "252"},          {"Fm", "257"},
    {"Md", "258"},         {"No", "259"},      {"Lr", "266"},          {"Rf", "267"},
    {"Db", "268"},         {"Sg", "269"},      {"Bh", "270"},          {"Hs", "269"},
    {"Mt", "277"},         {"Ds", "282"},      {"Rg", "282"},          {"Cn", "285"},
    {"Nh", "286"},         {"Fl", "290"},      {"Mc", "290"},          {"Lv", "293"},
    {"Ts", "294"},         {"Og", "295"}};

// Symbols and weights: the shipped elems.txt when it is there, else the table above.
std::vector<std::pair<std::string, std::string>> elementList() {
    const std::string path = JoinPath(TESSALINE_DATAFILES_DIR, "elems.txt");
    // Each check that fails, here and below, falls through to kElements at the end, so a missing,
    // short or mismatched file still gives the benchmark a full element list.
    if (FileExists(path)) {
        const auto lines = ReadLines(path);
        if (lines.size() >= 2) {
            // Cuts at every tab and keeps empty fields, so that a field's index stays its column
            // number: "H\t\tLi" gives three fields, the middle one empty. Dropping empties would
            // shift later symbols against their weights.
            auto split = [](const std::string& line) {
                std::vector<std::string> fields;
                size_t start = 0;
                for (;;) {
                    const size_t tab = line.find('\t', start);
                    fields.push_back(line.substr(
                        start, tab == std::string::npos ? std::string::npos : tab - start));
                    // The test comes after the push, so the text behind the last tab is kept too,
                    // and a line without tabs gives one field.
                    if (tab == std::string::npos) return fields;
                    start = tab + 1;
                }
            };
            const auto symbols = split(lines[0]), weights = split(lines[1]);
            // Symbols and weights are paired by index alone, so both lines must have the same
            // number of fields. More than one is needed because field 0 is not an element.
            if (symbols.size() == weights.size() && symbols.size() > 1) {
                std::vector<std::pair<std::string, std::string>> out;
                // Starts at 1 to leave out the first field of both lines; out[0] is then the
                // element of column 1.
                for (size_t k = 1; k < symbols.size(); ++k)
                    out.emplace_back(symbols[k], weights[k]);
                return out;
            }
        }
    }
    return kElements;
}

// One line of the formula: its multiplier and the atoms of one unit. The scale stays text because
// it goes into a grid cell as typed, so "0.5" with H 2 and O 1 stands for half a water.
struct Fragment {
    const char* scale;
    std::map<std::string, int> counts;
};

// [Cu(bpy)2]-, Ru- and Fe-based pieces with ligands, counter-ions and solvents of crystallisation.
const std::vector<Fragment> kFormula = {
    {"1", {{"Cu", 1}}},
    {"2", {{"C", 10}, {"H", 8}, {"N", 2}}},     // bpy
    {"1", {{"C", 18}, {"H", 15}, {"P", 1}}},    // PPh3
    {"2", {{"Cl", 1}, {"O", 4}}},               // ClO4
    {"0.5", {{"H", 2}, {"O", 1}}},              // water
    {"1.5", {{"C", 2}, {"H", 3}, {"N", 1}}},    // MeCN
    {"0.25", {{"C", 1}, {"H", 2}, {"Cl", 2}}},  // CH2Cl2
    {"1", {{"P", 1}, {"F", 6}}},                // PF6
    {"1", {{"B", 1}, {"F", 4}}},                // BF4
    {"2", {{"C", 5}, {"H", 5}}},                // Cp
    {"1", {{"Fe", 1}}},
    {"3", {{"C", 1}, {"O", 1}}},            // CO
    {"1", {{"C", 5}, {"H", 7}, {"O", 2}}},  // acac
    {"1", {{"C", 2}, {"H", 8}, {"N", 2}}},  // en
    {"4", {{"C", 5}, {"H", 5}, {"N", 1}}},  // py
    {"1", {{"Ru", 1}}},
    {"0.75", {{"C", 4}, {"H", 8}, {"O", 1}}},         // THF
    {"0.33", {{"C", 4}, {"H", 10}, {"O", 1}}},        // diethyl ether
    {"1", {{"C", 2}, {"H", 6}, {"O", 1}, {"S", 1}}},  // DMSO
    {"2", {{"C", 1}, {"F", 3}, {"O", 3}, {"S", 1}}},  // triflate
};

// All grids are filled once before the timed loop, in the layout the calculation reads: elements
// across from column 1, formula lines down from row 1.
void BM_Calculate1Click_20Lines118Elements(benchmark::State& state) {
    const auto elements = elementList();
    const int n = static_cast<int>(elements.size());
    testing::RecordingPlatform platform;
    Workspace ws(platform, "/nonexistent");
    ws.nelem = n;
    TForm1& f = ws.Form1;
    // One column more than there are elements, since column 0 holds none: the built-in table's 118
    // elements need 119 columns.
    f.StringGrid2.SetColCount(n + 1);
    f.StringGrid3.SetColCount(n + 1);
    f.StringGrid4.SetColCount(n + 1);
    std::map<std::string, int> column;
    // Grid columns count from 1 and the list from 0, hence k - 1: with the built-in table H, at
    // index 0, lands in column 1 and C in column 6.
    for (int k = 1; k <= n; ++k) {
        f.StringGrid2.SetCell(k, 0, IntToStr(k));
        f.StringGrid2.SetCell(k, 1, elements[k - 1].first);
        f.StringGrid2.SetCell(k, 2, elements[k - 1].second);
        column[elements[k - 1].first] = k;
    }
    const int lines = static_cast<int>(kFormula.size());
    f.StringGrid1.SetRowCount(lines + 1);
    f.StringGrid3.SetRowCount(lines + 1);
    for (int r = 1; r <= lines; ++r) {
        f.StringGrid1.SetCell(0, r, kFormula[r - 1].scale);
        for (int k = 1; k <= n; ++k) f.StringGrid3.SetCell(k, r, "0");
        for (const auto& [symbol, count] : kFormula[r - 1].counts) {
            // A symbol that the element list lacks is passed over, so the composition depends on
            // the list in use; the built-in table has every symbol of kFormula.
            const auto it = column.find(symbol);
            if (it != column.end()) f.StringGrid3.SetCell(it->second, r, IntToStr(count));
        }
    }

    // Only the calculation is timed. The workspace is reused and its input is not refilled, so
    // every iteration after the first runs over the results of the one before.
    for (auto _ : state) {
        form1::Calculate1Click(ws);
        benchmark::DoNotOptimize(ws.fw);
    }
    state.counters["elements"] = n;
    // Read after the loop, so it describes the last calculation; row 0 is not counted.
    state.counters["listed"] = f.StringGrid5.RowCount() - 1;
    // Shows the computed weight beside the timing, so that runs with different element data or a
    // changed result can be told apart.
    state.SetLabel("fw " + f.Weight.Text);
}
BENCHMARK(BM_Calculate1Click_20Lines118Elements);

}  // namespace
}  // namespace tess
