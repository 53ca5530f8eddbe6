// Peak lists in the shapes instrument software exports as text, and the damaged ones that must be
// refused with their line. The fixture lists come from tools/peaklist_reference.py: the exact
// [Ru(bpy)3]2+ cluster with a +1.5 ppm offset, jitter and noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "data/PeakListReader.h"

namespace tess {
namespace {

std::string Fixture(const std::string& name) {
    return std::string(TESSALINE_FIXTURES_DIR) + "/peaks/" + name;
}

// The exact centroids written by the reference script: m/z and percent of the base bin.
PeakList ExactCluster(const std::string& name) {
    std::ifstream in(Fixture(name));
    PeakList out;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        Peak p;
        f >> p.mz >> p.intensity;
        out.push_back(p);
    }
    return out;
}

struct ShapeCase {
    const char* file;
    int peaks;
    int mzColumn, intensityColumn, columns;
    char separator;
    bool decimalComma;
    double firstMz, firstIntensity;
    bool noted;  // a note says which columns were taken
};

class PeakListShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(PeakListShapes, ReadsTheTwoColumnsAndSaysWhichWereTaken) {
    const ShapeCase& c = GetParam();
    const PeakListReading r = ReadPeakListFile(Fixture(c.file));
    EXPECT_EQ(r.peaks.size(), static_cast<size_t>(c.peaks));
    EXPECT_EQ(r.mzColumn, c.mzColumn);
    EXPECT_EQ(r.intensityColumn, c.intensityColumn);
    EXPECT_EQ(r.columns, c.columns);
    EXPECT_EQ(r.separator, c.separator);
    EXPECT_EQ(r.decimalComma, c.decimalComma);
    EXPECT_FALSE(r.profile);
    ASSERT_FALSE(r.peaks.empty());
    EXPECT_DOUBLE_EQ(r.peaks.front().mz, c.firstMz);
    EXPECT_DOUBLE_EQ(r.peaks.front().intensity, c.firstIntensity);
    for (size_t k = 1; k < r.peaks.size(); ++k) EXPECT_LT(r.peaks[k - 1].mz, r.peaks[k].mz);
    bool noted = false;
    for (const std::string& n : r.notes) noted = noted || n.starts_with("Columns ");
    EXPECT_EQ(noted, c.noted) << ReadingSummary(r);
    if (c.decimalComma) {
        EXPECT_NE(ReadingSummary(r).find("Decimal commas"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Instruments, PeakListShapes,
                         ::testing::Values(ShapeCase{"ru_tab_mz_I.txt", 12, 1, 2, 2, '\t', false,
                                                     282.05686, 174924, false},
                                           ShapeCase{"ru_mass_intensity_relative.txt", 12, 1, 2, 3,
                                                     ' ', false, 282.0569, 174924, true},
                                           ShapeCase{"ru_semicolon_decimal_comma.csv", 12, 1, 2, 3,
                                                     ';', true, 282.0569, 174924.4, true},
                                           ShapeCase{"ru_quoted_extra_columns.csv", 12, 1, 2, 4,
                                                     ',', false, 282.0569, 174924, true},
                                           ShapeCase{"ru_named_columns.txt", 12, 2, 4, 4, '\t',
                                                     false, 282.05686, 174924, true}),
                         [](const auto& info) {
                             std::string n = info.param.file;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

struct TextCase {
    const char* name;
    const char* text;
    std::vector<Peak> peaks;
    char separator;
    bool decimalComma;
};

TEST(PeakListText, SeparatorsAndDecimalMarks) {
    const std::vector<TextCase> cases = {
        {"blank columns, decimal comma",
         "285,0547 100\n285,5561 32,5\n",
         {{285.0547, 100}, {285.5561, 32.5}},
         ' ',
         true},
        {"comma columns with blanks",
         "285.0547, 100\n285.5561, 32.5\n",
         {{285.0547, 100}, {285.5561, 32.5}},
         ',',
         false},
        {"comma columns, whole numbers",
         "285,1000\n286,500\n",
         {{285, 1000}, {286, 500}},
         ',',
         false},
        {"tab and decimal comma", "m/z\tI\n285,0547\t1,5e3\n", {{285.0547, 1500}}, '\t', true},
        {"semicolon, trailing separator",
         "285.05;100;\n286.05;50;\n",
         {{285.05, 100}, {286.05, 50}},
         ';',
         false},
        {"unsorted, zero intensity left out, CR only",
         "286.05 50\r285.05 100\r287.05 0\r",
         {{285.05, 100}, {286.05, 50}},
         ' ',
         false},
        {"comment lines anywhere",
         "# list\n285.05\t100\n# end of scan 1\n286.05\t50\n",
         {{285.05, 100}, {286.05, 50}},
         '\t',
         false},
        {"byte order mark and quoted fields",
         "\xEF\xBB\xBF\"m/z\";\"Int\"\n\"285.05\";\"100\"\n",
         {{285.05, 100}},
         ';',
         false},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PeakListReading r = ReadPeakList(c.text);
        EXPECT_EQ(r.peaks, c.peaks);
        EXPECT_EQ(r.separator, c.separator);
        EXPECT_EQ(r.decimalComma, c.decimalComma);
    }
}

struct DamageCase {
    const char* name;
    const char* text;
    int line;
    const char* words;  // part of the message
};

TEST(PeakListText, DamagedListsNameTheirLineAndGiveNothing) {
    const std::vector<DamageCase> cases = {
        {"one column only", "m/z\n285.05\n286.05\n", 2, "no two numeric columns"},
        {"negative intensity", "m/z\tI\n285.05\t100\n286.05\t-12.5\n", 3,
         "negative intensity -12.5"},
        {"NaN intensity", "285.05\t100\n286.05\tNaN\n", 2, "\"NaN\" is not a number"},
        {"inf m/z", "285.05\t100\ninf\t3\n", 2, "\"inf\" is not a number"},
        {"m/z of 0", "0\t100\n", 1, "is not positive"},
        {"missing column", "285.05\t100\t3\n286.05\n", 2, "has 1 column"},
        {"text after the data", "285.05 100\n286.05 50\nTotal 150\n", 3,
         "\"Total\" is not a number"},
        {"mixed decimal marks", "285,05\t100\n286.05\t50\n", 2, "mixed"},
        {"thousands separator in a quoted field", "\"m/z\",\"I\"\n285.05,\"1,204,332\"\n", 2,
         "\"1,204,332\" is not a number"},
        {"no numbers at all", "m/z\tI\n\n# nothing\n", 0, "no line of numbers"},
        {"every intensity 0", "285.05\t0\n286.05\t0\n", 0, "Every intensity"},
        {"NUL byte", "", 0, "not text"},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string withNul("285.05\t100\n\0\n", 13);
        const std::string_view text = std::string(c.name) == "NUL byte" ? std::string_view(withNul)
                                                                        : std::string_view(c.text);
        try {
            ReadPeakList(text);
            ADD_FAILURE() << "read";
        } catch (const PeakListError& e) {
            EXPECT_EQ(e.line, c.line);
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
            if (c.line > 0) {
                EXPECT_NE(std::string(e.what()).find("line " + std::to_string(c.line)),
                          std::string::npos)
                    << e.what();
            }
        }
    }
}

// A line of 20 MB (a file without line ends, a document pasted by mistake) is refused at once,
// and no message quotes more than a few dozen characters of what it found: a message box or a
// terminal gets a sentence, not the file.
TEST(PeakListText, LongLinesAndFieldsAreQuotedShort) {
    const std::string huge = "285.05\t" + std::string(20u << 20, '7') + "x";
    const std::string longField = "285.05\t100\n286.05\t" + std::string(5000, 'y') + "\n";
    std::string accents = "m/z\tI\n285.05\t";
    for (int i = 0; i < 60; ++i) accents += "\u00E9";
    accents += "\n";
    const std::string quote40 = "\"" + std::string(40, 'y') + "\u2026\"";
    std::string e40;
    for (int i = 0; i < 40; ++i) e40 += "\u00E9";
    struct Case {
        const char* name;
        std::string text;
        int line;
        std::string words;
    };
    const std::vector<Case> cases = {
        {"a 20 MB line", huge, 1, "Peak list line 1: the line is longer than 1 MB"},
        {"a line just past 1 MB", "285.05\t1\n" + std::string((1u << 20) + 1, '1') + "\n", 2,
         "longer than 1 MB"},
        {"a long field", longField, 2, "the intensity " + quote40 + " is not a number"},
        {"a long field in the first line", std::string(5000, 'y') + "\n", 0, "no line of numbers"},
        {"UTF-8 is cut between characters", accents, 2, "\"" + e40 + "\u2026\" is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ReadPeakList(c.text);
            ADD_FAILURE() << "read";
        } catch (const PeakListError& e) {
            EXPECT_EQ(e.line, c.line);
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos)
                << std::string(e.what()).substr(0, 500);
            EXPECT_LT(std::string(e.what()).size(), 400u);
        }
    }
    // A line of exactly 1 MB is still a line (here a bad one, named as such).
    try {
        ReadPeakList("285.05\t1\n" + std::string(1u << 20, '1') + "\n");
        ADD_FAILURE() << "read";
    } catch (const PeakListError& e) {
        EXPECT_EQ(std::string(e.what()).find("longer than"), std::string::npos) << e.what();
        EXPECT_LT(std::string(e.what()).size(), 400u);
    }
}

// UTF-16 (as some Windows programs save text) is named as such, whichever byte order and with or
// without a byte order mark; a stray NUL byte is no UTF-16.
TEST(PeakListText, Utf16IsNamed) {
    const std::string ascii = "m/z\tI\r\n285.05\t100\r\n286.05\t35\r\n";
    std::string le, be;
    for (char c : ascii) {
        le += c;
        le += '\0';
        be += '\0';
        be += c;
    }
    for (const auto& [name, text] :
         std::vector<std::pair<std::string, std::string>>{{"LE with BOM", "\xFF\xFE" + le},
                                                          {"BE with BOM", "\xFE\xFF" + be},
                                                          {"LE", le},
                                                          {"BE", be}}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(LooksLikeUtf16(text));
        try {
            ReadPeakList(text);
            ADD_FAILURE() << "read";
        } catch (const PeakListError& e) {
            EXPECT_NE(std::string(e.what()).find("UTF-16 is not read; save as UTF-8"),
                      std::string::npos)
                << e.what();
        }
    }
    EXPECT_FALSE(LooksLikeUtf16(ascii));
    EXPECT_FALSE(LooksLikeUtf16(std::string("285.05\t100\n\0\n", 13)));
}

TEST(PeakListFile, AFileThatIsNotThereIsAnInOutError) {
    EXPECT_THROW(ReadPeakListFile(Fixture("no_such_list.txt")), InOutError);
}

TEST(PeakListFile, ADamagedFileNamesTheFileAndTheLine) {
    const std::string path = ::testing::TempDir() + "/damaged_peaks.txt";
    std::ofstream(path) << "m/z\tI\n285.05\t100\n286.05\t-3\n";
    try {
        ReadPeakListFile(path);
        ADD_FAILURE();
    } catch (const PeakListError& e) {
        EXPECT_EQ(e.line, 3);
        EXPECT_TRUE(std::string(e.what()).starts_with("damaged_peaks.txt: Peak list line 3"))
            << e.what();
    }
}

// Profile data: R = 30 000, a point every 0.002, Gaussian peaks with a little baseline noise.
// Centroided, every peak above 1 % lies within 1 ppm of the exact centroid shifted by the
// list's +1.5 ppm, with the right intensity to 1 %; nothing else above 1 % appears.
TEST(PeakListProfile, IsRecognisedAndCentroidedToTheExactCluster) {
    const PeakListReading r = ReadPeakListFile(Fixture("ru_profile.txt"), {.charge = 2});
    EXPECT_TRUE(r.profile);
    EXPECT_NEAR(r.spacing, 0.002, 1e-9);
    EXPECT_NE(ReadingSummary(r).find("Profile data: 3252 points"), std::string::npos)
        << ReadingSummary(r);
    const PeakList exact = ExactCluster("calc_Ru_bpy3_2plus.tsv");
    double base = 0;
    for (const Peak& p : r.peaks) base = std::max(base, p.intensity);
    int above = 0;
    for (const Peak& p : r.peaks) {
        if (p.intensity < base / 100) continue;
        ++above;
        const Peak* near = nullptr;
        for (const Peak& e : exact)
            if (std::fabs(e.mz - p.mz) < 0.01) near = &e;
        ASSERT_NE(near, nullptr) << p.mz;
        const double ppm = (p.mz - near->mz * (1 + 1.5e-6)) / near->mz * 1e6;
        EXPECT_LT(std::fabs(ppm), 1.0) << p.mz;
        EXPECT_NEAR(p.intensity / base * 100, near->intensity, 1.0) << p.mz;
    }
    int exactAbove = 0;
    for (const Peak& e : exact) exactAbove += e.intensity >= 1.0;
    EXPECT_EQ(above, exactAbove);
}

TEST(PeakListProfile, TheSameListIsAListOfPeaksForASmallerStep) {
    // 0.002 apart is profile for any charge up to 100: 0.2/100 = 0.002 is not finer.
    EXPECT_TRUE(ReadPeakListFile(Fixture("ru_profile.txt"), {.charge = 99}).profile);
    EXPECT_FALSE(ReadPeakListFile(Fixture("ru_profile.txt"), {.charge = 100}).profile);
    // A centroid list of a 2+ ion, half a unit apart, is no profile.
    EXPECT_FALSE(ReadPeakListFile(Fixture("ru_tab_mz_I.txt"), {.charge = 2}).profile);
}

struct CentroidCase {
    const char* name;
    PeakList points;
    PeakList peaks;
};

TEST(CentroidProfile, Cases) {
    auto gauss = [](double centre, double height, double sigma, double from, double step, int n,
                    PeakList extra = {}) {
        PeakList pts;
        for (int k = 0; k < n; ++k) {
            const double x = from + k * step, d = (x - centre) / sigma;
            pts.push_back({x, height * std::exp(-0.5 * d * d)});
        }
        for (const Peak& e : extra)
            for (Peak& p : pts)
                if (std::fabs(p.mz - e.mz) < 1e-9) p.intensity += e.intensity;
        return pts;
    };
    const PeakList symmetric = gauss(285.0547, 1000, 0.004, 285.0547 - 0.02, 0.002, 21);
    const PeakList sym = CentroidProfile(symmetric);
    ASSERT_EQ(sym.size(), 1u);
    EXPECT_NEAR(sym[0].mz, 285.0547, 1e-9);
    EXPECT_DOUBLE_EQ(sym[0].intensity, 1000);

    // A bump on the flank above half height is no peak of its own.
    PeakList flank = symmetric;
    flank[13].intensity += 0.3 * flank[13].intensity;
    EXPECT_EQ(CentroidProfile(flank).size(), 1u);

    // A flat top counts once, at its centre.
    const PeakList flat = {{1.0, 0}, {1.1, 5}, {1.2, 5}, {1.3, 0}};
    const PeakList f = CentroidProfile(flat);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_NEAR(f[0].mz, 1.15, 1e-12);

    // Two peaks apart at half height, the weaker one at 30 %; baseline noise below 0.1 % is left.
    PeakList two = {{1.00, 0}, {1.01, 100}, {1.02, 0}, {1.03, 0.05},
                    {1.04, 0}, {1.05, 30},  {1.06, 0}};
    const PeakList t = CentroidProfile(two);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_NEAR(t[0].mz, 1.01, 1e-12);
    EXPECT_NEAR(t[1].mz, 1.05, 1e-12);
    EXPECT_DOUBLE_EQ(t[1].intensity, 30);
}

// The centroiding as its header defines it, walked point by point from every maximum: slow
// (quadratic on a long flat profile) but plainly what the definition says.
PeakList DefinitionCentroids(const PeakList& p) {
    const size_t n = p.size();
    std::vector<size_t> maxima;
    for (size_t i = 0; i < n; ++i) {
        const double y = p[i].intensity;
        if (!(y > 0)) continue;
        size_t first = i;  // a flat top is one maximum at its first point
        while (first > 0 && p[first - 1].intensity == y) --first;
        if (first != i) continue;
        if (i > 0 && p[i - 1].intensity > y) continue;
        size_t last = i;
        while (last + 1 < n && p[last + 1].intensity == y) ++last;
        if (last + 1 < n && p[last + 1].intensity > y) continue;
        maxima.push_back(i);
    }
    // Highest first; of equal ones the leftmost first.
    std::sort(maxima.begin(), maxima.end(), [&](size_t a, size_t b) {
        return p[a].intensity != p[b].intensity ? p[a].intensity > p[b].intensity : a < b;
    });
    std::vector<bool> taken(n, false);
    PeakList out;
    if (maxima.empty()) return out;
    const double floor = p[maxima.front()].intensity * kProfileFloor / 100;
    for (size_t m : maxima) {
        const double h = p[m].intensity, half = h / 2;
        if (h < floor) break;
        size_t lo = m, hi = m;
        while (lo > 0 && p[lo - 1].intensity >= half) --lo;
        while (hi + 1 < n && p[hi + 1].intensity >= half) ++hi;
        bool apart = true;
        for (size_t k = lo; k <= hi; ++k)
            if (taken[k] || p[k].intensity > h) apart = false;
        if (!apart) continue;
        PeakList poly;
        auto crossing = [half](const Peak& below, const Peak& above) {
            const double t = (half - below.intensity) / (above.intensity - below.intensity);
            return Peak{below.mz + t * (above.mz - below.mz), half};
        };
        if (lo > 0) poly.push_back(crossing(p[lo - 1], p[lo]));
        for (size_t k = lo; k <= hi; ++k) {
            taken[k] = true;
            poly.push_back(p[k]);
        }
        if (hi + 1 < n) poly.push_back(crossing(p[hi + 1], p[hi]));
        double area = 0, moment = 0;
        for (size_t k = 1; k < poly.size(); ++k) {
            const double x0 = poly[k - 1].mz, x1 = poly[k].mz;
            const double y0 = poly[k - 1].intensity, y1 = poly[k].intensity;
            area += (x1 - x0) * (y0 + y1) / 2;
            moment += (x1 - x0) * (x0 * (2 * y0 + y1) + x1 * (y0 + 2 * y1)) / 6;
        }
        out.push_back({area > 0 ? moment / area : p[m].mz, h});
    }
    std::sort(out.begin(), out.end(), [](const Peak& a, const Peak& b) { return a.mz < b.mz; });
    return out;
}

void ExpectSamePeaks(const PeakList& got, const PeakList& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(got[k].mz, want[k].mz);
        EXPECT_EQ(got[k].intensity, want[k].intensity);
    }
}

// Random small profiles, fixed seed: heights from a few levels (flat tops, equal maxima, flanks
// exactly at half height, zeros) and from a continuum, against the definition walked point by
// point. The two must agree to the last bit.
TEST(CentroidProfile, AgreesWithTheDefinitionOnRandomProfiles) {
    std::mt19937 rng(20261218);
    for (int c = 0; c < 4000; ++c) {
        SCOPED_TRACE(c);
        const int n = std::uniform_int_distribution<int>(0, 48)(rng);
        const int levels = std::uniform_int_distribution<int>(1, 8)(rng);
        const bool continuous = c % 4 == 3;
        PeakList p;
        double mz = 100 + std::uniform_real_distribution<double>(0, 1)(rng);
        for (int i = 0; i < n; ++i) {
            mz += std::uniform_real_distribution<double>(0.0005, 0.002)(rng);
            const double y = continuous ? std::uniform_real_distribution<double>(0, 1000)(rng)
                                        : 2.5 * std::uniform_int_distribution<int>(0, levels)(rng);
            p.push_back({mz, y});
        }
        ExpectSamePeaks(CentroidProfile(p), DefinitionCentroids(p));
    }
}

// The shipped profile gives what the definition gives, through the reader at every charge that
// reads it as a profile.
TEST(CentroidProfile, TheShippedProfileAgreesWithTheDefinition) {
    std::ifstream in(Fixture("ru_profile.txt"));
    PeakList points;
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        Peak p;
        if (f >> p.mz >> p.intensity) points.push_back(p);
    }
    ASSERT_GT(points.size(), 3000u);
    const PeakList want = DefinitionCentroids(points);
    ASSERT_GT(want.size(), 5u);
    ExpectSamePeaks(CentroidProfile(points), want);
    for (int charge : {1, 2, 99}) {
        SCOPED_TRACE(charge);
        const PeakListReading r = ReadPeakListFile(Fixture("ru_profile.txt"), {.charge = charge});
        ASSERT_TRUE(r.profile);
        ExpectSamePeaks(r.peaks, want);
    }
}

// A million points 0.001 apart alternating 100 and 99: every point is above half height, so the
// first maximum's span is the whole profile and every other maximum lies in it. Walking the span
// from each maximum took minutes; the profile is one peak. Its centre, from the trapezoids' own
// centres (segments 100-99 and 99-100 alternate, all of equal area):
//   x0 + d (N - 2) / 2 + d (N/2 * 298 + (N/2 - 1) * 299) / ((N - 1) * 597).
TEST(CentroidProfile, AMillionAlternatingPointsAreOnePeak) {
    const int n = 1000000;
    const double x0 = 500, d = 0.001;
    PeakList p;
    p.reserve(n);
    for (int i = 0; i < n; ++i) p.push_back({x0 + i * d, i % 2 ? 99.0 : 100.0});
    const PeakList c = CentroidProfile(p);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].intensity, 100);
    const long double N = n;
    const long double centre =
        x0 + d * (N - 2) / 2 + d * (N / 2 * 298 + (N / 2 - 1) * 299) / ((N - 1) * 597);
    EXPECT_NEAR(c[0].mz, static_cast<double>(centre), 1e-6);

