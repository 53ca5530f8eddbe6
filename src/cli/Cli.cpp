/*
 * Runs the command-line program: Run parses the arguments into Options, loads the data folder once
 * and feeds the formulas to a Session, which writes results to one stream and problems to another.
 * For mass, pattern and match, IonFormula settles the charge or ion, computes the nominal pattern,
 * then the exact masses, and calls the command's writer; composition and fit go from Read to
 * theirs. The Session refills its buffers for each formula, so what Read returns lasts until the
 * next call. Matching needs SetMeasured before the first formula and FinishMatch after the last,
 * as ranks need every score.
 */
#include "cli/Cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>

#include "chem/Composition.h"
#include "chem/ExactMass.h"
#include "chem/Formula.h"
#include "chem/Hill.h"
#include "chem/Ion.h"
#include "chem/IonComposition.h"
#include "chem/NominalPattern.h"
#include "chem/PeakMatch.h"
#include "chem/RoundedCounts.h"
#include "chem/Verdict.h"
#include "chem/VerdictText.h"
#include "cli/CliFind.h"
#include "cli/CliMatch.h"
#include "cli/Input.h"
#include "cli/Json.h"
#include "cli/NumberWriter.h"
#include "cli/Output.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/TextFile.h"
#include "core/Version.h"
#include "data/DataSet.h"
#include "data/PeakListReader.h"

#ifndef TESSALINE_SOURCE_DATAFILES
// A build can define this as the source tree's data folder. DefaultDataFolder returns it last,
// when neither the per-user folder nor an installed set is found.
#define TESSALINE_SOURCE_DATAFILES ""
#endif

