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
#include <sstream>

#include "app/Workspace.h"
#include "chem/Formula.h"
#include "chem/Ion.h"
#include "chem/VerdictText.h"
#include "cli/CliMatch.h"
#include "cli/CliPlatform.h"
#include "cli/Json.h"
#include "cli/Output.h"
#include "composition/HandOff.h"
#include "composition/Hill.h"
#include "composition/TypedFormula.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/TextFile.h"
#include "core/Version.h"
#include "data/PeakListReader.h"
#include "fitting/Fitting.h"
#include "fitting/Verdict.h"
#include "isotopes/Abundance.h"
#include "isotopes/ExactMass.h"
#include "isotopes/Export.h"
#include "isotopes/Measured.h"
#include "isotopes/RoundedCounts.h"

#ifndef TESSALINE_SOURCE_DATAFILES
#define TESSALINE_SOURCE_DATAFILES ""
#endif

namespace tess::cli {

namespace {

// ---------------------------------------------------------------------------------------------
// The command line

struct UsageError {
    std::string message;
};

constexpr int kMaxCharge = 1000;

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
    bool sawCharge = false;
    // mass
    std::string foundMz;  // as typed, "" for none
    double found = 0;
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
    double v = 0;
    const char* end = s.data() + s.size();
    const auto r = std::from_chars(s.data(), end, v);
    if (s.empty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) return std::nullopt;
    return v;
}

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

Options ParseArgs(const std::vector<std::string>& args) {
    Options o;
    size_t i = 0;
    auto value = [&](const std::string& name, const std::string& inlineValue,
                     bool hasInline) -> std::string {
        if (hasInline) return inlineValue;
        if (i + 1 >= args.size()) throw UsageError{name + " needs a value"};
        return args[++i];
    };
    bool sawCharge = false, sawThreshold = false, sawAll = false, sawPpm = false, sawMethod = false,
         sawStep = false;
    bool sawMda = false;
    std::vector<std::string> foundRaw;
    bool onlyFormulas = false;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (onlyFormulas || a == "-" || a.size() < 2 || a[0] != '-' || a[1] != '-') {
            if (a == "-h" && !onlyFormulas) {
                o.help = true;
                continue;
            }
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
        } else if (name == "--data") {
            o.data = value(name, inlineValue, hasInline);
            if (o.data.empty()) throw UsageError{"--data needs a folder"};
        } else if (name == "--charge") {
            const std::string v = value(name, inlineValue, hasInline);
            int z = 0;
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
            for (const std::string& n : SplitList(value(name, inlineValue, hasInline))) {
                if (n.empty()) throw UsageError{"--fit needs the names of formula lines"};
                o.fit.push_back(n);
            }
        } else {
            throw UsageError{"unknown option " + name};
        }
    }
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
        foundRaw.clear();
    }
    for (const std::string& raw : foundRaw) {
        {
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
                for (const auto& [seen, percent] : o.elementsFound)
                    if (seen == symbol)
                        throw UsageError{"--found gives " + symbol +
                                         " twice; give each element once (one determination)"};
                o.elementsFound.emplace_back(symbol, *v);
                o.foundTexts.push_back(Trim(item.substr(at + 1)));
            }
        }
    }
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
    if (o.command != "match" && (!o.peaks.empty() || sawMda))
        throw UsageError{"--peaks and --mda belong to the match command"};
    if (o.command == "match" && sawPpm && sawMda)
        throw UsageError{"give the match tolerance with --ppm or with --mda, not both"};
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
std::string JsonString(const std::string& s) { return json::String(s); }

