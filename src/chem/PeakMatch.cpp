#include "chem/PeakMatch.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "core/NumberText.h"

namespace tess::chem {

namespace {

// Percentages in a sentence: whole numbers, one decimal below 10.
std::string Percent(double v) { return DecimalsText(v, v < 9.95 ? 1 : 0) + " %"; }

void Check(const PeakList& peaks, const char* which) {
    for (const Peak& p : peaks)
        if (!std::isfinite(p.mz) || !(p.mz > 0) || !std::isfinite(p.intensity) || p.intensity < 0)
            throw std::invalid_argument(std::string("the ") + which +
                                        " peaks hold an m/z that is not positive or an intensity "
                                        "that is negative or no number");
}

double Allowed(const MatchSettings& s, double mz) {
    return s.unit == ToleranceUnit::Ppm ? s.tolerance * mz * 1e-6 : s.tolerance / 1000;
}

std::string ToleranceText(const MatchSettings& s, double v) {
    if (s.unit == ToleranceUnit::Ppm) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g", v);
        return std::string(buf) + " ppm";
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return std::string(buf) + " mDa";
}

// Measured peaks outside the window in groups a little more than a unit apart: one group is
// usually one more species.
std::string OutsideText(const PeakList& outside) {
    std::vector<PeakList> groups;
    for (const Peak& p : outside) {
        if (groups.empty() || p.mz - groups.back().back().mz > 1.5) groups.emplace_back();
        groups.back().push_back(p);
    }
    std::string s;
    for (size_t g = 0; g < groups.size() && g < 4; ++g) {
        const PeakList& grp = groups[g];
        const Peak strongest = *std::max_element(
            grp.begin(), grp.end(),
            [](const Peak& a, const Peak& b) { return a.intensity < b.intensity; });
        s += (g ? "; " : "") + std::string("m/z ");
        if (grp.size() == 1)
            s += DecimalsText(grp[0].mz, 4) + " (" + Percent(strongest.intensity) + ")";
        else
            s += DecimalsText(grp.front().mz, 2) + " to " + DecimalsText(grp.back().mz, 2) + " (" +
                 std::to_string(grp.size()) + " peaks, the strongest " +
                 DecimalsText(strongest.mz, 4) + " at " + Percent(strongest.intensity) + ")";
    }
    if (groups.size() > 4) s += "; and " + std::to_string(groups.size() - 4) + " more groups";
    return s;
}

std::string PeaksText(const std::vector<std::pair<double, double>>& peaks) {
    std::string s;
    const size_t shown = std::min<size_t>(peaks.size(), 6);
    for (size_t k = 0; k < shown; ++k)
        s += (k ? ", " : "") + DecimalsText(peaks[k].first, 4) + " (" + Percent(peaks[k].second) +
             ")";
    if (peaks.size() > shown) s += " and " + std::to_string(peaks.size() - shown) + " more";
    return s;
}

void WriteSentence(MatchReport& r, const MatchSettings& s, bool anyInWindow) {
    std::string t = "Measured pattern " + std::string(r.matches ? "matches " : "does not match ") +
                    r.name + ": score " + DecimalsText(r.score, 3) + ", " +
                    std::to_string(r.countedMatched) + " of " + std::to_string(r.counted) +
                    (r.counted == 1 ? " peak" : " peaks");
    if (r.matches) {
        const std::string within =
            s.unit == ToleranceUnit::Ppm
                ? std::to_string(std::max(1, static_cast<int>(std::ceil(r.maxAbsPpm - 1e-9)))) +
                      " ppm"
                : DecimalsText(std::max(0.1, std::ceil(r.maxAbsMda * 10 - 1e-9) / 10), 1) + " mDa";
        t += " within " + within + " (mean offset " + SignedPpmText(r.offsetPpm) + ").";
    } else {
        t += " found within " + ToleranceText(s, s.tolerance);
        if (r.countedMatched > 0) t += " (mean offset " + SignedPpmText(r.offsetPpm) + ")";
        t += ".";
        if (!anyInWindow) {
            t += " No measured peak lies between m/z " + DecimalsText(r.windowLow, 4) + " and " +
                 DecimalsText(r.windowHigh, 4) + ".";
        } else {
            std::vector<std::pair<double, double>> missing;
            for (const PeakPair& p : r.pairs)
                if (p.counted && !p.matched)
                    missing.push_back({p.mzCalculated, p.intensityCalculated});
            std::stable_sort(missing.begin(), missing.end(),
                             [](const auto& a, const auto& b) { return a.second > b.second; });
            if (!missing.empty()) t += " Missing: m/z " + PeaksText(missing) + ".";
        }
    }
    std::vector<std::pair<double, double>> extra;
    for (const Peak& p : r.extra)
        if (p.intensity >= s.countThreshold) extra.push_back({p.mz, p.intensity});
    if (!extra.empty())
        t += " Extra peaks in the pattern's range (another species, or another charge?): m/z " +
             PeaksText(extra) + ".";
    if (!r.outside.empty())
        t += " Outside the pattern's range (another species?): " + OutsideText(r.outside) + ".";
    r.sentence = t;
}

}  // namespace

std::string SignedPpmText(double ppm) {
    std::string t = DecimalsText(ppm, 1);
    if (t == "-0.0") t = "0.0";
    return (t[0] == '-' ? "" : "+") + t + " ppm";
}

MatchReport MatchPeaks(const CalculatedPattern& calc, const PeakList& measuredIn,
                       const MatchSettings& s) {
    if (calc.charge == 0) throw std::invalid_argument("the charge must not be 0");
    if (calc.peaks.empty()) throw std::invalid_argument("the calculated pattern has no peaks");
    Check(calc.peaks, "calculated");
    Check(measuredIn, "measured");
    if (!(s.tolerance > 0) || !std::isfinite(s.tolerance))
        throw std::invalid_argument("the tolerance must be a positive number");

    MatchReport r;
    r.name = calc.name;
    r.charge = calc.charge;
    const double zAbs = calc.charge == INT_MIN ? double(INT_MAX) : std::abs(calc.charge);

    double calcBase = 0;
    for (const Peak& p : calc.peaks) calcBase = std::max(calcBase, p.intensity);
    if (!(calcBase > 0)) throw std::invalid_argument("every calculated intensity is 0");

    // The calculated peaks that take part, ascending m/z.
    PeakList calcUsed;
    for (const Peak& p : calc.peaks)
        if (p.intensity * 100 > s.threshold * calcBase) calcUsed.push_back(p);
    std::sort(calcUsed.begin(), calcUsed.end(),
              [](const Peak& a, const Peak& b) { return a.mz < b.mz; });
    PeakList measured = measuredIn;
    std::stable_sort(measured.begin(), measured.end(),
                     [](const Peak& a, const Peak& b) { return a.mz < b.mz; });

    // The window: the calculated peaks and half an isotope step beyond, and at least the
    // tolerance beyond (a tolerance wider than half a step at high charge).
    r.windowLow = calcUsed.front().mz - std::max(0.5 / zAbs, Allowed(s, calcUsed.front().mz));
    r.windowHigh = calcUsed.back().mz + std::max(0.5 / zAbs, Allowed(s, calcUsed.back().mz));

    // Strongest calculated peak first, each taking the most intense free measured peak in reach.
    std::vector<size_t> order(calcUsed.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return calcUsed[a].intensity > calcUsed[b].intensity;
    });
    std::vector<long> partner(calcUsed.size(), -1);
    std::vector<bool> taken(measured.size(), false);
    for (size_t k : order) {
        const double allowed = Allowed(s, calcUsed[k].mz);
        long best = -1;
        for (size_t j = 0; j < measured.size(); ++j) {
            if (taken[j] || std::fabs(measured[j].mz - calcUsed[k].mz) > allowed) continue;
            if (!(measured[j].intensity > 0)) continue;
            if (best < 0 || measured[j].intensity > measured[static_cast<size_t>(best)].intensity)
                best = static_cast<long>(j);
        }
        if (best >= 0) {
            partner[k] = best;
            taken[static_cast<size_t>(best)] = true;
        }
    }

