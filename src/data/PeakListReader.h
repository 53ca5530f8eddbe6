#pragma once
// Measured peak lists as instrument software exports them as text, pasted or read from a file:
//
//   m/z     I                    "m/z","Abund"              Mass      Intensity  Relative
//   285.0549  1.2e6              285.0549,1204332           285,0549  1204332    100,0
//
// Two columns are taken, m/z and intensity, separated by a TAB, blanks, a comma or a semicolon;
// title, header and comment lines before the numbers are skipped; a decimal comma is read when
// the separator is not a comma; the intensity may be on any scale. Extra columns (resolution,
// charge, relative intensity) are left: the columns that the header names m/z and intensity are
// taken, else the first two numeric ones, and the reading says which. Profile data (many points
// per peak) is centroided and says so. A list that cannot be read throws PeakListError naming
// the line, and nothing is returned.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "chem/Peak.h"
#include "core/Errors.h"

namespace tess {

using chem::Peak;
using chem::PeakList;

// A peak list that cannot be read. line is the 1-based line of the text at fault, or 0 when the
// fault belongs to the whole list (no numbers at all).
struct PeakListError : InOutError {
    PeakListError(int line, const std::string& message) : InOutError(message), line(line) {}
    int line;
};

// How far a long reading is, 0..1; called now and then, never for a short list. It may throw to
// stop the reading (the window's Cancel), and nothing is returned then.
using ProfileProgress = std::function<void(double fraction)>;

struct PeakListOptions {
    // The charge of the ion the list is expected to show. Points closer than a fifth of an
    // isotope step (0.2 / |z|) in the median are profile data, not a list of peaks.
    int charge = 1;
    ProfileProgress progress = {};
};

struct PeakListReading {
    PeakList peaks;  // ascending m/z; points of intensity 0 left out
    int points = 0;  // data lines read (profile points, or peaks for a centroid list)
    int mzColumn = 1, intensityColumn = 2;  // 1-based columns of the data lines taken
    int columns = 2;                        // fields of the first data line
    std::string mzName, intensityName;      // the header's names of those columns, if any
    char separator = '\t';                  // '\t', ';', ',' or ' ' (blanks)
    bool decimalComma = false;
    bool profile = false;
    double spacing = 0;    // median distance of neighbouring points (m/z)
    int skippedLines = 0;  // title, header and comment lines
    // Plain sentences on each reading taken where the text could be read in more than one way
    // (which columns, the decimal comma, profile data centroided).
    std::vector<std::string> notes;
};

// The longest line a peak list may have: an instrument's line is a few dozen bytes, and a text
// with a longer one (a picture or a document pasted by mistake, a file without line ends) is
// refused at once instead of being split into fields.
inline constexpr size_t kMaxPeakListLineBytes = 1 << 20;

// Reads a peak list from text (the clipboard's, or a file's). Throws PeakListError: also for a
// line longer than kMaxPeakListLineBytes and for UTF-16 text. A message quotes at most a few
// dozen characters of the line or field at fault.
PeakListReading ReadPeakList(std::string_view text, const PeakListOptions& options = {});

// UTF-16 text, which no reader takes: it starts with a UTF-16 byte order mark, or its first
// bytes hold NULs at every other place (ASCII in UTF-16).
bool LooksLikeUtf16(std::string_view text);

// At most `characters` characters of `text` (UTF-8 kept whole), with '…' for the rest: what a
// message quotes of a field.
std::string QuoteStart(std::string_view text, size_t characters = 40);

// The same from a file; InOutError when it cannot be read.
PeakListReading ReadPeakListFile(const std::string& path, const PeakListOptions& options = {});

// Profile points below this percentage of the strongest point are baseline noise, not peaks.
inline constexpr double kProfileFloor = 0.1;

// Profile points (ascending m/z) to peaks: every local maximum of at least kProfileFloor % of the
// strongest that stands apart from any higher one at half its height, at the intensity-weighted
// centre of its half-height width (the profile taken as straight lines between the points, cut
// where it crosses half height), with the maximum's intensity. A Gaussian sampled symmetrically
// about 285.0547 gives one peak at 285.0547. Takes time in proportion to the points (times a
// logarithm): a million points a thousandth apart alternating 100 and 99 give one peak at once.
PeakList CentroidProfile(const PeakList& points, const ProfileProgress& progress = {});

// One sentence that says what was read: "12 peaks read (columns 1 and 2)." and the notes.
std::string ReadingSummary(const PeakListReading& r);

}  // namespace tess