std::string Fixed(double v, int decimals) {
    char buf[400];
    const auto r =
        std::to_chars(buf, buf + sizeof buf, v + 0.0, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

// One decimal with its sign: "+1.2", "-0.3", "0.0".
std::string Signed(double v) {
    std::string s = Fixed(v, 1);
    if (s == "-0.0") s = "0.0";
    return s[0] == '-' || s == "0.0" ? s : "+" + s;
}

std::string CsvField(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char ch : s) {
        if (ch == '"') out += '"';
        out += ch;
    }
    return out + "\"";
}

// The cells hold numbers in the data folder's notation.
double CellValue(const std::string& text) { return static_cast<double>(StrToFloat(text)); }

// Element columns present in the formula, in Hill order: C, H, then the others alphabetically;
// without carbon all alphabetically.
struct ElementShare {
    std::string symbol;
    double atoms = 0;
    double percent = 0;
};

std::vector<ElementShare> Shares(const Workspace& ws) {
    const CellGrid& totals = ws.Form1.StringGrid4;
    const CellGrid& elems = ws.Form1.StringGrid2;
    std::vector<ElementShare> out;
    bool carbon = false;
    for (int k = 1; k < totals.ColCount(); ++k) {
        const std::string& t = totals.Cell(k, form1::TotalsRow::Total);
        if (Trim(t).empty()) continue;
        const double atoms = CellValue(t);
        if (!(atoms > 0)) continue;
        ElementShare s;
        s.symbol = Trim(elems.Cell(k, form1::ElementRow::Symbol));
        s.atoms = atoms;
        s.percent = CellValue(totals.Cell(k, form1::TotalsRow::Percent));
        carbon = carbon || s.symbol == "C";
        out.push_back(s);
    }
    auto rank = [carbon](const std::string& s) {
        if (carbon && s == "C") return 0;
        if (carbon && s == "H") return 1;
        return 2;
    };
    std::stable_sort(out.begin(), out.end(), [&](const ElementShare& a, const ElementShare& b) {
        if (rank(a.symbol) != rank(b.symbol)) return rank(a.symbol) < rank(b.symbol);
        return a.symbol < b.symbol;
    });
    return out;
}

std::string AtomsText(double atoms) {
    ScopedDecimalSeparator dot('.');
    return GeneralText(atoms);
}

std::string TwoDecimals(double v) {
    ScopedDecimalSeparator dot('.');
    return TwoDecimalText(v);
}

// ---------------------------------------------------------------------------------------------
// One run

// A formula that did not go through: what the core said, on standard error.
struct FormulaFailure {
    std::string message;
};

// The process's current folder for the run: the abundance file is read from it, as the program
// reads it from the folder it was started in.
class ScopedFolder {
  public:
    explicit ScopedFolder(const std::string& dir) : saved_(::open(".", O_RDONLY | O_DIRECTORY)) {
        if (::chdir(dir.c_str()) != 0) throw InOutError("Cannot open the data folder " + dir);
    }
    ~ScopedFolder() {
        if (saved_ >= 0) {
            if (::fchdir(saved_) != 0) {
            }
            ::close(saved_);
        }
    }
    ScopedFolder(const ScopedFolder&) = delete;
    ScopedFolder& operator=(const ScopedFolder&) = delete;

  private:
    int saved_;
};

class Session {
  public:
    Session(const Options& o, std::ostream& out, std::ostream& err, const std::string& folder)
        : o_(o), out_(out), err_(err), platform_(err), ws_(platform_, folder) {}

    // Loads the data files; false (and the reason on standard error) when they do not load.
    bool Load(const std::string& folder) {
        try {
            LazyLoadGuard(ws_);
        } catch (const std::exception& e) {
            // The window's "Kestra.ini doest not exit!" in plain words; the failure that follows
            // it (the group file without a name) is only its consequence.
            if (std::find(platform_.messages.begin(), platform_.messages.end(),
                          "Kestra.ini doest not exit!") != platform_.messages.end()) {
                err_ << "tessaline-cli: No data folder at " << folder
                     << ": Kestra.ini is missing. Start Tessaline once to restore the per-user "
                        "folder, or give a data folder with --data DIR.\n";
                return false;
            }
            for (const std::string& m : platform_.messages)
                err_ << "tessaline-cli: data folder " << folder << ": " << m << "\n";
            err_ << "tessaline-cli: data folder " << folder << ": " << e.what() << "\n";
            return false;
        }
        return true;
    }

    // One formula; false when it failed (reported on standard error).
    bool Formula(const std::string& text, const std::string& where, bool several) {
        platform_.messages.clear();
        try {
            if (Trim(text).empty()) throw FormulaFailure{"the formula is empty"};
            // How the formula was read, where it could be read otherwise: in the JSON object,
            // else on standard error.
            const auto sayWarnings = [&] {
                if (!o_.json)
                    for (const std::string& w : ws_.Form1.FormulaBar.warnings)
                        err_ << "tessaline-cli: " << where << ": warning: " << w << "\n";
            };
            if (o_.command == "mass" || o_.command == "pattern" || o_.command == "match") {
                IonFormula(text, several);
                sayWarnings();
                ++done_;
                return true;
            }
            form1::BuildFormulaClick(ws_, text);
            CheckMessages();
            sayWarnings();
            if (o_.command == "composition")
                Composition(text);
            else if (o_.command == "pattern")
                Pattern(text, several);
            else
                Fit(text);
            ++done_;
            return true;
        } catch (const FormulaFailure& f) {
            err_ << "tessaline-cli: " << where << ": " << f.message << "\n";
        } catch (const std::exception& e) {
            err_ << "tessaline-cli: " << where << ": " << e.what() << "\n";
        }
        return false;
    }

    // The measured list of the match command, read before the run enters the data folder.
    void SetMeasured(chem::PeakList peaks, std::string reading) {
        measured_ = std::move(peaks);
        reading_ = std::move(reading);
    }

    // The formulas matched, best first.
    void FinishMatch() {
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
            const Matched& m = matches_[k];
            ++rank;
            if (o_.json)
                out_ << MatchJson(m.report, rank, m.formula, reading_, m.from);
            else
                out_ << "\n" << MatchPlain(m.report, rank, m.report.name);
        }
    }

  private:
    // mass and pattern: the formula, its charge or --ion, then the pattern with its exact masses.
    void IonFormula(const std::string& text, bool several) {
        chem::Ion typed;
        try {
            typed = chem::SplitCharge(text);
        } catch (const chem::IonError& e) {
            throw FormulaFailure{e.what()};
        }
        if (!typed.note.empty()) err_ << "tessaline-cli: note: " << typed.note << "\n";
        std::string ion = o_.ion;
        if (typed.charge != 0) {
            if (o_.sawIon)
                throw FormulaFailure{"the formula carries the charge " +
                                     chem::ChargeText(typed.charge, typed.radical) +
                                     " and --ion names an ion as well; give one of them"};
            ion = "[M]" + chem::ChargeText(typed.charge, typed.radical);
        }
        form1::BuildFormulaClick(ws_, typed.formula);
        CheckMessages();
        TForm11& f = ws_.Form11;
        f.Ion.Text = ion;
        int charge = o_.charge;
        if (!ion.empty()) {
            charge = form11::ResolveIon(ws_, ion).ion.charge;
            if (o_.sawCharge && o_.charge != charge)
                throw FormulaFailure{"--charge " + std::to_string(o_.charge) +
                                     " disagrees with the ion's charge " +
                                     chem::ChargeText(charge, false)};
        }
        // Without a charge anywhere, mass gives the neutral molecule's masses.
        const bool neutral = o_.command == "mass" && ion.empty();
        f.SpinEdit1.SetText(IntToStr(neutral ? 1 : charge));
        f.SpinEdit2.SetText("0");
        form1::Mass_SpecClick(ws_);
        CheckMessages();
        if (!f.Window.Visible || f.calculationStopped)
            throw FormulaFailure{"no isotope pattern was calculated"};
        if (o_.command == "pattern") RefuseRoundedCounts();
        if (neutral) form11::UpdateExactMasses(ws_, 0, "M", "");
        // A charged formula is named as typed: [Ru(bpy)3]2+ rather than [M]2+.
        if (typed.charge != 0) f.exact.ionLabel = chem::IonLabel(typed);
        if (o_.command == "pattern")
            Pattern(text, several);
        else if (o_.command == "match")
            Match(text);
        else
            Mass(text);
    }

    void Mass(const std::string& text) {
        const form11::ExactMassState& x = ws_.Form11.exact;
        if (!x.ready) throw FormulaFailure{x.problem};
        const int z = x.charge;
        const std::string zText = z == 0    ? "0"
                                  : z == 1  ? "1+"
                                  : z == -1 ? "1\u2212"
                                            : chem::ChargeText(z, false);
        const bool hasFound = !o_.foundMz.empty();
        chem::FoundCheck c;
        std::string line;
        if (hasFound) c = chem::CheckFound(x.masses.monoisotopicMz, o_.found, o_.ppm);
        if (z != 0)
            line = chem::HrmsLine(o_.method, x.ionLabel, x.hill, x.masses.monoisotopicMz,
                                  hasFound ? o_.foundMz : "");
        if (o_.json) {
            out_ << "{\"formula\":" << JsonString(text) << ",\"ion\":" << JsonString(x.ionLabel)
                 << ",\"ion_formula\":" << JsonString(x.hill) << ",\"charge\":" << z
                 << ",\"monoisotopic_mz\":" << Num(x.masses.monoisotopicMz)
                 << ",\"most_abundant_mz\":" << Num(x.masses.mostAbundantMz)
                 << ",\"average_mz\":" << Num(x.masses.averageMz);
            if (hasFound)
                out_ << ",\"found_mz\":" << Num(o_.found) << ",\"ppm\":" << Num(c.ppm)
                     << ",\"mda\":" << Num(c.mda) << ",\"passes\":" << (c.passes ? "true" : "false")
                     << ",\"tolerance_ppm\":" << Num(o_.ppm)
                     << ",\"line\":" << (line.empty() ? "null" : JsonString(line));
            out_ << WarningsJsonIfAny() << "}\n";
            return;
        }
        const char* what = z == 0 ? "mass" : "m/z";
        if (done_ > 0) out_ << "\n";
        out_ << text << "\n";
        out_ << "Ion: " << x.ionLabel << "\n";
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
    std::string WarningsJsonIfAny() const {
        return ws_.Form1.FormulaBar.warnings.empty() ? "" : WarningsJson();
    }

    std::string WarningsJson() const {
        std::string s = ",\"warnings\":[";
        const std::vector<std::string>& w = ws_.Form1.FormulaBar.warnings;
        for (size_t i = 0; i < w.size(); ++i) s += (i ? "," : "") + JsonString(w[i]);
        return s + "]";
    }

    // The pattern is one of whole atoms: a formula with a count that is not whole would get the
    // pattern of other atoms, so it is refused with the counts that would be rounded.
    void RefuseRoundedCounts() const {
        const std::string warning = form11::RoundedCountWarning(ws_.Form11);
        if (!warning.empty())
            throw FormulaFailure{
                "the formula is not whole atoms, and a pattern is one of whole "
                "atoms (" +
                warning + ")"};
    }

    void Match(const std::string& text) {
        Matched m;
        m.formula = text;
        chem::CalculatedPattern calc = form11::CalculatedOfWindow(ws_, &m.from);
        // Named as typed (and by its ion), not by the composition the hand-off shows.
        const form11::ExactMassState& x = ws_.Form11.exact;
        const char last = text.empty() ? ' ' : text.back();
        if (x.ready && !o_.ion.empty())
            calc.name = text + " " + x.ionLabel;
        else if (last == '+' || last == '-' || text.ends_with("\u2212") || text.ends_with("\u2022"))
            calc.name = text;
        else
            calc.name = form11::IonName(text, calc.charge);
        chem::MatchSettings settings;
        settings.tolerance = o_.mda ? o_.mdaTolerance : o_.ppm;
        settings.unit = o_.mda ? chem::ToleranceUnit::MilliDalton : chem::ToleranceUnit::Ppm;
        m.report = chem::MatchPeaks(calc, measured_, settings);
        matches_.push_back(std::move(m));
    }

    void CheckMessages() {
        if (platform_.messages.empty()) return;
        std::string all;
        for (const std::string& m : platform_.messages)
            all += (all.empty() ? "" : " ") + PlainWords(m);
        throw FormulaFailure{all};
    }

    // The windows keep their described texts; the command line says what is wrong and where.
    std::string PlainWords(const std::string& message) const {
        if (message != kAbundanceCountMessage) return message;
        std::string lines = "an unreadable number of";
        try {
            lines = std::to_string(ReadLines(kAbundanceFileName).size());
        } catch (const PlatformError&) {
        }
        return std::string(kAbundanceFileName) + " in " + ws_.dirinfo0 + " has " + lines +
               " lines, but the element table " + ws_.elemsfile + " defines " +
               std::to_string(ws_.nelem) +
               " elements: it needs one line per element, in the element table's order";
    }

    void Composition(const std::string& text) {
        const std::string hill = HillFormula(ws_);
        const std::vector<ElementShare> shares = Shares(ws_);
        if (o_.json) {
            out_ << "{\"formula\":" << JsonString(text) << WarningsJson()
                 << ",\"hill\":" << JsonString(hill) << ",\"weight\":" << Num(ws_.fw)
                 << ",\"elements\":[";
            for (size_t i = 0; i < shares.size(); ++i)
                out_ << (i ? "," : "") << "{\"symbol\":" << JsonString(shares[i].symbol)
                     << ",\"atoms\":" << Num(shares[i].atoms)
                     << ",\"percent\":" << Num(shares[i].percent) << "}";
            out_ << "]}\n";
            return;
        }
        if (done_ > 0) out_ << "\n";
        out_ << text << "\n";
        out_ << "Hill formula: " << hill << "\n";
        out_ << "Formula weight: " << Fixed(ws_.fw, 4) << "\n";
        out_ << "Element  Atoms  Weight %\n";
        for (const ElementShare& s : shares) {
            std::string sym = s.symbol, atoms = AtomsText(s.atoms);
            sym.resize(std::max<size_t>(sym.size(), 8), ' ');
            atoms.resize(std::max<size_t>(atoms.size(), 6), ' ');
            out_ << sym << ' ' << atoms << ' ' << TwoDecimals(s.percent) << "\n";
        }
    }

    void Pattern(const std::string& text, bool several) {
        const auto rows = o_.all ? form11::TableRows::Significant : form11::TableRows::Plotted;
        const std::string csv = form11::PatternTable(ws_, rows, {',', "\n", o_.threshold});
        // Header line, then rows "m/z,intensity,bin,nominal_mass,mz".
        std::vector<std::string> lines;
        std::istringstream in(csv);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        if (o_.json) {
            const form11::ExactMassState& x = ws_.Form11.exact;
            out_ << "{\"formula\":" << JsonString(text)
                 << ",\"hill\":" << JsonString(HillFormula(ws_))
                 << ",\"charge\":" << ws_.Form11.SpinEdit1.Value();
            if (!ws_.Form11.Ion.Text.empty())
                out_ << ",\"ion\":" << JsonString(x.ionLabel)
                     << ",\"ion_formula\":" << (x.ready ? JsonString(x.hill) : "null");
            // "rows" as before; "peaks" with the exact columns (null without exact masses).
            std::string rowsJson, peaksJson;
            for (size_t i = 1; i < lines.size(); ++i) {
                const std::vector<std::string> f = SplitList(lines[i]);
                rowsJson += std::string(i > 1 ? "," : "") + "{\"mz\":" + f[0] +
                            ",\"intensity_percent\":" + f[1] + ",\"bin\":" + f[2] + "}";
                peaksJson += std::string(i > 1 ? "," : "") +
                             "{\"nominal_mass\":" + (f[3].empty() ? "null" : f[3]) +
                             ",\"mz\":" + (f[4].empty() ? "null" : f[4]) +
                             ",\"intensity_percent\":" + f[1] + "}";
            }
            out_ << ",\"rows\":[" << rowsJson << "],\"peaks\":[" << peaksJson << "]";
            if (!x.ready) out_ << ",\"exact_problem\":" << JsonString(x.problem);
            out_ << WarningsJsonIfAny() << "}\n";
            return;
        }
        // Several formulas share one table with the formula in a first column.
        if (!headerWritten_) {
            out_ << (several ? "formula," : "") << lines[0] << "\n";
            headerWritten_ = true;
        }
        for (size_t i = 1; i < lines.size(); ++i)
            out_ << (several ? CsvField(text) + "," : "") << lines[i] << "\n";
    }

    // A line's name as the formula or the user writes it: "diethyl ether", "(diethyl ether)"
    // and the file's "diethyl_ether" are one name; case does not count.
    static std::string LineKey(std::string name) {
        name = Trim(name);
        if (name.size() >= 2 && ((name.front() == '(' && name.back() == ')') ||
                                 (name.front() == '[' && name.back() == ']')))
            name = Trim(name.substr(1, name.size() - 2));
        std::string key;
        for (char ch : name) {
            const char c =
                ch == '_' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if (c == ' ' && (key.empty() || key.back() == ' ')) continue;
            key += c;
        }
        while (!key.empty() && key.back() == ' ') key.pop_back();
        return key;
    }

    // The fit: the least-squares best fit of the named lines (Optimize's walk belongs to the
    // window), written into the formula; then the verdict of the best-ranked whole formula near
    // it.
    void Fit(const std::string& text) {
        form1::FoundMatching1Click(ws_);
        CheckMessages();
        CellGrid& units = ws_.Form8.StringGrid1;
        CellGrid& elems = ws_.Form8.StringGrid2;
        const CellGrid& formula = ws_.Form1.StringGrid1;
        using form8::ElementCol;
        using form8::UnitCol;
        for (size_t i = 0; i < o_.elementsFound.size(); ++i) {
            const std::string& symbol = o_.elementsFound[i].first;
            int row = -1;
            for (int r = form8::kFirstRow; r < elems.RowCount(); ++r)
                if (Trim(elems.Cell(ElementCol::Elem, r)) == symbol) row = r;
            if (row < 0)
                throw FormulaFailure{"--found names " + symbol +
                                     ", which the formula does not contain"};
            // As typed, so that 48.10 keeps its two decimals in the verdict and the analysis
            // line; in the data folder's notation, as the window holds it.
            std::string typed = o_.foundTexts[i];
            std::replace(typed.begin(), typed.end(), '.', formatSettings().DecimalSeparator);
            elems.SetCell(ElementCol::FirstFound, row, typed);
        }
        std::vector<int> fitted;
        for (const std::string& name : o_.fit) {
            std::vector<int> rows;
            std::string names;
            for (int r = form1::kFirstLine; r < formula.RowCount(); ++r) {
                const std::string n = Trim(formula.Cell(form1::FormulaCol::Name, r));
                names += (names.empty() ? "" : ", ") + n;
                if (LineKey(n) == LineKey(name)) rows.push_back(r);
            }
            if (rows.empty())
                throw FormulaFailure{"--fit names '" + name +
                                     "', which is no line of the formula (its lines: " + names +
                                     ")"};
            if (rows.size() > 1)
                throw FormulaFailure{"--fit names '" + name + "', which " +
                                     IntToStr(static_cast<long long>(rows.size())) +
                                     " lines of the formula carry (its lines: " + names +
                                     "): it is not clear which one to fit"};
            units.SetCell(UnitCol::Opt, rows[0], "Selected");
            if (std::find(fitted.begin(), fitted.end(), rows[0]) == fitted.end())
                fitted.push_back(rows[0]);
        }

        FitReport v = MakeFitReport();
        if (o_.json) {
            out_ << "{\"formula\":" << JsonString(text) << WarningsJson()
                 << ",\"hill\":" << JsonString(HillFormula(ws_)) << ",\"weight\":" << Num(ws_.fw)
                 << ",\"lines\":[";
            for (int r = form1::kFirstLine; r < formula.RowCount(); ++r)
                out_ << (r > form1::kFirstLine ? "," : "")
                     << "{\"name\":" << JsonString(Trim(formula.Cell(form1::FormulaCol::Name, r)))
                     << ",\"scale\":" << Num(CellValue(formula.Cell(form1::FormulaCol::Scale, r)))
                     << ",\"fitted\":"
                     << (std::find(fitted.begin(), fitted.end(), r) != fitted.end() ? "true"
                                                                                    : "false")
                     << "}";
            out_ << "],\"elements\":[";
            bool first = true;
            for (int r = form8::kFirstRow; r < elems.RowCount(); ++r) {
                const std::string found = Trim(elems.Cell(ElementCol::FirstFound, r));
                if (found.empty()) continue;
                const double f = CellValue(found), c = CellValue(elems.Cell(ElementCol::Calcd, r));
                out_ << (first ? "" : ",")
                     << "{\"symbol\":" << JsonString(Trim(elems.Cell(ElementCol::Elem, r)))
                     << ",\"found\":" << Num(f) << ",\"calcd\":" << Num(c) << "}";
                first = false;
            }
            out_ << "],\"squares\":"
                 << (v.best.found ? Num(static_cast<double>(v.best.squares)) : "null")
                 << ",\"fit\":{\"converged\":" << (v.best.found ? "true" : "false")
                 << ",\"iterations\":" << v.best.iterations
                 << ",\"problem\":" << JsonString(v.best.problem) << "}"
                 << ",\"warnings\":" << StringsJson(v.warnings) << ",\"nearest\":" << NearestJson(v)
                 << ",\"verdict\":" << VerdictJson(v) << "}\n";
            return;
        }
        if (done_ > 0) out_ << "\n";
        out_ << text << "\n";
        out_ << "Line      Scale\n";
        for (int r = form1::kFirstLine; r < formula.RowCount(); ++r) {
            std::string n = Trim(formula.Cell(form1::FormulaCol::Name, r));
            n.resize(std::max<size_t>(n.size(), 9), ' ');
            const double scale = CellValue(formula.Cell(form1::FormulaCol::Scale, r));
            const bool isFitted = std::find(fitted.begin(), fitted.end(), r) != fitted.end();
            out_ << n << ' '
                 << (isFitted && v.best.found ? Fixed(scale, 4) + "  (fitted)"
                     : isFitted               ? AtomsText(scale) + "  (not fitted: see below)"
                                              : AtomsText(scale))
                 << "\n";
        }
        if (v.best.found)
            out_ << "Least-squares best fit after " << v.best.iterations << " Gauss-Newton step"
                 << (v.best.iterations == 1 ? "" : "s") << ".\n";
        else
            out_ << "No least-squares best fit: " << v.best.problem << "\n";
        out_ << "Hill formula: " << HillFormula(ws_) << "\n";
        out_ << "Formula weight: " << Fixed(ws_.fw, 4) << "\n";
        out_ << "Element  Found    Calcd    Calcd-Found\n";
        for (int r = form8::kFirstRow; r < elems.RowCount(); ++r) {
            const std::string found = Trim(elems.Cell(ElementCol::FirstFound, r));
            if (found.empty()) continue;
            const double f = CellValue(found), c = CellValue(elems.Cell(ElementCol::Calcd, r));
            std::string sym = Trim(elems.Cell(ElementCol::Elem, r));
            sym.resize(std::max<size_t>(sym.size(), 8), ' ');
            std::string fs = Fixed(f, 2), cs = Fixed(c, 2);
            fs.resize(std::max<size_t>(fs.size(), 8), ' ');
            cs.resize(std::max<size_t>(cs.size(), 8), ' ');
            out_ << sym << ' ' << fs << ' ' << cs << ' ' << Fixed(c - f, 2) << "\n";
        }
        if (v.best.found)
            out_ << "Sum of squared relative deviations: "
                 << Num(static_cast<double>(v.best.squares)) << "\n";
        FitText(v);
    }

    // The verdict of the fitting window's functions at the best fit, with the full stop
    // whatever the data folder writes: the statistics there, the nearest formulas around it,
    // and the ±0.4 table and the analysis line of the best-ranked one, the formula a chemist
    // would publish.
    struct FitReport {
        verdict::BestFit best;
        verdict::Statistics statistics;
        std::vector<std::string> warnings;
        verdict::Alternatives nearest;
        std::string judged;  // the formula the table and the analysis are for
        verdict::Table table;
        verdict::Analysis analysis;
    };

    static std::string Point(std::string s) {
        std::replace(s.begin(), s.end(), ',', '.');
        return s;
    }

    FitReport MakeFitReport() {
        FitReport v;
        verdict::Input in = verdict::ReadInput(ws_);
        v.best = verdict::MakeBestFit(in);
        if (v.best.found) {
            verdict::ApplyBestFit(ws_, v.best);
            in = verdict::ReadInput(ws_);
        }
        ScopedDecimalSeparator dot('.');
        std::vector<long double> around = verdict::CurrentScales(in);
        if (v.best.found) {
            around = v.best.scales;
            v.statistics = verdict::MakeStatistics(in, v.best.scales, v.best.atBound);
        } else {
            v.statistics = verdict::MakeStatistics(in);
            if (v.statistics.problem.empty()) v.statistics.problem = v.best.problem;
            v.warnings.push_back(v.best.problem);
        }
        for (const std::string& w : v.statistics.warnings) v.warnings.push_back(w);
        v.nearest = verdict::MakeAlternatives(in, o_.step, around);
        std::vector<long double> scales = verdict::CurrentScales(in);
        if (!v.nearest.list.empty()) {
            const verdict::Alternative& top = v.nearest.list.front();
            for (size_t i = 0; i < v.nearest.rows.size(); ++i)
                scales[static_cast<size_t>(v.nearest.rows[i] - form1::kFirstLine)] = top.scales[i];
            v.judged = top.formula + " (" + top.label + ")";
        }
        verdict::Input at = in;
        for (size_t r = 0; r < at.lines.size(); ++r) at.lines[r].scale = scales[r];
        v.table = verdict::MakeTable(at, verdict::Compose(at, scales));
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
        bool first = true;
        for (const verdict::Row& row : v.table.rows)
            for (const verdict::Cell& c : row.cells) {
                if (!c.determined) continue;
                s += std::string(first ? "" : ",") + "{\"symbol\":" + JsonString(row.symbol) +
                     ",\"calcd\":" + json::NumberFromText(Point(row.calcdText)).value_or("null") +
                     ",\"found\":" +
                     (c.readable ? json::NumberFromText(Point(c.foundText)).value_or("null")
                                 : JsonString(c.foundText)) +
                     ",\"difference\":" + Num(Rounded(c.difference)) +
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
        for (const verdict::LineStatistic& ls : v.statistics.lines)
            out_ << ls.name << ": Scale " << Point(ls.scale3) << " (" << Point(ls.scaleText) << ")"
                 << (ls.errorText.empty() ? "" : ", ") << (ls.hasError ? "standard error " : "")
                 << Point(ls.errorText) << "\n";
        if (!v.statistics.problem.empty() && v.best.found) out_ << v.statistics.problem << "\n";
        for (const std::string& w : v.warnings) out_ << "Warning: " << w << "\n";

        if (!v.nearest.problem.empty()) {
            out_ << v.nearest.problem << "\n";
        } else {
            ScopedDecimalSeparator dot('.');
            out_ << "Nearest formulas (step " << GeneralText(o_.step) << ", around the "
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
        out_ << "Element  Calcd    Found    Difference  Within ±0.40\n";
        for (const verdict::Row& row : v.table.rows)
            for (const verdict::Cell& c : row.cells) {
                if (!c.determined) continue;
                std::string sym = row.symbol, cs = Point(row.calcdText), fs = Point(c.foundText),
                            ds = c.readable ? Point(verdict::DifferenceText(c.difference)) : "";
                sym.resize(std::max<size_t>(sym.size(), 8), ' ');
                cs.resize(std::max<size_t>(cs.size(), 8), ' ');
                fs.resize(std::max<size_t>(fs.size(), 8), ' ');
                ds.resize(std::max<size_t>(ds.size(), 11), ' ');
                out_ << sym << ' ' << cs << ' ' << fs << ' ' << ds << ' '
                     << (c.within ? "yes" : "no") << "\n";
            }
        out_ << v.table.summary << "\n";
        out_ << (v.analysis.text.empty() ? v.analysis.problem : v.analysis.text) << "\n";
    }

    // A table in columns two spaces apart; widths counted in characters, not bytes.
    void Columns(const std::vector<std::vector<std::string>>& rows) {
        auto width = [](const std::string& t) {
            size_t n = 0;
            for (unsigned char ch : t)
                if ((ch & 0xC0) != 0x80) ++n;
            return n;
        };
        std::vector<size_t> widths;
        for (const auto& row : rows)
            for (size_t i = 0; i < row.size(); ++i) {
                if (widths.size() <= i) widths.push_back(0);
                widths[i] = std::max(widths[i], width(row[i]));
            }
        for (const auto& row : rows) {
            std::string line = " ";
            for (size_t i = 0; i < row.size(); ++i) {
                line += " " + row[i];
                if (i + 1 < row.size()) line += std::string(widths[i] - width(row[i]) + 1, ' ');
            }
            out_ << line << "\n";
        }
    }

    const Options& o_;
    std::ostream& out_;
    std::ostream& err_;
    CliPlatform platform_;
    Workspace ws_;
    int done_ = 0;
    bool headerWritten_ = false;
    struct Matched {
        std::string formula;
        std::string from;
        chem::MatchReport report;
    };
    chem::PeakList measured_;
    std::string reading_;
    std::vector<Matched> matches_;
};

bool IsFolder(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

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
           "FORMULA as typed in the main window's formula box, e.g. \"[Ru(bpy)3]Cl2·6H2O\"; - "
           "reads\n"
           "one formula per line from standard input. For mass and pattern a charge may end it:\n"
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
           "               score (cosine of the two intensity lists, 1 for identical) and the\n"
           "               formulas ranked by it\n"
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

Environment ProcessEnvironment() {
    Environment env;
    if (const char* x = std::getenv("XDG_DATA_HOME")) env.xdgDataHome = x;
    if (const char* h = std::getenv("HOME")) env.home = h;
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) env.programPath.assign(buf, static_cast<size_t>(n));
    return env;
}

std::string DefaultDataFolder(const Environment& env) {
    // The per-user folder, as ./run and the installed launcher make it (a relative
    // XDG_DATA_HOME is ignored, as the XDG rules say).
    std::string base;
    if (!env.xdgDataHome.empty() && env.xdgDataHome[0] == '/')
        base = env.xdgDataHome;
    else if (!env.home.empty())
        base = env.home + "/.local/share";
    if (!base.empty() && IsFolder(base + "/tessaline")) return base + "/tessaline";
    // The shipped set: installed as PREFIX/share/tessaline beside PREFIX/bin/tessaline-cli ...
    if (!env.programPath.empty()) {
        const std::string bin = FolderOf(env.programPath);
        const std::string prefix = FolderOf(bin);
        for (const std::string& dir :
             {prefix + "/share/tessaline/datafiles", prefix + "/share/tessaline"})
            if (FileExists(dir + "/Kestra.ini")) return dir;
    }
    // ... or, for the program in its build folder, the source tree's.
    return TESSALINE_SOURCE_DATAFILES;
}

char DataDecimalSeparator(const std::string& dataFolder) {
    // The weights line of the element table that Kestra.ini names: "Weight<TAB>12.011<TAB>...".
    try {
        const std::vector<std::string> ini = ReadLines(JoinPath(dataFolder, "Kestra.ini"));
        if (ini.empty()) return '.';
        const std::vector<std::string> table = ReadLines(JoinPath(dataFolder, Trim(ini[0])));
        if (table.size() < 2) return '.';
        const std::string& weights = table[1];
        const size_t tab = weights.find('\t');
        const std::string fields = tab == std::string::npos ? "" : weights.substr(tab);
        if (fields.find('.') != std::string::npos) return '.';
        if (fields.find(',') != std::string::npos) return ',';
    } catch (const PlatformError&) {
        // The load reports an unreadable folder with its own words.
    }
    return '.';
}

int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err, const Environment& env) {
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
    // The data files are named relative to the folder, and the run works inside it: a relative
    // --data must not be taken relative to itself.
    if (char* real = IsFolder(folder) ? ::realpath(folder.c_str(), nullptr) : nullptr) {
        folder = real;
        std::free(real);
    }
    if (!IsFolder(folder)) {
        err << "tessaline-cli: the data folder " << (folder.empty() ? "(none)" : folder)
            << " does not exist" << (o.data.empty() ? "; give one with --data DIR" : "") << "\n";
        return kExitBadInput;
    }
    // The measured list is named relative to where the command was given, before the run moves
    // into the data folder.
    chem::PeakList measured;
    std::string reading;
    if (o.command == "match") {
        try {
            std::string text;
            if (o.peaks == "-") {
                std::ostringstream all;
                all << in.rdbuf();
                text = all.str();
            } else {
                for (const std::string& l : ReadLines(o.peaks)) text += l + "\n";
            }
            PeakListReading r = ReadPeakList(text, {.charge = o.charge});
            reading = (o.peaks == "-" ? std::string("standard input") : BaseNameOf(o.peaks)) +
                      ": " + ReadingSummary(r);
            measured = std::move(r.peaks);
        } catch (const PlatformError& e) {
            err << "tessaline-cli: " << (o.peaks == "-" ? "standard input" : o.peaks) << ": "
                << e.what() << "\n";
            return kExitBadInput;
        }
    }
    ScopedDecimalSeparator sep(DataDecimalSeparator(folder));
    std::optional<ScopedFolder> cwd;
    try {
        cwd.emplace(folder);
    } catch (const PlatformError& e) {
        err << "tessaline-cli: " << e.what() << "\n";
        return kExitBadInput;
    }

    Session session(o, out, err, folder);
    if (!session.Load(folder)) return kExitBadInput;
    session.SetMeasured(std::move(measured), std::move(reading));

    bool ok = true;
    const bool several = o.formulas.size() + (o.fromStdin ? 2 : 0) > 1;
    for (size_t i = 0; i < o.formulas.size() && out; ++i)
        ok = session.Formula(o.formulas[i], "formula \"" + o.formulas[i] + "\"", several) && ok;
    if (o.fromStdin && out) {
        int lineNo = 0;
        for (std::string line; out && std::getline(in, line);) {
            ++lineNo;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (Trim(line).empty()) continue;  // blank lines separate nothing
            ok = session.Formula(line, "standard input line " + std::to_string(lineNo), several) &&
                 ok;
        }
    }
    if (o.command == "match") session.FinishMatch();
    if (!FinishOutput(out, err)) return kExitBadInput;
    return ok ? kExitOk : kExitBadInput;
}

}  // namespace tess::cli
