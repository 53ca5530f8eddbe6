#pragma once
// The unit-mass isotope pattern of a composition as the isotope window places it, without the
// window's arrays: the centre bin mz (Σ RoundEven(weight × atoms)), the half-width lz
// (Σ RoundEven(Width × atoms)), the bins of the pattern's support only, normalised to a largest
// value of 100 over the window mz − lz .. mz + lz, and the centroid wcal that ties bins to masses:
// bin ii lies at the mass (fw − mz) − (wcal − mz) + ii, divided by |z| for the m/z. Every atom
// count is rounded to a whole number (halves to even) first: a pattern is one of whole atoms.
//
// Worked example: two atoms of a 35.5 element, Width 2, 75 % at offset 0 and 25 % at +2: mz 71,
// lz 4, 100 / 66.6667 / 11.1111 at bins 71 / 73 / 75, wcal 72; at fw 71 bin 71 lies at 70.
//
// The exact masses of the same composition (the monoisotopic, most abundant and average m/z and
// the exact centroid of every bin) come with it where the isotope masses are known.
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "chem/ExactMass.h"

namespace tess::chem {

// One element of the composition with its line of the abundance table.
struct PatternElement {
    std::string symbol;
    double weight = 0;  // atomic weight
    double atoms =
        0;          // rounded to a whole number for the pattern; elements of 0 atoms are left out
    int width = 0;  // the element's Width on the unit-mass grid
    int offsets[10] = {};     // offsets[0] is 0
    double percent[10] = {};  // abundance at each offset, in percent
    int line = 0;             // its line in the abundance table (element-table order), for messages
};

// A pattern that cannot be computed: damaged abundances, a formula too large. what() says why
// and, for damaged data, which line.
struct PatternError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Multiply-adds one pattern may take (the isotope window's limit): a few seconds at worst.
inline constexpr long long kMaxNominalPatternWork = 20'000'000'000;
// The most bins (3 lz + mz + 1) a pattern is placed on: about a 7 MDa protein.
inline constexpr long long kMaxNominalPatternBins = 10'000'000;

struct NominalPattern {
    long long centre = 0;           // mz
    long long halfWidth = 0;        // lz
    long long first = 0;            // the bin of intensity[0]
    std::vector<double> intensity;  // percent of the strongest bin; bins outside hold 0
    double centroid = 0;            // wcal, in bins
    double multiplyAdds = 0;

    double At(long long bin) const {
        const long long i = bin - first;
        return i < 0 || i >= static_cast<long long>(intensity.size())
                   ? 0.0
                   : intensity[static_cast<size_t>(i)];
    }
    // The bins the window plots: mz − ll .. mz + ll, ll the number of bins above 0.001 % in the
    // window.
    long long PlottedHalfWidth() const;
    // The bins the window shows (its picture, copied table, saved file and exported table) and
    // the command line lists: mz − ll .. mz + ll moved by ShownBinShift.
    long long ShownFirst() const;
    long long ShownLast() const;
    // The mass of a bin for a formula (or ion) of weight fw: (fw − mz) − (wcal − mz) + bin.
    double MassOfBin(double fw, long long bin) const {
        const double mz = static_cast<double>(centre);
        return (fw - mz) - (centroid - mz) + static_cast<double>(bin);
    }
};

// The distance in bins from the plotted window mz − ll .. mz + ll to the bins shown. The window is
// counted from mz, the centre bin rounded from the average atomic weights, while the pattern's
// bins lie where its isotopes' nominal offsets put them, from mz upwards. For a small molecule its
// centroid wcal lies within a bin or so of mz; for a large one they part (each carbon atom takes
// the centroid about 0.011 bins further up: a 300 kDa protein's lies 187 bins above mz, beyond
// its window of 2 × 138 bins). Where the centroid lies more than half the window away, the bins
// shown move by that distance (rounded, halves to even), so that they stand around the pattern;
// otherwise 0, and a smaller molecule's bins stay as they were.
long long ShownBinShift(double wcal, long long mz, long long ll);

// Throws PatternError for an abundance line with a negative abundance, one whose abundances do
// not add up to 100 % (within 0.5), an element without any abundance, a negative centre or
// half-width, and a pattern that would take more than kMaxNominalPatternWork multiply-adds or
// kMaxNominalPatternBins bins. It is computed by the isotope window's road (PatternRoad.h), with
// its bits; `vectorBits` as there (0: the widest).
NominalPattern NominalPatternOf(std::span<const PatternElement> elements, int vectorBits = 0);

// The exact masses of the same elements at `charge` (0: the neutral molecule): `masses[i]` holds
// the isotope masses of elements[i]'s abundance line. Throws MassError when a count is not
// whole, a line is for another element, or the two files describe different isotopes.
// An element whose abundances imply another atomic weight than the element table gives: an
// isotope-labelled compound (13C at 50 % implies 12.50 where the table has 12.011), or a damaged
// line. The bins' masses from the atomic weights (MassOfBin) then lie away from the isotopes'
// masses, by the difference times the atoms.
struct WeightMismatch {
    std::string symbol;
    double implied = 0;  // Σ abundance × isotope mass / Σ abundance, in u
    double table = 0;    // the element table's atomic weight
};

// Whether `implied` and `table` disagree: by more than 0.02 u (natural variation and rounding of
// the standard atomic weights stay below it; lead, the widest, within 0.017 u), or by more than
// 0.25 u where the table gives a whole mass number (an element without stable isotopes, whose
// isotope mass lies up to 0.22 u from its mass number).
bool WeightsDisagree(double implied, double table);

struct ExactPattern {
    ExactMasses masses;
    // The elements whose abundances disagree with their atomic weights, in formula order.
    std::vector<WeightMismatch> weightMismatches;
    // "The abundances of C imply the atomic weight 12.5017, the element table gives 12.011 (an
    // isotope-labelled compound?): the masses of the peaks are the exact ones." or "".
    std::string WeightMismatchNote() const;
    std::vector<CentroidBin> bins;  // ascending nominal mass
    std::string hill;               // the ion's Hill formula
    long long nominalOffset = 0;    // nominal mass of bin ii = ii + nominalOffset
    // The exact centroid of a bin of the nominal pattern, or nullptr for a bin too weak to carry
    // one.
    const CentroidBin* OfBin(long long bin) const;
};
ExactPattern ExactPatternOf(std::span<const PatternElement> elements,
                            std::span<const SlotMasses* const> masses, long long centre,
                            int charge);

}  // namespace tess::chem