    // Scales: each list in percent of its own strongest matched peak (or, with none matched, of
    // its strongest peak in the window).
    double calcRef = 0, measRef = 0, measWindowMax = 0, measMax = 0;
    for (size_t k = 0; k < calcUsed.size(); ++k)
        if (partner[k] >= 0) {
            calcRef = std::max(calcRef, calcUsed[k].intensity);
            measRef = std::max(measRef, measured[static_cast<size_t>(partner[k])].intensity);
        }
    for (const Peak& m : measured) {
        measMax = std::max(measMax, m.intensity);
        if (m.mz >= r.windowLow && m.mz <= r.windowHigh)
            measWindowMax = std::max(measWindowMax, m.intensity);
    }
    if (!(calcRef > 0)) calcRef = calcBase;
    if (!(measRef > 0)) measRef = measWindowMax > 0 ? measWindowMax : measMax;
    r.measuredScale = measRef;

    // The offset, weighted by calculated intensity: the small peaks' m/z is the least certain.
    double wsum = 0, wppm = 0;
    for (size_t k = 0; k < calcUsed.size(); ++k) {
        PeakPair p;
        p.mzCalculated = calcUsed[k].mz;
        p.intensityCalculated = calcUsed[k].intensity / calcRef * 100;
        if (partner[k] >= 0) {
            const Peak& m = measured[static_cast<size_t>(partner[k])];
            p.matched = true;
            p.mzMeasured = m.mz;
            p.intensityMeasured = measRef > 0 ? m.intensity / measRef * 100 : 0;
            p.ppm = (m.mz - p.mzCalculated) / p.mzCalculated * 1e6;
            p.mda = (m.mz - p.mzCalculated) * 1000;
            wsum += calcUsed[k].intensity;
            wppm += calcUsed[k].intensity * p.ppm;
        }
        r.pairs.push_back(p);
    }
    r.offsetPpm = wsum > 0 ? wppm / wsum : 0;
    for (PeakPair& p : r.pairs)
        if (p.matched) p.ppmCorrected = p.ppm - r.offsetPpm;

