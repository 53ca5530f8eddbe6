// Checks of the default data set in datafiles/, read straight from the files without the
// program's readers, so that a fault in the data cannot hide behind the same fault in a reader.
// Expected values come from tools/reference-data/ (CIAAW weights and isotopic compositions);
// offsets are mass number minus the atomic weight rounded to an integer (halves to even).

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The 118 elements in atomic-number order, then D and T, the hydrogen isotopes as elements.
constexpr int kElements = 120;

std::string PathOf(const std::string& name) {
    return std::string(TESSALINE_DATAFILES_DIR) + "/" + name;
}

// Lines of a shipped file, which must end every line (the last one too) with CR LF.
std::vector<std::string> ReadCrLfLines(const std::string& name) {
    std::ifstream in(PathOf(name), std::ios::binary);
    EXPECT_TRUE(in) << "cannot open " << name;
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << name << ": last line does not end with CR LF";
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].find_first_of("\r\n"), std::string::npos)
            << name << " line " << i + 1 << ": lone CR or LF";
    }
    return lines;
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

bool ParseInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && ptr == end;
}

// A plain decimal as the files write it: digits, optionally '.' and more digits.
bool ParseDecimal(const std::string& text, double& value) {
    const size_t dot = text.find('.');
    const std::string digits =
        dot == std::string::npos ? text : text.substr(0, dot) + text.substr(dot + 1);
    if (text.empty() || text.front() == '.' || text.back() == '.' || digits.empty() ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

struct ElementTable {
    std::vector<std::string> symbols;  // index 0 is element 1
    std::vector<std::string> weights;
};

ElementTable ReadElementTable() {
    const auto lines = ReadCrLfLines("elems.txt");
    ElementTable table;
    if (lines.size() < 2) {
        ADD_FAILURE() << "elems.txt needs two lines";
        return table;
    }
    table.symbols = SplitTabs(lines[0]);
    table.weights = SplitTabs(lines[1]);
    table.symbols.erase(table.symbols.begin());  // row labels
    table.weights.erase(table.weights.begin());
    return table;
}

std::vector<std::string> GroupFiles() {
    const auto lines = ReadCrLfLines("Kestra.ini");
    return lines.size() < 2 ? std::vector<std::string>{}
                            : std::vector<std::string>(lines.begin() + 1, lines.end());
}

// Counts by symbol of the fragment called `name` in a group file; empty when it is missing.
std::map<std::string, int> FragmentCounts(const std::string& file, const std::string& name,
                                          const std::vector<std::string>& symbols) {
    for (const auto& line : ReadCrLfLines(file)) {
        const auto fields = SplitTabs(line);
        if (fields.size() != kElements + 1 || fields.back() != name) continue;
        std::map<std::string, int> counts;
        for (int k = 0; k < kElements; ++k) {
            int n = 0;
            EXPECT_TRUE(ParseInt(fields[k], n)) << file << " " << name << ": " << fields[k];
            if (n != 0) counts[symbols[k]] = n;
        }
        return counts;
    }
    return {};
}

TEST(ShippedDataTest, KestraIniNamesTheElementTableThenExistingGroupFiles) {
    const auto lines = ReadCrLfLines("Kestra.ini");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "elems.txt");
    std::set<std::string> seen;
    for (const auto& name : lines) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(name.empty());
        EXPECT_TRUE(seen.insert(name).second) << "named twice";
        EXPECT_TRUE(std::filesystem::is_regular_file(PathOf(name)));
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(PathOf("abundances.txt")));
}

TEST(ShippedDataTest, ElementTableHas118SymbolsThenDAndTInAtomicNumberOrder) {
    const auto lines = ReadCrLfLines("elems.txt");
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& line : lines) {
        // One TAB more would add an empty element; the loader counts TABs, not words.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), kElements);
    }
    const auto table = ReadElementTable();
    ASSERT_EQ(table.symbols.size(), static_cast<size_t>(kElements));
    ASSERT_EQ(table.weights.size(), static_cast<size_t>(kElements));
    std::set<std::string> unique(table.symbols.begin(), table.symbols.end());
    EXPECT_EQ(unique.size(), static_cast<size_t>(kElements));
    for (int k = 0; k < kElements; ++k) {
        SCOPED_TRACE(table.symbols[k]);
        double w = 0;
        EXPECT_TRUE(ParseDecimal(table.weights[k], w)) << table.weights[k];
        EXPECT_GT(w, 0.0);
    }

    // Z, symbol, weight text: conventional values for interval elements (H, C, Cl), the 2024
    // revision (Zr), plain standard values, and the longest-lived mass number where no
    // standard weight exists (Tc, Pm, Og).
    struct Case {
        int z;
        const char* symbol;
        const char* weight;
    };
    const std::vector<Case> cases = {
        {1, "H", "1.008"},
        {6, "C", "12.011"},
        {17, "Cl", "35.45"},
        {18, "Ar", "39.95"},
        {40, "Zr", "91.222"},
        {43, "Tc", "97"},
        {44, "Ru", "101.07"},
        {50, "Sn", "118.710"},
        {61, "Pm", "145"},
        {66, "Dy", "162.500"},
        {78, "Pt", "195.084"},
        {92, "U", "238.02891"},
        {113, "Nh", "286"},
        {118, "Og", "295"},
        // the atomic masses of 2H (isotopic-compositions.tsv) and 3H (AME2020)
        {119, "D", "2.014101777844"},
        {120, "T", "3.01604928132"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        EXPECT_EQ(table.symbols[c.z - 1], c.symbol);
        EXPECT_EQ(table.weights[c.z - 1], c.weight);
    }
}

