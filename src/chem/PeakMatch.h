#pragma once
// A measured peak list against a calculated isotope cluster: which peak is which, the m/z error of
// each, the calibration offset, one score for the whole pattern and a sentence that says whether
// the measured pattern is the calculated one and, if not, what does not fit.
//
// The score is a probability: the chance that the right formula, measured with the errors stated
// in MatchSettings, would deviate from its calculated pattern at least as much as this list does
// (the upper tail of chi-square). Its chi-square adds two parts:
//
//  - mass: the m/z errors e_k of the matched peaks. Each is a common calibration offset
//    (normal, sigma_cal = calibrationSigma x tolerance) plus the peak's own error (normal,
//    sigma_k = randomSigma x tolerance x sqrt(100 / I_k), at most 4 times that of the base peak:
//    weak peaks are centred less surely), so e ~ N(0, sigma_cal^2 11' + diag(sigma_k^2)) and
//    chi2 = e' C^-1 e = sum e_k^2 / sigma_k^2 - sigma_cal^2 S^2 / (1 + sigma_cal^2 sum
//    1/sigma_k^2), S = sum e_k / sigma_k^2; one degree of freedom per matched peak. A shared offset
//    thus costs once, a formula whose peaks lie off by a different amount each costs per peak.
//  - pattern: the intensities over the union of the calculated peaks above the threshold and the
//    measured peaks in the window, calculated c_k in percent of the calculated base, measured m_k
//    scaled by the least-squares factor s: sum (s m_k - c_k)^2 / sigma_k^2 with
//    sigma_k^2 = intensityFloor^2 + (intensityRelative / 100 x c_k)^2. A calculated peak above
//    countThreshold that is not measured counts with m_k = 0 (a weaker one may lie below the
//    instrument's detection); a measured peak that no calculated peak explains counts with
//    c_k = 0. Degrees of freedom: the terms less one for the fitted scale.
//
// The score is 1 for a list that is the calculated pattern itself, whatever its intensity scale,
// and 0 when no calculated peak found a partner. Worked example: sildenafil [M+H]+ measured,
// C22H31N6O4S (its own formula) scores near 1; C25H27N6O4, 6.5 ppm off with an M+2 of 4.3 %
// against the 8.9 % measured, scores about 0.01.
//
// `cosine`, the cosine of the two intensity vectors over the same union, stays as a plain
// measure of the likeness of the two shapes (blind to masses and to noise).
#include <cstddef>
#include <string>
#include <vector>

#include "chem/Peak.h"

namespace tess::chem {

enum class ToleranceUnit { Ppm, MilliDalton };

struct MatchSettings {
    double tolerance = 10;  // in `unit`: a measured peak this close to a calculated one may match
    ToleranceUnit unit = ToleranceUnit::Ppm;
    double threshold = 0.5;       // % of the calculated base: calculated peaks that take part
    double countThreshold = 5;    // % of the calculated base: peaks counted in "9 of 9 peaks"
    double matchingScore = 0.05;  // the least score of a pattern that matches
    bool sentence = true;         // false: the numbers only (a search scoring thousands)
    // The error models of the score, as fractions of `tolerance` (in its unit) and in percent of
    // the calculated base peak.
    double calibrationSigma = 0.5;  // sigma of the common calibration offset
    double randomSigma = 0.25;      // sigma of the base peak's own m/z error
    double intensityFloor = 1;      // % of the base: the noise every peak carries
    double intensityRelative = 5;   // % of the peak itself
};

// The parts of a score: chi-square and degrees of freedom, and the probability of each part alone
// (1 where a part has no degree of freedom: nothing to test).
struct ScorePart {
    double chi2 = 0;
    int dof = 0;
    double probability = 1;
};

// One candidate: its name as the sentence writes it, its charge (the sign is kept for the name
// only; |z| sets the isotope step 1/|z|) and its peaks (the bin centroids, any intensity scale).
struct CalculatedPattern {
    std::string name;
    int charge = 1;
    PeakList peaks;
};

// One calculated peak above the threshold and its partner, if it found one. Intensities are in
// percent of the strongest matched peak of their own list.
struct PeakPair {
    double mzCalculated = 0;
    double intensityCalculated = 0;
    bool matched = false;
    double mzMeasured = 0;
    double intensityMeasured = 0;
    double ppm = 0;           // (measured - calculated) / calculated x 1e6
    double ppmCorrected = 0;  // ppm - the mean offset
    double mda = 0;           // (measured - calculated) x 1000
    bool counted = false;     // above countThreshold: one of the "9 of 9 peaks"
};

struct MatchReport {
    std::string name;
    int charge = 1;
    std::vector<PeakPair> pairs;  // every calculated peak above the threshold, ascending m/z
    // Measured peaks above the threshold (of the strongest measured peak in the window) that no
    // calculated peak took: inside the window, and outside it (often another species). Their
    // intensity is in percent of the strongest matched measured peak.
    PeakList extra;
    PeakList outside;
    double windowLow = 0, windowHigh = 0;  // m/z: the calculated peaks and half a step beyond
    double measuredScale = 0;  // the measured intensity that is 100 %: the strongest matched
    double offsetPpm = 0;      // mean error of the matched peaks, weighted by calculated intensity
    double score = 0;          // the probability of mass and pattern together (see above)
    ScorePart mass, pattern;
    double cosine = 0;
    int counted = 0;         // calculated peaks above countThreshold
    int countedMatched = 0;  // of them, those that found a partner
    double maxAbsPpm = 0;    // largest |ppm| of the counted matched peaks
    double maxAbsMda = 0;
    bool matches = false;  // every counted peak found, and score >= matchingScore
    std::string sentence;
};

// Matches `measured` (any order, any intensity scale, intensities >= 0) against `calculated`:
// the calculated peaks from the strongest down each take the most intense measured peak within
// the tolerance that no stronger one took. Throws std::invalid_argument for a calculated
// pattern without peaks, a charge of 0, an m/z that is not positive or an intensity that is
// negative or no number.
MatchReport MatchPeaks(const CalculatedPattern& calculated, const PeakList& measured,
                       const MatchSettings& settings = {});

// Several candidates (adducts of one formula, lines of a library) against one measured list,
// best score first; equal scores keep their order.
std::vector<MatchReport> RankCandidates(const std::vector<CalculatedPattern>& candidates,
                                        const PeakList& measured,
                                        const MatchSettings& settings = {});

// The upper tail of the chi-square distribution with `dof` degrees of freedom at `chi2`, Q(dof/2,
// chi2/2): 0.05 at chi2 3.841 for 1 degree of freedom, exp(-chi2/2) for 2. 1 for dof 0 or chi2 0.
double ChiSquareTail(double chi2, double dof);
// Its natural logarithm, exact also where the tail underflows (-1e4 for chi2 2e4).
double LogChiSquareTail(double chi2, double dof);

// "+1.4 ppm": a signed error with one decimal.
std::string SignedPpmText(double ppm);

}  // namespace tess::chem
