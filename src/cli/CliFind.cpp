/*
 * Turns a find command line into a formula search and prints the ranked candidates as JSON or as
 * an aligned table. RunFind drives the steps in order: Parse checks the words alone, the data set
 * is loaded, FinderTable turns it into one entry per element, the options are resolved against
 * that table into a chem::FindRequest, and chem::FindFormulas searches. An element's zero-based
 * position in the table is shared by the atom vectors, ion deltas, element ranges and found
 * percentages, so it has to stay the same throughout. Helpers report failure by throwing Usage or
 * BadInput, which RunFind turns into exit status 2 or 1.
 */
#include "cli/CliFind.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <istream>
#include <optional>
#include <ostream>
#include <sstream>

#include "chem/Formula.h"
#include "chem/IonComposition.h"
#include "cli/Cli.h"
#include "cli/Json.h"
#include "cli/Output.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/TextFile.h"
#include "data/PeakListReader.h"

namespace tess::cli {

namespace {

// Thrown for a command line that cannot be obeyed; RunFind prints the message with the usage text
// and returns 2. It does not derive from std::exception, so the inner handlers that wrap library
// errors let it pass to the outer one.
struct Usage {
    std::string message;
};
// Thrown when the command line is well formed but a formula, the data or the peaks cannot be used.
// RunFind prints the message without the usage text and returns 1. Like Usage, it stands outside
// std::exception.
struct BadInput {
    std::string message;
};

// The organic elements: a search over these alone gets the organic filters by default.
bool Organic(int z) {
    // The cases are atomic numbers: H, B, C, N, O, F, Si, P, S, Cl, Se, Br and I. Any other
    // number, 0 included, counts as not organic and so switches the default filters off in
    // RunFind.
    switch (z) {
        case 1:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 14:
        case 15:
        case 16:
        case 17:
        case 34:
        case 35:
        case 53:
            return true;
        default:
            return false;
    }
}

// Reads the whole text as one finite number or gives nothing. from_chars ignores the locale, so
// the decimal sign is a point on every system; it also takes no leading blank or plus sign, which
// is why callers trim first. "5ppm" is refused because r.ptr stops before the end.
std::optional<double> Number(const std::string& s) {
    double v = 0;
    const char* end = s.data() + s.size();
    const auto r = std::from_chars(s.data(), end, v);
    if (s.empty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) return std::nullopt;
    return v;
}

// As Number, for whole counts from 0 up. "2.5" leaves text unread, "-1" fails the sign test, and a
// value too large for int comes back as an error in r.ec, so none of them is cut to a wrong count.
std::optional<int> Count(const std::string& s) {
    int v = 0;
    const char* end = s.data() + s.size();
    const auto r = std::from_chars(s.data(), end, v);
    if (s.empty() || r.ec != std::errc() || r.ptr != end || v < 0) return std::nullopt;
    return v;
}

// Empty pieces are kept: "C,,H" gives three items and an empty text gives one. Callers can
// therefore report a stray comma instead of passing over it.
std::vector<std::string> Split(const std::string& s, char by) {
    std::vector<std::string> out;
    std::string cur;
    for (char ch : s) {
        if (ch == by) {
            out.push_back(Trim(cur));
            cur.clear();
        } else {
            cur += ch;
        }
    }
    out.push_back(Trim(cur));
    return out;
}

// "0-60", "2": a count range.
std::optional<chem::CountRange> Range(const std::string& s) {
    // Cuts at the first dash: "0-60" gives 0 and 60, and "2" gives 2 and 2. "-3" has an empty
    // lower part and "5-2" runs backwards, so both give nothing.
    const size_t dash = s.find('-');
    if (dash == std::string::npos) {
        const auto n = Count(s);
        if (!n) return std::nullopt;
        return chem::CountRange{*n, *n};
    }
    const auto lo = Count(Trim(s.substr(0, dash))), hi = Count(Trim(s.substr(dash + 1)));
    if (!lo || !hi || *hi < *lo) return std::nullopt;
    return chem::CountRange{*lo, *hi};
}

// The options as typed, checked for form but not yet against the data. An empty string or an empty
// optional means not given, which Parse also uses to notice an option given twice. mzText keeps
// the typed digits for the heading of the plain output.
struct FindOptions {
    std::optional<double> mz;
    std::string mzText;
    std::string peaks;
    std::string ions = "[M+H]+";
    std::string elements;
    std::string fragments;
    double ppm = 5;
    std::string found;
    std::optional<std::pair<double, double>> rdbe;
    std::optional<std::string> filters;
    size_t top = 10;
    bool json = false;
    bool help = false;
    std::string data;
};

// Starts at 1 because args[0] is the word find. Whether an ion, element or fragment exists cannot
// be told here, since the data set is loaded later; those checks are in RunFind.
FindOptions Parse(const std::vector<std::string>& args) {
    FindOptions o;
    bool sawPpm = false, sawTop = false, sawIon = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const size_t eq = a.find('=');
        // For "--mz=285.05" the equals sign is at 4 and the name becomes "--mz". Without one,
        // substr(0, npos) keeps the whole word. Words that do not begin with two dashes are not
        // cut, so the error message can quote them whole.
        const std::string name = a.starts_with("--") ? a.substr(0, eq) : a;
        const bool hasInline = a.starts_with("--") && eq != std::string::npos;
        // Takes the text after the equals sign, or else the next word, moving i past it; a branch
        // must therefore call it once. The next word is taken even if it begins with a dash, which
        // makes "--peaks -" and "--rdbe -0.5-20" work.
        auto value = [&]() -> std::string {
            if (hasInline) return a.substr(eq + 1);
            if (i + 1 >= args.size()) throw Usage{name + " needs a value"};
            return args[++i];
        };
        // For options that start with a default value, where the field itself cannot show whether
        // the option was already given.
        auto once = [&](bool& seen) {
            if (seen) throw Usage{name + " is given twice"};
            seen = true;
        };
        if (name == "--help" || name == "-h") {
            o.help = true;
        } else if (name == "--json") {
            o.json = true;
        } else if (name == "--mz") {
            if (o.mz) throw Usage{"--mz is given twice"};
            o.mzText = Trim(value());
            o.mz = Number(o.mzText);
            if (!o.mz || !(*o.mz > 0))
                throw Usage{"--mz needs the measured m/z, a number above 0, not '" + o.mzText +
                            "'"};
        } else if (name == "--peaks") {
            if (!o.peaks.empty()) throw Usage{"--peaks is given twice"};
            o.peaks = value();
            if (o.peaks.empty()) throw Usage{"--peaks needs a file, or - for standard input"};
        } else if (name == "--ion") {
            once(sawIon);
            o.ions = Trim(value());
            if (o.ions.empty()) throw Usage{"--ion needs an ion, such as [M+H]+"};
        } else if (name == "--elements") {
            if (!o.elements.empty()) throw Usage{"--elements is given twice"};
            o.elements = Trim(value());
            if (o.elements.empty())
                throw Usage{"--elements needs elements with ranges (C0-60,H0-120)"};
        } else if (name == "--fragments") {
            if (!o.fragments.empty()) throw Usage{"--fragments is given twice"};
            o.fragments = Trim(value());
            if (o.fragments.empty())
                throw Usage{"--fragments needs fragments with ranges (Ru,bpy=0-3,Cl=0-2)"};
        } else if (name == "--ppm") {
            once(sawPpm);
            const std::string v = Trim(value());
            const auto t = Number(v);
            if (!t || !(*t > 0) || *t > 1000)
                throw Usage{"--ppm needs a tolerance above 0 and at most 1000 ppm, not '" + v +
                            "'"};
            o.ppm = *t;
        } else if (name == "--found") {
            if (!o.found.empty()) throw Usage{"--found is given twice"};
            o.found = value();
        } else if (name == "--rdbe") {
            if (o.rdbe) throw Usage{"--rdbe is given twice"};
            const std::string v = Trim(value());
            // MIN-MAX; MIN may be negative (-0.5-40).
            const size_t dash = v.find('-', 1);
            // The search for the dash began at index 1 to step over a leading minus. In "-0.5-20"
            // it finds the dash at 4, giving -0.5 and 20. In "-5" it finds none, so both ends are
            // empty and the text is refused.
            const auto lo = dash == std::string::npos ? std::nullopt : Number(v.substr(0, dash));
            const auto hi = dash == std::string::npos ? std::nullopt : Number(v.substr(dash + 1));
            if (!lo || !hi || *hi < *lo)
                throw Usage{"--rdbe needs MIN-MAX, such as 0-40 or -0.5-20, not '" + v + "'"};
            o.rdbe = std::make_pair(*lo, *hi);
        } else if (name == "--filters") {
            if (o.filters) throw Usage{"--filters is given twice"};
            o.filters = Trim(value());
        } else if (name == "--top") {
            once(sawTop);
            const std::string v = Trim(value());
            const auto n = Count(v);
            if (!n || *n < 1) throw Usage{"--top needs a whole number above 0, not '" + v + "'"};
            o.top = static_cast<size_t>(*n);
        } else if (name == "--data") {
            o.data = value();
            if (o.data.empty()) throw Usage{"--data needs a folder"};
        } else {
            throw Usage{a.starts_with("-") ? "find has no option " + name
                                           : "find takes no formula ('" + a + "')"};
        }
    }
    // Help returns before the checks on combinations, so "find --help" needs neither --mz nor
    // --peaks. An unknown option or a bad value has already thrown by then.
    if (o.help) return o;
    if (o.mz && !o.peaks.empty())
        throw Usage{"give the measured m/z with --mz or a peak list with --peaks, not both"};
    if (!o.mz && o.peaks.empty()) throw Usage{"find needs --mz MZ or --peaks FILE"};
    if (!o.elements.empty() && !o.fragments.empty())
        throw Usage{"search by --elements or by --fragments, not both"};
    return o;
}

// Adding 0.0 turns a negative zero into a plain one. A small negative value can still round to
// zero: -0.004 with two decimals prints as "-0.00", which holds nothing but minus, zeros and
// point, so the minus is removed.
std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v + 0.0);
    std::string s = buf;
    if (s.starts_with("-") && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

// A probability for people: three decimals, and below 0.001 its power of ten.
std::string Probability(double p) {
    // The limit is half of the last decimal shown, so a positive value is not printed as "0.000":
    // 0.0007 gives "0.001", while 0.0003 goes on to the power form and gives "3e-04".
    if (p >= 0.0005) return Fixed(p, 3);
    if (p <= 0) return "0";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0e", p);
    return buf;
}

// Tests the sign on the rounded text, not on the number, so -0.001 comes out as "+0.00" and not
// with a minus.
std::string SignedPpm(double ppm) {
    std::string s = Fixed(ppm, 2);
    return (s[0] == '-' ? "" : "+") + s;
}

// Goes over the rows twice, first for the widest cell of each column and then to print. Columns
// are parted by two blanks, and the last cell of a row is not padded, so no line gains trailing
// blanks. Rows may differ in length.
void Table(std::ostream& out, const std::vector<std::vector<std::string>>& rows) {
    auto width = [](const std::string& t) {
        size_t n = 0;
        // Counts UTF-8 characters, not bytes: continuation bytes have 10 as their top bits and are
        // skipped. A raised dot in a formula takes two bytes but one column, and counting bytes
        // would shift the cells after it.
        for (unsigned char ch : t)
            if ((ch & 0xC0) != 0x80) ++n;
        return n;
    };
    std::vector<size_t> w;
    for (const auto& r : rows)
        for (size_t i = 0; i < r.size(); ++i) {
            if (w.size() <= i) w.push_back(0);
            w[i] = std::max(w[i], width(r[i]));
        }
    for (const auto& r : rows) {
        std::string line;
        for (size_t i = 0; i < r.size(); ++i) {
            line += r[i];
            // The subtraction is unsigned but cannot wrap, because w[i] is the maximum over the
            // same cells measured the same way.
            if (i + 1 < r.size()) line += std::string(w[i] - width(r[i]) + 2, ' ');
        }
        out << line << "\n";
    }
}

// Reads a fragment or solvent and adds up its lines into one whole count per element, in table
// order. The search works with whole atoms, so a fractional, negative or empty total is refused
// with BadInput. The result has n entries even when a line carries fewer counts.
std::vector<int> AtomsOf(const std::string& text, const chem::FormulaLibrary& library, size_t n) {
    std::vector<chem::FormulaLine> lines;
    try {
        lines = chem::ParseFormula(text, library);
    } catch (const std::exception& e) {
        throw BadInput{"'" + text + "' cannot be read: " + e.what()};
    }
    std::vector<long double> sum(n, 0);
    for (const chem::FormulaLine& l : lines)
        for (size_t k = 0; k < n && k < l.counts.size(); ++k) sum[k] += l.scale * l.counts[k];
    std::vector<int> atoms(n, 0);
    bool any = false;
    for (size_t k = 0; k < n; ++k) {
        // Scales may be fractions, so a sum can miss a whole number by rounding; up to 1e-9 is
        // accepted. Two lines with counts of 1 and scales of 1 and 0.5 give 1.5, which rounds to 2
        // and is refused for being 0.5 away.
        const long double r = std::round(sum[k]);
        if (std::fabs(sum[k] - r) > 1e-9L || r < 0)
            throw BadInput{"'" + text + "' is not whole atoms"};
        atoms[k] = static_cast<int>(r);
        any = any || atoms[k] != 0;
    }
    if (!any) throw BadInput{"'" + text + "' holds no atoms"};
    return atoms;
}

}  // namespace

