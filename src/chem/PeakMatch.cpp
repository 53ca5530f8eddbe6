/*
 * Compares a measured peak list with a calculated isotope pattern and reports how well they agree,
 * in numbers and in a sentence. Matching pairs the peaks greedily, then derives scales, mass
 * offset, cosine and leftover peaks from that pairing. The score is the tail probability of two
 * added chi-squares, one for the m/z errors and one for the intensities. The steps build on one
 * another through a shared report and through index arrays into the sorted lists, so their order
 * matters, and the sentence comes last because it reads the finished report. Ranking repeats the
 * whole comparison for each candidate and sorts by score.
 */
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

// An intensity of 0 is accepted, and so is an empty list; the caller tests separately for an empty
// calculated pattern.
void Check(const PeakList& peaks, const char* which) {
    for (const Peak& p : peaks)
        if (!std::isfinite(p.mz) || !(p.mz > 0) || !std::isfinite(p.intensity) || p.intensity < 0)
            throw std::invalid_argument(std::string("the ") + which +
                                        " peaks hold an m/z that is not positive or an intensity "
                                        "that is negative or no number");
}

// The result is a half-width in m/z units. A tolerance of 5 ppm at m/z 1000 gives 0.005, and so
// does 5 mDa at any m/z.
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
        // The distance is taken to the last peak of the group, not its first, so a chain at 500,
        // 501 and 502 stays one group while 504 opens a new one. This needs the peaks in ascending
        // m/z.
        if (groups.empty() || p.mz - groups.back().back().mz > 1.5) groups.emplace_back();
        groups.back().push_back(p);
    }
    std::string s;
    // The four groups shown are those lowest in m/z, not the strongest.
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

// Shows the first six peaks in the order given, so a caller that wants the strongest shown must
// sort beforehand.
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
        // The largest error is rounded up so that the stated bound holds: 2.3 ppm reads as 3 ppm,
        // 0.42 mDa as 0.5 mDa. Subtracting 1e-9 keeps rounding noise just above a whole step from
        // adding another, and the lower limits avoid a claim of "within 0".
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
        // The flag comes from the strongest intensity in the window, so peaks of intensity 0 do
        // not count as present.
        if (!anyInWindow) {
            t += " No measured peak lies between m/z " + DecimalsText(r.windowLow, 4) + " and " +
                 DecimalsText(r.windowHigh, 4) + ".";
        } else {
            std::vector<std::pair<double, double>> missing;
            for (const PeakPair& p : r.pairs)
                if (p.counted && !p.matched)
                    missing.push_back({p.mzCalculated, p.intensityCalculated});
            // Strongest first, because the text names only the first six.
            std::stable_sort(missing.begin(), missing.end(),
                             [](const auto& a, const auto& b) { return a.second > b.second; });
            if (!missing.empty()) t += " Missing: m/z " + PeaksText(missing) + ".";
        }
    }
    std::vector<std::pair<double, double>> extra;
    // The report keeps weaker extra peaks too; the sentence names only those that reach the
    // counting threshold, in percent of the measured reference peak.
    for (const Peak& p : r.extra)
        if (p.intensity >= s.countThreshold) extra.push_back({p.mz, p.intensity});
    if (!extra.empty())
        t += " Extra peaks in the pattern's range (another species, or another charge?): m/z " +
             PeaksText(extra) + ".";
    if (!r.outside.empty())
        t += " Outside the pattern's range (another species?): " + OutsideText(r.outside) + ".";
    r.sentence = t;
}