namespace tess::cli {

namespace {

// ---------------------------------------------------------------------------------------------
// The command line

struct UsageError {
    // Only the reason, without the program's name: Run puts the name in front, prints the usage
    // text after it and returns kExitUsage.
    std::string message;
};

// Bounds --charge on both sides, the limits included.
constexpr int kMaxCharge = 1000;

// The parsed command line. The Session keeps a reference to it, so it must outlive the Session.
// ParseArgs has checked each value and which options go with which command before anyone else
// reads it.
struct Options {
    std::string command;
    std::vector<std::string> formulas;
    bool fromStdin = false;
    bool json = false;
    bool help = false;
    bool version = false;
    std::string data;
    // pattern
    int charge = 1;
    double threshold = -1;  // rows above it only; -1 keeps every row
    bool all = false;
    // fit
    std::vector<std::pair<std::string, double>> elementsFound;  // element symbol, percent
    std::vector<std::string> foundTexts;                        // the percents as typed
    std::vector<std::string> fit;                               // names of formula lines to fit
    // mass and pattern
    std::string ion;  // ESI notation around the formula, "" for none
    bool sawIon = false;
    bool keepSolvent = false;  // M of --ion keeps the solvent of crystallisation
    // The default charge of 1 cannot tell a missing --charge from a typed "--charge 1". IonFormula
    // needs the difference, because only a typed charge may contradict the ion's own.
    bool sawCharge = false;
    // mass
    std::string foundMz;  // as typed, "" for none
    // The number read from foundMz. Calculations and JSON use this one; the plain text and the
    // HRMS sentence use the typed text, so its digits stay as given.
    double found = 0;
    // The default of the mass command; ParseArgs puts 10 here for match when --ppm is not given.
    double ppm = 5;
    std::string method = "ESI";
    long double step = 1;  // of the nearest formulas: whole molecules unless asked otherwise
    bool solvate = false;  // the analysis line in the solvate form
    // match
    std::string peaks;  // the measured peak list's file, "-" for standard input
    bool mda = false;   // the match tolerance in mDa (--mda), else ppm (--ppm, default 10)
    double mdaTolerance = 0;
};

// A number as written on a command line: '.' decimals, whatever the locale.
std::optional<double> ParseNumber(const std::string& s) {
    // std::from_chars reads '.' in every locale and may stop early, so the test that it reached
    // the end refuses "5ppm". It also accepts "inf" and "nan", which the finite test turns away.
    double v = 0;
    const char* end = s.data() + s.size();
    const auto r = std::from_chars(s.data(), end, v);
    if (s.empty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Empty parts are kept: "a,,b" gives three parts and an empty text gives one empty part. Both
// callers then report the empty part as a usage error instead of passing over a stray comma.
std::vector<std::string> SplitList(const std::string& s) {
    std::vector<std::string> parts;
    std::string cur;
    for (char ch : s) {
        if (ch == ',') {
            parts.push_back(Trim(cur));
            cur.clear();
        } else {
            cur += ch;
        }
    }
    parts.push_back(Trim(cur));
    return parts;
}

// Works in two stages. The loop takes the words in the order typed and checks each value by
// itself; the rules between options and commands come after it, because an option may stand before
// the command. The first problem found is thrown as UsageError.
Options ParseArgs(const std::vector<std::string>& args) {
    Options o;
    size_t i = 0;
    // Gives the text after '=' or else the next argument, and moves i past that argument so the
    // loop does not read it again. The next argument is taken whatever it starts with, which lets
    // "--charge -2" work.
    auto value = [&](const std::string& name, const std::string& inlineValue,
                     bool hasInline) -> std::string {
        if (hasInline) return inlineValue;
        if (i + 1 >= args.size()) throw UsageError{name + " needs a value"};
        return args[++i];
    };
    // These record that an option was typed, not what it holds. The checks after the loop can then
    // refuse it for the wrong command even when its value equals the default, as in "--ppm 5".
    bool sawCharge = false, sawThreshold = false, sawAll = false, sawPpm = false, sawMethod = false,
         sawStep = false;
    bool sawMda = false;
    // Kept as typed because --found means one m/z for mass and a list of element percentages for
    // fit, and the command may come later on the line than the option.
    std::vector<std::string> foundRaw;
    bool onlyFormulas = false;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Whatever does not begin with two dashes is a word: first the command, then the formulas.
        // A word with one leading dash counts as well, apart from -h below. The size test stands
        // first so that a[1] exists when it is read.
        if (onlyFormulas || a == "-" || a.size() < 2 || a[0] != '-' || a[1] != '-') {
            if (a == "-h" && !onlyFormulas) {
                o.help = true;
                continue;
            }
            // After "--" a word is a formula even when no command has been seen, so "--
            // composition H2O" ends in "no command given". In the same way "-" after "--" is a
            // formula and not standard input.
            if (o.command.empty() && !onlyFormulas) {
                o.command = a;
                continue;
            }
            if (a == "-" && !onlyFormulas)
                o.fromStdin = true;
            else
                o.formulas.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyFormulas = true;
            continue;
        }
        // Splits at the first '=' only, so "--found=C=48.10" gives the name --found and the value
        // C=48.10.
        const size_t eq = a.find('=');
        const std::string name = a.substr(0, eq);
        const bool hasInline = eq != std::string::npos;
        const std::string inlineValue = hasInline ? a.substr(eq + 1) : "";
        if (name == "--help") {
            o.help = true;
        } else if (name == "--version") {
            o.version = true;
        } else if (name == "--json") {
            o.json = true;
        } else if (name == "--all") {
            o.all = sawAll = true;
        } else if (name == "--keep-solvent") {
            o.keepSolvent = true;
        } else if (name == "--data") {
            o.data = value(name, inlineValue, hasInline);
            if (o.data.empty()) throw UsageError{"--data needs a folder"};
        } else if (name == "--charge") {
            const std::string v = value(name, inlineValue, hasInline);
            int z = 0;
            // Blanks around the number are refused too: a quoted " 2" is an error and not 2.
            if (!TryStrToInt(v, z) || Trim(v) != v)
                throw UsageError{"--charge needs a whole number, not '" + v + "'"};
            if (z == 0)
                throw UsageError{
                    "--charge must not be 0: give the number of charges of the ion "
                    "(for example 2, or -2 for an anion)"};
            // No ion carries more; beyond it the m/z values fall below what can be drawn.
            if (z < -kMaxCharge || z > kMaxCharge)
                throw UsageError{"--charge must lie between -" + std::to_string(kMaxCharge) +
                                 " and " + std::to_string(kMaxCharge) + ", not " + v};
            o.charge = z;
            sawCharge = o.sawCharge = true;
        } else if (name == "--threshold") {
            const std::string v = value(name, inlineValue, hasInline);
            const auto t = ParseNumber(v);
            // 0 is allowed and differs from leaving the option out. PatternRows keeps rows
            // strictly above the threshold, so 0 drops bins of intensity 0, which the default of
            // -1 keeps.
            if (!t || *t < 0 || *t > 100)
                throw UsageError{"--threshold needs a percentage from 0 to 100, not '" + v + "'"};
            o.threshold = *t;
            sawThreshold = true;
        } else if (name == "--ion") {
            o.ion = Trim(value(name, inlineValue, hasInline));
            if (o.ion.empty()) throw UsageError{"--ion needs an ion, such as [M+H]+"};
            o.sawIon = true;
        } else if (name == "--ppm") {
            const std::string v = value(name, inlineValue, hasInline);
            const auto t = ParseNumber(v);
            if (!t || !(*t > 0))
                throw UsageError{"--ppm needs a tolerance in ppm above 0, not '" + v + "'"};
            o.ppm = *t;
            sawPpm = true;
        } else if (name == "--method") {
            o.method = Trim(value(name, inlineValue, hasInline));
            if (o.method.empty()) throw UsageError{"--method needs a name, such as ESI"};
            sawMethod = true;
        } else if (name == "--found") {
            foundRaw.push_back(value(name, inlineValue, hasInline));
        } else if (name == "--step") {
            const std::string v = value(name, inlineValue, hasInline);
            // Compared as text, so "1.0" and "0.50" are refused. The three steps are exact in
            // binary, so multiples of them carry no rounding noise.
            if (v == "1")
                o.step = 1;
            else if (v == "0.5")
                o.step = 0.5L;
            else if (v == "0.25")
                o.step = 0.25L;
            else
                throw UsageError{"--step needs 1, 0.5 or 0.25, not '" + v + "'"};
            sawStep = true;
        } else if (name == "--form") {
            const std::string v = value(name, inlineValue, hasInline);
            if (v != "hill" && v != "solvate")
                throw UsageError{"--form needs hill or solvate, not '" + v + "'"};
            o.solvate = v == "solvate";
            // Shares the flag of --step: both belong to the fit command and one check below covers
            // them.
            sawStep = true;
        } else if (name == "--peaks") {
            o.peaks = value(name, inlineValue, hasInline);
            if (o.peaks.empty()) throw UsageError{"--peaks needs a file, or - for standard input"};
        } else if (name == "--mda") {
            const std::string v = value(name, inlineValue, hasInline);
            const auto t = ParseNumber(v);
            if (!t || !(*t > 0))
                throw UsageError{"--mda needs a tolerance in mDa above 0, not '" + v + "'"};
            o.mdaTolerance = *t;
            o.mda = sawMda = true;
        } else if (name == "--fit") {
            // The option may be repeated and the names add up. A name given twice is harmless
            // here, since FitInput lists each line once.
            for (const std::string& n : SplitList(value(name, inlineValue, hasInline))) {
                if (n.empty()) throw UsageError{"--fit needs the names of formula lines"};
                o.fit.push_back(n);
            }
        } else {
            throw UsageError{"unknown option " + name};
        }
    }
    // The command is known now, so the raw --found texts can be read in the right sense: for mass
    // as a single m/z above 0.
    if (o.command == "mass") {
        // One found m/z, as the instrument reports it.
        if (foundRaw.size() > 1) throw UsageError{"--found is given twice"};
        if (!foundRaw.empty()) {
            const std::string v = Trim(foundRaw[0]);
            const auto m = ParseNumber(v);
            if (!m || !(*m > 0))
                throw UsageError{"--found needs the found m/z, a number above 0, not '" + v + "'"};
            o.foundMz = v;
            o.found = *m;
        }
        // Without this the loop below would take the m/z for an ELEMENT=PERCENT item and refuse
        // it.
        foundRaw.clear();
    }
    for (const std::string& raw : foundRaw) {
        {
            // An item such as "C=48.10" is cut at its '='. One without '=' gets an empty symbol
            // and no number, so it meets the same error as a percentage that cannot be read.
            for (const std::string& item : SplitList(raw)) {
                const size_t at = item.find('=');
                const auto v =
                    at == std::string::npos ? std::nullopt : ParseNumber(Trim(item.substr(at + 1)));
                const std::string symbol = at == std::string::npos ? "" : Trim(item.substr(0, at));
                if (symbol.empty() || !v || *v < 0 || *v > 100)
                    throw UsageError{
                        "--found needs ELEMENT=PERCENT items separated by commas "
                        "(C=48.10,H=4.88), not '" +
                        item + "'"};
                if (*v == 0)
                    throw UsageError{"--found " + item +
                                     ": a found value of 0 % cannot be fitted; leave the element "
                                     "out when it was not determined"};
                // Looks through everything collected so far, so an element is also caught when its
                // two values come from separate --found options.
                for (const auto& [seen, percent] : o.elementsFound)
                    if (seen == symbol)
                        throw UsageError{"--found gives " + symbol +
                                         " twice; give each element once (one determination)"};
                o.elementsFound.emplace_back(symbol, *v);
                o.foundTexts.push_back(Trim(item.substr(at + 1)));
            }
        }
    }
    // Leaves before the checks on command and formulas, so --help and --version work by
    // themselves. A bad value of an option has already been refused by then.
    if (o.help || o.version) return o;
    if (o.command.empty()) throw UsageError{"no command given"};
    if (o.command != "composition" && o.command != "pattern" && o.command != "fit" &&
        o.command != "mass" && o.command != "match")
        throw UsageError{"unknown command '" + o.command + "'"};
    if (o.command != "pattern" && (sawThreshold || sawAll))
        throw UsageError{"--threshold and --all belong to the pattern command"};
    if (o.command != "pattern" && o.command != "match" && sawCharge)
        throw UsageError{
            "--charge, --threshold and --all belong to the pattern command (and --charge to "
            "match)"};
    if (o.command != "mass" && o.command != "match" && sawPpm)
        throw UsageError{"--ppm and --method belong to the mass command (and --ppm to match)"};
    if (o.command != "mass" && sawMethod) throw UsageError{"--method belongs to the mass command"};
    if (o.command != "mass" && o.command != "pattern" && o.command != "match" && o.sawIon)
        throw UsageError{"--ion belongs to the mass and pattern commands (and to match)"};
    if (o.keepSolvent && !o.sawIon)
        throw UsageError{
            "--keep-solvent belongs to --ion: without an ion the formula is taken whole"};
    if (o.command != "match" && (!o.peaks.empty() || sawMda))
        throw UsageError{"--peaks and --mda belong to the match command"};
    if (o.command == "match" && sawPpm && sawMda)
        throw UsageError{"give the match tolerance with --ppm or with --mda, not both"};
    // Has to wait until the loop is over, when both the command and the presence of --ppm are
    // known.
    if (o.command == "match" && !sawPpm) o.ppm = 10;
    if (o.command == "match" && o.peaks.empty())
        throw UsageError{"match needs --peaks FILE (or --peaks - for standard input)"};
    if (o.command == "match" && o.peaks == "-" && o.fromStdin)
        throw UsageError{"standard input can hold the peak list or the formulas, not both"};
    if (o.command != "fit" && o.command != "mass" && (!o.elementsFound.empty() || !o.fit.empty()))
        throw UsageError{"--found and --fit belong to the fit command"};
    if (o.command != "fit" && sawStep)
        throw UsageError{"--step and --form belong to the fit command"};
    if (o.command == "fit" && (o.elementsFound.empty() || o.fit.empty()))
        throw UsageError{"fit needs --found ELEMENT=PERCENT,... and --fit LINE"};
    if (o.formulas.empty() && !o.fromStdin) throw UsageError{"no formula given"};
    return o;
}

// ---------------------------------------------------------------------------------------------
// Output

// Numbers and texts for other programs: one writer for every command.
std::string Num(double v) { return json::Number(v); }
std::string JsonString(std::string_view s) { return json::String(s); }

std::string General6(double v) {
    char buf[400];
    // Adding 0.0 turns a negative zero into 0, which would otherwise print as "-0". Six
    // significant digits are kept, so 12.3456789 gives "12.3457" and a small 0.0000123 gives
    // "1.23e-05".
    const auto r = std::to_chars(buf, buf + sizeof buf, v + 0.0, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

// One decimal with its sign: "+1.2", "-0.3", "0.0".
std::string Signed(double v) {
    // The sign is chosen from the rounded text and not from the value: -0.04 rounds to "-0.0" and
    // is written "0.0", while 1.23 gives "+1.2".
    std::string s = DecimalsText(v, 1);
    if (s == "-0.0") s = "0.0";
    return s[0] == '-' || s == "0.0" ? s : "+" + s;
}

std::string CsvField(const std::string& s) {
    // A field is quoted only when it holds a comma, a quote or a line break; inside the quotes
    // each quote is doubled, so a\"b would carry two of them. Other formulas stay as typed.
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char ch : s) {
        if (ch == '"') out += '"';
        out += ch;
    }
    return out + "\"";
}

// The program's number texts with a full stop, whatever separator the process may be set to:
// the command line never sets one.
std::string Point(std::string s) {
    // Replaces every comma, so it suits the text of one number and not a list.
    std::replace(s.begin(), s.end(), ',', '.');
    return s;
}

// An atom count or a Scale as the main window writes it (up to 15 significant digits: 6, 0.5).
std::string AtomsText(long double atoms) { return Point(GeneralText(atoms)); }
// A weight percentage as the results table writes it (48.13).
std::string TwoDecimals(long double v) { return Point(TwoDecimalText(v)); }

// The elements present, in Hill order: C, H, then the others alphabetically; without carbon all
// alphabetically.
struct ElementShare {
    int element = 0;          // 1-based column of the element table
    std::string_view symbol;  // the element table's, which outlives the share
    long double atoms = 0;
    long double percent = 0;
};

// Into `out`, whose room a batch reuses.
void Shares(const std::vector<std::string>& symbols, const chem::Composition& c,
            std::vector<ElementShare>& out) {
    out.clear();
    bool carbon = false;
    // present holds 0-based columns, while the share stores a 1-based one. Elements whose count is
    // zero or negative are passed over, and carbon is looked for among the rest only, because its
    // presence decides the order.
    for (const int present : c.present) {
        const auto k = static_cast<size_t>(present);
        if (!(c.atoms[k] > 0)) continue;
        out.push_back({static_cast<int>(k) + 1, symbols[k], c.atoms[k], c.percent[k]});
        carbon = carbon || symbols[k] == "C";
    }
    auto rank = [carbon](std::string_view s) {
        if (carbon && s == "C") return 0;
        if (carbon && s == "H") return 1;
        return 2;
    };
    const auto before = [&](const ElementShare& a, const ElementShare& b) {
        if (rank(a.symbol) != rank(b.symbol)) return rank(a.symbol) < rank(b.symbol);
        return a.symbol < b.symbol;
    };
    // Stable, by insertion: a formula has a handful of elements.
    for (size_t i = 1; i < out.size(); ++i) {
        // The entry is copied out first, since the shifting below overwrites its place. The
        // comparison is strict, so equal entries do not pass each other.
        const ElementShare s = out[i];
        size_t j = i;
        for (; j > 0 && before(s, out[j - 1]); --j) out[j] = out[j - 1];
        out[j] = s;
    }
}

std::vector<ElementShare> Shares(const std::vector<std::string>& symbols,
                                 const chem::Composition& c) {
    std::vector<ElementShare> out;
    Shares(symbols, c, out);
    return out;
}

// Blank as Trim sees it: nothing but bytes up to the space.
bool IsBlankText(std::string_view s) {
    // The cast matters where char is signed: the bytes of a UTF-8 character such as the hydrate
    // dot would be negative there and count as blank. An empty text counts as blank.
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// A formula with its charge as the isotope window names it: "C6H6 (charge 1+)".
std::string IonName(const std::string& formula, int charge) {
    // Widened before the sign is changed, so even the smallest int has a positive counterpart. The
    // sign follows the number: -2 gives "(charge 2-)".
    const long long zAbs = charge < 0 ? -static_cast<long long>(charge) : charge;
    return formula + " (charge " + std::to_string(zAbs) + (charge < 0 ? "-" : "+") + ")";
}

// ---------------------------------------------------------------------------------------------
// One run

// A formula that did not go through: what the core said, on standard error.
struct FormulaFailure {
    // Thrown to give up on one formula. Session::Formula catches it and adds the formula's origin
    // to the message, and the run goes on with the next one.
    std::string message;
};

// One formula read into lines and composed.
struct Typed {
    // In the order of the formula. The fit refers to these lines by position, with rows counted
    // from 1 and vector indices from 0.
    std::vector<chem::FormulaLine> lines;
    std::vector<std::string> warnings;
    chem::Composition composition;
};

// The ion's pattern and exact masses, as the isotope window computes them for one formula.
struct IonPattern {
    int charge = 1;
    std::string ion;  // the ion text in use ("[M+H]+", "[M]2+"), "" for none
    std::string ionLabel;
    double weight = 0;  // the weight the pattern is centred on
    std::vector<chem::PatternElement> elements;
    chem::NominalPattern pattern;
    // When this is false after Exact has run, exact holds no usable result and exactProblem says
    // why.
    bool exactReady = false;
    std::string exactProblem;
    chem::ExactPattern exact;
    // The charge Exact and Mass work with. It equals charge except for a neutral molecule under
    // the mass command, where this is 0 and charge is 1.
    int exactCharge = 0;
};

// One row of the pattern table, its texts written once from the values.
struct PatternRow {
    // nominal and centroid are empty without exact masses, and centroid also for a bin that has no
    // centroid. The CSV leaves such a column empty and the JSON writes null.
    std::string mz, intensity, bin, nominal, centroid;
};

// Carries one run through all its formulas. It refers to the options, streams and data set without
// owning them, so they must outlive it. Between formulas it keeps the reused buffers, the count of
// finished formulas, the CSV header's state, the problems already reported and the matches waiting
// to be ranked.
class Session {
  public:
    Session(const Options& o, std::ostream& out, std::ostream& err, const data::DataSet& data)
        : o_(o), out_(out), err_(err), data_(data) {
        const chem::ElementTable& table = data.library.elements;
        for (int k = 1; k <= table.size(); ++k) {
            const chem::Element& e = table.at(k);
            symbols_.push_back(e.symbol);
            // A missing weight becomes 0 to keep the vectors in step with the table. Read refuses
            // a formula that contains such an element, so the 0 does not pass for a real weight.
            weights_.push_back(e.weight.value_or(0.0L));
            weightsDouble_.push_back(static_cast<double>(e.weight.value_or(0.0L)));
        }
    }

    // One formula; false when it failed (reported on standard error).
    bool Formula(const std::string& text, const std::string& where, bool several) {
        // Where only points at the caller's text, which lives as long as this call. Nothing is
        // copied for a formula that raises no message.
        return Formula(text, Where{&where, 0}, several);
    }
    // A line of standard input, named in a message only when there is one.
    bool Formula(const std::string& text, int standardInputLine, bool several) {
        return Formula(text, Where{nullptr, standardInputLine}, several);
    }

  private:
    // Where a formula came from, as messages name it: "formula \"C6H6\"" or "standard input
    // line 3".
    struct Where {
        // Null for a formula from standard input, which is then named by its line number.
        const std::string* text;
        int line;
        std::string Text() const {
            return text ? *text : "standard input line " + std::to_string(line);
        }
        friend std::ostream& operator<<(std::ostream& os, const Where& w) { return os << w.Text(); }
    };

    // Runs one formula through the command and turns a failure into a message and false, so one
    // bad formula does not end a batch. The count done_ rises only after the output is written:
    // the writers see 0 for the first finished formula and leave out the blank line in front of
    // it.
    bool Formula(const std::string& text, const Where& where, bool several) {
        warnings_.clear();
        try {
            if (IsBlankText(text)) throw FormulaFailure{"the formula is empty"};
            // How the formula was read, where it could be read otherwise: in the JSON object,
            // else on standard error.
            const auto sayWarnings = [&] {
                // Each line in one piece: standard error writes every piece at once.
                if (!o_.json)
                    for (const std::string& w : warnings_)
                        err_ << "tessaline-cli: " + where.Text() + ": warning: " + w + "\n";
            };
            if (o_.command == "mass" || o_.command == "pattern" || o_.command == "match") {
                // The lambda is handed over instead of being called here, because IonFormula goes
                // on adding warnings until the exact masses are done.
                IonFormula(text, several, sayWarnings);
                ++done_;
                return true;
            }
            if (o_.command == "composition") {
                // A charge at the end is read as mass and pattern read it; the composition is
                // that of the atoms, and the ion's weight is given beside it.
                chem::Ion ion;
                try {
                    ion = chem::SplitCharge(text);
                } catch (const chem::IonError& e) {
                    throw FormulaFailure{e.what()};
                }
                if (!ion.note.empty() && !o_.json)
                    err_ << "tessaline-cli: note: " << ion.note << "\n";
                const Typed& t = Read(ion.formula);
                // The note must go in after Read, which replaces the whole list of warnings; put
                // in earlier it would be lost. It goes to the front because the charge was split
                // off before the rest was read.
                if (o_.json && !ion.note.empty()) warnings_.insert(warnings_.begin(), ion.note);
                sayWarnings();
                Composition(text, t, ion.charge, ion.radical);
                ++done_;
                return true;
            }
            // The fit command is what remains: ParseArgs admits five commands and the other four
            // have returned above. Its formula is read whole, with no charge split off.
            const Typed& t = Read(text);
            sayWarnings();
            Fit(text, t);
            ++done_;
            return true;
        } catch (const FormulaFailure& f) {
            err_ << "tessaline-cli: " << where << ": " << f.message << "\n";
        } catch (const std::exception& e) {
            err_ << "tessaline-cli: " << where << ": " << e.what() << "\n";
        }
        return false;
    }

  public:
    // The measured list of the match command.
    void SetMeasured(chem::PeakList peaks, std::string reading) {
        // Must come before the first formula of a match run, since Match compares with this list
        // at once.
        measured_ = std::move(peaks);
        reading_ = std::move(reading);
    }

    // The formulas matched, best first.
    void FinishMatch() {
        // Sorts indices, so the reports themselves are not moved. The sort is stable: formulas
        // with equal scores keep the order in which they were given.
        std::vector<size_t> order(matches_.size());
        for (size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return matches_[a].report.score > matches_[b].report.score;
        });
        if (!o_.json && !matches_.empty()) {
            out_ << "Measured: " << reading_ << "\n";
            out_ << "Calculated: " << matches_.front().from << "\n";
        }
        int rank = 0;
        for (size_t k : order) {
            // Ranks count from 1 without sharing: two equal scores get successive numbers.
            const Matched& m = matches_[k];
            ++rank;
            if (o_.json)
                out_ << MatchJson(m.report, rank, m.formula, reading_, m.from, m.warnings);
            else
                out_ << "\n" << MatchPlain(m.report, rank, m.report.name);
        }
    }

  private:
    // The formula's lines and composition. An element without an atomic weight in the table
    // cannot be weighed.
    // The session's one Typed, refilled for each formula: the last formula's lines and
    // composition lend their memory to the next.
    const Typed& Read(const std::string& text) {
        // The result refers to typed_ and is overwritten by the next call, so nothing may hold on
        // to it from one formula to the next.
        Typed& t = typed_;
        chem::FormulaReading& reading = lineReading_;
        // The two swaps lend the last formula's line storage to the reader and bring the new lines
        // back, without copying either.
        reading.lines.swap(t.lines);
        chem::ReadFormula(text, data_.library, reading);
        t.lines.swap(reading.lines);
        warnings_.swap(reading.warnings);
        if (t.lines.empty()) throw FormulaFailure{"the formula is empty"};
        Compose(t.lines, t.composition);
        // present counts from 0 and the element table from 1, hence k + 1. A count of zero needs
        // no weight, so such an element does not stop the formula.
        for (const int k : t.composition.present)
            if (t.composition.atoms[static_cast<size_t>(k)] != 0 &&
                !data_.library.elements.at(k + 1).weight)
                throw FormulaFailure{"the element table gives no atomic weight for " + symbols_[k]};
        return t;
    }

    void Compose(const std::vector<chem::FormulaLine>& lines, chem::Composition& into) const {
        // The buffer is mutable so that this const method can reuse its room from one formula to
        // the next.
        std::vector<chem::LineAtoms>& parts = parts_;
        parts.clear();
        for (const chem::FormulaLine& l : lines) parts.push_back({l.scale, l.counts});
        chem::Compose(weights_, parts, into);
    }

    std::string Hill(const chem::Composition& c) const {
        return chem::HillFormula(symbols_, c.atoms, c.present);
    }

    // mass, pattern and match: the formula, its charge or --ion, then the pattern with its exact
    // masses.
    template <class SayWarnings>
    void IonFormula(const std::string& text, bool several, const SayWarnings& sayWarnings) {
        // The charge can come from three places: the end of the typed formula, --ion and --charge.
        // The first two exclude each other. Either of them fixes the charge, and --charge may then
        // only agree with it; by itself --charge, or its default of 1, applies to the whole
        // formula.
        chem::Ion typed;
        try {
            typed = chem::SplitCharge(text);
        } catch (const chem::IonError& e) {
            throw FormulaFailure{e.what()};
        }
        if (!typed.note.empty() && !o_.json) err_ << "tessaline-cli: note: " << typed.note << "\n";
        IonPattern p;
        p.ion = o_.ion;
        if (typed.charge != 0) {
            if (o_.sawIon)
                throw FormulaFailure{"the formula carries the charge " +
                                     chem::ChargeText(typed.charge, typed.radical) +
                                     " and --ion names an ion as well; give one of them"};
            // A typed charge becomes an ion text such as "[M]2+", so it takes the same way through
            // ResolveIon as an ion given with --ion.
            p.ion = "[M]" + chem::ChargeText(typed.charge, typed.radical);
        }
        const Typed& t = Read(typed.formula);
        // How the charge was read belongs with the other readings in the JSON object.
        if (o_.json && !typed.note.empty()) warnings_.insert(warnings_.begin(), typed.note);
        // A copy, because the ion changes the counts. The composition in t keeps those of the
        // formula, from which Pattern writes the "hill" value.
        std::vector<double> atoms(t.composition.atoms.begin(), t.composition.atoms.end());
        // The formula weight as the windows keep it, a double.
        double weight = static_cast<double>(t.composition.weight);
        p.charge = o_.charge;
        if (!p.ion.empty()) {
            // The ion named by --ion is one of the molecule M without its solvent of
            // crystallisation (the parts after a hydrate dot), unless --keep-solvent.
            if (o_.sawIon) {
                std::vector<chem::MoleculeLine> lines;
                for (const chem::FormulaLine& l : t.lines)
                    lines.push_back({l.scale, l.counts, l.name, l.hydrate});
                const chem::Molecule m =
                    chem::MoleculeWithoutSolvent(lines, symbols_, weightsDouble_, o_.keepSolvent);
                // Only when solvent was left out do the molecule's totals replace those of the
                // composition. Otherwise the composition stands, and a note, if there is one, is
                // still passed on as a warning.
                if (m.leftOut) {
                    atoms = m.atoms;
                    weight = m.weight;
                    warnings_.push_back(m.note + " Give --keep-solvent to keep it.");
                } else if (!m.note.empty()) {
                    warnings_.push_back(m.note);
                }
            }
            const chem::IonComposition ion =
                chem::ResolveIon(p.ion, atoms, weight, weightsDouble_, data_.library);
            p.charge = ion.ion.charge;
            // Compared only when --charge was typed; the default of 1 would otherwise clash with
            // an ion such as [M+2H]2+.
            if (o_.sawCharge && o_.charge != p.charge)
                throw FormulaFailure{"--charge " + std::to_string(o_.charge) +
                                     " disagrees with the ion's charge " +
                                     chem::ChargeText(p.charge, false)};
            atoms = ion.atoms;
            weight = ion.weight;
            p.ionLabel = ion.label;
        }
        p.weight = weight;
        // Without a charge anywhere, mass gives the neutral molecule's masses.
        const bool neutral = o_.command == "mass" && p.ion.empty();
        // The neutral state is carried by exactCharge, set to 0 below; this field gets a plain 1.
        if (neutral) p.charge = 1;
        bool any = false;
        for (size_t k = 0; k < atoms.size(); ++k) {
            // An ion can take atoms off the molecule, so a count may have dropped to zero. Such
            // elements stay out of the pattern.
            if (!(atoms[k] > 0)) continue;
            any = true;
            chem::PatternElement e;
            e.symbol = symbols_[k];
            e.weight = weightsDouble_[k];
            e.atoms = atoms[k];
            e.line = static_cast<int>(k) + 1;
            p.elements.push_back(std::move(e));
        }
        if (!any) throw FormulaFailure{"Define your formula first!!"};
        FillAbundances(p.elements);
        // Only the pattern command refuses fractional counts; mass and match hand them on to the
        // calculation below.
        if (o_.command == "pattern") RefuseRoundedCounts(p.elements);
        try {
            p.pattern = chem::NominalPatternOf(p.elements);
        } catch (const chem::PatternError& e) {
            throw FormulaFailure{e.what()};
        }
        // Must be set before Exact is called, which reads it. The nominal pattern comes first as
        // well, because Exact starts from its centre.
        p.exactCharge = neutral ? 0 : p.charge;
        // There are four cases: a neutral molecule is "M", a charged formula keeps its typed name,
        // a charge from --charge or the default gives a label like "[M]2+", and with --ion the
        // label from ResolveIon stands.
        if (neutral)
            p.ionLabel = "M";
        else if (typed.charge != 0)
            // A charged formula is named as typed: [Ru(bpy)3]2+ rather than [M]2+.
            p.ionLabel = chem::IonLabel(typed);
        else if (p.ion.empty())
            p.ionLabel = "[M]" + chem::ChargeText(p.charge, false);
        Exact(p);
        if (o_.command == "pattern" && !p.exactReady) {
            // The table's last two columns stay empty: said in the object, or once per reason.
            const std::string why =
                "the exact columns nominal_mass and mz are empty: " + p.exactProblem;
            if (o_.json)
                warnings_.push_back(why);
            else if (saidProblems_.insert(why).second)
                err_ << "tessaline-cli: warning: " + why + "\n";
        }
        // Abundances that imply another atomic weight (an isotope-labelled compound) are said,
        // and the m/z column is placed from the exact masses.
        if (p.exactReady && !p.exact.weightMismatches.empty())
            warnings_.push_back(p.exact.WeightMismatchNote());
        // Called once, when no further warning can be added. A formula that fails before this
        // point reports its error without the warnings gathered so far.
        sayWarnings();
        if (o_.command == "pattern")
            Pattern(text, several, t, p);
        else if (o_.command == "match")
            Match(text, p);
        else
            Mass(text, p);
    }

    // Each element's line of the abundance table; the table and the line must be usable.
    void FillAbundances(std::vector<chem::PatternElement>& elements) const {
        if (!data_.abundanceFault.empty()) throw FormulaFailure{data_.abundanceFault};
        for (chem::PatternElement& e : elements) {
            // line counts from 1 and the table from 0. The checks run from the table as a whole to
            // the single line, so the message names the first thing that is wrong.
            const size_t row = static_cast<size_t>(e.line - 1);
            if (row >= data_.abundances.size())
                throw FormulaFailure{std::string(data::kAbundanceFileName) + " has no line " +
                                     std::to_string(e.line) + " for " + e.symbol};
            const chem::AbundanceLine& a = data_.abundances[row];
            if (!a.fault.empty()) throw FormulaFailure{a.fault};
            // Line k belongs to element k: a file in another order would give another element's
            // isotopes.
            if (Trim(a.symbol) != e.symbol)
                throw FormulaFailure{"Line " + std::to_string(e.line) + " of " +
                                     data::kAbundanceFileName + " is for the element \"" +
                                     Trim(a.symbol) + "\", but element " + std::to_string(e.line) +
                                     " of the element table is \"" + e.symbol +
                                     "\": the lines of " + data::kAbundanceFileName +
                                     " must follow the element table's order."};
            e.width = a.width;
            // Copies all ten slots, used or not. The offset of slot 0 is set to 0 whatever the
            // table holds there.
            for (int k = 0; k <= 9; ++k) {
                e.offsets[k] = k == 0 ? 0 : a.offsets[k];
                e.percent[k] = a.percent[k];
            }
        }
    }

    // The pattern is one of whole atoms: a formula with a count that is not whole would get the
    // pattern of other atoms, so it is refused with the counts that would be rounded.
    static void RefuseRoundedCounts(const std::vector<chem::PatternElement>& elements) {
        // The two lists run in step, one symbol and one count per element. An empty answer from
        // the check below means that nothing would be rounded.
        std::vector<std::string> symbols;
        std::vector<double> counts;
        for (const chem::PatternElement& e : elements) {
            symbols.push_back(e.symbol);
            counts.push_back(e.atoms);
        }
        const std::string warning = chem::RoundedCountWarning(symbols, counts);
        if (!warning.empty())
            throw FormulaFailure{
                "the formula is not whole atoms, and a pattern is one of whole "
                "atoms (" +
                warning + ")"};
    }

    // The exact masses of the ion, or why there are none.
    void Exact(IonPattern& p) const {
        // Missing exact masses do not fail the formula here: the reason is stored and the caller
        // decides. Pattern goes on with empty columns, Match falls back to nominal bins, and Mass
        // gives up.
        const std::string off = "No exact masses: ";
        const std::string after = " The isotope pattern does not need them.";
        if (!data_.masses) {
            p.exactProblem = off + data_.massesFault + after;
            return;
        }
        std::vector<const chem::SlotMasses*> masses;
        for (const chem::PatternElement& e : p.elements) {
            const size_t row = static_cast<size_t>(e.line - 1);
            // An element beyond the end of the mass table gets a null entry, so this list stays in
            // step with p.elements. The other pointers lead into the data set, which outlives the
            // call.
            masses.push_back(row < data_.masses->size() ? &(*data_.masses)[row] : nullptr);
        }
        try {
            p.exact = chem::ExactPatternOf(p.elements, masses, p.pattern.centre, p.exactCharge);
            p.exactReady = true;
        } catch (const std::exception& e) {
            p.exactProblem = off + e.what() + after;
        }
    }

    void Mass(const std::string& text, const IonPattern& p) {
        // The mass command prints nothing but exact masses, so without them the stored reason
        // becomes the formula's error.
        if (!p.exactReady) throw FormulaFailure{p.exactProblem};
        const chem::ExactPattern& x = p.exact;
        const int z = p.exactCharge;
        // A single charge is written with its digit, "1+" or "1−"; larger ones go through
        // ChargeText and a neutral molecule shows "0".
        const std::string zText = z == 0    ? "0"
                                  : z == 1  ? "1+"
                                  : z == -1 ? "1\u2212"
                                            : chem::ChargeText(z, false);
        const bool hasFound = !o_.foundMz.empty();
        chem::FoundCheck c;
        std::string line;
        if (hasFound) c = chem::CheckFound(x.masses.monoisotopicMz, o_.found, o_.ppm);
        // A neutral molecule has no HRMS sentence, so line stays empty. For an ion without --found
        // the sentence is made with an empty found text.
        if (z != 0)
            line = chem::HrmsLine(o_.method, p.ionLabel, x.hill, x.masses.monoisotopicMz,
                                  hasFound ? o_.foundMz : "");
        if (o_.json) {
            out_ << "{\"formula\":" << JsonString(text) << ",\"ion\":" << JsonString(p.ionLabel)
                 << ",\"ion_formula\":" << JsonString(x.hill) << ",\"charge\":" << z
                 << ",\"monoisotopic_mz\":" << Num(x.masses.monoisotopicMz)
                 << ",\"most_abundant_mz\":" << Num(x.masses.mostAbundantMz)
                 << ",\"average_mz\":" << Num(x.masses.averageMz);
            // The JSON object carries the sentence only together with a found value, as null for a
            // neutral molecule. The plain text below prints it whenever there is one.
            if (hasFound)
                out_ << ",\"found_mz\":" << Num(o_.found) << ",\"ppm\":" << Num(c.ppm)
                     << ",\"mda\":" << Num(c.mda) << ",\"passes\":" << (c.passes ? "true" : "false")
                     << ",\"tolerance_ppm\":" << Num(o_.ppm)
                     << ",\"line\":" << (line.empty() ? "null" : JsonString(line));
            out_ << WarningsJsonIfAny() << "}\n";
            return;
        }
        const char* what = z == 0 ? "mass" : "m/z";
        // A blank line separates the blocks. done_ counts finished formulas only, so a failed
        // first formula leaves no blank line at the top.
        if (done_ > 0) out_ << "\n";
        out_ << text << "\n";
        out_ << "Ion: " << p.ionLabel << "\n";
        out_ << "Ion formula: " << x.hill << "\n";
        out_ << "Charge: " << zText << "\n";
        out_ << "Monoisotopic " << what << ": " << chem::MzText(x.masses.monoisotopicMz) << "\n";
        out_ << "Most abundant " << what << ": " << chem::MzText(x.masses.mostAbundantMz) << "\n";
        out_ << "Average " << what << ": " << chem::MzText(x.masses.averageMz) << "\n";
        if (hasFound) {
            out_ << "Found " << what << ": " << o_.foundMz << "\n";
            out_ << "Error: " << Signed(c.ppm) << " ppm (" << Signed(c.mda) << " mDa)\n";
            out_ << (c.passes ? "Passes" : "Fails") << ": the error must lie " << c.rule
                 << " of the monoisotopic " << what << ".\n";
        }
        if (!line.empty()) out_ << line << "\n";
    }

    // The mass and pattern objects carry the array only when there is something to say.
    std::string WarningsJsonIfAny() const { return warnings_.empty() ? "" : WarningsJson(); }

    // Starts with a comma, so it can only follow another member of the object.
    std::string WarningsJson() const {
        std::string s = ",\"warnings\":[";
        for (size_t i = 0; i < warnings_.size(); ++i)
            s += (i ? "," : "") + JsonString(warnings_[i]);
        return s + "]";
    }

    void Match(const std::string& text, const IonPattern& p) {
        // Prints nothing: the report is stored for FinishMatch, since a rank needs every score.
        // The warnings are copied because the next formula clears them.
        Matched m;
        m.formula = text;
        m.warnings = warnings_;
        chem::CalculatedPattern calc;
        calc.charge = p.charge;
        const int zAbs = p.charge < 0 ? -p.charge : p.charge;
        // Bins of zero intensity are left out in both branches, so the comparison gets only peaks
        // that the pattern really has.
        if (p.exactReady && !p.exact.bins.empty()) {
            // The exact centroid of every bin.
            for (const chem::CentroidBin& b : p.exact.bins)
                if (b.intensity > 0)
                    calc.peaks.push_back({chem::MzOfMass(b.mass, p.charge), b.intensity});
            m.from = "bin centroid m/z: exact bin centroids (AME2020 isotope masses)";
        } else {
            // Without exact masses: the unit-mass bins at the masses the plot gives them, the
            // formula weight plus the bin's distance from the centroid, which may lie some ppm
            // off.
            const chem::NominalPattern& n = p.pattern;
            // Intensity i belongs to bin n.first + i. The mass is divided by the size of the
            // charge without its sign, so an anion gets positive m/z values too.
            for (size_t i = 0; i < n.intensity.size(); ++i) {
                const long long bin = n.first + static_cast<long long>(i);
                if (n.intensity[i] > 0)
                    calc.peaks.push_back({n.MassOfBin(p.weight, bin) / zAbs, n.intensity[i]});
            }
            m.from = "bin m/z: nominal bins at average-mass positions (no exact masses: " +
                     (p.exactProblem.empty() ? std::string("none calculated") : p.exactProblem) +
                     ")";
        }
        // Named as typed (and by its ion).
        const char last = text.empty() ? ' ' : text.back();
        // With --ion and exact masses the ion's label follows the formula. A text ending in a
        // charge sign or radical dot already says what it is. Any other gets its charge added, as
        // in "C6H6 (charge 1+)". The typographic minus and the dot take several bytes, so they are
        // tested with ends_with and not against the last byte.
        if (p.exactReady && !o_.ion.empty())
            calc.name = text + " " + p.ionLabel;
        else if (last == '+' || last == '-' || text.ends_with("\u2212") || text.ends_with("\u2022"))
            calc.name = text;
        else
            calc.name = IonName(text, calc.charge);
        chem::MatchSettings settings;
        // The flag decides which of the two tolerances counts. ParseArgs refuses both together,
        // and 10 ppm is in place when neither was given.
        settings.tolerance = o_.mda ? o_.mdaTolerance : o_.ppm;
        settings.unit = o_.mda ? chem::ToleranceUnit::MilliDalton : chem::ToleranceUnit::Ppm;
        m.report = chem::MatchPeaks(calc, measured_, settings);
        matches_.push_back(std::move(m));
    }

    // `charge` 0 for a formula typed without one.
    void Composition(const std::string& text, const Typed& t, int charge = 0,
                     bool radical = false) {
        // Hill formula, weight and percentages are those of the atoms, even for an ion; the
        // electrons enter only the separate ion weight.
        const chem::Composition& c = t.composition;
        const std::string hill = Hill(c);
        std::vector<ElementShare>& shares = shares_;
        Shares(symbols_, c, shares);
        // An ion weighs its atoms less the electrons it lacks (plus those it carries beyond).
        const double ionWeight =
            static_cast<double>(c.weight) - static_cast<double>(charge) * chem::kElectronMass;
        if (o_.json) {
            // The warnings array is written here even when it is empty, so a reader of this object
            // can rely on it.
            out_ << "{\"formula\":" << JsonString(text) << WarningsJson()
                 << ",\"hill\":" << JsonString(hill)
                 << ",\"weight\":" << Num(static_cast<double>(c.weight));
            if (charge != 0)
                out_ << ",\"charge\":" << charge << ",\"ion_weight\":" << Num(ionWeight);
            out_ << ",\"elements\":[";
            for (size_t i = 0; i < shares.size(); ++i)
                out_ << (i ? "," : "") << "{\"symbol\":" << JsonString(shares[i].symbol)
                     << ",\"atoms\":" << Num(static_cast<double>(shares[i].atoms))
                     << ",\"percent\":" << Num(static_cast<double>(shares[i].percent)) << "}";
            out_ << "]}\n";
            return;
        }
        // Written into one buffer and handed to the stream once: a batch writes thousands.
        std::string& b = text_;
        b.clear();
        // Fills up with blanks to the given width, counted in bytes from where the cell began. A
        // longer cell is not cut.
        const auto pad = [&b](size_t from, size_t width) {
            if (b.size() < from + width) b.append(from + width - b.size(), ' ');
        };
        try {
            if (done_ > 0) b += '\n';
            b += text;
            b += "\nHill formula: ";
            b += hill;
            b += "\nFormula weight: ";
            AppendDecimals(b, static_cast<double>(c.weight), 4);
            // With the electron mass the usage text gives, a 2+ ion weighs about 0.0011 less than
            // its atoms and a 2- ion as much more, which four decimals still show.
            if (charge != 0) {
                const long long zAbs = charge < 0 ? -static_cast<long long>(charge) : charge;
                b += "\nCharge: ";
                b += chem::ChargeText(charge, radical);
                b += "\nIon weight: ";
                AppendDecimals(b, ionWeight, 4);
                b += " (the formula weight ";
                b += charge > 0 ? "less" : "plus";
                b += " the mass of " + std::to_string(zAbs) + " electron" + (zAbs == 1 ? "" : "s") +
                     "; the weight percentages are those of the atoms)";
            }
            // The widths below follow this heading: 8 plus one blank reaches "Atoms" at column 9,
            // and 6 plus one blank adds the 7 up to "Weight %".
            b += "\nElement  Atoms  Weight %\n";
            for (const ElementShare& s : shares) {
                const size_t symbolAt = b.size();
                b += s.symbol;
                pad(symbolAt, 8);
                b += ' ';
                const size_t atomsAt = b.size();
                AppendGeneral(b, s.atoms);
                pad(atomsAt, 6);
                b += ' ';
                AppendTwoDecimals(b, s.percent);
                b += '\n';
            }
        } catch (...) {
            out_.write(b.data(), static_cast<std::streamsize>(b.size()));  // what came before
            throw;
        }
        out_.write(b.data(), static_cast<std::streamsize>(b.size()));
    }

    // The rows of the pattern table: the bins the window shows (mz − ll .. mz + ll, moved to the
    // pattern for a large molecule), or with --all every bin of the window above 0.001 %; with
    // --threshold only those above it.
    std::vector<PatternRow> PatternRows(const IonPattern& p) const {
        // Chooses the bins, settles where their m/z lie, then writes the texts. Both output forms
        // of Pattern are built from these rows, so they show the same digits.
        const chem::NominalPattern& n = p.pattern;
        const double zAbs = std::fabs(static_cast<double>(p.charge));
        std::vector<long long> bins;
        if (o_.all) {
            for (size_t i = 0; i < n.intensity.size(); ++i)
                if (n.intensity[i] > 0.001) bins.push_back(n.first + static_cast<long long>(i));
        } else {
            for (long long bin = n.ShownFirst(), last = n.ShownLast(); bin <= last; ++bin)
                bins.push_back(bin);
        }
        // Where the abundances disagree with the atomic weights, the bins' m/z are the exact
        // centroids, and a bin too weak to have one lies where the base peak's exact m/z puts it.
        const bool exactPlaces = p.exactReady && !p.exact.weightMismatches.empty();
        // The distance from the average-mass position of the base peak, the bin of exactly 100, to
        // its exact m/z. If that position is 101.2 and the exact value 101.0, the shift is -0.2,
        // and a weak bin at 103.2 is printed at 103.0. It stays 0 when the base peak has no
        // centroid.
        double shift = 0;
        if (exactPlaces)
            for (size_t i = 0; i < n.intensity.size(); ++i)
                if (n.intensity[i] == 100)
                    if (const chem::CentroidBin* b =
                            p.exact.OfBin(n.first + static_cast<long long>(i)))
                        shift = b->mz -
                                n.MassOfBin(p.weight, n.first + static_cast<long long>(i)) / zAbs;
        std::vector<PatternRow> rows;
        for (long long bin : bins) {
            const double v = n.At(bin);
            // Strictly above: a bin exactly at the threshold is dropped.
            if (!(v > o_.threshold)) continue;
            PatternRow row;
            const chem::CentroidBin* exact = exactPlaces ? p.exact.OfBin(bin) : nullptr;
            row.mz = DecimalsText(exact         ? exact->mz
                                  : exactPlaces ? n.MassOfBin(p.weight, bin) / zAbs + shift
                                                : n.MassOfBin(p.weight, bin) / zAbs,
                                  4);
            row.intensity = General6(v);
            row.bin = std::to_string(bin);
            // The exact columns stay empty where exact masses are off.
            if (p.exactReady) {
                // One offset holds for the whole pattern, so the nominal mass is given even for a
                // bin too weak to have a centroid; only the last column then stays empty.
                row.nominal = std::to_string(bin + p.exact.nominalOffset);
                if (const chem::CentroidBin* b = p.exact.OfBin(bin))
                    row.centroid = DecimalsText(b->mz, 6);
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    void Pattern(const std::string& text, bool several, const Typed& t, const IonPattern& p) {
        const std::vector<PatternRow> rows = PatternRows(p);
        if (o_.json) {
            out_ << "{\"formula\":" << JsonString(text)
                 << ",\"hill\":" << JsonString(Hill(t.composition)) << ",\"charge\":" << p.charge;
            // p.ion is set by --ion or by a charge typed in the formula. With --charge alone the
            // object has only the charge.
            if (!p.ion.empty())
                out_ << ",\"ion\":" << JsonString(p.ionLabel)
                     << ",\"ion_formula\":" << (p.exactReady ? JsonString(p.exact.hill) : "null");
            // "rows" as before; "peaks" with the exact columns (null without exact masses).
            std::string rowsJson, peaksJson;
            for (size_t i = 0; i < rows.size(); ++i) {
                const PatternRow& r = rows[i];
                // The texts go in unquoted and serve as JSON numbers. The "mz" here is the plotted
                // place of the bin with four decimals; the one under "peaks" is the exact centroid
                // with six.
                rowsJson += std::string(i ? "," : "") + "{\"mz\":" + r.mz +
                            ",\"intensity_percent\":" + r.intensity + ",\"bin\":" + r.bin + "}";
                peaksJson += std::string(i ? "," : "") +
                             "{\"nominal_mass\":" + (r.nominal.empty() ? "null" : r.nominal) +
                             ",\"mz\":" + (r.centroid.empty() ? "null" : r.centroid) +
                             ",\"intensity_percent\":" + r.intensity + "}";
            }
            out_ << ",\"rows\":[" << rowsJson << "],\"peaks\":[" << peaksJson << "]";
            if (!p.exactReady) out_ << ",\"exact_problem\":" << JsonString(p.exactProblem);
            out_ << WarningsJsonIfAny() << "}\n";
            return;
        }
        // Several formulas share one table with the formula in a first column.
        if (!headerWritten_) {
            // Written with the first formula that gets this far, and once per run. The value of
            // several is the same for every formula of a run, so heading and rows agree on the
            // first column.
            out_ << (several ? "formula," : "") << "m/z,intensity_percent,bin,nominal_mass,mz\n";
            headerWritten_ = true;
        }
        const std::string first = several ? CsvField(text) + "," : "";
        for (const PatternRow& r : rows)
            out_ << first << r.mz << ',' << r.intensity << ',' << r.bin << ',' << r.nominal << ','
                 << r.centroid << '\n';
    }

    // A line's name as the formula or the user writes it: "diethyl ether", "(diethyl ether)"
    // and the file's "diethyl_ether" are one name; case does not count.
    static std::string LineKey(std::string name) {
        // Both the formula's names and those of --fit pass through here before they are compared.
        // One outer pair of round or square brackets is dropped, so "[Diethyl__Ether]" and
        // "diethyl ether" give the same key.
        name = Trim(name);
        if (name.size() >= 2 && ((name.front() == '(' && name.back() == ')') ||
                                 (name.front() == '[' && name.back() == ']')))
            name = Trim(name.substr(1, name.size() - 2));
        std::string key;
        for (char ch : name) {
            // An underscore counts as a blank. The cast to unsigned char is needed because
            // std::tolower is undefined for negative values, which the bytes of non-ASCII names
            // can have.
            const char c =
                ch == '_' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            // Drops leading blanks and all but one of a run, so two underscores equal one space.
            if (c == ' ' && (key.empty() || key.back() == ' ')) continue;
            key += c;
        }
        while (!key.empty() && key.back() == ' ') key.pop_back();
        return key;
    }

    // The verdict's view of the formula: its lines, the atomic weights of the elements they
    // contain, and the found percentages of the elements, in element-table order.
    verdict::Input FitInput(const Typed& t, std::vector<int>& fitted) const {
        // Fills the verdict's input and, in fitted, the 0-based indices of the lines that --fit
        // names. Names that match no line or more than one, and found elements the formula lacks,
        // end the formula with a message.
        verdict::Input in;
        in.symbols = symbols_;
        in.weights.assign(symbols_.size(), 0);
        std::string names;
        for (size_t r = 0; r < t.lines.size(); ++r) {
            const chem::FormulaLine& l = t.lines[r];
            verdict::Line line;
            line.row = static_cast<int>(r) + 1;
            line.name = Trim(l.name);
            if (line.name.empty()) line.name = "line " + std::to_string(r + 1);
            line.scale = l.scale;
            line.scaleText = AtomsText(l.scale);
            line.counts = l.counts;
            // Brought to the length of the element table, so the loop below can index each
            // element.
            line.counts.resize(symbols_.size(), 0);
            // An unknown amount (·nH2O) is fitted as well.
            line.selected = l.selected;
            for (size_t k = 0; k < symbols_.size(); ++k)
                if (line.counts[k] != 0) in.weights[k] = weights_[k];
            names += (names.empty() ? "" : ", ") + line.name;
            in.lines.push_back(std::move(line));
        }
        for (const std::string& name : o_.fit) {
            // Collects every line that matches instead of stopping at the first, because a name
            // carried by two lines must be refused and not silently given to one of them.
            std::vector<size_t> rows;
            for (size_t r = 0; r < in.lines.size(); ++r)
                if (LineKey(Trim(t.lines[r].name)) == LineKey(name)) rows.push_back(r);
            if (rows.empty())
                throw FormulaFailure{"--fit names '" + name +
                                     "', which is no line of the formula (its lines: " + names +
                                     ")"};
            if (rows.size() > 1)
                throw FormulaFailure{"--fit names '" + name + "', which " +
                                     std::to_string(rows.size()) +
                                     " lines of the formula carry (its lines: " + names +
                                     "): it is not clear which one to fit"};
            in.lines[rows[0]].selected = true;
            // The same line can be named twice, for instance as "Et2O" and "et2o"; it enters the
            // list once.
            if (std::find(fitted.begin(), fitted.end(), static_cast<int>(rows[0])) == fitted.end())
                fitted.push_back(static_cast<int>(rows[0]));
        }
        // The found values, in the order of the elements the formula contains.
        std::vector<std::pair<int, size_t>> found;  // element column, index into --found
        for (size_t i = 0; i < o_.elementsFound.size(); ++i) {
            const std::string& symbol = o_.elementsFound[i].first;
            int column = 0;
            // Columns count from 1 here, so 0 means not found, and the loop ends at the first hit.
            // Symbols must match exactly, case included, and the formula must really hold atoms of
            // the element.
            for (size_t k = 0; k < symbols_.size() && !column; ++k)
                if (symbols_[k] == symbol && t.composition.atoms[k] > 0)
                    column = static_cast<int>(k) + 1;
            if (!column)
                throw FormulaFailure{"--found names " + symbol +
                                     ", which the formula does not contain"};
            found.emplace_back(column, i);
        }
        // Sorts by element column. The index travels along and still leads to the typed text of
        // each value.
        std::stable_sort(found.begin(), found.end());
        for (const auto& [column, i] : found) {
            verdict::ElementFound f;
            f.symbol = symbols_[static_cast<size_t>(column - 1)];
            f.element = column - 1;
            f.determination = 1;
            // As typed, so that 48.10 keeps its two decimals in the verdict and the analysis
            // line.
            f.text = o_.foundTexts[i];
            const char* end = f.text.data() + f.text.size();
            // Readable only if the number fills the whole text.
            f.readable = std::from_chars(f.text.data(), end, f.value).ptr == end;
            in.elementFound.push_back(std::move(f));
        }
        return in;
    }

    // The fit: the least-squares best fit of the named lines (Optimize's walk belongs to the
    // window), then the verdict of the best-ranked whole formula near it.
    void Fit(const std::string& text, const Typed& t) {
        std::vector<int> fitted;  // indices of the lines named by --fit
        // Not const, because MakeFitReport writes the fitted Scales into it. The composition and
        // the line table below must therefore be made after that call.
        verdict::Input in = FitInput(t, fitted);
        FitReport v = MakeFitReport(in);
        // The composition at the Scales the fit leaves.
        std::vector<long double> scales = verdict::CurrentScales(in);
        const chem::Composition c = verdict::Compose(in, scales);
        const std::vector<ElementShare> shares = Shares(symbols_, c);
        // Answers for the lines named by --fit, by index from 0.
        auto isFitted = [&](size_t r) {
            return std::find(fitted.begin(), fitted.end(), static_cast<int>(r)) != fitted.end();
        };
        // Found against the calculated percentage as the results table writes it.
        struct FoundRow {
            std::string symbol;
            double found = 0, calcd = 0;
        };
        // The calculated value is read back from its two-decimal text, so the difference agrees
        // with the numbers shown: 48.126 appears as 48.13 and, against a found 48.10, gives 0.03
        // and not 0.026.
        std::vector<FoundRow> foundRows;
        for (const verdict::ElementFound& f : in.elementFound)
            foundRows.push_back(
                {f.symbol, static_cast<double>(f.value),
                 std::strtod(TwoDecimals(c.percent[static_cast<size_t>(f.element)]).c_str(),
                             nullptr)});
        if (o_.json) {
            // One array: how the formula was read, then what the fit found.
            std::vector<std::string> all = warnings_;
            all.insert(all.end(), v.warnings.begin(), v.warnings.end());
            out_ << "{\"formula\":" << JsonString(text) << ",\"warnings\":" << StringsJson(all)
                 << ",\"hill\":" << JsonString(Hill(c))
                 << ",\"weight\":" << Num(static_cast<double>(c.weight)) << ",\"lines\":[";
            for (size_t r = 0; r < in.lines.size(); ++r)
                out_ << (r ? "," : "") << "{\"name\":" << JsonString(Trim(t.lines[r].name))
                     << ",\"scale\":" << Num(static_cast<double>(in.lines[r].scale))
                     << ",\"fitted\":" << (isFitted(r) ? "true" : "false") << "}";
            out_ << "],\"elements\":[";
            for (size_t i = 0; i < foundRows.size(); ++i)
                out_ << (i ? "," : "") << "{\"symbol\":" << JsonString(foundRows[i].symbol)
                     << ",\"found\":" << Num(foundRows[i].found)
                     << ",\"calcd\":" << Num(foundRows[i].calcd) << ",\"calcd_minus_found\":"
                     << Num(Rounded(foundRows[i].calcd - foundRows[i].found)) << "}";
            out_ << "],\"squares\":"
                 << (v.best.found ? Num(static_cast<double>(v.best.squares)) : "null")
                 << ",\"fit\":{\"converged\":" << (v.best.found ? "true" : "false")
                 << ",\"iterations\":" << v.best.iterations
                 << ",\"problem\":" << JsonString(v.best.problem) << "}"
                 << ",\"nearest\":" << NearestJson(v) << ",\"verdict\":" << VerdictJson(v) << "}\n";
            return;
        }
        if (done_ > 0) out_ << "\n";
        out_ << text << "\n";
        out_ << "Line      Scale\n";
        for (size_t r = 0; r < in.lines.size(); ++r) {
            std::string n = Trim(t.lines[r].name);
            // Pads short names to nine bytes and leaves longer ones whole, so a long name shifts
            // its row but is not cut.
            n.resize(std::max<size_t>(n.size(), 9), ' ');
            // There are three cases: a fitted line shows four decimals, a named line whose fit
            // failed keeps the formula's Scale and says so, and any other line shows its Scale as
            // it is.
            const long double scale = in.lines[r].scale;
            out_ << n << ' '
                 << (isFitted(r) && v.best.found
                         ? DecimalsText(static_cast<double>(scale), 4) + "  (fitted)"
                     : isFitted(r) ? AtomsText(scale) + "  (not fitted: see below)"
                                   : AtomsText(scale))
                 << "\n";
        }
        if (v.best.found)
            out_ << "Least-squares best fit after " << v.best.iterations << " Gauss-Newton step"
                 << (v.best.iterations == 1 ? "" : "s") << ".\n";
        else
            out_ << "No least-squares best fit: " << v.best.problem << "\n";
        out_ << "Hill formula: " << Hill(c) << "\n";
        out_ << "Formula weight: " << DecimalsText(static_cast<double>(c.weight), 4) << "\n";
        out_ << "Element  Found    Calcd    " << verdict::kDeviationName << "\n";
        for (const FoundRow& row : foundRows) {
            std::string sym = row.symbol;
            sym.resize(std::max<size_t>(sym.size(), 8), ' ');
            std::string fs = DecimalsText(row.found, 2), cs = DecimalsText(row.calcd, 2);
            fs.resize(std::max<size_t>(fs.size(), 8), ' ');
            cs.resize(std::max<size_t>(cs.size(), 8), ' ');
            out_ << sym << ' ' << fs << ' ' << cs << ' ' << DecimalsText(row.calcd - row.found, 2)
                 << "\n";
        }
        if (v.best.found)
            out_ << "Sum of squared relative deviations: "
                 << Num(static_cast<double>(v.best.squares)) << "\n";
        FitText(v);
    }

    // The verdict at the best fit: the statistics there, the nearest formulas around it, and
    // the ±0.4 table and the analysis line of the best-ranked one, the formula a chemist would
    // publish.
    struct FitReport {
        // Its scales are indexed by line of the formula, row - 1, and not by position among the
        // fitted lines.
        verdict::BestFit best;
        verdict::Statistics statistics;
        std::vector<std::string> warnings;
        // Ranked, the best first. Here the scales of an entry follow the list rows, which names
        // the lines they belong to.
        verdict::Alternatives nearest;
        std::string judged;  // the formula the table and the analysis are for
        verdict::Table table;
        verdict::Analysis analysis;
    };

    // `in` gets the fitted Scales: the least-squares values to the 12 significant digits the
    // search resolves (verdict::FittedScaleText), as the formula then holds them.
    FitReport MakeFitReport(verdict::Input& in) {
        // The order matters: the fitted Scales go into the input first, then come the statistics,
        // the nearest formulas around the fit, and last the table and analysis of the best of
        // those.
        FitReport v;
        v.best = verdict::MakeBestFit(in);
        if (v.best.found) {
            for (int row : v.best.rows) {
                verdict::Line& line = in.lines[static_cast<size_t>(row - 1)];
                // The decimal mark must be a full stop, since std::from_chars below reads no
                // other. Reading the Scale back from this text keeps the number and its text the
                // same.
                line.scaleText = Point(verdict::FittedScaleText(v.best.scales[row - 1]));
                const char* end = line.scaleText.data() + line.scaleText.size();
                std::from_chars(line.scaleText.data(), end, line.scale);
            }
        }
        // The search for nearest formulas starts from the Scales as the fit gave them, not from
        // those rounded to 12 digits. Without a fit it starts from the formula's own.
        std::vector<long double> around = verdict::CurrentScales(in);
        if (v.best.found) {
            around = v.best.scales;
            v.statistics = verdict::MakeStatistics(in, v.best.scales, v.best.atBound);
        } else {
            v.statistics = verdict::MakeStatistics(in);
            // A problem reported by the statistics themselves is kept; the reason for the failed
            // fit only fills an empty place.
            if (v.statistics.problem.empty()) v.statistics.problem = v.best.problem;
            v.warnings.push_back(v.best.problem);
        }
        for (const std::string& w : v.statistics.warnings) v.warnings.push_back(w);
        v.nearest = verdict::MakeAlternatives(in, o_.step, around);
        std::vector<long double> scales = verdict::CurrentScales(in);
        // The Scales of the first alternative replace only the rows it varies; the other lines
        // keep theirs. With an empty list judged stays empty, and the table is made for the Scales
        // already in the input.
        if (!v.nearest.list.empty()) {
            const verdict::Alternative& top = v.nearest.list.front();
            for (size_t i = 0; i < v.nearest.rows.size(); ++i)
                scales[static_cast<size_t>(v.nearest.rows[i] - 1)] = top.scales[i];
            v.judged = top.formula + " (" + top.label + ")";
        }
        // A copy, so that the input keeps the fitted Scales, which Fit prints, while the table
        // judges the whole-number formula.
        verdict::Input at = in;
        for (size_t r = 0; r < at.lines.size(); ++r) at.lines[r].scale = scales[r];
        v.table = verdict::MakeTable(at, verdict::Compose(at, scales));
        // No determination is numbered 0, since FitInput gives all values the number 1.
        // MakeAnalysis then takes the lowest one there is.
        v.analysis = verdict::MakeAnalysisAt(in, scales, 0, o_.solvate);
        return v;
    }

    static std::string StringsJson(const std::vector<std::string>& list) {
        std::string s = "[";
        for (size_t i = 0; i < list.size(); ++i) s += (i ? "," : "") + JsonString(list[i]);
        return s + "]";
    }

    // A difference of two short decimals without the binary noise beyond (0.03, not
    // 0.030000000000000002).
    static double Rounded(long double x) {
        // Adding 0.0 turns a negative zero into 0: a difference of -1e-12 rounds to -0 and would
        // otherwise keep its sign.
        return static_cast<double>(std::round(x * 1e9L) / 1e9L) + 0.0;
    }

    std::string NearestJson(const FitReport& v) {
        std::string s = "{\"step\":" + Num(static_cast<double>(o_.step)) +
                        ",\"problem\":" + JsonString(v.nearest.problem) + ",\"formulas\":[";
        for (size_t i = 0; i < v.nearest.list.size(); ++i) {
            const verdict::Alternative& a = v.nearest.list[i];
            s += std::string(i ? "," : "") + "{\"formula\":" + JsonString(a.formula) +
                 ",\"lines\":" + JsonString(a.label) + ",\"scales\":[";
            for (size_t j = 0; j < a.scales.size(); ++j)
                s += std::string(j ? "," : "") + Num(static_cast<double>(a.scales[j]));
            s += "],\"calcd\":{";
            // The calculated values run in step with the symbols. Their texts are used, so the
            // JSON has the digits of the printed table; a text that is no number becomes null.
            for (size_t j = 0; j < a.calcdTexts.size() && j < v.nearest.symbols.size(); ++j)
                s += std::string(j ? "," : "") + JsonString(v.nearest.symbols[j]) + ":" +
                     json::NumberFromText(Point(a.calcdTexts[j])).value_or("null");
            s += "},\"largest_difference\":" +
                 (a.hasDifference ? Num(Rounded(a.largestDifference)) : "null") +
                 ",\"passes\":" + (a.passes ? "true" : "false") + "}";
        }
        return s + "]}";
    }

    std::string VerdictJson(const FitReport& v) {
        std::string s = "{\"formula\":" + JsonString(v.judged) +
                        ",\"passes\":" + std::string(v.table.passes ? "true" : "false") +
                        ",\"summary\":" + JsonString(v.table.summary) + ",\"elements\":[";
        // A flag and not an index decides on the comma, because undetermined cells are skipped and
        // the first one written may be anywhere.
        bool first = true;
        for (const verdict::Row& row : v.table.rows)
            for (const verdict::Cell& c : row.cells) {
                if (!c.determined) continue;
                // A found value that could not be read is given as a JSON string with its text, a
                // readable one as a number.
                s += std::string(first ? "" : ",") + "{\"symbol\":" + JsonString(row.symbol) +
                     ",\"calcd\":" + json::NumberFromText(Point(row.calcdText)).value_or("null") +
                     ",\"found\":" +
                     (c.readable ? json::NumberFromText(Point(c.foundText)).value_or("null")
                                 : JsonString(c.foundText)) +
                     ",\"calcd_minus_found\":" + Num(Rounded(c.deviation)) +
                     ",\"within\":" + (c.within ? "true" : "false") + "}";
                first = false;
            }
        s += "],\"scales\":[";
        first = true;
        for (const verdict::LineStatistic& ls : v.statistics.lines) {
            s += std::string(first ? "" : ",") + "{\"name\":" + JsonString(ls.name) +
                 ",\"scale3\":" + JsonString(Point(ls.scale3)) +
                 ",\"scale\":" + JsonString(Point(ls.scaleText)) + ",\"standard_error\":" +
                 (ls.hasError ? Num(static_cast<double>(ls.standardError)) : "null") +
                 ",\"error_text\":" + JsonString(Point(ls.errorText)) + "}";
            first = false;
        }
        s += "],\"statistics_problem\":" + JsonString(v.statistics.problem);
        s += ",\"analysis\":" + JsonString(v.analysis.text) +
             ",\"analysis_problem\":" + JsonString(v.analysis.problem) + "}";
        return s;
    }

    void FitText(const FitReport& v) {
        // errorText may hold words instead of a number; then hasError is false and the text stands
        // without "standard error" in front.
        for (const verdict::LineStatistic& ls : v.statistics.lines)
            out_ << ls.name << ": Scale " << Point(ls.scale3) << " (" << Point(ls.scaleText) << ")"
                 << (ls.errorText.empty() ? "" : ", ") << (ls.hasError ? "standard error " : "")
                 << Point(ls.errorText) << "\n";
        // Without a fit this is left out, as Fit has already printed why there is none.
        if (!v.statistics.problem.empty() && v.best.found) out_ << v.statistics.problem << "\n";
        for (const std::string& w : v.warnings) out_ << "Warning: " << w << "\n";

        if (!v.nearest.problem.empty()) {
            out_ << v.nearest.problem << "\n";
        } else {
            out_ << "Nearest formulas (step " << AtomsText(o_.step) << ", around the "
                 << (v.best.found ? "least-squares best fit" : "formula's Scales") << "):\n";
            std::vector<std::vector<std::string>> rows;
            std::vector<std::string> head{"Formula", "Lines"};
            for (const std::string& sym : v.nearest.symbols) head.push_back(sym + " %");
            head.push_back("Largest |Δ|");
            head.push_back("±0.4");
            rows.push_back(head);
            for (const verdict::Alternative& a : v.nearest.list) {
                std::vector<std::string> row{a.formula, a.label};
                for (const std::string& c : a.calcdTexts) row.push_back(Point(c));
                row.push_back(a.hasDifference ? verdict::PointDecimals(a.largestDifference, 2)
                                              : "");
                row.push_back(a.passes ? "passes" : "fails");
                rows.push_back(row);
            }
            Columns(rows);
        }

        if (!v.judged.empty()) out_ << "Verdict for " << v.judged << ":\n";
        out_ << "Element  Calcd    Found    " << verdict::kDeviationName << "  Within ±0.40\n";
        for (const verdict::Row& row : v.table.rows)
            for (const verdict::Cell& c : row.cells) {
                if (!c.determined) continue;
                // An unreadable found value gets an empty difference and still fills its column,
                // so the last column stays in line.
                std::string sym = row.symbol, cs = Point(row.calcdText), fs = Point(c.foundText),
                            ds = c.readable ? Point(verdict::DifferenceText(c.deviation)) : "";
                sym.resize(std::max<size_t>(sym.size(), 8), ' ');
                cs.resize(std::max<size_t>(cs.size(), 8), ' ');
                fs.resize(std::max<size_t>(fs.size(), 8), ' ');
                ds.resize(std::max<size_t>(ds.size(), 14), ' ');
                out_ << sym << ' ' << cs << ' ' << fs << ' ' << ds << ' '
                     << (c.within ? "yes" : "no") << "\n";
            }
        out_ << v.table.summary << "\n";
        out_ << (v.analysis.text.empty() ? v.analysis.problem : v.analysis.text) << "\n";
    }

    // A table in columns two spaces apart; widths counted in characters, not bytes.
    void Columns(const std::vector<std::vector<std::string>>& rows) {
        // In UTF-8 every byte after the first of a character has the top bits 10 and is not
        // counted: "±0.4" takes five bytes but four places.
        auto width = [](const std::string& t) {
            size_t n = 0;
            for (unsigned char ch : t)
                if ((ch & 0xC0) != 0x80) ++n;
            return n;
        };
        std::vector<size_t> widths;
        // The widths must be known before the first row is written, hence two passes. Rows may
        // differ in length, and the list of widths grows with the longest.
        for (const auto& row : rows)
            for (size_t i = 0; i < row.size(); ++i) {
                if (widths.size() <= i) widths.push_back(0);
                widths[i] = std::max(widths[i], width(row[i]));
            }
        for (const auto& row : rows) {
            std::string line = " ";
            for (size_t i = 0; i < row.size(); ++i) {
                line += " " + row[i];
                // One blank here and the one put before the next cell make the gap of two. The
                // last cell is not padded, so lines have no trailing blanks.
                if (i + 1 < row.size()) line += std::string(widths[i] - width(row[i]) + 1, ' ');
            }
            out_ << line << "\n";
        }
    }

    const Options& o_;
    std::ostream& out_;
    std::ostream& err_;
    const data::DataSet& data_;
    std::vector<std::string> symbols_;            // element k's symbol at k - 1
    std::vector<long double> weights_;            // its atomic weight, 0 where the table gives none
    std::vector<double> weightsDouble_;           // the same as the windows keep them
    std::vector<std::string> warnings_;           // how the current formula was read
    std::set<std::string> saidProblems_;          // said once on standard error
    std::string text_;                            // one formula's output, reused
    std::vector<ElementShare> shares_;            // its elements, reused
    mutable std::vector<chem::LineAtoms> parts_;  // its lines' atoms, reused
    Typed typed_;                                 // the current formula, reused
    chem::FormulaReading lineReading_;            // the reader's lines between two formulas
    // Formulas finished without an error; still 0 while the first of them is being written.
    int done_ = 0;
    // Keeps the CSV heading to one line for the whole run.
    bool headerWritten_ = false;
    // One formula's result, kept until FinishMatch. It owns copies of its texts, because the
    // session's own are reused in the meantime.
    struct Matched {
        std::string formula;
        // Says which way the calculated m/z were obtained, exact centroids or nominal bins.
        std::string from;
        chem::MatchReport report;
        std::vector<std::string> warnings;
    };
    chem::PeakList measured_;
    std::string reading_;
    std::vector<Matched> matches_;
};

bool IsFolder(const std::string& path) {
    // stat follows symbolic links, so a link to a folder counts as one. An empty path or a failed
    // call gives false.
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Serves two purposes: Run writes it to the output for --help and to the error stream after a
// usage error. It is plain text with no tie to ParseArgs, so a change to an option or default
// there must be repeated here by hand.
std::string UsageText() {
    return "usage: tessaline-cli composition FORMULA... [--json] [--data DIR]\n"
           "       tessaline-cli pattern FORMULA... [--charge Z] [--ion ION] [--threshold T] "
           "[--all] [--json] [--data DIR]\n"
           "       tessaline-cli mass FORMULA... [--ion ION] [--found MZ] [--ppm TOL] "
           "[--method ESI] [--json] [--data DIR]\n"
           "       tessaline-cli fit FORMULA... --found C=48.10,H=4.88,N=11.20 --fit "
           "LINE[,LINE...]\n"
           "           [--step 1|0.5|0.25] [--form hill|solvate] [--json] [--data DIR]\n"
           "       tessaline-cli match FORMULA... --peaks FILE [--charge Z] [--ppm TOL | --mda "
           "TOL] "
           "[--json] [--data DIR]\n"
           "       tessaline-cli find (--mz MZ | --peaks FILE) [--ion ION[,ION...]] [--elements "
           "SPEC "
           "|\n"
           "           --fragments SPEC] [--ppm TOL] [--found C=..,H=..,N=..] [--rdbe MIN-MAX] "
           "[--top N]\n"
           "           [--json] [--data DIR]   (tessaline-cli find --help says more)\n"
           "FORMULA as typed in the main window's formula box, e.g. \"[Ru(bpy)3]Cl2·6H2O\"; - "
           "reads\n"
           "one formula per line from standard input. For composition, mass and pattern a charge "
           "may\n"
           "end it:\n"
           "\"[Ru(bpy)3]2+\", \"NH4+\", \"SO4^2-\", \"SO4 2-\", \"C6H6+•\".\n"
           "  composition  Hill formula, formula weight and weight % per element\n"
           "  pattern      isotope pattern as CSV: m/z (charge applied), intensity_percent, bin,\n"
           "               nominal_mass and mz (the bin's exact centroid m/z); the plotted bins,\n"
           "               or with --all every bin above 0.001 %; with --threshold only bins\n"
           "               above T %\n"
           "  mass         the ion, its Hill formula and charge, the monoisotopic, most abundant\n"
           "               and average m/z; with --found the error in ppm and mDa, whether it\n"
           "               lies within --ppm (default 5) of the monoisotopic m/z, and the HRMS\n"
           "               sentence. Without a charge or --ion: the neutral molecule's masses\n"
           "  fit          the least-squares Scales of the named formula lines (as the formula\n"
           "               or the library writes them: 'diethyl ether' or diethyl_ether) for the\n"
           "               found percentages, how sure they are, the nearest formulas in steps of\n"
           "               --step (whole molecules by default), and the verdict and the analysis\n"
           "               line of the best of them (--form solvate: C30H24Cl2N6Ru·6H2O)\n"
           "  match        a measured peak list (--peaks FILE, - for standard input: two columns,\n"
           "               m/z and intensity) against the pattern of each formula at charge Z:\n"
           "               peaks within --ppm (default 10) or --mda, the calibration offset, the\n"
           "               score (the probability that the right formula deviates this much in\n"
           "               m/z and intensities; 1 for identical) and the formulas ranked by it\n"
           "  find         which formula is it: every formula within --ppm of --mz or of the\n"
           "               --peaks, ranked by mass, pattern and --found analysis\n"
           "  --ion ION    ESI notation around the formula M: [M+H]+, [M+Na]+, [M+K]+, [M+NH4]+,\n"
           "               [M+2H]2+, [M-H]-, [M+Cl]-, [M+HCOO]-, [2M+Na]+, [M]+, [M-Cl]+,\n"
           "               [M-2Cl]2+, [M-PF6]+ ...\n"
           "  --json       one JSON object per formula and line (UTF-8; single-byte names from\n"
           "               the data files are read as Windows-1252)\n"
           "  --data DIR   the data folder (default: the per-user folder, else the shipped set)\n"
           "  --version    prints the version\n"
           "Exact masses: AME2020 atomic masses (Wang et al., Chin. Phys. C 45 (2021) 030003) in\n"
           "the data folder's masses.txt, IUPAC isotopic compositions in abundances.txt, electron\n"
           "mass 0.000548579909 u (CODATA 2018).\n"
           "Exit status: 0 success, 1 a formula or data file that cannot be read, 2 bad usage.\n";
}

// The process is asked for its surroundings here, and Run and DefaultDataFolder get them as an
// argument, so they can run with a made-up environment.
Environment ProcessEnvironment() {
    Environment env;
    // std::getenv gives null for an unset variable, which must not be assigned to a string; the
    // field then keeps its initial value.
    if (const char* x = std::getenv("XDG_DATA_HOME")) env.xdgDataHome = x;
    if (const char* h = std::getenv("HOME")) env.home = h;
    char buf[4096];
    // readlink writes no terminating zero and returns the length, or -1 on failure, so the text is
    // taken by its count. The /proc path is particular to Linux; elsewhere programPath stays
    // unset.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) env.programPath.assign(buf, static_cast<size_t>(n));
    return env;
}

// Tries the places in a fixed order and returns the first that fits. The last one is returned
// without a test, so the caller has to check that the folder exists.
std::string DefaultDataFolder(const Environment& env) {
    // The per-user folder, as ./run and the installed launcher make it (a relative
    // XDG_DATA_HOME is ignored, as the XDG rules say).
    std::string base;
    // A relative XDG_DATA_HOME falls through to the home folder.
    if (!env.xdgDataHome.empty() && env.xdgDataHome[0] == '/')
        base = env.xdgDataHome;
    else if (!env.home.empty())
        base = env.home + "/.local/share";
    if (!base.empty() && IsFolder(base + "/tessaline")) return base + "/tessaline";
    // The shipped set: installed as PREFIX/share/tessaline beside PREFIX/bin/tessaline-cli ...
    if (!env.programPath.empty()) {
        // For /usr/local/bin/tessaline-cli the two steps give /usr/local/bin and /usr/local, so
        // /usr/local/share/tessaline/datafiles is tried first and /usr/local/share/tessaline after
        // it. A folder counts only if Kestra.ini is in it.
        const std::string bin = FolderOf(env.programPath);
        const std::string prefix = FolderOf(bin);
        for (const std::string& dir :
             {prefix + "/share/tessaline/datafiles", prefix + "/share/tessaline"})
            if (FileExists(dir + "/Kestra.ini")) return dir;
    }
    // ... or, for the program in its build folder, the source tree's.
    return TESSALINE_SOURCE_DATAFILES;
}

// Tells '.' from ',' by looking at the weights themselves. A file too short, unreadable or without
// either sign gives '.'.
char DataDecimalSeparator(const std::string& dataFolder) {
    // The weights line of the element table that Kestra.ini names: "Weight<TAB>12.011<TAB>...".
    try {
        const std::vector<std::string> ini = ReadLines(JoinPath(dataFolder, "Kestra.ini"));
        if (ini.empty()) return '.';
        const std::vector<std::string> table = ReadLines(JoinPath(dataFolder, Trim(ini[0])));
        if (table.size() < 2) return '.';
        const std::string& weights = table[1];
        const size_t tab = weights.find('\t');
        // Starts at the first tab, so a sign in the label does not count. The point is tested
        // first and wins when both occur; "Weight<TAB>12,011" gives ','.
        const std::string fields = tab == std::string::npos ? "" : weights.substr(tab);
        if (fields.find('.') != std::string::npos) return '.';
        if (fields.find(',') != std::string::npos) return ',';
    } catch (const PlatformError&) {
        // The load reports an unreadable folder with its own words.
    }
    return '.';
}

// Goes through fixed stages: arguments, data folder, measured list, data files, formulas, exit
// status. An error before the formulas ends the run; an error in a formula only marks it as
// failed.
int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err, const Environment& env) {
    // Handed on before ParseArgs, which does not know this command and would refuse it. It is
    // recognised only as the first argument.
    if (!args.empty() && args[0] == "find")
        return RunFind(args, in, out, err, DefaultDataFolder(env));
    Options o;
    try {
        o = ParseArgs(args);
    } catch (const UsageError& u) {
        err << "tessaline-cli: " << u.message << "\n" << UsageText();
        return kExitUsage;
    }
    if (o.help) {
        out << UsageText();
        return FinishOutput(out, err) ? kExitOk : kExitBadInput;
    }
    if (o.version) {
        out << "tessaline-cli " << Version() << "\n";
        return kExitOk;
    }

    std::string folder = o.data.empty() ? DefaultDataFolder(env) : o.data;
    // The folder as messages name it: a relative --data made absolute.
    if (char* real = IsFolder(folder) ? ::realpath(folder.c_str(), nullptr) : nullptr) {
        // realpath with a null buffer allocates the result with malloc, so it is copied and then
        // released with free. If the call fails, the folder keeps the name it was given.
        folder = real;
        std::free(real);
    }
    if (!IsFolder(folder)) {
        err << "tessaline-cli: the data folder " << (folder.empty() ? "(none)" : folder)
            << " does not exist" << (o.data.empty() ? "; give one with --data DIR" : "") << "\n";
        return kExitBadInput;
    }
    // The measured list, named relative to where the command was given.
    chem::PeakList measured;
    std::string reading;
    if (o.command == "match") {
        try {
            std::string text;
            if (o.peaks == "-") {
                text = ReadWholeInput(in, static_cast<size_t>(kMaxDataFileBytes));
            } else {
                // The lines are joined again with a plain newline, so ReadPeakList gets one text
                // whether the list came from a file or from standard input.
                for (const std::string& l : ReadLines(o.peaks)) text += l + "\n";
            }
            // The charge passed on is the one from --charge, or its default of 1; the formulas
            // have not been read yet.
            PeakListReading r = ReadPeakList(text, {.charge = o.charge});
            reading = (o.peaks == "-" ? std::string("standard input") : BaseNameOf(o.peaks)) +
                      ": " + ReadingSummary(r);
            measured = std::move(r.peaks);
        } catch (const PlatformError& e) {
            err << "tessaline-cli: " << (o.peaks == "-" ? "standard input" : o.peaks) << ": "
                << e.what() << "\n";
            return kExitBadInput;
        } catch (const InputError& e) {
            err << "tessaline-cli: " << e.message << "\n";
            return kExitBadInput;
        }
    }
    // The data files are read once, by their paths in the folder; numbers in the folder's own
    // notation.
    data::DataSet data;
    try {
        data = data::LoadDataSet(folder);
    } catch (const data::NoConfigList&) {
        err << "tessaline-cli: No data folder at " << folder
            << ": Kestra.ini is missing. Start Tessaline once to restore the per-user "
               "folder, or give a data folder with --data DIR.\n";
        return kExitBadInput;
    } catch (const std::exception& e) {
        err << "tessaline-cli: data folder " << folder << ": " << e.what() << "\n";
        return kExitBadInput;
    }

    // The session refers to the options and the data set declared above and uses them until the
    // end of this function.
    Session session(o, out, err, data);
    // Done for every command; for those other than match the list is simply empty.
    session.SetMeasured(std::move(measured), std::move(reading));

    bool ok = true;
    // Standard input counts as two, because the number of its lines is not known before they are
    // read. The pattern table then has its formula column even if only one line arrives.
    const bool several = o.formulas.size() + (o.fromStdin ? 2 : 0) > 1;
    // The call stands left of && so that it runs even after an earlier failure; the other way
    // round, the first bad formula would skip the rest. The loop ends once the output stream has
    // failed.
    for (size_t i = 0; i < o.formulas.size() && out; ++i)
        ok = session.Formula(o.formulas[i], "formula \"" + o.formulas[i] + "\"", several) && ok;
    if (o.fromStdin && out) {
        InputLines lines(in);
        try {
            // The stream is tested before the next line is fetched, so no input is consumed after
            // the output has failed.
            for (std::string line; out && lines.Next(line);) {
                if (IsBlankText(line)) continue;  // blank lines separate nothing
                ok = session.Formula(line, lines.LineNumber(), several) && ok;
            }
        } catch (const InputError& e) {
            err << "tessaline-cli: " << e.message << "\n";
            ok = false;
        }
    }
    // Comes after both sources, so formulas from the command line and from standard input are
    // ranked together. Those that failed are not among them.
    if (o.command == "match") session.FinishMatch();
    // Asked last, so output that could not be finished gives a failing status even when every
    // formula went through.
    if (!FinishOutput(out, err)) return kExitBadInput;
    return ok ? kExitOk : kExitBadInput;
}

}  // namespace tess::cli