// Adds an entry for each element of the table, even one without usable isotopes, so that entry k -
// 1 belongs to column k. Leaving elements out would shift the indices RunFind uses. An empty
// isotope list is the sign that no exact mass is known.
std::vector<chem::FinderElement> FinderTable(const data::DataSet& data) {
    std::vector<chem::FinderElement> table;
    const chem::ElementTable& el = data.elements;
    for (int k = 1; k <= el.size(); ++k) {
        chem::FinderElement e;
        e.symbol = el.symbol(k);
        e.atomicNumber = chem::AtomicNumberOf(e.symbol);
        e.weight = el.at(k).weight ? static_cast<double>(*el.at(k).weight) : 0;
        const size_t row = static_cast<size_t>(k - 1);
        // Masses and abundances are matched to the element by row number. The abundance row must
        // also be free of a reading fault and carry the same symbol; otherwise its percentages
        // could be given to another element, and the entry is left without isotopes.
        if (data.masses && row < data.masses->size() && row < data.abundances.size() &&
            data.abundances[row].fault.empty() && Trim(data.abundances[row].symbol) == e.symbol) {
            const chem::AbundanceLine& a = data.abundances[row];
            int offsets[10] = {};
            for (int i = 1; i < 10; ++i) offsets[i] = a.offsets[i];
            try {
                e.isotopes = chem::IsotopesOf((*data.masses)[row], offsets, a.percent, e.weight);
                // The mass kept is that of the most abundant isotope, not of the lightest. Equal
                // abundances go to the lower mass number: with 79 and 81 both at 50, 79 wins in
                // whichever order they come. Starting at -1 lets the first isotope win even at
                // abundance 0.
                double best = -1;
                int bestNumber = 0;
                for (const chem::Isotope& i : e.isotopes.isotopes)
                    if (i.abundance > best || (i.abundance == best && i.massNumber < bestNumber)) {
                        best = i.abundance;
                        bestNumber = i.massNumber;
                        e.monoisotopicMass = i.mass;
                    }
                // If no isotope has an abundance above 0, the list is emptied, so the element
                // counts as having no exact mass.
                if (!(best > 0)) e.isotopes.isotopes.clear();
            } catch (const std::exception&) {
                // One unusable element does not stop the rest of the table. RunFind reports it
                // when --elements asks for it.
                e.isotopes.isotopes.clear();
            }
        }
        table.push_back(std::move(e));
    }
    return table;
}

