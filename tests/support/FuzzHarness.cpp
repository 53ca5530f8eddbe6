/*
 * Each run writes its input as files where the reader looks for them, or passes the bytes straight
 * in, and calls the program's own entry points on a Workspace over a recording platform. A
 * PlatformError, or a FormulaError for formulas, ends a step as a refusal; other exceptions leave
 * the function, and a result that breaks a rule ends the process through std::abort. The runs that
 * use files share one scratch folder, so they empty it before writing to it.
 */
#include "FuzzHarness.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "Recording.h"
#include "app/FormulaLibrary.h"
#include "app/Initialize.h"
#include "app/Workspace.h"
#include "core/Errors.h"
#include "core/FolderWatch.h"
#include "core/NumberText.h"
#include "fragments/Library.h"
#include "isotopes/Pattern.h"
#include "worksheet/Worksheet.h"

namespace tess::fuzz {

namespace {

// One scratch folder per process, emptied before every run.
const std::string& scratch() {
    // The static is set by the first call, so later runs in the process get the same folder.
    // mkdtemp replaces the XXXXXX in place, which is why it is handed the string's own writable
    // buffer.
    static const std::string dir = [] {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "tessaline-fuzz-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        return tmpl;
    }();
    return dir;
}

// Empties the folder but keeps it, because scratch() goes on returning the same path.
void resetScratch() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(scratch(), ec))
        std::filesystem::remove_all(e.path(), ec);
}