    // The score over the union: matched pairs, unmatched calculated peaks against 0, and
    // measured peaks in the window (above the threshold of the strongest there) against 0.
    double dot = 0, cc = 0, mm = 0;
    for (size_t k = 0; k < calcUsed.size(); ++k) {
        const double c = calcUsed[k].intensity / calcBase;
        const double m =
            partner[k] >= 0 ? measured[static_cast<size_t>(partner[k])].intensity / measRef : 0;
        dot += c * m;
        cc += c * c;
        mm += m * m;
    }
    for (size_t j = 0; j < measured.size(); ++j) {
        if (taken[j]) continue;
        const Peak& m = measured[j];
        const bool inWindow = m.mz >= r.windowLow && m.mz <= r.windowHigh;
        if (inWindow) {
            if (!(m.intensity * 100 > s.threshold * measWindowMax)) continue;
            mm += (m.intensity / measRef) * (m.intensity / measRef);
            r.extra.push_back({m.mz, m.intensity / measRef * 100});
        } else if (m.intensity * 100 > s.countThreshold * measMax) {
            r.outside.push_back({m.mz, m.intensity / measRef * 100});
        }
    }
    r.score = cc > 0 && mm > 0 ? std::clamp(dot / std::sqrt(cc * mm), 0.0, 1.0) : 0.0;

    for (size_t k = 0; k < calcUsed.size(); ++k) {
        if (calcUsed[k].intensity * 100 < s.countThreshold * calcBase) continue;
        r.pairs[k].counted = true;
        ++r.counted;
        if (partner[k] < 0) continue;
        ++r.countedMatched;
        r.maxAbsPpm = std::max(r.maxAbsPpm, std::fabs(r.pairs[k].ppm));
        r.maxAbsMda = std::max(r.maxAbsMda, std::fabs(r.pairs[k].mda));
    }
    r.matches = r.counted > 0 && r.countedMatched == r.counted && r.score >= s.matchingScore;
    WriteSentence(r, s, measWindowMax > 0);
    return r;
}

std::vector<MatchReport> RankCandidates(const std::vector<CalculatedPattern>& candidates,
                                        const PeakList& measured, const MatchSettings& settings) {
    std::vector<MatchReport> out;
    for (const CalculatedPattern& c : candidates) out.push_back(MatchPeaks(c, measured, settings));
    std::stable_sort(out.begin(), out.end(),
                     [](const MatchReport& a, const MatchReport& b) { return a.score > b.score; });
    return out;
}

}  // namespace tess::chem