// Serves both --help and usage errors. The default elements come from the constant, but the
// defaults of 5 ppm, [M+H]+ and 10 results are typed here and must be changed together with
// FindOptions.
std::string FindUsageText() {
    return "usage: tessaline-cli find (--mz MZ | --peaks FILE) [--ion ION[,ION...]]\n"
           "           [--elements SPEC | --fragments SPEC] [--ppm TOL] [--found C=..,H=..,N=..]\n"
           "           [--rdbe MIN-MAX] [--filters LIST] [--top N] [--json] [--data DIR]\n"
           "  every formula whose ion lies within --ppm (default 5) of the m/z (with --peaks: of "
           "a\n"
           "  peak of at least 5 % of the base), ranked by the score: the probability that the\n"
           "  right formula deviates as much in mass, isotope pattern and (with --found) analysis\n"
           "  --ion         ion types, comma-separated (default [M+H]+): [M+Na]+, [M-H]-,\n"
           "                [M-Cl]+, [M-2Cl]2+, [M-PF6]+, [M]+ ...\n"
           "  --elements    element ranges (default " +
           std::string(kDefaultFindElements) +
           ")\n"
           "  --fragments   library fragments or formulas with ranges: Ru,bpy=0-3,Cl=0-2,MeCN=0-2\n"
           "  --found       found CHN percentages; solvates with water, CH2Cl2, MeOH, MeCN are "
           "tried\n"
           "  --rdbe        ring-and-double-bond equivalents of M, such as 0-40\n"
           "  --filters     none, or some of rdbe,electrons,nitrogen,senior,ratios (default: all\n"
           "                but nitrogen for organic elements; none with a metal or fragments)\n"
           "  --top N       the best N (default 10)\n"
           "Exit status: 0 (also when nothing is found), 1 unreadable data or peaks, 2 bad "
           "usage.\n";
}