// The chi-square of the matched peaks' m/z errors under a shared calibration offset and each
// peak's own error (see the header); the inverse of sigma_cal^2 11' + D by Sherman-Morrison.
void MassPart(MatchReport& r, const PeakList& calcUsed, double calcBase, const MatchSettings& s) {
    // Both sigmas are fractions of the tolerance, so the errors below must be in the tolerance's
    // own unit, ppm or mDa.
    const double cal = s.calibrationSigma * s.tolerance;
    double sum2 = 0, sum1 = 0, inv = 0;
    int n = 0;
    for (size_t k = 0; k < r.pairs.size(); ++k) {
        const PeakPair& p = r.pairs[k];
        if (!p.matched) continue;
        const double rel = calcUsed[k].intensity / calcBase;
        // The random error grows as the peak gets weaker: a peak at 25 % of the base gets twice
        // the base peak's sigma, and from 6.25 % down the factor stays at 4.
        const double sk = s.randomSigma * s.tolerance * std::min(4.0, std::sqrt(1 / rel));
        const double e = s.unit == ToleranceUnit::Ppm ? p.ppm : p.mda;
        const double w = 1 / (sk * sk);
        sum2 += e * e * w;
        sum1 += e * w;
        inv += w;
        ++n;
    }
    // With a single peak this reduces to e² / (sk² + cal²). An offset common to all peaks
    // therefore costs less than independent errors of the same size. The clamp catches a slightly
    // negative difference from rounding.
    r.mass.chi2 = std::max(0.0, sum2 - cal * cal * sum1 * sum1 / (1 + cal * cal * inv));
    // No degree of freedom is subtracted, because the calibration offset enters as a variance and
    // is not fitted.
    r.mass.dof = n;
    r.mass.probability = ChiSquareTail(r.mass.chi2, n);
}

// The chi-square of the intensities over the union, the measured list scaled by the factor that
// fits it best.
void PatternPart(MatchReport& r, const PeakList& calcUsed, double calcBase,
                 const PeakList& measured, const std::vector<long>& partner,
                 const std::vector<bool>& taken, double measWindowMax, const MatchSettings& s) {
    struct Term {
        double c, m;
    };
    std::vector<Term> terms;
    for (size_t k = 0; k < calcUsed.size(); ++k) {
        const double c = calcUsed[k].intensity / calcBase * 100;
        // A matched pair is used however weak it is, whereas an unmatched calculated peak counts
        // against 0 only from the counting threshold up. Weaker ones that are missing cost
        // nothing.
        if (partner[k] >= 0)
            terms.push_back({c, measured[static_cast<size_t>(partner[k])].intensity});
        else if (c >= s.countThreshold)
            terms.push_back({c, 0});
    }
    for (size_t j = 0; j < measured.size(); ++j) {
        const Peak& m = measured[j];
        if (taken[j] || m.mz < r.windowLow || m.mz > r.windowHigh) continue;
        if (!(m.intensity * 100 > s.threshold * measWindowMax)) continue;
        terms.push_back({0, m.intensity});
    }
    // The variance follows the calculated intensity, not the measured one. For an extra measured
    // peak, where c is 0, only the floor remains.
    auto sigma2 = [&](double c) {
        const double rel = s.intensityRelative / 100 * c;
        return s.intensityFloor * s.intensityFloor + rel * rel;
    };
    double mc = 0, mm = 0;
    for (const Term& t : terms) {
        mc += t.m * t.c / sigma2(t.c);
        mm += t.m * t.m / sigma2(t.c);
    }
    // This is the weighted least-squares factor, where the derivative of the chi-square below is
    // zero. It also makes the unit of the measured intensities irrelevant, so they enter raw.
    const double scale = mm > 0 ? mc / mm : 0;
    double chi2 = 0;
    for (const Term& t : terms) {
        const double d = scale * t.m - t.c;
        chi2 += d * d / sigma2(t.c);
    }
    r.pattern.chi2 = chi2;
    // Fitting the scale uses up one degree of freedom: three terms leave two. With a single
    // matched pair and nothing else, none is left and the probability is 1.
    r.pattern.dof = std::max(0, static_cast<int>(terms.size()) - (mm > 0 ? 1 : 0));
    r.pattern.probability = ChiSquareTail(chi2, r.pattern.dof);
}

