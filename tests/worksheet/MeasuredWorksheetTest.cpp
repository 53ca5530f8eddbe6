// The measured peak list of the isotope window goes into the worksheet and comes back with it.
#include <gtest/gtest.h>

#include "WorksheetSetup.h"
#include "core/Errors.h"
#include "isotopes/Measured.h"

namespace tess::worksheettest {
namespace {

// Two sessions share one data folder. The second never pastes anything, so the list it shows can
// only have come from the saved file.
TEST(WorksheetMeasured, TheListAndItsToleranceComeBack) {
    testing::TempDir data;
    WriteDataSet(data);
    Session before(data.path());
    Place(before.ws, WorkedExample());
    // The heading row yields no peak, and 78.0470 is saved as 78.047 because the file holds the
    // number, not the pasted text.
    before.platform.clipboardIn = "m/z\tI\n78.0470\t100\n79.0503\t6.6\n";
    form11::PastePeaksClick(before.ws);
    // The tolerance, unlike the peaks, travels as typed text, so its decimal comma must survive
    // unconverted.
    before.ws.Form11.measured.Tolerance.Text = "3,5";
    const std::string path = data.file("benzene.tessaline");
    SaveNew(before.ws, path);
    const std::string text = data.read("benzene.tessaline");
    EXPECT_NE(
        text.find("measured\t3,5\tthe clipboard\r\npeak\t78.047\t100\r\npeak\t79.0503\t6.6\r\n"),
        std::string::npos)
        << text;

    Session after(data.path());
    Open(after.ws, path);
    const form11::MeasuredPeaks& m = after.ws.Form11.measured;
    // These two checks must stop the test, since peaks[1] is read below.
    ASSERT_TRUE(m.loaded);
    ASSERT_EQ(m.peaks.size(), 2u);
    // Exact equality is meant: the saved decimals must read back to the same double.
    EXPECT_EQ(m.peaks[1].mz, 79.0503);
    EXPECT_EQ(m.peaks[1].intensity, 6.6);
    EXPECT_EQ(m.Tolerance.Text, "3,5");
    EXPECT_EQ(m.source, "the clipboard");
}

TEST(WorksheetMeasured, AWorksheetWithoutAListClearsTheOneShown) {
    const Worksheet sheet = ReadWorksheet(
        "Tessaline worksheet 1\r\nisotope\t1\t1\ton\t-\t-\tno\r\ncorrelate\tno\r\nend\r\n", "a");
    EXPECT_FALSE(sheet.measured);
    struct Bad {
        const char* body;
        const char* words;
    };
    // In turn: wrong order, a mass out of range, an intensity that is no finite number, and a
    // duplicate record.
    for (const Bad& b : {Bad{"peak\t78\t100\r\n", "a peak record before the measured record"},
                         Bad{"measured\t10\tx\r\npeak\t-78\t100\r\n", "an m/z above 0"},
                         Bad{"measured\t10\tx\r\npeak\t78\tnan\r\n", "does not convert"},
                         Bad{"measured\t10\tx\r\nmeasured\t10\tx\r\n", "a second measured"}}) {
        SCOPED_TRACE(b.body);
        try {
            ReadWorksheet(std::string("Tessaline worksheet 1\r\n") + b.body + "end\r\n", "a");
            // Reached only if the damaged text was accepted.
            ADD_FAILURE();
        } catch (const WorksheetError& e) {
            EXPECT_NE(std::string(e.what()).find(b.words), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace tess::worksheettest
