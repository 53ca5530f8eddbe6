// A measured peak list in the isotope window: pasted or opened, matched against the pattern at
// every redraw, drawn mirrored below it; without a list the picture is the described one.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "PlotFixture.h"
#include "core/Errors.h"
#include "isotopes/Measured.h"
#include "isotopes/Plot.h"
#include "isotopes/PlotLayout.h"

namespace tess::testing {
namespace {

// The worked example puts bins 71, 73 and 75 (100 : 66.7 : 11.1) at masses 70, 72 and 74.
constexpr const char* kList = "m/z\tI\n70.0001\t9000\n72.0000\t6000\n74.0000\t1000\n";

// Every test built on this starts with the worked example already drawn, because the constructor
// sets the pattern first and then runs Spectrum1Click. The last test takes the plain PlotFixture
// instead, since it needs a window without a pattern.
struct MeasuredFixture : PlotFixture {
    MeasuredFixture() {
        setWorkedExample();
        // The match sentence quotes this text as the name of the pattern, so the expected strings
        // with Cl2 depend on it.
        f.Formula.Text = "Cl2";
        form11::Spectrum1Click(ws);
    }
};

TEST(MeasuredPeaks, PastedListIsMatchedAndTabled) {
    MeasuredFixture t;
    t.platform.clipboardIn = kList;
    form11::PastePeaksClick(t.ws);
    const form11::MeasuredPeaks& m = t.f.measured;
    ASSERT_TRUE(m.loaded);
    ASSERT_TRUE(m.matched);
    EXPECT_EQ(m.report.counted, 3);
    EXPECT_EQ(m.report.countedMatched, 3);
    // Only the first 62 characters are compared, exactly the length of the literal; a change to
    // the expected text needs the count changed with it.
    EXPECT_EQ(m.Sentence.substr(0, 62),
              "Measured pattern matches Cl2 (charge 1+): score 0.999, 3 of 3 ");
    EXPECT_NE(m.reading.find("From the clipboard: 3 peaks read"), std::string::npos) << m.reading;
    // The header is row 0, so three matched peaks make four rows.
    ASSERT_EQ(m.Table.RowCount(), 4);
    using form11::MatchCol;
    EXPECT_EQ(m.Table.Cell(MatchCol::Calcd, 0), "calcd m/z");
    EXPECT_EQ(m.Table.Cell(MatchCol::Calcd, 1), "70.0000");
    EXPECT_EQ(m.Table.Cell(MatchCol::Measured, 1), "70.0001");
    // The deviation is measured minus calculated: (70.0001 - 70) / 70 is 1.43 millionths, shown
    // with its sign and one decimal.
    EXPECT_EQ(m.Table.Cell(MatchCol::Ppm, 1), "+1.4");
    EXPECT_EQ(m.Table.Cell(MatchCol::CalcdPercent, 2), "66.7");
    // Measured percentages are relative to the strongest measured peak: 6000 of 9000 gives 66.7,
    // comparable with the calculated column.
    EXPECT_EQ(m.Table.Cell(MatchCol::MeasuredPercent, 2), "66.7");

    form11::CopyMatchClick(t.ws);
    EXPECT_TRUE(t.platform.clipboardText.starts_with(m.Sentence + "\n"));
    EXPECT_NE(t.platform.clipboardText.find("calcd m/z\tmeasured m/z\tppm"), std::string::npos);
}

TEST(MeasuredPeaks, WithoutAListThePictureIsTheDescribedOne) {
    MeasuredFixture t;
    // A copy of the calls from the fixture's own drawing, so that clearing the recorder next
    // leaves it intact for the comparison at the end.
    const std::vector<CanvasCall> before = t.calls();
    t.calls().clear();
    t.platform.clipboardIn = kList;
    form11::PastePeaksClick(t.ws);
    const PlotLayout mirrored = form11::LayoutAsDrawn(t.ws, 1116, 585);
    EXPECT_TRUE(mirrored.mirrored);
    EXPECT_EQ(t.f.Edit3.Text, "-120.00");
    // Three measured sticks hang from the base line, in their own colour.
    ASSERT_EQ(mirrored.measuredSticks.size(), 3u);
    // Canvas y grows downwards, so a hanging stick ends at a larger y than it starts. The length
    // check that follows uses calculated stick 3, which is bin 71 at 100 %, as the plotted bins
    // begin at 68.
    for (const auto& s : mirrored.measuredSticks) EXPECT_GT(s.to.y, s.from.y);
    // 100 % down as long as 100 % up, to the pixel's rounding.
    EXPECT_NEAR(mirrored.measuredSticks[0].to.y - mirrored.measuredSticks[0].from.y,
                mirrored.sticks[3].from.y - mirrored.sticks[3].to.y, 1);
    int red = 0;
    for (const CanvasCall& c : t.calls())
        red += c.kind == CanvasCall::LineTo && c.pen.Colour == kMeasuredColour;
    EXPECT_EQ(red, 3 + 1);  // the sticks and the legend's key

    // Emptied again so that the redraw after clearing the peaks can be compared with the first
    // drawing call by call from index 0.
    t.calls().clear();
    form11::ClearPeaksClick(t.ws);
    EXPECT_EQ(t.f.Edit3.Text, "0.00");
    // This must be an ASSERT: the loop indexes the new calls by the old count and would run past
    // the end of a shorter list.
    ASSERT_EQ(t.calls().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.calls()[i].kind, before[i].kind);
        EXPECT_EQ(t.calls()[i].x1, before[i].x1);
        EXPECT_EQ(t.calls()[i].y1, before[i].y1);
        EXPECT_EQ(t.calls()[i].text, before[i].text);
    }
    EXPECT_EQ(t.f.measured.Sentence, form11::kNoPeaksText);
}

TEST(MeasuredPeaks, ADamagedListChangesNothing) {
    MeasuredFixture t;
    t.platform.clipboardIn = kList;
    form11::PastePeaksClick(t.ws);
    const std::string sentence = t.f.measured.Sentence;
    t.platform.clipboardIn = "m/z\tI\n70.0\t5\n72.0\t-3\n";
    try {
        form11::PastePeaksClick(t.ws);
        ADD_FAILURE();
    } catch (const InOutError& e) {
        EXPECT_NE(std::string(e.what()).find("line 3: negative intensity -3"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(t.f.measured.peaks.size(), 3u);
    EXPECT_EQ(t.f.measured.Sentence, sentence);

    // An empty clipboard is reported through a platform message, not an exception. The count of
    // one also shows that the refused list above added no message of its own.
    t.platform.clipboardIn.reset();
    form11::PastePeaksClick(t.ws);
    ASSERT_EQ(t.platform.messages.size(), 1u);
    EXPECT_EQ(t.platform.messages[0], form11::kNoClipboardText);
    EXPECT_EQ(t.f.measured.peaks.size(), 3u);
}

// A file or clipboard of one 20 MB line: refused at once with a message of a sentence (the box
// shows it whole), and the peaks shown stay.
TEST(MeasuredPeaks, AHugeLineIsRefusedWithAShortMessage) {
    MeasuredFixture t;
    t.platform.clipboardIn = kList;
    form11::PastePeaksClick(t.ws);
    // About 21 million digits ending in a letter: the field is no number either, but the expected
    // error is the one about the line's length.
    const std::string huge = "70.0\t" + std::string(20u << 20, '9') + "x\n";
    const std::string path = t.dir.path() + "/huge.txt";
    std::ofstream(path, std::ios::binary) << huge;
    for (const bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "Open Peaks" : "Paste Peaks");
        try {
            if (fromFile) {
                form11::OpenPeaksClick(t.ws, path);
            } else {
                t.platform.clipboardIn = huge;
                form11::PastePeaksClick(t.ws);
            }
            ADD_FAILURE();
        } catch (const InOutError& e) {
            const std::string what = e.what();
            // The bound fails if the message quotes the offending line.
            EXPECT_LT(what.size(), 400u);
            EXPECT_NE(what.find("line 1: the line is longer than 1 MB"), std::string::npos)
                << what.substr(0, 400);
        }
        EXPECT_EQ(t.f.measured.peaks.size(), 3u);
    }
}

// A large profile file (100,000 points) is read with progress and Cancel; a cancelled reading
// leaves the peaks shown as they were.
TEST(MeasuredPeaks, ALargeFileShowsProgressAndCancelKeepsThePeaksShown) {
    MeasuredFixture t;
    t.platform.clipboardIn = kList;
    form11::PastePeaksClick(t.ws);
    const form11::MeasuredPeaks before = t.f.measured;
    ASSERT_EQ(before.peaks.size(), 3u);

    const std::string path = t.dir.path() + "/large.txt";
    {
        // The inner block closes the stream, so the whole file is on disk before it is opened for
        // reading.
        std::ofstream out(path);
        out << "m/z\tI\n";
        for (int i = 0; i < 100000; ++i)
            out << 70 + i * 0.001 << '\t' << (i % 2 ? 99 : 100) << '\n';
    }
    // Cancelling is tried at the first progress call and at the third; the full reading below
    // makes more than three, so the third falls before its end.
    for (long long cancelAt : {1LL, 3LL}) {
        SCOPED_TRACE(cancelAt);
        t.platform.cancelAtCall = cancelAt;
        t.platform.keepGoingCalls = 0;
        t.platform.progressDoneCalls = 0;
        // Stays empty if nothing is thrown, and the comparison after the try block then fails.
        std::string message;
        try {
            form11::OpenPeaksClick(t.ws, path);
        } catch (const PlatformError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, "Cancelled. The measured peaks shown stay as they were.");
        // Once cancelled, the reading must not ask again.
        EXPECT_EQ(t.platform.keepGoingCalls, cancelAt);
        EXPECT_EQ(t.platform.progressDoneCalls, 1) << "the progress display is closed";
        EXPECT_NE(t.platform.progressWhat.find("Reading the peak list from large.txt"),
                  std::string::npos)
            << t.platform.progressWhat;
        EXPECT_EQ(t.f.measured.peaks, before.peaks);
        EXPECT_EQ(t.f.measured.reading, before.reading);
        EXPECT_EQ(t.f.measured.source, before.source);
        EXPECT_EQ(t.f.measured.Sentence, before.Sentence);
    }
    t.platform.cancelAtCall = 0;
    t.platform.keepGoingCalls = 0;
    form11::OpenPeaksClick(t.ws, path);
    EXPECT_GT(t.platform.keepGoingCalls, 3);
    // Intensities alternating between 100 and 99 over all the points count as one peak, not one
    // for each point.
    ASSERT_EQ(t.f.measured.peaks.size(), 1u);
    EXPECT_NE(t.f.measured.reading.find("From large.txt: 1 peak read"), std::string::npos)
        << t.f.measured.reading;
}

TEST(MeasuredPeaks, OpenedFromAFileAndMatchedAgainAtEveryRedraw) {
    MeasuredFixture t;
    const std::string path = t.dir.path() + "/peaks.csv";
    std::ofstream(path) << "\"m/z\",\"Abund\",\"Res\"\n70.0001,90,30000\n72.0,60,30000\n";
    form11::OpenPeaksClick(t.ws, path);
    EXPECT_NE(t.f.measured.reading.find("From peaks.csv: 2 peaks read"), std::string::npos)
        << t.f.measured.reading;
    EXPECT_NE(t.f.measured.reading.find("Columns 1 \"m/z\" (m/z) and 2 \"Abund\" (intensity) of 3"),
              std::string::npos)
        << t.f.measured.reading;
    // Bin 75 (11 %) has no partner.
    EXPECT_NE(t.f.measured.Sentence.find("2 of 3 peaks found within 10 ppm"), std::string::npos)
        << t.f.measured.Sentence;
    EXPECT_NE(t.f.measured.Sentence.find("Missing: m/z 74.0000 (11 %)"), std::string::npos)
        << t.f.measured.Sentence;

    // Charge 2 puts the pattern at half the m/z: nothing is left to match.
    t.f.SpinEdit1.SetText("2");
    form11::SpinEdit1Change(t.ws);
    // The calculated peaks now lie at 35, 36 and 37, far from the measured 70.0001 and 72.
    EXPECT_EQ(t.f.measured.report.countedMatched, 0);

    t.f.SpinEdit1.SetText("1");
    form11::SpinEdit1Change(t.ws);
    t.f.measured.Tolerance.Text = "abc";
    form11::MatchToleranceApply(t.ws);
    EXPECT_EQ(t.f.measured.Sentence,
              "The tolerance \"abc\" is no positive number of ppm: nothing was matched.");
    // A decimal comma is accepted. At m/z 70 the window is 0.000035 wide to each side, less than
    // the 0.0001 deviation, so only the exact 72.0 still matches.
    t.f.measured.Tolerance.Text = "0,5";  // 1.4 ppm off: no longer within
    form11::MatchToleranceApply(t.ws);
    EXPECT_NE(t.f.measured.Sentence.find("1 of 3 peaks found within 0.5 ppm"), std::string::npos)
        << t.f.measured.Sentence;
}

TEST(MeasuredPeaks, BeforeAnyPatternTheListWaits) {
    PlotFixture t;
    t.platform.clipboardIn = kList;
    form11::PastePeaksClick(t.ws);
    EXPECT_TRUE(t.f.measured.loaded);
    EXPECT_EQ(t.f.measured.Sentence, "Calculate a pattern to compare the 3 measured peaks with.");
    // With no pattern the list is kept but nothing is drawn.
    EXPECT_TRUE(t.calls().empty());
}

}  // namespace
}  // namespace tess::testing