void Score(MatchReport& r, const PeakList& calcUsed, double calcBase, const PeakList& measured,
           const std::vector<long>& partner, const std::vector<bool>& taken, double measWindowMax,
           const MatchSettings& s) {
    MassPart(r, calcUsed, calcBase, s);
    PatternPart(r, calcUsed, calcBase, measured, partner, taken, measWindowMax, s);
    bool any = false;
    for (const PeakPair& p : r.pairs) any = any || p.matched;
    // The two chi-squares and their degrees of freedom add as for independent errors. Without any
    // matched pair the mass part is empty and would not lower the result, so the score is set to 0
    // outright.
    r.score = any ? ChiSquareTail(r.mass.chi2 + r.pattern.chi2, r.mass.dof + r.pattern.dof) : 0.0;
}

// ln Q(a, x), the regularised upper incomplete gamma function: the series for P below a + 1, the
// continued fraction (modified Lentz) for Q above.
double LogUpperGamma(double a, double x) {
    if (x <= 0) return 0;
    // The logarithm of x^a e^-x / Γ(a), the factor shared by both expansions.
    const double lead = a * std::log(x) - x - std::lgamma(a);
    if (x < a + 1) {
        double term = 1 / a, sum = term;
        for (int n = 1; n < 10000; ++n) {
            term *= x / (a + n);
            sum += term;
            if (std::fabs(term) < std::fabs(sum) * 1e-17) break;
        }
        const double p = std::exp(lead) * sum;
        // The series yields P, and the result is ln(1 - P). The cap at 1 keeps rounding from
        // putting a negative number into the logarithm.
        return std::log1p(-std::min(p, 1.0));
    }
    // Stands in for a denominator that comes out as zero, so the recurrence never divides by zero.
    const double tiny = 1e-300;
    double b = x + 1 - a, c = 1 / tiny, d = 1 / b, h = d;
    for (int i = 1; i < 10000; ++i) {
        const double an = -i * (i - a);
        b += 2;
        d = an * d + b;
        if (std::fabs(d) < tiny) d = tiny;
        c = b + an / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1 / d;
        const double delta = d * c;
        h *= delta;
        if (std::fabs(delta - 1) < 1e-16) break;
    }
    // Staying in logarithms keeps tails that a double cannot hold: chi2 = 2000 with 2 degrees of
    // freedom gives -1000 here, while its exponential is 0.
    return lead + std::log(h);
}

}  // namespace

// A chi-square or a degree count that is zero, negative or NaN gives 0, that is, a probability of
// 1.
double LogChiSquareTail(double chi2, double dof) {
    if (!(dof > 0) || !(chi2 > 0)) return 0;
    return LogUpperGamma(dof / 2, chi2 / 2);
}

// For example, chi2 = 2 with 2 degrees of freedom gives e^-1, about 0.368. Very small tails
// underflow to 0.
double ChiSquareTail(double chi2, double dof) { return std::exp(LogChiSquareTail(chi2, dof)); }

std::string SignedPpmText(double ppm) {
    std::string t = DecimalsText(ppm, 1);
    // A small negative value such as -0.04 rounds to "-0.0"; it is shown as "+0.0 ppm".
    if (t == "-0.0") t = "0.0";
    return (t[0] == '-' ? "" : "+") + t + " ppm";
}

