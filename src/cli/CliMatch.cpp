/*
 * Writes a finished chem::MatchReport as text, either as a table for people or as one JSON object
 * on a line. MatchPlain and MatchJson share no state and compute no scores; they walk the same
 * pairs and leftover peaks, with small helpers for numbers and padding. Both return a string and
 * leave printing to the caller.
 */
#include "cli/CliMatch.h"

#include <charconv>
#include <cstdio>

#include "cli/Json.h"

namespace tess::cli {

namespace {

// to_chars gives the shortest text that reads back as the same double, with a point in any locale,
// as JSON needs. 64 bytes are ample for that form. Adding 0.0 removes the sign of a negative zero.
std::string Num(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v + 0.0);
    return std::string(buf, r.ptr);
}

std::string Fixed(double v, int decimals, bool sign = false) {
    char buf[64];
    std::snprintf(buf, sizeof buf, sign ? "%+.*f" : "%.*f", decimals, v + 0.0);
    std::string s = buf;
    // A small negative deviation such as -0.04 rounds to "-0.0" with one decimal; in the signed
    // columns it is shown as "+0.0".
    if (s == "-0.0") s = "+0.0";
    return s;
}

std::string Json(const std::string& s) { return json::String(s); }

// Fills up to the width but does not cut: the maximum keeps a longer text whole, at the price of
// shifting the rest of its row.
std::string Pad(std::string s, size_t width) {
    s.resize(std::max(s.size(), width), ' ');
    return s;
}

}  // namespace

std::string MatchPlain(const chem::MatchReport& r, int rank, const std::string& name) {
    std::string out = std::to_string(rank) + ". " + name + ": score " + Fixed(r.score, 3) + "\n";
    out += "calcd m/z   measured m/z  ppm     ppm-offset  calcd %  measured %\n";
    for (const chem::PeakPair& p : r.pairs) {
        // The widths here and below follow the heading: each is the length of its column there
        // less the one blank added between cells. Change them together.
        out += Pad(Fixed(p.mzCalculated, 4), 11) + " ";
        if (p.matched)
            out += Pad(Fixed(p.mzMeasured, 4), 13) + " " + Pad(Fixed(p.ppm, 1, true), 7) + " " +
                   Pad(Fixed(p.ppmCorrected, 1, true), 11) + " " +
                   Pad(Fixed(p.intensityCalculated, 1), 8) + " " + Fixed(p.intensityMeasured, 1);
        else
            out += Pad("missing", 13) + " " + Pad("", 7) + " " + Pad("", 11) + " " +
                   Fixed(p.intensityCalculated, 1);
        while (!out.empty() && out.back() == ' ') out.pop_back();
        out += "\n";
    }
    // Measured peaks without a calculated partner. Those in r.outside are not printed here;
    // MatchJson lists them.
    for (const chem::Peak& e : r.extra)
        out += Pad("extra", 11) + " " + Pad(Fixed(e.mz, 4), 13) + " " + Pad("", 7) + " " +
               Pad("", 11) + " " + Pad("", 8) + " " + Fixed(e.intensity, 1) + "\n";
    out += "Score parts: mass " + Fixed(r.mass.probability, 3) + " (chi-square " +
           Fixed(r.mass.chi2, 2) + ", " + std::to_string(r.mass.dof) + " peaks), pattern " +
           Fixed(r.pattern.probability, 3) + " (chi-square " + Fixed(r.pattern.chi2, 2) + ", " +
           std::to_string(r.pattern.dof) + " degrees of freedom); cosine " + Fixed(r.cosine, 3) +
           "\n";
    return out + r.sentence + "\n";
}

std::string MatchJson(const chem::MatchReport& r, int rank, const std::string& formula,
                      const std::string& reading, const std::string& calculatedFrom,
                      const std::vector<std::string>& warnings) {
    std::string s = "{\"formula\":" + Json(formula) + ",\"rank\":" + std::to_string(rank) +
                    ",\"charge\":" + std::to_string(r.charge) + ",\"score\":" + Num(r.score) +
                    ",\"scores\":{\"mass\":" + Num(r.mass.probability) +
                    ",\"pattern\":" + Num(r.pattern.probability) + "},\"cosine\":" + Num(r.cosine) +
                    ",\"offset_ppm\":" + Num(r.offsetPpm) + ",\"matched\":[";
    bool first = true;
    // The pairs are walked twice, once for the matched and once for the missing peaks, since each
    // kind has its own array. The comma flag is reset before each array.
    for (const chem::PeakPair& p : r.pairs) {
        if (!p.matched) continue;
        s += std::string(first ? "" : ",") + "{\"mz_calculated\":" + Num(p.mzCalculated) +
             ",\"mz_measured\":" + Num(p.mzMeasured) + ",\"ppm\":" + Num(p.ppm) +
             ",\"ppm_corrected\":" + Num(p.ppmCorrected) +
             ",\"intensity_calculated\":" + Num(p.intensityCalculated) +
             ",\"intensity_measured\":" + Num(p.intensityMeasured) + "}";
        first = false;
    }
    s += "],\"unmatched_calculated\":[";
    first = true;
    for (const chem::PeakPair& p : r.pairs) {
        if (p.matched) continue;
        s += std::string(first ? "" : ",") + "{\"mz\":" + Num(p.mzCalculated) +
             ",\"intensity\":" + Num(p.intensityCalculated) + "}";
        first = false;
    }
    s += "],\"unmatched_measured\":[";
    first = true;
    // Both lists go into one array, and comparing the pointer tells which list a peak came from:
    // r.extra gives in_window true, r.outside false.
    for (const auto* list : {&r.extra, &r.outside})
        for (const chem::Peak& e : *list) {
            s += std::string(first ? "" : ",") + "{\"mz\":" + Num(e.mz) +
                 ",\"intensity\":" + Num(e.intensity) +
                 ",\"in_window\":" + (list == &r.extra ? "true" : "false") + "}";
            first = false;
        }
    s += "],\"line\":" + Json(r.sentence) + ",\"reading\":" + Json(reading) +
         ",\"calculated_from\":" + Json(calculatedFrom) + ",\"warnings\":[";
    for (size_t i = 0; i < warnings.size(); ++i) s += (i ? "," : "") + Json(warnings[i]);
    s += "]}\n";
    return s;
}

}  // namespace tess::cli
