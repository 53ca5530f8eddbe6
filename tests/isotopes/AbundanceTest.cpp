// Loading "abundances.txt" into the abundance window's table, and that window's visibility.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>

#include "PatternTestSupport.h"
#include "core/Errors.h"
#include "isotopes/Abundance.h"
#include "isotopes/Pattern.h"

namespace tess::testing {
namespace {

const std::vector<std::string> kHeaders{"Width", "p1", "p2", "p3", "p4", "p5", "p6",
                                        "p7",    "p8", "p9", "x0", "x1", "x2", "x3",
                                        "x4",    "x5", "x6", "x7", "x8", "x9", "Elem"};

std::string Line(const std::string& symbol) {
    return AbundanceLine(1, {{0, "99"}, {1, "1"}}, symbol);
}

TEST(AbundanceTest, LoadsTrimmedFieldsIntoTheTable) {
    PatternFixture t;
    t.ws.nelem = 3;
    // Line 2: blanks around fields, a field of two blanks, 12 and a blank, and two adjacent tabs
    // (an empty field). Line 3 ends without a line end.
    t.dir.write(
        "abundances.txt",
        Line("H") + "\r\n" +
            "  2\t  12 \t-1\t\t0\t0\t0\t0\t0\t0\t 75.5\t24.5\t0\t0\t0\t0\t0\t0\t0\t0\t Cl \r\n" +
            Line("He"));
    ASSERT_TRUE(LoadAbundanceTable(t.ws));
    const CellGrid& g = t.ws.Form12.StringGrid1;
    EXPECT_EQ(g.RowCount(), 4);
    EXPECT_EQ(g.ColCount(), 21);
    for (int c = form12::AbundanceCol::Width; c <= form12::AbundanceCol::Symbol; ++c)
        EXPECT_EQ(g.Cell(c, form12::kHeaderRow), kHeaders[c]);
    EXPECT_EQ(g.Cell(form12::AbundanceCol::Width, 1), "1");
    EXPECT_EQ(g.Cell(form12::AbundanceCol::Symbol, 1), "H");
    EXPECT_EQ(g.Cell(form12::AbundanceCol::Width, 2), "2");
    EXPECT_EQ(g.Cell(form12::AbundanceCol::FirstOffset, 2), "12");
    EXPECT_EQ(g.Cell(form12::AbundanceCol::FirstOffset + 1, 2), "-1");
    EXPECT_EQ(g.Cell(form12::AbundanceCol::FirstOffset + 2, 2), "");
    EXPECT_EQ(g.Cell(form12::AbundanceCol::Abundance0, 2), "75.5");
    EXPECT_EQ(g.Cell(form12::AbundanceCol::Symbol, 2), "Cl");
    EXPECT_EQ(g.Cell(form12::AbundanceCol::Symbol, 3), "He");
    EXPECT_TRUE(t.platform.messages.empty());
}

// The file must have exactly nelem lines. Every line counts, an empty one too, and so does a last
// line without a line end; the line end that closes the last line starts no further line.
TEST(AbundanceTest, LineCountMustEqualTheElementCount) {
    struct Case {
        std::string name, content;
        bool loads;
    };
    const std::string a = Line("H"), b = Line("He");
    const std::vector<Case> cases{
        {"two lines, CR LF", a + "\r\n" + b + "\r\n", true},
        {"two lines, LF, last without line end", a + "\n" + b, true},
        {"one further empty line at the end", a + "\r\n" + b + "\r\n\r\n", false},
        {"an empty line in the middle", a + "\r\n\r\n" + b + "\r\n", false},
        {"one line short", a + "\r\n", false},
        {"empty file", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatternFixture t;
        t.ws.nelem = 2;
        t.ws.Form12.StringGrid1.SetCell(5, 7, "before");
        t.dir.write("abundances.txt", c.content);
        EXPECT_EQ(LoadAbundanceTable(t.ws), c.loads);
        if (c.loads) {
            EXPECT_TRUE(t.platform.messages.empty());
            EXPECT_EQ(t.ws.Form12.StringGrid1.RowCount(), 3);
        } else {
            EXPECT_EQ(t.platform.messages,
                      std::vector<std::string>{
                          "The numbers of atoms defined in elems.txt and abundance2.txt are not "
                          "equal!!  They should be consistent to each other!!"});
            EXPECT_EQ(t.ws.Form12.StringGrid1.RowCount(), 113) << "the table is left as it was";
            EXPECT_EQ(t.ws.Form12.StringGrid1.Cell(5, 7), "before");
        }
    }
}

TEST(AbundanceTest, MissingFileIsAnInputOutputErrorBeforeAnythingChanges) {
    PatternFixture t;
    t.setElements({WorkedExampleElement()}, 71.0);
    form11::CalculateClick(t.ws);
    const std::vector<double> before = t.f.mc;
    ASSERT_TRUE(std::remove(t.dir.file("abundances.txt").c_str()) == 0);
    t.setTotal(1, "3");
    EXPECT_THROW(form11::CalculateClick(t.ws), InOutError);
    EXPECT_EQ(t.f.StringGrid1.Cell(form11::WorkingCol::Atoms, 1), "2")
        << "no working element is collected";
    EXPECT_EQ(t.f.mc, before);
    EXPECT_EQ(t.ws.Form12.StringGrid1.Cell(form12::AbundanceCol::Symbol, 1), "Cl");
}

// A wrong line count stops the calculation before anything of it runs.
TEST(AbundanceTest, LineCountMessageStopsTheCalculation) {
    PatternFixture t;
    t.setElements({WorkedExampleElement()}, 71.0);
    t.dir.write("abundances.txt", Line("Cl") + "\r\n\r\n");
    form11::CalculateClick(t.ws);
    EXPECT_EQ(t.platform.messages.size(), 1u);
    EXPECT_EQ(t.f.nwelem, 0);
    EXPECT_TRUE(t.f.mc.empty());
    EXPECT_EQ(t.f.fw1.Text, "");
}

// The column count comes from the first line; a later, longer line keeps all its fields (the
// calculation reads columns 0..19 of every row), and fields beyond the 100th are ignored.
TEST(AbundanceTest, ColumnCountFollowsTheFieldsOfTheLines) {
    PatternFixture t;
    t.ws.nelem = 3;
    std::string wide = Line("B");
    for (int i = 21; i < 130; ++i) wide += "\t" + std::to_string(i);
    t.dir.write("abundances.txt", "1\t0\n" + Line("A") + "\n" + wide + "\n");
    ASSERT_TRUE(LoadAbundanceTable(t.ws));
    const CellGrid& g = t.ws.Form12.StringGrid1;
    EXPECT_EQ(g.ColCount(), kMaxAbundanceFields);
    EXPECT_EQ(g.Cell(form12::AbundanceCol::FirstOffset, 1), "0");
    EXPECT_EQ(g.Cell(form12::AbundanceCol::FirstOffset + 1, 1), "");
    EXPECT_EQ(g.Cell(form12::AbundanceCol::Symbol, 2), "A");
    EXPECT_EQ(g.Cell(99, 3), "99");
    EXPECT_EQ(g.Cell(form12::AbundanceCol::Symbol, form12::kHeaderRow), "Elem");
}

// Sets the file's modification time to `seconds` after the epoch, long past.
void SetModified(const TempDir& dir, long long seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.file("abundances.txt").c_str(), times, 0), 0);
}

// The file is read again only when it may have changed: the table keeps the last complete read
// while the file's device, inode, size and modification time stay the same, and an edit shows at
// the next calculation.
TEST(AbundanceTest, FileIsReadAgainOnlyWhenItChanged) {
    PatternFixture t;
    t.setElements({WorkedExampleElement()}, 71.0);
    SetModified(t.dir, 1'600'000'000);
    form11::CalculateClick(t.ws);
    EXPECT_EQ(t.f.mc[73], 200.0 / 3);

    // Same size, new content (25 % and 75 % swapped), and a new modification time: read again.
    t.dir.write("abundances.txt", AbundanceLine(2, {{0, "25"}, {2, "75"}}, "Cl") + "\r\n");
    SetModified(t.dir, 1'600'000'100);
    AfterDataFileEdit(t.ws);
    form11::CalculateClick(t.ws);
    EXPECT_EQ(t.ws.Form12.StringGrid1.Cell(form12::AbundanceCol::Abundance0, 1), "25");
    EXPECT_EQ(t.f.mc[75], 100.0) << "the new pattern";

    // Content changed behind the same stamp (same inode, size and time): the table is kept.
    t.dir.write("abundances.txt", AbundanceLine(2, {{0, "35"}, {2, "65"}}, "Cl") + "\r\n");
    SetModified(t.dir, 1'600'000'100);
    AfterDataFileEdit(t.ws);
    form11::CalculateClick(t.ws);
    EXPECT_EQ(t.ws.Form12.StringGrid1.Cell(form12::AbundanceCol::Abundance0, 1), "25")
        << "not read again";

    // Another element count is checked against the file again.
    t.ws.nelem = 2;
    form11::CalculateClick(t.ws);
    EXPECT_EQ(t.platform.messages.size(), 1u);
    t.ws.nelem = 1;
    form11::CalculateClick(t.ws);
    EXPECT_EQ(t.ws.Form12.StringGrid1.Cell(form12::AbundanceCol::Abundance0, 1), "35")
        << "read again after the failed read";
}

// A bad file gives its message at every calculation, and a recently written file is read every
// time (two writes within the file system's timestamp granularity leave the same stamp).
TEST(AbundanceTest, BadOrFreshFileIsReadEveryTime) {
    PatternFixture t;
    t.setElements({WorkedExampleElement()}, 71.0);
    t.dir.write("abundances.txt", AbundanceLine(2, {{0, "75"}, {2, "25"}}, "Cl") + "\r\n\r\n");
    SetModified(t.dir, 1'600'000'000);
    for (int i = 1; i <= 3; ++i) {
        form11::CalculateClick(t.ws);
        EXPECT_EQ(t.platform.messages.size(), static_cast<size_t>(i));
    }
    t.dir.write("abundances.txt", AbundanceLine(2, {{0, "75"}, {2, "25"}}, "Cl") + "\r\n");
    form11::CalculateClick(t.ws);
    EXPECT_EQ(t.f.mc[71], 100.0);
    t.dir.write("abundances.txt", AbundanceLine(2, {{0, "25"}, {2, "75"}}, "Cl") + "\r\n");
    form11::CalculateClick(t.ws);
    EXPECT_EQ(t.f.mc[75], 100.0) << "written just now: not taken from the last read";
}

TEST(AbundanceTest, ShowIsotopesTogglesAndCloseHides) {
    PatternFixture t;
    WindowState& w = t.ws.Form12.Window;
    EXPECT_FALSE(w.Visible);
    form12::Close1Click(t.ws);
    EXPECT_FALSE(w.Visible) << "Close on a hidden window changes nothing";
    form11::ShowIsotopes1Click(t.ws);
    EXPECT_TRUE(w.Visible);
    form11::ShowIsotopes1Click(t.ws);
    EXPECT_FALSE(w.Visible);
    form11::ShowIsotopes1Click(t.ws);
    form12::Close1Click(t.ws);
    EXPECT_FALSE(w.Visible);
}

}  // namespace
}  // namespace tess::testing
