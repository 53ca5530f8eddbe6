// The fragment library editor: composition text, browsing, editing and saving a group, placing a
// fragment into the formula and deleting a formula line. Data: tests/fixtures/fragments (see
// LibraryFixture.h for its groups and fragments).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileFault.h"
#include "LibraryFixture.h"
#include "composition/Editing.h"
#include "core/Errors.h"
#include "core/TextFile.h"
#include "fragments/Library.h"

namespace tess {
namespace {

using form1::FormulaCol;
using form1::kFirstLine;
using form1::kHeaderRow;
using form1::ResultsCol;
using form1::TotalsRow;
using form3::ElementGridRow;
using form3::FragmentCol;
using testing::FixtureBytes;
using testing::LibraryData;
using testing::RecordingPlatform;
using testing::ScopedFileFault;

// Resets the file fault hook whatever the test's outcome.
const char* OpName(FileOp op) {
    // Names the operation for the trace of a failing case. The switch has no default, so compilers
    // that check enum switches can point out an enumerator added later without a name.
    switch (op) {
        case FileOp::Open:
            return "Open";
        case FileOp::Write:
            return "Write";
        case FileOp::Flush:
            return "Flush";
        case FileOp::Close:
            return "Close";
        case FileOp::Rename:
            return "Rename";
    }
    // Reached only by a value outside the named operations; it also gives every path a return
    // value.
    return "?";
}
// Listed in the order in which a save to a temporary file goes through them. The failed-save test
// runs once per entry, so a new kind of operation is covered only after it is added here.
const FileOp kAllOps[] = {FileOp::Open, FileOp::Write, FileOp::Flush, FileOp::Close,
                          FileOp::Rename};

// ---------------------------------------------------------------- composition text

struct CompositionCase {
    // Shown in the trace when the case fails.
    const char* what;
    // Texts rather than numbers, because the grid holds text and the composition reuses that text
    // unchanged.
    std::vector<std::string> counts;  // C, H, O
    const char* expected;
};

// A count is read as a number to decide whether the element is left out (0) or stands without a
// figure (1), but what gets printed is the original text. So 007 becomes C007 and not C7.
TEST(CompositionText, SymbolsFollowedByCountsInElementOrder) {
    // The examples of the library's description, plus the rules for 0, 1 and the count's text.
    const std::vector<CompositionCase> cases = {
        {"benzene", {"6", "6", "0"}, "C6H6"},
        {"methane: a count of 1 shows no number", {"1", "4", "0"}, "CH4"},
        {"ethanol", {"2", "6", "1"}, "C2H6O"},
        {"all zeros give an empty text", {"0", "0", "0"}, ""},
        {"negative counts keep their sign", {"0", "-2", "-1"}, "H-2O-1"},
        {"the count's text is used as it stands", {"007", "0", "0"}, "C007"},
    };
    // Four columns for three elements: column 0 is not an element, and elements count from 1.
    CellGrid grid(4, 3);
    grid.SetCell(1, ElementGridRow::Symbol, "C");
    grid.SetCell(2, ElementGridRow::Symbol, "H");
    grid.SetCell(3, ElementGridRow::Symbol, "O");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All three counts are overwritten each time, as the grid is shared between the cases.
        for (int k = 1; k <= 3; ++k) grid.SetCell(k, ElementGridRow::Count, c.counts[k - 1]);
        // The same grid serves for both the counts and the symbols; they are separate arguments,
        // so counts can also come from another table.
        EXPECT_EQ(CompositionText(grid, ElementGridRow::Count, grid, 3), c.expected);
    }
}

// An empty cell is an error and not a zero, and 1e2 is refused although it denotes a whole number.
// Code that builds a composition from typed counts must be ready for the exception.
TEST(CompositionText, CountThatIsNotAnIntegerThrows) {
    CellGrid grid(4, 3);
    grid.SetCell(1, ElementGridRow::Symbol, "C");
    for (const char* bad : {"", "1.5", "x", "1e2"}) {
        SCOPED_TRACE(bad);
        grid.SetCell(1, ElementGridRow::Count, bad);
        // The other two counts are valid zeros, so the exception can only come from the first
        // element.
        grid.SetCell(2, ElementGridRow::Count, "0");
        grid.SetCell(3, ElementGridRow::Count, "0");
        EXPECT_THROW(CompositionText(grid, 2, grid, 3), ConversionError);
    }
}

// ---------------------------------------------------------------- browsing

TEST(SelectGroup, LoadsTheGroupAndShowsItsFirstFragment) {
    LibraryData d;
    d.Load();
    TForm3& f3 = d.ws.Form3;
    // Puts the fragment selector on 3 beforehand. Changing the group has to bring it back to 1 and
    // limit it to the two fragments of the new group.
    f3.SpinEdit2.SetValue(3);
    f3.SpinEdit1.SetValue(2);
    EXPECT_EQ(f3.Group.Text, "ligands.txt");
    // The fragment table has no header row: its row count is the number of fragments, and fragment
    // n is in row n − 1.
    EXPECT_EQ(f3.StringGrid2.RowCount(), 2);
    EXPECT_EQ(d.FragmentRow(0), "acetate|2|3|2");
    EXPECT_EQ(d.EditorCounts(), "2|3|2");
    EXPECT_EQ(f3.Fragment.Text, "acetate");
    EXPECT_EQ(f3.Composition.Text, "C2H3O2");
    EXPECT_EQ(f3.SpinEdit2.Value(), 1);
    EXPECT_EQ(f3.SpinEdit2.MaxValue, 2);
}

TEST(SelectGroup, SelectorsActOnlyOnARealChange) {
    LibraryData d;
    d.Load();
    TForm3& f3 = d.ws.Form3;
    f3.SpinEdit1.SetValue(1);
    f3.SpinEdit2.SetValue(2);  // methane
    // Methane's carbon count goes from 1 to 9 and its name is overtyped, in the editor only.
    // Setting the selectors to the values they already have must not reload the fragment, or this
    // unstored work would be lost.
    f3.StringGrid1.SetCell(1, ElementGridRow::Count, "9");
    f3.Fragment.Text = "edited";
    f3.SpinEdit1.SetValue(1);
    f3.SpinEdit2.SetValue(2);
    EXPECT_EQ(d.EditorCounts(), "9|4|0");
    EXPECT_EQ(f3.Fragment.Text, "edited");
}

TEST(SelectFragment, ShowsTheFragmentOfTheSelector) {
    struct Case {
        int fragment;
        const char* counts;
        const char* name;
        const char* composition;
    };
    // Fragment 1 comes last on purpose. Selectors ignore a value they already hold, so each entry
    // has to differ from the one before it for the display to be refreshed.
    const std::vector<Case> cases = {
        {2, "1|4|0", "methane", "CH4"},  {3, "2|6|1", "ethanol", "C2H6O"},
        {4, "0|2|1", "water", "H2O"},    {5, "3|6|1", "acetone", "C3H6O"},
        {1, "6|6|0", "benzene", "C6H6"},
    };
    LibraryData d;
    d.Load();
    d.ws.Form3.SpinEdit1.SetValue(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        d.ws.Form3.SpinEdit2.SetValue(c.fragment);
        EXPECT_EQ(d.EditorCounts(), c.counts);
        EXPECT_EQ(d.ws.Form3.Fragment.Text, c.name);
        EXPECT_EQ(d.ws.Form3.Composition.Text, c.composition);
    }
}

TEST(SelectFragment, DoubleClickInTheFragmentTablePicksTheRow) {
    LibraryData d;
    d.Load();
    d.ws.Form3.SpinEdit1.SetValue(1);
    // The double click acts on the cell selected before it, so the selection must come first. Rows
    // count from 0, and row 3 is therefore fragment 4, water.
    form3::StringGrid2SelectCell(d.ws, FragmentCol::Name, 3);
    form3::StringGrid2DblClick(d.ws);
    EXPECT_EQ(d.ws.Form3.SpinEdit2.Value(), 4);
    EXPECT_EQ(d.ws.Form3.Fragment.Text, "water");
    EXPECT_EQ(d.ws.Form3.Composition.Text, "H2O");
}

TEST(SelectFragment, NumberTypedBeyondTheGroupShowsAnEmptyFragment) {
    // Decision: no fragment to show is shown as zero counts and no name, never a read outside the
    // table or stale counts that an OK would place.
    LibraryData d;
    d.Load();
    d.ws.Form3.SpinEdit1.SetValue(1);
    // Entered as text, the way a user types it, with only five fragments in the group. The editor
    // has to be blanked and not left showing the previous fragment.
    d.ws.Form3.SpinEdit2.SetText("9");
    EXPECT_EQ(d.EditorCounts(), "0|0|0");
    EXPECT_EQ(d.ws.Form3.Fragment.Text, "");
    EXPECT_EQ(d.ws.Form3.Composition.Text, "");
}

// ---------------------------------------------------------------- editing a group

TEST(GroupFileEdition, NewAppendsAZeroFragmentAndSelectsIt) {
    LibraryData d;
    d.Load();
    TForm3& f3 = d.ws.Form3;
    f3.SpinEdit1.SetValue(1);
    // Starts from fragment 2 to show that the new one goes to the end of the table and not behind
    // the selected one.
    f3.SpinEdit2.SetValue(2);
    form3::NewClick(d.ws);
    EXPECT_EQ(f3.StringGrid2.RowCount(), 6);
    EXPECT_EQ(d.FragmentRow(5), "Enter_New_Name|0|0|0");
    // The selector's maximum has to grow along with the table, since the new fragment 6 lies
    // beyond the old limit of 5.
    EXPECT_EQ(f3.SpinEdit2.MaxValue, 6);
    EXPECT_EQ(f3.SpinEdit2.Value(), 6);
    EXPECT_EQ(d.EditorCounts(), "0|0|0");
    EXPECT_EQ(f3.Fragment.Text, "Enter_New_Name");
    EXPECT_EQ(f3.Composition.Text, "");
}

TEST(GroupFileEdition, UpdateStoresTheEditorWithSpacesTurnedIntoUnderscores) {
    // Each space becomes one underscore. Nothing is trimmed or merged, so leading, trailing and
    // doubled spaces all remain visible in the stored name.
    const std::vector<std::pair<const char*, const char*>> names = {
        {"ethyl acetate", "ethyl_acetate"},
        {" lead ", "_lead_"},
        {"no_space", "no_space"},
        {"a  b", "a__b"}};
    for (const auto& [typed, stored] : names) {
        SCOPED_TRACE(typed);
        LibraryData d;
        d.Load();
        TForm3& f3 = d.ws.Form3;
        f3.SpinEdit1.SetValue(1);
        f3.SpinEdit2.SetValue(2);
        // Methane's C 1 becomes 4 while H 4 and O 0 stay, which gives the row 4|4|0.
        f3.StringGrid1.SetCell(1, ElementGridRow::Count, "4");
        f3.Fragment.Text = typed;
        form3::UpdateClick(d.ws);
        // The name field is rewritten too, so that the editor shows what the table now holds.
        EXPECT_EQ(f3.Fragment.Text, stored);
        EXPECT_EQ(d.FragmentRow(1), std::string(stored) + "|4|4|0");
        // The fragments before and after the edited one must be left alone.
        EXPECT_EQ(d.FragmentRow(0), "benzene|6|6|0");
        EXPECT_EQ(d.FragmentRow(2), "ethanol|2|6|1");
    }
}

TEST(GroupFileEdition, NewUpdateAndSaveAppendTheTypedFragmentToTheFile) {
    LibraryData d;
    d.Load();
    TForm3& f3 = d.ws.Form3;
    f3.SpinEdit1.SetValue(1);
    form3::NewClick(d.ws);
    f3.StringGrid1.SetCell(1, ElementGridRow::Count, "4");
    f3.StringGrid1.SetCell(2, ElementGridRow::Count, "8");
    f3.StringGrid1.SetCell(3, ElementGridRow::Count, "2");
    f3.Fragment.Text = "ethyl acetate";
    // The order matters: New makes the row, Update copies the editor into it, and Save writes the
    // table. Save does not take its counts from the editor, so an edit has to pass through Update
    // to reach the file.
    form3::UpdateClick(d.ws);
    form3::SaveClick(d.ws);
    // The existing lines keep their exact bytes and the new one follows: counts separated by tabs
    // in element order, then the name, then CR LF.
    EXPECT_EQ(d.dir.read("solvents.txt"),
              FixtureBytes("solvents.txt") + "4\t8\t2\tethyl_acetate\r\n");
    // Editing the contents of a group does not alter the list of groups, so the settings file must
    // stay as it was.
    EXPECT_EQ(d.dir.read("Kestra.ini"), FixtureBytes("Kestra.ini"));
}

// Whichever fragment goes, the rest close up and fragment 1 is selected. Removing fragment 1 is
// the delicate case: the selector stays at 1, which is no change to it, yet the editor must switch
// from benzene to methane.
TEST(GroupFileEdition, RemoveRenumbersAndShowsFragmentOne) {
    struct Case {
        int removed;
        std::vector<std::string> left;
    };
    // Removing fragment 3 of five is the description's example: 4 and 5 become 3 and 4.
    const std::vector<Case> cases = {
        {3, {"benzene", "methane", "water", "acetone"}},
        {1, {"methane", "ethanol", "water", "acetone"}},  // fragment 1 selected: shown afresh
        {5, {"benzene", "methane", "ethanol", "water"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        LibraryData d;
        d.Load();
        TForm3& f3 = d.ws.Form3;
        f3.SpinEdit1.SetValue(1);
        f3.SpinEdit2.SetValue(c.removed);
        f3.StringGrid1.SetCell(1, ElementGridRow::Count,
                               "99");  // an unstored edit, which the new fragment 1 replaces
        form3::RemoveClick(d.ws);
        // Must hold before the rows are compared one by one with the four expected names.
        ASSERT_EQ(f3.StringGrid2.RowCount(), 4);
        for (int r = 0; r < 4; ++r) EXPECT_EQ(f3.StringGrid2.Cell(FragmentCol::Name, r), c.left[r]);
        EXPECT_EQ(f3.SpinEdit2.MaxValue, 4);
        EXPECT_EQ(f3.SpinEdit2.Value(), 1);
        EXPECT_EQ(f3.Fragment.Text, c.left[0]);
        // Cuts the name and its bar off the row text to leave the counts: benzene|6|6|0 without
        // its first 7 + 1 characters is 6|6|0. The typed 99 must be gone.
        EXPECT_EQ(d.EditorCounts(), d.FragmentRow(0).substr(c.left[0].size() + 1));
    }
}

TEST(GroupFileEdition, RemovingTheOnlyFragmentLeavesAnEmptyGroupThatNewRefills) {
    // Decision: the table is left empty, the selector's maximum and value are 0, and the editor
    // shows zero counts and no name; New then makes fragment 1 again.
    LibraryData d;
    d.Load();
    TForm3& f3 = d.ws.Form3;
    f3.SpinEdit1.SetValue(2);  // acetate, vacancy
    // After the first removal the selector is on 1 again, now vacancy, so the second click removes
    // that one and empties the group.
    form3::RemoveClick(d.ws);
    form3::RemoveClick(d.ws);
    EXPECT_EQ(f3.StringGrid2.RowCount(), 0);
    EXPECT_EQ(f3.SpinEdit2.MaxValue, 0);
    // Value 0 is how the selector says that no fragment is selected; handlers using value − 1 as a
    // row have to check for it.
    EXPECT_EQ(f3.SpinEdit2.Value(), 0);
    EXPECT_EQ(d.EditorCounts(), "0|0|0");
    EXPECT_EQ(f3.Fragment.Text, "");
    EXPECT_EQ(f3.Composition.Text, "");

    // Further clicks on an empty group do nothing and must neither throw nor bring back a row.
    form3::RemoveClick(d.ws);  // nothing left to remove
    EXPECT_EQ(f3.StringGrid2.RowCount(), 0);
    form3::UpdateClick(d.ws);  // no fragment to store into
    EXPECT_EQ(f3.StringGrid2.RowCount(), 0);

    // New needs no existing fragment to start from, and it raises the selector from 0 to 1.
    form3::NewClick(d.ws);
    EXPECT_EQ(f3.StringGrid2.RowCount(), 1);
    EXPECT_EQ(d.FragmentRow(0), "Enter_New_Name|0|0|0");
    EXPECT_EQ(f3.SpinEdit2.Value(), 1);
    EXPECT_EQ(f3.Fragment.Text, "Enter_New_Name");
}

TEST(GroupFileEdition, SaveWritesTheTableInTheGroupFileFormat) {
    LibraryData d;
    d.Load();
    d.ws.Form3.SpinEdit1.SetValue(1);
    d.dir.write("solvents.txt", "garbage that the save replaces");
    // The file changed on disk since it was loaded: the save asks, and Overwrite writes.
    d.platform.askAnswers.push_back(0);
    // The answer has to be queued before the click, because the question is asked while the save
    // is running.
    form3::SaveClick(d.ws);
    EXPECT_EQ(d.platform.questions.size(), 1u);
    // Getting the fixture back byte for byte shows that loading and saving agree on separators,
    // line ends and the order of the columns.
    EXPECT_EQ(d.dir.read("solvents.txt"), FixtureBytes("solvents.txt"));
}

TEST(GroupFileEdition, SaveThenLoadGivesTheSameTableWithNamesTrimmed) {
    LibraryData d;
    d.Load();
    TForm3& f3 = d.ws.Form3;
    f3.SpinEdit1.SetValue(1);
    // A comma and inner spaces belong to the name and must survive; the outer spaces are lost when
    // the file is read. The cells are set directly in the table, which bypasses Update and its
    // underscores.
    f3.StringGrid2.SetCell(FragmentCol::Name, 1, "  methane, 99%  ");
    f3.StringGrid2.SetCell(FragmentCol::FirstCount, 0,
                           "007");  // written as it stands, read back canonical
    f3.StringGrid2.SetCell(2, 2, "-3");
    form3::SaveClick(d.ws);
    // Taken before the reload, so that the file's contents can be compared with the table that was
    // saved.
    std::vector<std::string> saved;
    for (int r = 0; r < f3.StringGrid2.RowCount(); ++r) saved.push_back(d.FragmentRow(r));

    // Going to group 2 and back forces the file to be read again; setting the selector to 1
    // straight away would be ignored.
    f3.SpinEdit1.SetValue(2);
    f3.SpinEdit1.SetValue(1);
    ASSERT_EQ(f3.StringGrid2.RowCount(), 5);
    // Two rows are expected to come back changed: 007 is read as the number 7, and methane loses
    // its outer spaces. Everything else must match the snapshot, including the negative hydrogen
    // count.
    saved[0] = "benzene|7|6|0";
    saved[1] = "methane, 99%|1|4|0";
    for (int r = 0; r < 5; ++r) EXPECT_EQ(d.FragmentRow(r), saved[r]);
    EXPECT_EQ(d.FragmentRow(2), "ethanol|2|-3|1");
}

TEST(GroupFileEdition, SaveRefusesCountsThatAreNotWholeNumbers) {
    // Mend: a typo stored with Update would be written as it stands and make the group file
    // unreadable from that line on.
    for (const char* typo : {"x", "", "1.5", "2 3"}) {
        SCOPED_TRACE(typo);
        LibraryData d;
        d.Open();
        TForm3& f3 = d.ws.Form3;
        f3.SpinEdit2.SetValue(4);  // water
        // Column 3 is oxygen, which the message has to name along with the fragment's number and
        // name.
        f3.StringGrid1.SetCell(3, ElementGridRow::Count, typo);
        form3::UpdateClick(d.ws);
        form3::SaveClick(d.ws);
        // One message over both clicks: the typo is reported once and the save ends without an
        // exception.
        ASSERT_EQ(d.platform.messages.size(), 1u);
        EXPECT_NE(d.platform.messages[0].find("Fragment 4 (water): the count of O"),
                  std::string::npos)
            << d.platform.messages[0];
        // The counts have to be checked before the file is touched, since a refusal halfway
        // through would leave it cut short.
        EXPECT_EQ(d.dir.read("solvents.txt"), FixtureBytes("solvents.txt"));
    }
}

// Makes each file operation of the save fail in turn. The old contents can survive all of them
// only if the new ones are written elsewhere and take the place of the old file in the last step.
TEST(GroupFileEdition, FailedSaveLeavesTheOldFileWholeAtEveryStep) {
    // Fails on a save that truncates the file and then writes it.
    for (FileOp failing : kAllOps) {
        SCOPED_TRACE(OpName(failing));
        ScopedFileFault fault;
        LibraryData d;
        d.Load();
        d.ws.Form3.SpinEdit1.SetValue(1);
        // Makes the table differ from the file, so that a save which went through in spite of the
        // fault would be noticed.
        form3::NewClick(d.ws);
        const auto before = d.dir.list();
        // Set only after loading, so that the fault strikes the save alone. Every operation other
        // than the chosen one goes ahead normally.
        fault.set([failing](FileOp op, const std::string&) {
            if (op == failing) throw InOutError("disk full");
        });
        EXPECT_THROW(form3::SaveClick(d.ws), InOutError);
        // Lifted before the checks, so that reading the folder back cannot run into the fault.
        fault.clear();
        EXPECT_EQ(d.dir.read("solvents.txt"), FixtureBytes("solvents.txt"));
        EXPECT_EQ(d.dir.list(), before);  // no temporary file left behind
    }
}

// ---------------------------------------------------------------- OK, Delete, Cancel

// Records the formula line 1 as the main window would paint it at each repaint.
struct PaintRecorder : RecordingPlatform {
    // Has to be set after construction, because the workspace itself needs the platform first. It
    // must point to the workspace before the first repaint, which dereferences it.
    Workspace* ws = nullptr;
    std::vector<std::string> painted;
    void Repaint(int form) override {
        // The base class keeps the list of repainted windows, which the test also checks.
        RecordingPlatform::Repaint(form);
        const CellGrid& g = ws->Form1.StringGrid1;
        painted.push_back(g.Cell(FormulaCol::Scale, kFirstLine) + "|" +
                          g.Cell(FormulaCol::Composition, kFirstLine) + "|" +
                          g.Cell(FormulaCol::Name, kFirstLine) + "|" +
                          ws->Form1.StringGrid3.Cell(1, kFirstLine));
    }
};

// Replacing a fragment is meant to be seen in two stages: first the old line with its Scale back
// at 1, then the new fragment. The recorder captures the cells at each repaint, because the final
// state alone could not show the order.
TEST(LibraryOk, PlacesTheFragmentWithScaleOneBetweenTwoPausedRepaints) {
    PaintRecorder platform;
    testing::TempDir dir;
    for (const char* name : {"Kestra.ini", "elems.txt", "solvents.txt", "ligands.txt"})
        dir.write(name, FixtureBytes(name));
    // Put together by hand, since LibraryData has a plain recording platform built in and cannot
    // take this one.
    Workspace ws(platform, dir.path());
    platform.ws = &ws;
    LazyLoadGuard(ws);
    TForm1& f1 = ws.Form1;
    // Line 1 holds methane at Scale 3; ethanol replaces it.
    form1::StringGrid1SelectCell(ws, FormulaCol::Composition, kFirstLine);
    ws.Form3.SpinEdit1.SetValue(1);
    ws.Form3.SpinEdit2.SetValue(2);
    form3::OKClick(ws);
    // A Scale other than 1, so that the reset by the second OK can be seen.
    f1.StringGrid1.SetCell(FormulaCol::Scale, kFirstLine, "3");
    // Setting up the line went through OK as well and left its own repaints and pauses, which must
    // not be counted.
    platform.painted.clear();
    platform.repaints.clear();
    platform.sleeps.clear();
    // Opened so that the check at the end shows that OK closes it.
    ws.Form3.Window.Show();

    ws.Form3.SpinEdit2.SetValue(3);
    form3::OKClick(ws);

    EXPECT_EQ(platform.repaints, (std::vector<int>{1, 1}));
    EXPECT_EQ(platform.sleeps, (std::vector<int>{100, 100}));
    // The first picture already has Scale 1 but still methane with its single carbon; the second
    // has ethanol with 2. The Scale is thus written before the first repaint and the fragment
    // after it.
    EXPECT_EQ(platform.painted, (std::vector<std::string>{"1|CH4|methane|1", "1|C2H6O|ethanol|2"}));
    // Indexed by column, which relies on Scale being column 0. The last two entries record where
    // the fragment came from: group 1, fragment 3.
    const std::vector<std::string> line = {"1", "C2H6O", "ethanol", "1", "3"};
    for (int c = FormulaCol::Scale; c <= FormulaCol::Fragment; ++c)
        EXPECT_EQ(f1.StringGrid1.Cell(c, kFirstLine), line[c]);
    EXPECT_EQ(f1.StringGrid1.Cell(FormulaCol::Scale, kHeaderRow), "Scale");
    EXPECT_EQ(f1.StringGrid1.Cell(FormulaCol::Composition, kHeaderRow), "Composition");
    EXPECT_EQ(f1.StringGrid1.Cell(FormulaCol::Name, kHeaderRow), "Name of Fragment");
    EXPECT_EQ(f1.StringGrid3.Cell(3, kHeaderRow), "O");
    EXPECT_EQ(f1.StringGrid3.Cell(2, kFirstLine), "6");
    // Recalculated: C2H6O = 2 x 12.011 + 6 x 1.008 + 15.999.
    EXPECT_EQ(f1.StringGrid4.Cell(1, TotalsRow::Total), "2");
    EXPECT_EQ(f1.Weight.Text, "46.069");
    EXPECT_FALSE(ws.Form3.Window.Visible);
}

// Fills formula lines 1.. with fragments of group 1 through the library's OK.
void PlaceLines(LibraryData& d, const std::vector<int>& fragments) {
    // Opening the library shows benzene. This matters when the list begins with fragment 1,
    // because the selector then does not change and the editor must already be right.
    d.Open();
    for (size_t i = 0; i < fragments.size(); ++i) {
        const int line = static_cast<int>(i) + 1;
        // Row 0 is the header, so line n needs n + 1 rows. The formula table and the table of
        // counts are enlarged together, as each line takes up the same row in both.
        if (d.ws.Form1.StringGrid1.RowCount() <= line) {
            d.ws.Form1.StringGrid1.SetRowCount(line + 1);
            d.ws.Form1.StringGrid3.SetRowCount(line + 1);
        }
        // OK places the fragment into the line selected at that moment, so the line must be
        // selected first.
        form1::StringGrid1SelectCell(d.ws, FormulaCol::Composition, line);
        d.ws.Form3.SpinEdit2.SetValue(fragments[i]);
        form3::OKClick(d.ws);
    }
}

TEST(LibraryDelete, RemovesTheSelectedLineAndMovesTheOthersUpWithTheirCounts) {
    struct Case {
        const char* what;
        std::vector<int> lines;  // fragments of group 1
        bool appendEmptyLine;
        int selected;
        std::vector<std::string> names;    // names of the lines left
        std::vector<std::string> hCounts;  // their H counts
    };
    const std::vector<Case> cases = {
        {"middle line", {1, 2, 3}, false, 2, {"benzene", "ethanol"}, {"6", "6"}},
        {"first line", {1, 2, 3}, false, 1, {"methane", "ethanol"}, {"4", "6"}},
        {"last line", {1, 2, 4}, false, 3, {"benzene", "methane"}, {"6", "4"}},
        {"after an empty line was added only that line goes",
         {1, 2},
         true,
         1,
         {"benzene", "methane"},
         {"6", "4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LibraryData d;
        d.Load();
        PlaceLines(d, c.lines);
        TForm1& f1 = d.ws.Form1;
        if (c.appendEmptyLine) {
            f1.StringGrid1.SetRowCount(f1.StringGrid1.RowCount() + 1);
            // Takes the row count that was just raised, so both tables end up the same height.
            f1.StringGrid3.SetRowCount(f1.StringGrid1.RowCount());
        }
        form1::StringGrid1SelectCell(d.ws, FormulaCol::Composition, c.selected);
        d.ws.Form3.Window.Show();
        form3::DeleteClick(d.ws);
        // The remaining lines plus the header row.
        const int rows = static_cast<int>(c.names.size()) + 1;
        ASSERT_EQ(f1.StringGrid1.RowCount(), rows);
        ASSERT_EQ(f1.StringGrid3.RowCount(), rows);
        for (int r = 1; r < rows; ++r) {
            EXPECT_EQ(f1.StringGrid1.Cell(FormulaCol::Name, r), c.names[r - 1]);
            // Column 2 is hydrogen. Comparing it with the name shows that the counts moved up
            // together with their line: after the first line is deleted, row 1 must read methane
            // with 4.
            EXPECT_EQ(f1.StringGrid3.Cell(2, r), c.hCounts[r - 1]);
        }
        EXPECT_FALSE(d.ws.Form3.Window.Visible);
    }
}

TEST(LibraryDelete, MiddleLineRecalculatesTheRest) {
    LibraryData d;
    d.Load();
    PlaceLines(d, {1, 2, 3});  // C6H6 + CH4 + C2H6O
    // Before the deletion the totals are C 9, H 16, O 1. Taking out CH4 has to lower them by 1 and
    // 4, which a deletion without recalculation would not do.
    form1::StringGrid1SelectCell(d.ws, FormulaCol::Composition, 2);
    form3::DeleteClick(d.ws);
    // C6H6 + C2H6O: C 8, H 12, O 1.
    EXPECT_EQ(d.ws.Form1.StringGrid4.Cell(1, TotalsRow::Total), "8");
    EXPECT_EQ(d.ws.Form1.StringGrid4.Cell(2, TotalsRow::Total), "12");
    EXPECT_EQ(d.ws.Form1.StringGrid4.Cell(3, TotalsRow::Total), "1");
}

TEST(LibraryDelete, OnASingleLineEmptiesItAndClearsTheResults) {
    LibraryData d;
    d.Load();
    PlaceLines(d, {3});
    TForm1& f1 = d.ws.Form1;
    // Makes sure a weight is there to begin with; otherwise the empty weight at the end would
    // prove nothing.
    ASSERT_EQ(f1.Weight.Text, "46.069");
    form1::StringGrid1SelectCell(d.ws, FormulaCol::Composition, kFirstLine);
    form3::DeleteClick(d.ws);
    // The last line is emptied and not removed: the tables keep the header and one line, so there
    // is always a line to click on.
    EXPECT_EQ(f1.StringGrid1.RowCount(), 2);
    EXPECT_EQ(f1.StringGrid3.RowCount(), 2);
    for (int c = FormulaCol::Scale; c <= FormulaCol::Fragment; ++c)
        EXPECT_EQ(f1.StringGrid1.Cell(c, kFirstLine), "") << c;
    for (int c = 0; c < f1.StringGrid3.ColCount(); ++c)
        EXPECT_EQ(f1.StringGrid3.Cell(c, kFirstLine), "") << c;
    // The totals go to 0, whereas the results table and the weight become empty, so an empty
    // formula does not show a weight of 0.
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(f1.StringGrid4.Cell(k, TotalsRow::Total), "0");
        EXPECT_EQ(f1.StringGrid4.Cell(k, TotalsRow::Percent), "0");
    }
    for (int r = 1; r < f1.StringGrid5.RowCount(); ++r)
        for (int c = ResultsCol::Element; c <= ResultsCol::Percent; ++c)
            EXPECT_EQ(f1.StringGrid5.Cell(c, r), "");
    EXPECT_EQ(f1.Weight.Text, "");
    EXPECT_EQ(f1.StringGrid1.Cell(FormulaCol::Scale, kHeaderRow), "Scale");
}

// ---------------------------------------------------------------- element grid and count input

TEST(ElementGrid, ClickOnTheCountRowOpensTheCountInputAtThePress) {
    LibraryData d;
    d.Load();
    d.ws.Form3.SpinEdit1.SetValue(1);
    d.ws.Form3.SpinEdit2.SetValue(3);
    // A click is handled by the row selected before it. On the symbol row there is nothing to
    // edit, so the count input must stay closed.
    form3::StringGrid1SelectCell(d.ws, 2, ElementGridRow::Symbol);  // the symbol row: nothing
    form3::StringGrid1MouseDown(d.ws, 300, 200);
    form3::StringGrid1Click(d.ws);
    EXPECT_FALSE(d.ws.Form5.Window.Visible);

    form3::StringGrid1SelectCell(d.ws, 2, ElementGridRow::Count);
    // The press supplies the position and the click opens the window, so they have to come in this
    // order. The new coordinates differ from the first press to show that the latest one is used.
    form3::StringGrid1MouseDown(d.ws, 310, 220);
    form3::StringGrid1Click(d.ws);
    EXPECT_TRUE(d.ws.Form5.Window.Visible);
    // Starts with the count of the selected cell: column 2 is hydrogen, and ethanol has 6.
    EXPECT_EQ(d.ws.Form5.Edit1.Text, "6");
    EXPECT_EQ(d.ws.Form5.Window.Left, 310);
    EXPECT_EQ(d.ws.Form5.Window.Top, 220);

    form3::NewGroupClick(d.ws);  // the new-group dialog opens at the same place
    EXPECT_TRUE(d.ws.Form6.Window.Visible);
    EXPECT_EQ(d.ws.Form6.Window.Left, 310);
    EXPECT_EQ(d.ws.Form6.Window.Top, 220);
}

}  // namespace
}  // namespace tess
