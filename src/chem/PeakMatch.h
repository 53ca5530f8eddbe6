#pragma once
// A measured peak list against a calculated isotope cluster: which peak is which, the m/z error of
// each, the calibration offset, one score for the whole pattern and a sentence that says whether
// the measured pattern is the calculated one and, if not, what does not fit.
//
// The score is the cosine of the two intensity vectors taken over the union of the calculated
// peaks above the threshold and the measured peaks in the pattern's window: a matched pair
// contributes (calculated, measured), an unmatched calculated peak (calculated, 0), an unmatched
// measured peak (0, measured). It is 1 for identical relative intensities, whatever scale either
// list is on, and 0 when nothing matches.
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
    double matchingScore = 0.95;  // the least score of a pattern that matches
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
    double score = 0;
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

// "+1.4 ppm": a signed error with one decimal.
std::string SignedPpmText(double ppm);

}  // namespace tess::chem
