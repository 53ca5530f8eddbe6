#pragma once
// The worksheet file: the chemist's work on one compound, kept as a plain UTF-8 text file so that
// it can be reopened later, sent to a colleague, read and compared line by line.
//
// The file, records TAB-separated, one per line, '#' lines and blank lines ignored:
//
//   Tessaline worksheet 1
//   line	1	C6H6	benzene	solvents.txt	3	C=6	H=6
//   line	0.5	H2O	water	solvents.txt	1	H=2	O=1
//   fitting	1	3
//   found-line	2	Selected	10
//   found-element	C	82.5	-	-
//   isotope	1	1	on	75	81	yes
//   hrms	[M+H]+	195.0879	5	ESI	positions
//   correlate	no
//   formula-box	C6H6·0.5H2O
//
// - line: Scale, composition, fragment name, group file and fragment number ("-" and "-" for a
//   line that did not come from the library), then the atom counts as Symbol=count, by element
//   symbol and never by column, so that a worksheet reopens under another element table. An
//   element that is not named has the count 0. Scales and counts are 0 or more; a fragment
//   number names a fragment of its group file.
// - fitting: the number of found columns of the line table and of the element table.
// - found-line: formula line number, "Selected" or "-", then one value per found column.
// - found-element: element symbol, then one value per found column.
// - isotope: charge, threshold, position labels on/off, the x range's two limits ("-" without a
//   pattern), and whether a pattern was calculated (it is calculated again on opening and drawn
//   over that range).
// - hrms: the isotope window's ion, found m/z and tolerance (ppm) as typed, the ionisation
//   method, and "exact" or "positions" for its label choice; then "keep-solvent" when the ion's
//   M keeps the solvent of crystallisation (written only then, so that a worksheet without it
//   reads in every version 1 reader). Written only when one of them was set; a worksheet without
//   it opens with no ion, no found m/z, 5 ppm, ESI, position labels and M without solvent.
// - correlate: the main window's Correlate_with_MS box.
// - formula-box: the text of the main window's formula box, as typed; written only when the box
//   holds text, so that a worksheet without it reads in every version 1 reader.
// - measured: a measured peak list in the isotope window, when one is loaded: the match
//   tolerance in ppm as typed and where the list came from; then one peak record per peak, its
//   m/z and intensity.
//
// A value is "-" when nothing was entered (distinct from 0), a number with '.' as the decimal
// separator whatever the locale (written as it was typed, 48.10 stays 48.10, when that text reads
// back to the same double; else in the shortest text that does), or, for what the user typed that
// is no number, the text in double quotes. Texts escape backslash, TAB,
// line ends and other control characters with a backslash (\\, \t, \n, \r, \xHH).
#include <string>
#include <string_view>
#include <vector>

#include "core/Errors.h"

namespace tess {

inline constexpr const char* kWorksheetHeader = "Tessaline worksheet 1";
inline constexpr const char* kWorksheetExtension = ".tessaline";
// A worksheet of a few hundred formula lines is some ten kilobytes; anything near this bound is
// not a worksheet.
inline constexpr long long kMaxWorksheetBytes = 16LL * 1024 * 1024;
inline constexpr int kMaxWorksheetLines = 1000;
inline constexpr int kMaxFoundColumns = 100;
// A fragment or group file name longer than this is a damaged file (a fragment name of megabytes
// would freeze every window that shows it); a composition text names each element once.
inline constexpr size_t kMaxWorksheetName = 300;
inline constexpr size_t kMaxWorksheetComposition = 2000;

// A worksheet that cannot be read or that does not fit the current data set. The text names the
// file, and the line where the fault lies.
struct WorksheetError : InOutError {
    using InOutError::InOutError;
};

// One value of the worksheet as it appears in a table cell: nothing entered, a number, or text
// that is no number.
struct WorksheetValue {
    enum Kind { Empty, Number, Text } kind = Empty;
    double number = 0;
    // Text: what was typed. Number: the digits as typed, with '.' as the decimal separator
    // ("48.10"), or empty when only the value is known.
    std::string text;
};

struct WorksheetCount {
    std::string symbol;
    int count = 0;
};

struct WorksheetLine {
    WorksheetValue scale;
    std::string composition;
    std::string name;
    std::string groupFile;  // empty: the line did not come from the fragment library
    int fragment = 0;
    std::vector<WorksheetCount> counts;  // non-zero counts, in the order written
    int fileLine = 0;                    // the line of the file it was read from, for messages
};

struct WorksheetFoundLine {
    int line = 0;  // 1-based formula line
    bool selected = false;
    std::vector<WorksheetValue> values;
};

struct WorksheetFoundElement {
    std::string symbol;
    std::vector<WorksheetValue> values;
};

struct Worksheet {
    std::vector<WorksheetLine> lines;

    bool hasFitting = false;
    int lineFoundColumns = 1;     // the unit data table has at least "Found1 (%)"
    int elementFoundColumns = 3;  // the element data table at least "Found1 (%)" .. "Found3 (%)"
    std::vector<WorksheetFoundLine> foundLines;
    std::vector<WorksheetFoundElement> foundElements;

    int charge = 1;
    int threshold = 1;
    bool positionLabels = true;
    WorksheetValue xFrom;  // nothing entered without a pattern
    WorksheetValue xTo;
    bool pattern = false;

    std::string ion;      // the isotope window's ion, as typed; "" for none
    std::string foundMz;  // the found m/z, as typed
    std::string tolerance = "5";
    std::string method = "ESI";
    bool exactLabels = false;
    bool keepSolvent = false;  // the ion's M keeps the solvent of crystallisation

    bool correlate = false;

    std::string formulaBox;  // the main window's formula box, as typed
    bool measured = false;
    std::string matchTolerance = "10";
    std::string measuredSource;
    std::vector<std::pair<double, double>> peaks;  // m/z, intensity
};

// The file text of a worksheet, lines ended with CR LF.
std::string WriteWorksheet(const Worksheet& sheet);

// Reads a worksheet file's text (lines ended by CR LF, LF or a lone CR; blanks at a line's end
// ignored). `fileName` is only used in messages. Throws WorksheetError naming the file and the
// line for an unknown format or version, a record with too few or too many fields, a number or
// count that does not convert, a negative Scale or count, an overlong name, a truncated file.
Worksheet ReadWorksheet(const std::string& bytes, const std::string& fileName);

// Number text helpers of the file format, for tests and the fuzzer.
std::string WorksheetNumberText(double x);
// The digits as typed (`typed`, with `decimalSeparator` as its decimal separator), written with
// '.', when they read back to `value`; else "". 48,10 typed in a comma locale gives "48.10".
std::string WorksheetTypedDigits(std::string typed, double value, char decimalSeparator);

// A text as the file writes it: backslash, TAB, line ends and other control characters escaped
// with a backslash ("a\tb" for a TAB). Messages about a worksheet quote names this way too.
std::string WorksheetEscape(std::string_view text);

// The marks and bounds of the found records.
inline constexpr const char* kWorksheetSelected = "Selected";
inline constexpr int kWorksheetMinLineFound = 1;     // "Found1 (%)" of the unit data table
inline constexpr int kWorksheetMinElementFound = 3;  // "Found1 (%)" .. "Found3 (%)"
inline constexpr int kWorksheetMaxFoundElements = 1000;

}  // namespace tess