TEST(ShippedDataTest, GroupLinesHold120CountsThenOneWordName) {
    const auto groups = GroupFiles();
    ASSERT_FALSE(groups.empty());
    for (const auto& file : groups) {
        SCOPED_TRACE(file);
        const auto lines = ReadCrLfLines(file);
        EXPECT_FALSE(lines.empty());
        std::set<std::string> names;
        for (size_t r = 0; r < lines.size(); ++r) {
            SCOPED_TRACE("line " + std::to_string(r + 1));
            const auto fields = SplitTabs(lines[r]);
            ASSERT_EQ(fields.size(), static_cast<size_t>(kElements + 1));
            int atoms = 0;
            for (int k = 0; k < kElements; ++k) {
                int n = -1;
                EXPECT_TRUE(ParseInt(fields[k], n)) << "count " << k + 1 << ": " << fields[k];
                EXPECT_GE(n, 0);
                atoms += n;
            }
            EXPECT_GT(atoms, 0);
            const std::string& name = fields.back();
            EXPECT_FALSE(name.empty());
            for (char ch : name) {
                EXPECT_TRUE(ch > ' ' && ch < 127) << "name " << name;
            }
            EXPECT_TRUE(names.insert(name).second) << "duplicate name " << name;
        }
    }
}

TEST(ShippedDataTest, HandCheckedFragmentsHaveTheirFormulas) {
    const auto table = ReadElementTable();
    ASSERT_EQ(table.symbols.size(), static_cast<size_t>(kElements));
    // Formulas worked out by hand from the structures, not taken from the generator.
    struct Case {
        const char* file;
        const char* name;
        std::map<std::string, int> counts;
    };
    const std::vector<Case> cases = {
        {"ligands.txt", "bpy", {{"C", 10}, {"H", 8}, {"N", 2}}},
        {"ligands.txt", "Cp*", {{"C", 10}, {"H", 15}}},
        {"ligands.txt", "acac", {{"C", 5}, {"H", 7}, {"O", 2}}},
        {"ligands.txt", "PPh3", {{"C", 18}, {"H", 15}, {"P", 1}}},
        {"ligands.txt", "dppf", {{"C", 34}, {"H", 28}, {"Fe", 1}, {"P", 2}}},
        {"ligands.txt", "Tp", {{"C", 9}, {"H", 10}, {"B", 1}, {"N", 6}}},
        {"counterions.txt", "PF6", {{"P", 1}, {"F", 6}}},
        {"counterions.txt", "OTf", {{"C", 1}, {"F", 3}, {"S", 1}, {"O", 3}}},
        {"counterions.txt", "BArF", {{"C", 32}, {"H", 12}, {"B", 1}, {"F", 24}}},
        {"counterions.txt", "NBu4", {{"C", 16}, {"H", 36}, {"N", 1}}},
        {"solvents.txt", "dichloromethane", {{"C", 1}, {"H", 2}, {"Cl", 2}}},
        {"solvents.txt", "water", {{"H", 2}, {"O", 1}}},
        {"solvents.txt", "diethyl_ether", {{"C", 4}, {"H", 10}, {"O", 1}}},
        {"solvents.txt", "DMF", {{"C", 3}, {"H", 7}, {"N", 1}, {"O", 1}}},
        {"metals.txt", "Ru", {{"Ru", 1}}},
        {"ligands.txt", "Et", {{"C", 2}, {"H", 5}}},
        {"ligands.txt", "iPr", {{"C", 3}, {"H", 7}}},
        {"ligands.txt", "tBu", {{"C", 4}, {"H", 9}}},
        {"ligands.txt", "Mes", {{"C", 9}, {"H", 11}}},
        {"ligands.txt", "Ts", {{"C", 7}, {"H", 7}, {"S", 1}, {"O", 2}}},
        {"ligands.txt", "Tf", {{"C", 1}, {"F", 3}, {"S", 1}, {"O", 2}}},
        {"ligands.txt", "TMS", {{"C", 3}, {"H", 9}, {"Si", 1}}},
        {"ligands.txt", "Boc", {{"C", 5}, {"H", 9}, {"O", 2}}},
        {"ligands.txt", "OtBu", {{"C", 4}, {"H", 9}, {"O", 1}}},
        {"ligands.txt", "Bz", {{"C", 7}, {"H", 5}, {"O", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.name);
        EXPECT_EQ(FragmentCounts(c.file, c.name, table.symbols), c.counts);
    }
}

TEST(ShippedDataTest, MetalsAreSingleAtomsNamedByTheirSymbol) {
    const auto table = ReadElementTable();
    ASSERT_EQ(table.symbols.size(), static_cast<size_t>(kElements));
    const auto lines = ReadCrLfLines("metals.txt");
    std::set<std::string> names;
    for (const auto& line : lines) {
        const auto fields = SplitTabs(line);
        ASSERT_EQ(fields.size(), static_cast<size_t>(kElements + 1));
        SCOPED_TRACE(fields.back());
        names.insert(fields.back());
        EXPECT_EQ(FragmentCounts("metals.txt", fields.back(), table.symbols),
                  (std::map<std::string, int>{{fields.back(), 1}}));
    }
    for (const char* metal :
         {"Li", "Na", "K",  "Cs", "Mg", "Ca", "Ba", "Al", "Sc", "Ti", "Fe", "Cu", "Zn", "Ru",
          "Pd", "Ag", "Ir", "Pt", "Au", "Hg", "La", "Eu", "Lu", "Sn", "Pb", "Bi", "U"}) {
        EXPECT_TRUE(names.count(metal)) << metal << " missing";
    }
    for (const char* nonmetal : {"C", "Si", "Ge", "Sb", "Te", "Xe"}) {
        EXPECT_FALSE(names.count(nonmetal)) << nonmetal << " is no metal";
    }
}

// One abundance line: Width, offsets p1..p9, abundances x0..x9 as text, symbol.
struct AbundanceLine {
    int width = 0;
    std::vector<int> offsets;  // index 0 is the reference position, always 0
    std::vector<std::string> abundances;
    std::string symbol;
};

std::vector<AbundanceLine> ReadAbundances() {
    std::vector<AbundanceLine> result;
    for (const auto& line : ReadCrLfLines("abundances.txt")) {
        const auto fields = SplitTabs(line);
        AbundanceLine a;
        if (fields.size() != 21) {
            ADD_FAILURE() << "line " << result.size() + 1 << " has " << fields.size() << " fields";
            result.push_back(a);
            continue;
        }
        EXPECT_TRUE(ParseInt(fields[0], a.width)) << fields[0];
        a.offsets.push_back(0);
        for (int k = 1; k <= 9; ++k) {
            int p = 0;
            EXPECT_TRUE(ParseInt(fields[k], p)) << fields[k];
            a.offsets.push_back(p);
        }
        a.abundances.assign(fields.begin() + 10, fields.begin() + 20);
        a.symbol = fields[20];
        result.push_back(a);
    }
    return result;
}

TEST(ShippedDataTest, AbundanceLinesMatchTheElementTable) {
    const auto table = ReadElementTable();
    const auto lines = ReadAbundances();
    ASSERT_EQ(table.symbols.size(), static_cast<size_t>(kElements));
    ASSERT_EQ(lines.size(), static_cast<size_t>(kElements));
    for (int k = 0; k < kElements; ++k) {
        const auto& a = lines[k];
        SCOPED_TRACE(table.symbols[k]);
        ASSERT_EQ(a.abundances.size(), 10u);
        EXPECT_EQ(a.symbol, table.symbols[k]);
        double sum = 0, moment = 0;
        int widest = 0, previous = -1000;
        std::set<int> used;
        for (int s = 0; s < 10; ++s) {
            double x = -1;
            ASSERT_TRUE(ParseDecimal(a.abundances[s], x)) << "x" << s << " " << a.abundances[s];
            if (x == 0) {
                // An empty slot must not widen the window the program scans.
                EXPECT_EQ(a.offsets[s], 0) << "slot " << s;
                continue;
            }
            EXPECT_TRUE(used.insert(a.offsets[s]).second) << "offset " << a.offsets[s] << " twice";
            EXPECT_LE(std::abs(a.offsets[s]), a.width) << "offset " << a.offsets[s];
            widest = std::max(widest, std::abs(a.offsets[s]));
            if (s > 0) {
                EXPECT_GT(a.offsets[s], previous) << "isotopes out of mass order";
                previous = a.offsets[s];
            }
            sum += x;
            moment += x * a.offsets[s];
        }
        EXPECT_EQ(a.width, widest) << "Width wider than the isotopes need";
        // CIAAW compositions add up to 100 except Hf, whose published values give 100.011.
        EXPECT_NEAR(sum, 100.0, 0.02);
        // The reference mass number is the rounded weight, so the isotopes' mean mass number
        // must come back to the weight within the mass defect (under 0.1 u for every element).
        double weight = 0;
        ASSERT_TRUE(ParseDecimal(table.weights[k], weight));
        const double reference = std::nearbyint(weight);  // halves to even: Dy 162.500 gives 162
        EXPECT_NEAR(reference + moment / sum, weight, 0.15);
    }
}

TEST(ShippedDataTest, SpotCheckedIsotopeCompositions) {
    // Offset -> abundance text, from tools/reference-data/isotopic-compositions.tsv
    // (mass number minus the rounded weight); nothing else may be non-zero.
    struct Case {
        int z;
        const char* symbol;
        int width;
        std::map<int, std::string> isotopes;
    };
    const std::vector<Case> cases = {
        // 1.008 -> 1: 1H, 2H (best measurement; the interval is not usable).
        {1, "H", 1, {{0, "99.984426"}, {1, "0.015574"}}},
        // 35.45 -> 35: 35Cl, 37Cl.
        {17, "Cl", 2, {{0, "75.7647"}, {2, "24.2353"}}},
        // 79.904 -> 80: no isotope at the reference, 79Br and 81Br either side.
        {35, "Br", 1, {{-1, "50.686"}, {1, "49.314"}}},
        // No natural composition: 97Tc, the longest-lived isotope, stands alone.
        {43, "Tc", 0, {{0, "100"}}},
        // 101.07 -> 101: 96, 98, 99, 100, 101, 102, 104.
        {44,
         "Ru",
         5,
         {{-5, "5.54"},
          {-3, "1.87"},
          {-2, "12.76"},
          {-1, "12.6"},
          {0, "17.06"},
          {1, "31.55"},
          {3, "18.62"}}},
        // 118.710 -> 119: all ten slots in use, 112 to 124.
        {50,
         "Sn",
         7,
         {{-7, "0.97"},
          {-5, "0.66"},
          {-4, "0.34"},
          {-3, "14.54"},
          {-2, "7.68"},
          {-1, "24.22"},
          {0, "8.59"},
          {1, "32.58"},
          {3, "4.63"},
          {5, "5.79"}}},
        // 131.293 -> 131: nine isotopes, 124 to 136.
        {54,
         "Xe",
         7,
         {{-7, "0.095"},
          {-5, "0.089"},
          {-3, "1.91"},
          {-2, "26.401"},
          {-1, "4.071"},
          {0, "21.232"},
          {1, "26.909"},
          {3, "10.436"},
          {5, "8.857"}}},
        // 162.500 -> 162 (halves to even): 156 to 164.
        {66,
         "Dy",
         6,
         {{-6, "0.056"},
          {-4, "0.095"},
          {-2, "2.329"},
          {-1, "18.889"},
          {0, "25.475"},
          {1, "24.896"},
          {2, "28.26"}}},
        // 195.084 -> 195: 190, 192, 194, 195, 196, 198.
        {78,
         "Pt",
         5,
         {{-5, "0.012"},
          {-3, "0.782"},
          {-1, "32.864"},
          {0, "33.775"},
          {1, "25.211"},
          {3, "7.356"}}},
        // 238.02891 -> 238: 234U, 235U, 238U.
        {92, "U", 4, {{-4, "0.0054"}, {-3, "0.7204"}, {0, "99.2742"}}},
        // D and T: one isotope each, at the centre.
        {119, "D", 0, {{0, "100"}}},
        {120, "T", 0, {{0, "100"}}},
    };
    const auto lines = ReadAbundances();
    ASSERT_EQ(lines.size(), static_cast<size_t>(kElements));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        const auto& a = lines[c.z - 1];
        ASSERT_EQ(a.abundances.size(), 10u);
        EXPECT_EQ(a.symbol, c.symbol);
        EXPECT_EQ(a.width, c.width);
        std::map<int, std::string> found;
        for (int s = 0; s < 10; ++s) {
            if (a.abundances[s] != "0") found[a.offsets[s]] = a.abundances[s];
        }
        EXPECT_EQ(found, c.isotopes);
    }
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void WriteAll(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// What the localized copy of one file must be: the '.' of the decimal fields replaced by
// `sep`, every other byte (CR LF too) unchanged. Decimal fields are line 2, fields 1..N of the
// element table and fields 10..19 of every line of abundances.txt.
std::string ExpectedLocalized(const std::string& original, const std::string& name,
                              const std::string& elemsName, const std::string& sep) {
    if (name != elemsName && name != "abundances.txt") return original;
    std::string expected;
    size_t start = 0;
    for (int line = 1; start < original.size(); ++line) {
        size_t end = original.find("\r\n", start);
        if (end == std::string::npos) end = original.size();
        const auto fields = SplitTabs(original.substr(start, end - start));
        for (size_t k = 0; k < fields.size(); ++k) {
            const bool decimal = name == elemsName ? line == 2 && k >= 1 : k >= 10 && k <= 19;
            if (k > 0) expected += '\t';
            for (char ch : fields[k]) {
                expected += decimal && ch == '.' ? sep : std::string(1, ch);
            }
        }
        expected += original.substr(end, 2);
        start = end + 2;
    }
    return expected;
}

// Runs tools/localize_datafiles.sh as the run command does for a user whose locale writes
// decimals with another separator. Sources: the shipped set, and a small set with dots in
// every field that must not change (labels, symbols, integers, line 3, a group name) and an
// element table under another name, to show that the table is found through Kestra.ini.
TEST(ShippedDataTest, LocalizedCopyChangesOnlyDecimalSeparators) {
    namespace fs = std::filesystem;
    const fs::path shipped = TESSALINE_DATAFILES_DIR;
    const fs::path script = shipped.parent_path() / "tools" / "localize_datafiles.sh";
    ASSERT_TRUE(fs::is_regular_file(script)) << script;
    std::string pattern = (fs::temp_directory_path() / "tessaline-localize-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path work = pattern;
    struct RemoveAtEnd {
        fs::path path;
        ~RemoveAtEnd() { fs::remove_all(path); }
    } cleanup{work};

    const fs::path odd = work / "odd source";
    fs::create_directory(odd);
    WriteAll(odd / "Kestra.ini", "table.v2.txt\r\ngroup.txt\r\n");
    WriteAll(odd / "table.v2.txt", "Sym.\tH\tC.\r\nWt.\t1.008\t12.011\r\nnote\t1.5\r\n");
    WriteAll(odd / "abundances.txt",
             // Width, p1..p9 (dots in Width and p9), x0..x9 (x9 0.5), symbol with a dot.
             "1.\t1\t0\t0\t0\t0\t0\t0\t0\t2."
             "\t99.984426\t0.015574\t0\t0\t0\t0\t0\t0\t0\t0.5"
             "\tH.\r\n"
             "0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t100\t0\t0\t0\t0\t0\t0\t0\t0\t0\tC\r\n");
    WriteAll(odd / "group.txt", "1\t2\tw.a\r\n");
    WriteAll(odd / "elems.txt", "Symbol\tH\r\nWeight\t1.008\r\n");  // not named by Kestra.ini

    struct Case {
        fs::path source;
        std::string elemsName;
        std::string sep;
    };
    const std::vector<Case> cases = {
        {shipped, "elems.txt", ","},
        {shipped, "elems.txt", "."},
        {odd, "table.v2.txt", ","},
        {odd, "table.v2.txt", "&"},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.string() + " with separator " + c.sep);
        const fs::path target = work / ("out" + std::to_string(++run));
        const std::string command = "sh '" + script.string() + "' '" + c.source.string() + "' '" +
                                    target.string() + "' '" + c.sep + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;

        size_t files = 0;
        for (const auto& entry : fs::directory_iterator(c.source)) {
            const std::string name = entry.path().filename().string();
            SCOPED_TRACE(name);
            ++files;
            const std::string original = ReadAll(entry.path());
            EXPECT_EQ(ReadAll(target / name),
                      ExpectedLocalized(original, name, c.elemsName, c.sep));
        }
        EXPECT_EQ(static_cast<size_t>(
                      std::distance(fs::directory_iterator(target), fs::directory_iterator())),
                  files);
    }
    // The expectation itself must not be a plain copy, or the comparison above proves nothing.
    EXPECT_NE(
        ExpectedLocalized(ReadAll(shipped / "abundances.txt"), "abundances.txt", "elems.txt", ","),
        ReadAll(shipped / "abundances.txt"));
    fs::remove_all(work);
}

}  // namespace