    // The same profile as text through the reader (a tenth of it: reading a line costs more than
    // centroiding a point), with its progress reported on the way.
    const int lines = n / 10;
    std::string text = "m/z\tI\n";
    text.reserve(16 * static_cast<size_t>(lines));
    char line[64];
    for (int i = 0; i < lines; ++i) {
        std::snprintf(line, sizeof line, "%.3f\t%d\n", x0 + i * d, i % 2 ? 99 : 100);
        text += line;
    }
    std::vector<double> reported;
    const PeakListReading r =
        ReadPeakList(text, {.progress = [&](double f) { reported.push_back(f); }});
    ASSERT_TRUE(r.profile);
    ASSERT_EQ(r.peaks.size(), 1u);
    const long double L = lines;
    EXPECT_NEAR(r.peaks[0].mz,
                static_cast<double>(x0 + d * (L - 2) / 2 +
                                    d * (L / 2 * 298 + (L / 2 - 1) * 299) / ((L - 1) * 597)),
                1e-6);
    ASSERT_FALSE(reported.empty());
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_GE(reported.front(), 0.0);
    EXPECT_LE(reported.back(), 1.0);
}

// A reading stopped by its progress callback gives nothing; a short list never reports.
TEST(PeakListText, AStoppedReadingGivesNothingAndAShortOneReportsNothing) {
    struct Stop {};
    std::string text;
    for (int i = 0; i < 40000; ++i) text += std::to_string(100 + i * 0.001) + "\t50\n";
    EXPECT_THROW(ReadPeakList(text, {.progress = [](double) { throw Stop{}; }}), Stop);
    int calls = 0;
    const PeakListReading r =
        ReadPeakList("70\t1\n72\t2\n", {.progress = [&](double) { ++calls; }});
    EXPECT_EQ(r.peaks.size(), 2u);
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace tess