// Apart from the help text, nothing goes to out until the search has finished, so a failed run
// leaves no half-written JSON or table behind its message on err.
int RunFind(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
            std::ostream& err, const std::string& defaultDataFolder) {
    FindOptions o;
    try {
        o = Parse(args);
    } catch (const Usage& u) {
        err << "tessaline-cli: " << u.message << "\n" << FindUsageText();
        return kExitUsage;
    }
    if (o.help) {
        out << FindUsageText();
        // A false result from FinishOutput makes the status 1 even though the work itself
        // succeeded, here and at the end.
        return FinishOutput(out, err) ? kExitOk : kExitBadInput;
    }
    const std::string folder = o.data.empty() ? defaultDataFolder : o.data;
    data::DataSet data;
    try {
        // Loaded after parsing and help, so neither a usage error nor --help depends on a readable
        // data folder.
        data = data::LoadDataSet(folder);
    } catch (const std::exception& e) {
        err << "tessaline-cli: data folder " << folder << ": " << e.what() << "\n";
        return kExitBadInput;
    }
    // A data set can load without its mass table. The search cannot do without it, so the stored
    // reason is printed here.
    if (!data.masses) {
        err << "tessaline-cli: find needs exact masses: " << data.massesFault << "\n";
        return kExitBadInput;
    }
    const std::vector<chem::FinderElement> table = FinderTable(data);
    const size_t n = table.size();
    std::vector<double> weights(n);
    for (size_t k = 0; k < n; ++k) weights[k] = table[k].weight;

    chem::FindRequest q;
    q.table = table;
    q.ppm = o.ppm;
    q.top = o.top;
    std::vector<std::string> warnings;
    std::string searchText;
    try {
        // The ions: resolved around a stand-in M that holds every element, so that a loss is
        // known as atoms before M is.
        int zMin = 0;
        for (const std::string& text : Split(o.ions, ',')) {
            if (text.empty()) throw Usage{"--ion holds an empty ion"};
            std::vector<double> dummy(n, 1000);
            double w = 0;
            for (size_t k = 0; k < n; ++k) w += 1000 * weights[k];
            chem::IonComposition ion;
            try {
                ion = chem::ResolveIon(text, dummy, w, weights, data.library);
            } catch (const std::exception& e) {
                // An ion that cannot be resolved is treated as a usage error with status 2, unlike
                // an unreadable fragment formula, which AtomsOf reports with status 1.
                throw Usage{"--ion " + text + ": " + e.what()};
            }
            // A mass-to-charge ratio needs a charge to divide by, so a neutral species is turned
            // away here.
            if (ion.ion.charge == 0) throw Usage{"--ion " + text + " has no charge"};
            chem::FinderIon f;
            f.label = ion.label;
            f.charge = ion.ion.charge;
            f.multiplier = ion.ion.multiplier;
            f.radical = ion.ion.radical;
            // Subtracting the atoms of the M units leaves what the ion gains or loses. For
            // [M-2Cl]2+ chlorine goes from 1000 to 998, a delta of -2; for [2M+Na]+ sodium is 2001
            // against 2 times 1000, a delta of +1.
            for (size_t k = 0; k < n; ++k)
                f.delta.push_back(static_cast<int>(
                    std::lround(ion.atoms[k] - 1000.0 * static_cast<double>(ion.ion.multiplier))));
            // Keeps the smallest charge in absolute value, with 0 meaning none seen yet. A singly
            // and a doubly charged ion give 1, which is later handed to the peak list reader.
            zMin = zMin == 0 ? std::abs(f.charge) : std::min(zMin, std::abs(f.charge));
            q.ions.push_back(std::move(f));
        }

        // Means that the organic filters are off by default. It is set for any fragment search,
        // whatever the fragments contain.
        bool metal = false;
        if (!o.fragments.empty()) {
            for (const std::string& item : Split(o.fragments, ',')) {
                // Splits at the last equals sign. An item without one, such as Ru, is required
                // exactly once, while "bpy=0-3" may be absent.
                const size_t eq = item.rfind('=');
                const std::string name = Trim(eq == std::string::npos ? item : item.substr(0, eq));
                const auto range = eq == std::string::npos ? std::optional<chem::CountRange>{{1, 1}}
                                                           : Range(Trim(item.substr(eq + 1)));
                if (name.empty() || !range)
                    throw Usage{"--fragments needs NAME or NAME=MIN-MAX items (bpy=0-3), not '" +
                                item + "'"};
                q.fragments.push_back({name, AtomsOf(name, data.library, n), *range});
                // Builds the heading text: a range of 1-1 shows the name alone, 2-2 shows "Cl 2"
                // and 0-3 shows "bpy 0-3".
                searchText +=
                    (searchText.empty() ? "" : ", ") + name +
                    (range->min == range->max
                         ? (range->min == 1 ? "" : " " + std::to_string(range->min))
                         : " " + std::to_string(range->min) + "-" + std::to_string(range->max));
            }
            metal = true;
        } else {
            const std::string spec = o.elements.empty() ? kDefaultFindElements : o.elements;
            for (const std::string& item : Split(spec, ',')) {
                size_t at = 0;
                while (at < item.size() && std::isalpha(static_cast<unsigned char>(item[at]))) ++at;
                // The leading letters are the symbol and the rest is the range: "C0-60" gives C
                // and "0-60". "C=0-60" is read the same way, and a bare symbol means exactly one
                // atom.
                const std::string symbol = item.substr(0, at);
                std::string rest = Trim(item.substr(at));
                if (!rest.empty() && rest[0] == '=') rest = Trim(rest.substr(1));
                const auto range =
                    rest.empty() ? std::optional<chem::CountRange>{{1, 1}} : Range(rest);
                // Column counts from 1, with 0 for an unknown symbol, while the request and the
                // table count from 0. That is why col - 1 is stored and compared below.
                const int col = data.elements.Column(symbol);
                if (symbol.empty() || !range)
                    throw Usage{"--elements needs SYMBOL MIN-MAX items (C0-60,H0-120), not '" +
                                item + "'"};
                if (col == 0)
                    throw Usage{"--elements: the element table has no element '" + symbol + "'"};
                const size_t k = static_cast<size_t>(col - 1);
                // The symbol is known but no exact mass can be computed with it, so this is a
                // matter of the data and gives status 1, not 2.
                if (table[k].isotopes.isotopes.empty())
                    throw BadInput{"no exact masses for " + symbol + " in the data folder"};
                for (const auto& e : q.elements)
                    if (e.first == col - 1) throw Usage{"--elements gives " + symbol + " twice"};
                q.elements.push_back({col - 1, *range});
                // An element whose maximum is 0 cannot occur in a candidate, so "Fe0-0" leaves the
                // organic filters on.
                if (range->max > 0 && !Organic(table[k].atomicNumber)) metal = true;
                searchText += (searchText.empty() ? "" : " ") + symbol +
                              std::to_string(range->min) + "-" + std::to_string(range->max);
            }
        }

        // Filters: organic ones by default unless a metal or fragments are searched.
        if (!o.filters || *o.filters == "default") {
            // The nitrogen rule is not set here and has to be asked for by name. With --filters
            // none neither branch runs, and q.filters keeps its initial values.
            q.filters.electrons = q.filters.senior = q.filters.ratios = !metal;
            q.filters.rdbe = !metal;
            q.filters.rdbeMin = -0.5;
            q.filters.rdbeMax = 80;
        } else if (*o.filters != "none") {
            for (const std::string& f : Split(*o.filters, ',')) {
                if (f == "rdbe") {
                    // Uses the same bounds as the default choice; keep the two in step.
                    q.filters.rdbe = true, q.filters.rdbeMin = -0.5, q.filters.rdbeMax = 80;
                } else if (f == "electrons") {
                    q.filters.electrons = true;
                } else if (f == "nitrogen") {
                    q.filters.nitrogenRule = true;
                } else if (f == "senior") {
                    q.filters.senior = true;
                } else if (f == "ratios") {
                    q.filters.ratios = true;
                } else {
                    throw Usage{
                        "--filters needs none, default, or some of "
                        "rdbe,electrons,nitrogen,senior,ratios, not '" +
                        f + "'"};
                }
            }
        }
        // Comes after the filter list so that these bounds win. It also turns the filter on where
        // it was off: "--filters none --rdbe 0-40" filters by 0 to 40.
        if (o.rdbe) {
            q.filters.rdbe = true;
            q.filters.rdbeMin = o.rdbe->first;
            q.filters.rdbeMax = o.rdbe->second;
        }

        if (!o.found.empty()) {
            for (const std::string& item : Split(o.found, ',')) {
                const size_t eq = item.find('=');
                // Without an equals sign the value stays empty, so the item is refused below
                // whatever Column returns for an empty symbol.
                const std::string symbol = eq == std::string::npos ? "" : Trim(item.substr(0, eq));
                const auto v =
                    eq == std::string::npos ? std::nullopt : Number(Trim(item.substr(eq + 1)));
                const int col = data.elements.Column(symbol);
                if (col == 0 || !v || !(*v > 0) || *v > 100)
                    throw Usage{"--found needs ELEMENT=PERCENT items (C=48.10,H=4.88), not '" +
                                item + "'"};
                for (const auto& f : q.found)
                    if (f.first == col - 1) throw Usage{"--found gives " + symbol + " twice"};
                q.found.push_back({col - 1, *v});
            }
            // Solvents are set up when an analysis is given, since the solvates are tried against
            // the found percentages. They go through AtomsOf like fragments and so have one count
            // per table entry.
            for (const char* s : {"H2O", "CH2Cl2", "CH3OH", "CH3CN"})
                q.solvents.push_back({s, AtomsOf(s, data.library, n)});
        }

        if (o.mz) {
            // The request gets either one target or a peak list; Parse has made sure that exactly
            // one of the two was given.
            q.targets = {*o.mz};
        } else {
            std::string text;
            if (o.peaks == "-") {
                std::ostringstream all;
                all << in.rdbuf();
                text = all.str();
            } else {
                try {
                    // Lines are joined again with a plain newline, so the reader gets one text
                    // whether the peaks come from a file or from standard input.
                    for (const std::string& l : ReadLines(o.peaks)) text += l + "\n";
                } catch (const std::exception& e) {
                    throw BadInput{o.peaks + ": " + e.what()};
                }
            }
            try {
                PeakListReading r = ReadPeakList(text, {.charge = zMin == 0 ? 1 : zMin});
                q.peaks = std::move(r.peaks);
            } catch (const std::exception& e) {
                throw BadInput{(o.peaks == "-" ? std::string("standard input") : o.peaks) + ": " +
                               e.what()};
            }
            // An empty list is an error with status 1, unlike a search that finds nothing, which
            // is a warning with status 0.
            if (q.peaks.empty()) throw BadInput{o.peaks + ": the list holds no peak"};
            if (q.peaks.size() == 1)
                warnings.push_back(
                    "the peak list holds one peak: the pattern can only say which isotope peaks "
                    "it lacks");
        }
    } catch (const Usage& u) {
        err << "tessaline-cli: " << u.message << "\n" << FindUsageText();
        return kExitUsage;
    } catch (const BadInput& b) {
        err << "tessaline-cli: " << b.message << "\n";
        return kExitBadInput;
    }

    chem::FindResult r;
    try {
        r = chem::FindFormulas(q);
    } catch (const std::exception& e) {
        err << "tessaline-cli: " << e.what() << "\n";
        return kExitBadInput;
    }
    // Warnings about the input come first, then those of the search. The strings are moved out, so
    // r.warnings is not to be used after this loop.
    for (std::string& w : r.warnings) warnings.push_back(std::move(w));
    // A whole tolerance prints without decimals, others with two: 5 gives "5" and 2.5 gives
    // "2.50".
    const std::string tol = Fixed(o.ppm, o.ppm == std::floor(o.ppm) ? 0 : 2);
    // The ending tells the two cases apart: no formula was near enough in mass, or some were but
    // the filters removed them.
    if (r.candidates.empty())
        warnings.push_back("no formula of the search lies within " + tol + " ppm" +
                           (r.inTolerance > 0 ? " and passes the filters" : ""));

    if (o.json) {
        out << "{\"candidates\":[";
        for (size_t i = 0; i < r.candidates.size(); ++i) {
            const chem::FoundCandidate& c = r.candidates[i];
            // A part that was not scored becomes null, so a reader can tell it from a probability
            // of 0.
            auto part = [](const chem::ScorePart& p, bool has) {
                if (!has) return std::string("null");
                return "{\"probability\":" + json::Number(p.probability) +
                       ",\"chi2\":" + json::Number(p.chi2) + ",\"dof\":" + std::to_string(p.dof) +
                       "}";
            };
            out << (i ? "," : "") << "{\"rank\":" << i + 1
                << ",\"formula\":" << json::String(c.formula)
                << ",\"ion\":" << json::String(q.ions[c.ion].label)
                << ",\"ion_formula\":" << json::String(c.ionFormula)
                << ",\"mz\":" << json::Number(c.mz) << ",\"ppm\":" << json::Number(c.ppm)
                << ",\"score\":" << json::Number(c.score)
                << ",\"scores\":{\"mass\":" << part(c.mass, true)
                << ",\"pattern\":" << part(c.pattern, c.hasPattern)
                << ",\"analysis\":" << part(c.analysis, c.hasAnalysis) << "}"
                << ",\"measured_mz\":" << json::Number(c.measuredMz)
                << ",\"rdbe\":" << json::Number(c.rdbe);
            // These two keys are left out when they do not apply, unlike the scores above, which
            // are null.
            if (!c.fragments.empty()) out << ",\"fragments\":" << json::String(c.fragments);
            if (c.hasAnalysis) out << ",\"solvate\":" << json::String(c.solvate);
            out << "}";
        }
        out << "],\"searched\":" << r.inTolerance << ",\"passed_filters\":" << r.passed
            << ",\"warnings\":[";
        for (size_t i = 0; i < warnings.size(); ++i)
            out << (i ? "," : "") << json::String(warnings[i]);
        out << "]}\n";
    } else {
        std::string ions;
        for (const chem::FinderIon& i : q.ions) ions += (ions.empty() ? "" : ", ") + i.label;
        out << (o.mz ? "m/z " + o.mzText
                     : "Peaks: " + std::to_string(q.peaks.size()) + " from " +
                           (o.peaks == "-" ? std::string("standard input") : BaseNameOf(o.peaks)))
            << "; ions " << ions << "; " << (o.fragments.empty() ? "elements " : "fragments ")
            << searchText << "; within " << tol << " ppm\n";
        out << r.inTolerance << (r.inTolerance == 1 ? " formula" : " formulas") << " within " << tol
            << " ppm, " << r.passed << " passing the filters";
        // The count of passing formulas is signed, so the size is cast to compare like with like.
        // The remark appears when --top has left some out.
        if (r.passed > static_cast<long long>(r.candidates.size()))
            out << "; the best " << r.candidates.size() << " shown";
        out << ".\n";
        for (const std::string& w : warnings) out << "Warning: " << w << "\n";
        if (!r.candidates.empty()) {
            std::vector<std::vector<std::string>> rows;
            rows.push_back({"Rank", "Formula", "Ion", "Ion formula", "m/z", "ppm", "Mass",
                            "Pattern", "Analysis", "Score", "Chi2/dof"});
            for (size_t i = 0; i < r.candidates.size(); ++i) {
                const chem::FoundCandidate& c = r.candidates[i];
                std::string formula = c.formula;
                if (!c.fragments.empty()) formula += " (" + c.fragments + ")";
                rows.push_back(
                    {std::to_string(i + 1), formula, q.ions[c.ion].label, c.ionFormula,
                     Fixed(c.mz, 4), SignedPpm(c.ppm), Probability(c.mass.probability),
                     c.hasPattern ? Probability(c.pattern.probability) : "-",
                     c.hasAnalysis ? Probability(c.analysis.probability) + c.solvate : "-",
                     Probability(c.score), Fixed(c.chi2, 2) + "/" + std::to_string(c.dof)});
            }
            Table(out, rows);
            // The two mass deviations are worked out from the tolerance and the request's own
            // factors. The percentages for pattern and analysis are typed into the text and must
            // follow the scoring if that changes.
            out << "Score: the probability that the right formula deviates this much (mass: a "
                   "calibration offset of sd "
                << Fixed(o.ppm * q.match.calibrationSigma, 2) << " ppm and "
                << Fixed(o.ppm * q.match.randomSigma, 2)
                << " ppm per peak; pattern: 1 % of the base + 5 % of the peak"
                << (q.found.empty() ? "" : "; analysis: 0.2 % absolute") << ").\n";
        }
    }
    return FinishOutput(out, err) ? kExitOk : kExitBadInput;
}

}  // namespace tess::cli