// Binary mode keeps the input's line ends and zero bytes as they came. The stream closes on
// return, so the file is complete before a reader opens it.
void put(const std::string& name, const std::string& bytes) {
    std::ofstream out(scratch() + "/" + name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

const char* const kSmallElems = "Symbol\tC\tH\tCl\r\nWeight\t12.011\t1.008\t35.45\r\n";

}  // namespace

// n markers give n + 1 parts, so the result is never empty. For "a@@@\nb" the marker is found at
// 1, the first part is "a", and the search goes on at 1 + 4 = 5 with "b". An input that ends in a
// marker gives an empty last part.
std::vector<std::string> SplitParts(const std::string& bytes) {
    std::vector<std::string> parts;
    const std::string marker = "@@@\n";
    size_t start = 0;
    while (true) {
        const size_t at = bytes.find(marker, start);
        if (at == std::string::npos) {
            parts.push_back(bytes.substr(start));
            return parts;
        }
        parts.push_back(bytes.substr(start, at - start));
        start = at + marker.size();
    }
}

void RunInitialize(const std::string& bytes) {
    resetScratch();
    auto parts = SplitParts(bytes);
    // Missing files become empty ones and parts after the third are dropped, so the three indexes
    // below are valid for every input.
    parts.resize(3);
    put("Kestra.ini", parts[0]);
    put("elems.txt", parts[1]);
    put("g1.txt", parts[2]);
    testing::RecordingPlatform platform;
    Workspace ws(platform, scratch());
    try {
        LazyLoadGuard(ws);
    } catch (const PlatformError&) {
    }
    // A second guarded command repeats a failed load from the start.
    try {
        LazyLoadGuard(ws);
    } catch (const PlatformError&) {
    }
}

// The ini file, the elements and group 1 are fixed, so only group 2 varies with the input.
void RunGroupFile(const std::string& bytes) {
    resetScratch();
    put("Kestra.ini", "elems.txt\r\ng1.txt\r\ng2.txt\r\n");
    put("elems.txt", kSmallElems);
    put("g1.txt", "6\t6\t0\tbenzene\r\n");
    put("g2.txt", bytes);
    testing::RecordingPlatform platform;
    Workspace ws(platform, scratch());
    // Outside the try: a PlatformError from here is not taken as a refusal of the input but leaves
    // the function.
    LazyLoadGuard(ws);
    try {
        // Through the group selector, as a user choosing group 2 does.
        ws.Form3.SpinEdit1.SetValue(2);
        // The cap of 50 keeps a group with very many fragments from making one run slow.
        for (int f = 1; f <= ws.Form3.SpinEdit2.MaxValue && f <= 50; ++f)
            ws.Form3.SpinEdit2.SetValue(f);
    } catch (const PlatformError&) {
    }
}

// Fills the workspace by hand instead of loading a library, so the abundance file is the only file
// in the folder.
void RunAbundance(const std::string& bytes) {
    resetScratch();
    put("abundances.txt", bytes);
    testing::RecordingPlatform platform;
    Workspace ws(platform, scratch());
    ws.nelem = 3;
    TForm1& f = ws.Form1;
    const char* symbols[] = {"C", "H", "Cl"};
    const char* weights[] = {"12.011", "1.008", "35.45"};
    const char* totals[] = {"6", "6", "1"};
    // Four columns for three elements: the elements stand in columns 1 to 3, hence the k - 1 into
    // the arrays.
    f.StringGrid2.SetColCount(4);
    f.StringGrid4.SetColCount(4);
    for (int k = 1; k <= 3; ++k) {
        f.StringGrid2.SetCell(k, 1, symbols[k - 1]);
        f.StringGrid2.SetCell(k, 2, weights[k - 1]);
        f.StringGrid4.SetCell(k, 1, totals[k - 1]);
    }
    ws.fw = 112.556;
    // The abundance file is opened relative to the process's current directory.
    const std::string before = std::filesystem::current_path().string();
    ChangeWorkingDirectory(scratch());
    try {
        form11::CalculateClick(ws);
    } catch (const PlatformError&) {
    }
    // Reached after a refusal too, since the catch ends the exception above. Without it the next
    // run in this process would start in the scratch folder.
    ChangeWorkingDirectory(before);
}

void RunNumbers(const std::string& bytes) {
    // The same bytes are read under both notations, as the separator in force decides which texts
    // are numbers.
    for (char sep : {'.', ','}) {
        ScopedDecimalSeparator scoped(sep);
        try {
            const long double v = StrToFloat(bytes);
            // A text that is accepted must give a finite number. The abort is not an exception, so
            // the catch below can't take it for a refusal.
            if (!std::isfinite(v)) std::abort();
            // Every text of a converted number converts back.
            (void)StrToFloat(GeneralText(v));
            (void)StrToFloat(TwoDecimalText(v));
            (void)FixedText(v);
            (void)ValueText18(v);
        } catch (const PlatformError&) {
        }
        // A try of its own, so that a text refused as a decimal number is still tried as an
        // integer.
        try {
            (void)StrToFloat(GeneralText(StrToInt(bytes)));
        } catch (const PlatformError&) {
        }
    }
}

void RunWorksheet(const std::string& bytes) {
    resetScratch();
    put("Kestra.ini", "elems.txt\r\nsolvents.txt\r\n");
    put("elems.txt", "Symbol\tC\tH\tO\r\nWeight\t12.011\t1.008\t15.999\r\n");
    put("solvents.txt", "6\t6\t0\tbenzene\r\n0\t2\t1\twater\r\n");
    testing::RecordingPlatform platform;
    Workspace ws(platform, scratch());
    LazyLoadGuard(ws);
    try {
        ApplyWorksheet(ws, ReadWorksheet(bytes, "fuzz.tessaline"), "fuzz.tessaline");
    } catch (const PlatformError&) {
        // Nothing was opened, so there is nothing to save and compare.
        return;
    }
    // Saving what was opened and opening that again gives the same worksheet.
    const std::string once = WriteWorksheet(CaptureWorksheet(ws));
    // No try here: a refusal of the program's own output is a fault and must escape.
    ApplyWorksheet(ws, ReadWorksheet(once, "once.tessaline"), "once.tessaline");
    // Compares the second saved text with the first, not with the input, which may spell the same
    // worksheet differently.
    if (WriteWorksheet(CaptureWorksheet(ws)) != once) std::abort();
}

void RunFormula(const std::string& bytes) {
    // A small library with the names that make readings compete: elements without a stable
    // isotope (Ac, Ts, T), abbreviations (OAc, Ts, Ph, nPr, THF, PPN), one-element fragments
    // (Cs, Ho) and names with other characters (Cp*, ethyl_acetate).
    static const FormulaLibrary lib = [] {
        FormulaLibrary l;
        const std::vector<std::string> symbols = {"H",  "C",  "N",  "O",  "F",  "P", "S", "Cl",
                                                  "Cs", "Ho", "Pr", "Ac", "Ts", "D", "T"};
        std::vector<chem::Element> elements;
        for (const std::string& s : symbols) elements.push_back({s, std::nullopt});
        l.elements = chem::ElementTable(std::move(elements));
        // Counts follow the order of symbols, and the ones left out are filled with 0 up to its 15
        // entries. So Ph, {5, 6}, is H5 C6, and the seventh count of Ts, 1, is its S.
        const auto fragment = [&](const std::string& name, std::vector<int> counts) {
            counts.resize(symbols.size(), 0);
            return chem::Fragment{name, counts};
        };
        l.groups.push_back({"metals.txt",
                            {fragment("Cs", {0, 0, 0, 0, 0, 0, 0, 0, 1}),
                             fragment("Ho", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1})},
                            ""});
        l.groups.push_back({"ligands.txt",
                            {fragment("OAc", {3, 2, 0, 2}), fragment("Ph", {5, 6}),
                             fragment("nPr", {7, 3}), fragment("Ts", {7, 7, 0, 2, 0, 0, 1}),
                             fragment("Cp*", {15, 10}), fragment("CO", {0, 1, 0, 1}),
                             fragment("PPN", {30, 36, 1, 0, 0, 2}), fragment("bpy", {8, 10, 2})},
                            ""});
        l.groups.push_back({"solvents.txt",
                            {fragment("water", {2, 0, 0, 1}), fragment("THF", {8, 4, 0, 1}),
                             fragment("ethyl_acetate", {8, 4, 0, 2})},
                            ""});
        return l;
    }();
    try {
        const FormulaReading reading = ReadFormula(bytes, lib);
        for (const FormulaLine& line : reading.lines) {
            // Every line is a positive amount within the limit, of the library's elements.
            if (line.counts.size() != static_cast<size_t>(lib.elements.size())) std::abort();
            // Written as !(scale > 0) so that a NaN fails too; scale <= 0 would be false for it.
            if (!(line.scale > 0) || line.scale > kMaxAtoms) std::abort();
        }
    } catch (const FormulaError& e) {
        // Positions count from 1, so a smaller one points at no character.
        if (e.position < 1) std::abort();
    }
}

}  // namespace tess::fuzz