// Throws std::invalid_argument for a zero charge, unusable peaks or a tolerance that is not
// positive and finite. An empty measured list is valid and ends with score 0.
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
    // The absolute value of INT_MIN does not fit in an int, so that case is handled apart.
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
    // Sorts a copy, so the caller may pass peaks in any order. From here on, partner indices refer
    // to this sorted copy.
    std::stable_sort(measured.begin(), measured.end(),
                     [](const Peak& a, const Peak& b) { return a.mz < b.mz; });

    // The window: the calculated peaks and half an isotope step beyond, and at least the
    // tolerance beyond (a tolerance wider than half a step at high charge).
    r.windowLow = calcUsed.front().mz - std::max(0.5 / zAbs, Allowed(s, calcUsed.front().mz));
    // At charge 2 the half step is 0.25. At charge 100 it is only 0.005, and a tolerance of 10 ppm
    // at m/z 2000 (0.02) takes over, so that a peak matched at the edge still lies inside the
    // window.
    r.windowHigh = calcUsed.back().mz + std::max(0.5 / zAbs, Allowed(s, calcUsed.back().mz));

    // Strongest calculated peak first, each taking the most intense free measured peak in reach.
    std::vector<size_t> order(calcUsed.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    // The stable sort lets the lower m/z choose first among equal intensities.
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
            // Intensity decides, not closeness in m/z. The strict comparison leaves a tie with the
            // lower m/z.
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
    // The reference stays 0 only when the measured list is empty or all its intensities are 0. A
    // matched peak has a positive intensity, so the divisions for matched pairs are never by 0.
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
            // For example, intensities 100 at +2 ppm and 50 at -1 ppm give (200 - 50) / 150 = +1
            // ppm.
            wppm += calcUsed[k].intensity * p.ppm;
        }
        // One pair is added per calculated peak, matched or not, so that `pairs`, `calcUsed` and
        // `partner` share the same index. The counting below and the mass part rely on this.
        r.pairs.push_back(p);
    }
    r.offsetPpm = wsum > 0 ? wppm / wsum : 0;
    // Needs a second loop, as the offset is known only once all pairs have been seen.
    for (PeakPair& p : r.pairs)
        if (p.matched) p.ppmCorrected = p.ppm - r.offsetPpm;

    // The score over the union: matched pairs, unmatched calculated peaks against 0, and
    // measured peaks in the window (above the threshold of the strongest there) against 0.
    double dot = 0, cc = 0, mm = 0;
    // These sums give the cosine, not the score. Dividing each list by its own constant does not
    // change a cosine, so it does not matter that the two references are chosen differently.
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
    // The clamp removes rounding just above 1. If either list contributes nothing, the cosine is 0
    // instead of a division by zero.
    r.cosine = cc > 0 && mm > 0 ? std::clamp(dot / std::sqrt(cc * mm), 0.0, 1.0) : 0.0;

    // Only peaks from the counting threshold up decide about a match. The largest errors are taken
    // from these alone and before the offset correction, so the sentence states raw deviations.
    for (size_t k = 0; k < calcUsed.size(); ++k) {
        if (calcUsed[k].intensity * 100 < s.countThreshold * calcBase) continue;
        r.pairs[k].counted = true;
        ++r.counted;
        if (partner[k] < 0) continue;
        ++r.countedMatched;
        r.maxAbsPpm = std::max(r.maxAbsPpm, std::fabs(r.pairs[k].ppm));
        r.maxAbsMda = std::max(r.maxAbsMda, std::fabs(r.pairs[k].mda));
    }
    Score(r, calcUsed, calcBase, measured, partner, taken, measWindowMax, s);
    // A good score is not enough: a single counted peak without a partner prevents a match. The
    // cosine plays no part.
    r.matches = r.counted > 0 && r.countedMatched == r.counted && r.score >= s.matchingScore;
    if (s.sentence) WriteSentence(r, s, measWindowMax > 0);
    return r;
}

// An invalid candidate throws out of the loop, so no ranking is returned at all. Equal scores,
// such as several candidates at 0, keep the order in which they were given.
std::vector<MatchReport> RankCandidates(const std::vector<CalculatedPattern>& candidates,
                                        const PeakList& measured, const MatchSettings& settings) {
    std::vector<MatchReport> out;
    for (const CalculatedPattern& c : candidates) out.push_back(MatchPeaks(c, measured, settings));
    std::stable_sort(out.begin(), out.end(),
                     [](const MatchReport& a, const MatchReport& b) { return a.score > b.score; });
    return out;
}

}  // namespace tess::chem
