/*
 * Turns a data folder into one DataSet. The configuration list names the element table and the
 * group files; the table is read before the groups and abundances because its element count sets
 * how many counts or lines they need, and its decimal separator is used for the abundance
 * percentages. Faults in the configuration list or the element table are thrown, while those in
 * groups, abundances and masses are stored as text, so the rest of the folder stays usable.
 */
#include "data/DataSet.h"

#include <cmath>
#include <string_view>

#include "core/NumberText.h"
#include "core/TextFile.h"
#include "data/GroupReader.h"
#include "data/IsotopeMasses.h"

namespace tess::data {

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// The TAB-separated fields of a line, each as written (blanks kept).
std::vector<std::string_view> Fields(std::string_view line) {
    // The views point into the caller's text, which must outlive them. An empty line still gives
    // one empty field.
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

chem::ElementTable ReadElementTable(const std::string& path, char& separator) {
    const std::vector<std::string> table = ReadLines(path);
    const std::string line1 = table.size() > 0 ? table[0] : std::string();
    const std::string line2 = table.size() > 1 ? table[1] : std::string();
    const std::vector<std::string_view> symbols = Fields(line1);
    // Field 0 is the row's label, not an element: a label followed by two TAB-separated symbols
    // gives three fields and n = 2, and an empty or missing line gives n = 0.
    const int n = static_cast<int>(symbols.size()) - 1;
    if (n == 0)
        throw InOutError("Element table " + Quoted(path) +
                         ": line 1 holds no TAB-separated element symbols");
    if (n > kMaxElements)
        throw InOutError("Element table " + Quoted(path) + ": line 1 defines " + std::to_string(n) +
                         " elements; at most " + std::to_string(kMaxElements) + " are allowed");
    separator = WeightsDecimalSeparator(line2);
    const std::vector<std::string_view> weights = Fields(line2);
    std::vector<chem::Element> elements(static_cast<size_t>(n));
    for (int k = 1; k <= n; ++k) {
        chem::Element& e = elements[static_cast<size_t>(k - 1)];
        e.symbol = Trim(symbols[static_cast<size_t>(k)]);
        // A weights line shorter than the symbols line is accepted; the elements beyond its end
        // keep their default weight.
        if (static_cast<size_t>(k) >= weights.size()) continue;
        const std::string_view text = weights[static_cast<size_t>(k)];
        long double w = 0;
        try {
            w = StrToFloat(text, separator);
        } catch (const ConversionError&) {
            continue;  // no number: named when a calculation needs it
        }
        // Written as a negation so that a NaN, for which every comparison is false, would be
        // refused along with zero and negative weights.
        if (!(w > 0))
            throw InOutError("Element table " + Quoted(path) + ", line 2, field " +
                             std::to_string(k) + " (" + e.symbol + "): the atomic weight " +
                             Quoted(std::string(text)) +
                             " is not a positive number. Correct the element table.");
        e.weight = w;
    }
    return chem::ElementTable(std::move(elements));
}

// Line `row` of abundances.txt: Width, p1..p9, x0..x9, the symbol.
chem::AbundanceLine ReadAbundanceLine(const std::string& line, int row, char separator) {
    chem::AbundanceLine a;
    const std::vector<std::string_view> fields = Fields(line);
    // A field past the end of a short line reads as empty text instead of running out of bounds.
    const auto field = [&](size_t j) {
        return j < fields.size() ? Trim(fields[j]) : std::string();
    };
    // Read first, although it stands last on the line, because the fault text names the symbol.
    a.symbol = field(20);
    const auto fault = [&](size_t j, const std::string& what) {
        a.fault = "Line " + std::to_string(row) + " of " + kAbundanceFileName + " (" +
                  (a.symbol.empty() ? "no symbol" : a.symbol) + "), field " +
                  std::to_string(j + 1) + ": " + Quoted(field(j)) + " is not " + what;
    };
    if (!TryStrToInt(field(0), a.width)) {
        fault(0, "a whole number");
        return a;
    }
    for (size_t k = 1; k <= 9; ++k)
        if (!TryStrToInt(field(k), a.offsets[k])) {
            fault(k, "a whole number");
            return a;
        }
    // The percentages sit in fields 10 to 19. Messages count from 1, so a bad x0 is reported as
    // field 11; the values converted before it stay in the returned line.
    for (size_t k = 0; k <= 9; ++k) {
        try {
            a.percent[k] = static_cast<double>(StrToFloat(field(10 + k), separator));
        } catch (const ConversionError&) {
            fault(10 + k, "a number");
            return a;
        }
    }
    return a;
}

}  // namespace

char WeightsDecimalSeparator(const std::string& weightsLine) {
    const size_t tab = weightsLine.find('\t');
    // The search starts at the first TAB, so a full stop or comma in the row's label has no say.
    // Fields "1,008" and "12.011" together give '.'.
    const std::string_view fields =
        tab == std::string::npos ? std::string_view() : std::string_view(weightsLine).substr(tab);
    if (fields.find('.') != std::string_view::npos) return '.';
    if (fields.find(',') != std::string_view::npos) return ',';
    return '.';
}

DataSet LoadDataSet(const std::string& folder) {
    DataSet d;
    d.folder = folder;
    const std::string configPath = JoinPath(folder, kConfigFileName);
    // Tested before reading so that a missing list raises its own exception type, which a caller
    // can tell from an unusable one.
    if (!FileExists(configPath))
        throw NoConfigList("No data folder at " + folder + ": " + kConfigFileName + " is missing");
    const std::vector<std::string> config = ReadLines(configPath);
    d.elementTableName = config.empty() ? std::string() : config[0];
    if (d.elementTableName.empty())
        throw InOutError("Configuration list " + Quoted(configPath) +
                         " names no element table in its first line");
    if (static_cast<int>(config.size()) - 1 > kMaxGroups)
        throw InOutError("Configuration list " + Quoted(configPath) + " names " +
                         std::to_string(config.size() - 1) + " group files; at most " +
                         std::to_string(kMaxGroups) + " are allowed");

    d.elements = ReadElementTable(JoinPath(folder, d.elementTableName), d.decimalSeparator);
    const int nelem = d.elements.size();
    d.library.elements = d.elements;
    for (size_t g = 1; g < config.size(); ++g) {
        // A group that fails to read is added too, with the fragments before its fault, so
        // config[g] always matches groups[g - 1].
        GroupFileRead read = ReadGroupFile(folder, config[g], nelem);
        d.library.groups.push_back({config[g], std::move(read.fragments), read.errorText});
    }
    d.library.BuildIndex();

    const std::string abundancePath = JoinPath(folder, kAbundanceFileName);
    try {
        const std::vector<std::string> lines = ReadLines(abundancePath);
        // Lines belong to elements by position alone, so with a wrong count none is kept: 119
        // lines for 120 elements leave the table empty.
        if (static_cast<int>(lines.size()) != nelem) {
            d.abundanceFault = std::string(kAbundanceFileName) + " in " + folder + " has " +
                               std::to_string(lines.size()) + " lines, but the element table " +
                               d.elementTableName + " defines " + std::to_string(nelem) +
                               " elements: it needs one line per element, in the element "
                               "table's order";
        } else {
            // A malformed line does not set abundanceFault; it carries its own fault and the other
            // lines remain usable.
            d.abundances.reserve(lines.size());
            for (size_t i = 0; i < lines.size(); ++i)
                d.abundances.push_back(
                    ReadAbundanceLine(lines[i], static_cast<int>(i) + 1, d.decimalSeparator));
        }
    } catch (const PlatformError& e) {
        d.abundanceFault = e.what();
    }

    const std::string massesPath = JoinPath(folder, kMassesFileName);
    try {
        // The assignment happens only when the reader returns, so after a fault masses holds no
        // value.
        d.masses = ReadIsotopeMasses(massesPath);
    } catch (const PlatformError& e) {
        d.massesFault = e.what();
    }
    return d;
}

void CheckAbundanceSum(int row, const std::string& symbol, const double x[10]) {
    double sum = 0;
    for (int k = 0; k <= 9; ++k) sum += x[k];
    // A sum of 99.989 passes, 99.4 is 0.6 off and throws. A NaN sum fails the comparison and
    // throws as well. LoadDataSet does not run this check.
    if (std::fabs(sum - 100.0) <= kAbundanceSumTolerance) return;
    throw InOutError("Line " + IntToStr(row) + " of " + kAbundanceFileName + " (" + symbol +
                     "): its abundances x0 .. x9 add up to " +
                     (std::isfinite(sum) ? GeneralText(sum) : "more than any number") +
                     " %, where 100 % (within " + GeneralText(kAbundanceSumTolerance) +
                     ") is expected. The line is damaged: correct " + kAbundanceFileName + ".");
}

}  // namespace tess::data
